// Plane edits of the records kept as read, the entities of kind Unknown,
// whose geometry the DXF format gives as points, directions, sizes and
// angles: shapes, the PDF, DWF and DGN underlays, arc-length and large radial
// dimensions, subdivision meshes and lights. `EntityKind::transform` carries
// their groups through the edit as the format defines them (world points,
// points in the object coordinates of the record's normal, the normal, sizes,
// angles) and their proxy graphics with them. Every other kept record, and
// one that cannot follow a given edit, comes back unchanged, and
// `kept_refusal` says why, so that an edit does not count it as done.
//
//   if (auto why = kept_refusal(record, m)) report(*why); // it stays as it is
//   else { kind.transform(m); carry_kept_picture(drawing, record, m); }
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zendral_geom/mat.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_model {

struct Drawing;

// Whether a record type (as stored, trimmed) is one of the 3D modeler's
// bodies, regions, solids and surfaces, whose geometry is the modeler's data.
bool is_modeler_type(std::string_view type);

// Why the kept record cannot follow the plane edit `m`, as a phrase ("3D
// modeler data cannot be transformed"); none when it can. The same answer for
// the same record and matrix every time.
std::optional<std::string> kept_refusal(const Unknown& record, const zendral_geom::Mat3& m);

// The block a kept record is drawn by (a kept dimension's, named by its
// group 2), when it names one.
std::optional<std::string> kept_picture(const Unknown& record);

// A kept dimension is drawn by the block its group 2 names, placed at its
// group 12 point: a move carries that picture with the point, but a turn, a
// scale or a mirror does not. Called after the record followed `m`, this
// gives the record a picture of its own that followed too: a copy of the
// block, under a free anonymous name, with the linear part of `m` applied to
// its content, named by the record from then on (the old block stays for
// whoever else names it). Nothing for other records, for a move, or when the
// drawing holds no such block. False only when the handle counter cannot
// give the copy's entities handles; the record is then left as it was.
bool carry_kept_picture(Drawing& drawing, Unknown& record, const zendral_geom::Mat3& m);

} // namespace zendral_model

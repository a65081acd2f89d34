// Regions in DXF. DXF has no plain, readable record for a region, so a region
// travels as closed LWPOLYLINE records, one per loop, marked with the
// system's own extended data (application "ZENDRAL"). Other programs see the
// loops as ordinary closed polylines.
//
// Writing: every list that `polylines` returns is the body of one LWPOLYLINE
// record, to follow the writer's record header, common groups and subclass
// marker.
//
//   for (const auto& body : dxf_region::polylines(region)) write_lwpolyline(common, body);
//
// Reading: the LWPOLYLINE reader hands every polyline to `from_polyline`,
// which gives back a region for the marked head record, the polyline itself
// for an unmarked one, and nothing for a loop that the head already carries.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_region {

// The LWPOLYLINE body of one closed loop: 90 (vertex count), 70 (1, closed),
// then per vertex 10 and 20 (0 when not finite) and 42 (only for a finite,
// non-zero bulge). Widths are not written.
std::vector<zendral_dxf::Tag> polyline_tags(std::span<const zendral_geom::PolyVertex> vertices);

// One LWPOLYLINE body per loop, in loop order; empty for a region without
// loops. The first carries the region marker; when the further loops hold
// 300 vertices or fewer together they are also listed in the first record's
// extended data and their own records are marked as parts, otherwise they are
// written as plain polylines (and read back as such).
std::vector<std::vector<zendral_dxf::Tag>> polylines(const zendral_model::Region& region);

// What an LWPOLYLINE record stands for, from its groups (for the extended
// data) and the polyline already read from them: a `Region` when it is a
// region's head record, the polyline unchanged when it carries no region
// marker, and nothing when it is a part whose loop the head carries.
std::optional<zendral_model::EntityKind> from_polyline(std::span<const zendral_dxf::Tag> groups,
                                                     zendral_model::LwPolyline polyline);

} // namespace zendral_io::dxf_region

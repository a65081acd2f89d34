// Readers of block references, attribute definitions, viewports and the
// planar records (solids, traces, 3D faces, wipeouts). Each takes the
// record's groups, and what it needs of the common properties, and returns
// the payload.
#pragma once

#include <optional>
#include <span>

#include "dxf/read/entity_groups.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_read {

// A block reference; its attributes are left empty, the section walker
// appends the ATTRIB records that follow it.
zendral_model::Insert read_insert(const T& g, Vec3 extrusion);

// An attribute definition: the part before the embedded multiline text
// marker (group 101) and, after it, the multiline text when there is one.
zendral_model::Attrib read_attdef(std::span<const Tag> groups);

// A viewport; the caller has already passed over the paper-space view.
zendral_model::Viewport read_viewport(std::span<const Tag> groups);

// SOLID and TRACE share their groups; the caller picks the kind.
zendral_model::Solid read_solid(const T& g, Vec3 extrusion);
zendral_model::Face3d read_face3d(const T& g);
zendral_model::Wipeout read_wipeout(const T& g);

} // namespace zendral_io::dxf_read

// The payload of an entity as its DXF record holds it, in the object
// coordinates of its extrusion.
#pragma once

#include <optional>

#include "zendral_model/entity.hpp"

namespace zendral_io::dxf_write {

// The payload in object coordinates when it differs from the one held (the
// reversed plane of the planar kinds, and ellipses seen from below); none
// when the held payload is written as it stands.
std::optional<zendral_model::EntityKind> file_payload(const zendral_model::Entity& e);

} // namespace zendral_io::dxf_write

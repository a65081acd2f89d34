// The plane edits that work on an object's payload as flat geometry
// (OFFSET, TRIM, EXTEND, FILLET, CHAMFER) refuse objects in a tilted plane:
// such an object is held in its plane's own coordinates and seen squashed
// from above, so no distance, tangent or crossing in the XY plane is one of
// its own. Objects seen from below are held as their world image and need
// no such care.
#pragma once

#include <string>
#include <string_view>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_plane.hpp"

namespace zendral_engine::cmd::modify {

inline UserText tilted_plane_text() {
    return UserText("The object lies in a tilted plane (its extrusion is not along the Z axis) "
                    "and cannot be edited in the XY plane.");
}

inline bool in_tilted_plane(const zendral_model::Entity& e) {
    return zendral_model::entity_plane_map(e).has_value();
}

inline EngineError tilted_plane_error() {
    return EngineError::message(tilted_plane_text());
}

} // namespace zendral_engine::cmd::modify

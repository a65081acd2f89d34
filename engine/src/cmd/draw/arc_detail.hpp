// Pieces shared by the arc runners and the arc machines.
#pragma once

#include "zendral_model/entity.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_engine::cmd::arc_detail {

// The entity payloads, in the plane z = 0.
zendral_model::EntityKind arc_kind(const zendral_geom::Arc& arc);
zendral_model::EntityKind circle_kind(zendral_geom::Vec2 center, double radius);

// Stores the radius of the circle just made in the drawing's CIRCLERAD.
EngineResult<void> remember_circle_radius(Session& session, double radius);

} // namespace zendral_engine::cmd::arc_detail

// FILLET of every pair that is not two lines and holds no polyline: lines,
// arcs and circles with each other (solved as circles and infinite lines),
// and every pair with an ellipse or a spline (solved numerically). Both
// objects are cut back or lengthened to the tangent points and the arc joins
// them.
//
//   // A line and a circle, radius 2: the line ends at its touch point, the
//   // circle stays whole, a new arc joins them.
//   auto arc = objectedit::fillet_curves(s, line, circle, {5, 0}, {9, 3}, 2.0);
//
// The fillet is worked out whole (`curve_fillet`) before anything changes, so
// a refusal leaves the drawing as it was; `apply_fillet` then stores it.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::objectedit {

// The refusal of an object that cannot take part in a fillet.
UserText fillet_kinds();

// What cutting one object back to a fillet's tangent point gives.
struct Reshaped {
    zendral_model::EntityKind kind;
    // The unit direction in which the kept part would run on beyond the
    // tangent point, into the fillet arc.
    zendral_geom::Vec2 outgoing;
};
struct Unchanged {}; // the object keeps its geometry (a circle, a full ellipse ...)
struct Unsupported {}; // the kind cannot take part in a fillet
using FilletCut = std::variant<Reshaped, Unchanged, Unsupported>;

// A line, arc or circle cut back (or lengthened) to the tangent point t on
// the side where it was picked at `pick`. A circle is unchanged; every other
// kind is unsupported.
FilletCut trim_for_fillet(const zendral_model::EntityKind& kind, zendral_geom::Vec2 pick,
                          zendral_geom::Vec2 t);

// A fillet worked out but not yet stored.
struct CurveFillet {
    zendral_model::Handle h1, h2;
    // The new geometry of each object; none when it keeps its own.
    std::optional<zendral_model::EntityKind> first, second;
    // The fillet arc (none for a sharp corner), with the first object's
    // properties and the space it goes to: the one that holds the first object.
    std::optional<zendral_model::EntityKind> arc;
    zendral_model::Common common;
    zendral_model::Space space;
};

// The fillet made of the two cut results and, when a circle is given, the arc
// of that circle from t1 to t2, turning the way the kept parts run into it.
// Fails with the message that lists the kinds that fillet when either cut is
// unsupported.
EngineResult<CurveFillet> assemble_fillet(FilletCut first, FilletCut second,
                                          std::optional<zendral_geom::Circle> circle,
                                          zendral_geom::Vec2 t1, zendral_geom::Vec2 t2);

// The fillet of radius r between h1, picked at p1, and h2, picked at p2,
// worked out without changing the drawing. Fails with the message that says
// why the pair cannot be filleted.
EngineResult<CurveFillet> curve_fillet(const Session& session, zendral_model::Handle h1,
                                       zendral_model::Handle h2, zendral_geom::Vec2 p1,
                                       zendral_geom::Vec2 p2, double r);

// Stores a fillet: the new geometry of each object, then the arc. Returns the
// arc's handle, or none when there is no arc. All or nothing.
EngineResult<std::optional<zendral_model::Handle>> apply_fillet(Session& session,
                                                                CurveFillet fillet);

// curve_fillet, then apply_fillet.
EngineResult<std::optional<zendral_model::Handle>>
fillet_curves(Session& session, zendral_model::Handle h1, zendral_model::Handle h2,
              zendral_geom::Vec2 p1, zendral_geom::Vec2 p2, double r);

} // namespace zendral_engine::cmd::objectedit

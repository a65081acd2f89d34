// JOIN: objects that meet end to end (within 1e-6) made into one. Lines, arcs
// and open lightweight polylines become a new lightweight polyline in the
// space of the first joined object; arcs of one ellipse become one elliptical
// arc, or the whole ellipse when they cover it; a selection with any other
// spline or ellipse becomes one spline. Collinear lines and arcs of one
// circle stay separate segments of the polyline.
//
//   join(s, {a, b});       // (0,0)-(10,0) and (20,0)-(10,0): a new polyline
//                          // through (0,0), (10,0), (20,0); a and b removed
//   run_join(s, {{"handles", {"1A2", "1A3"}}});   // {"handle": "1A4"}
//
//   join            Select objects: (two lines) Enter
//   2 objects joined into 1 polyline
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::modify {

// Joins the listed entities (repeats taken once, handles that name nothing
// passed over) and clears the selection. Returns the joined object: the new
// polyline, or the ellipse or spline entity that took the joined geometry.
// Fails, changing nothing, with the no-document error, "An object is on a
// locked layer.", "Select at least two objects to join.", "Objects are not
// connected." (polylines), "Objects are not connected end to end."
// (splines), "Only part of a polyline connects; join it whole or explode it
// first." or "Cannot join these objects into a spline.".
EngineResult<zendral_model::Handle> join(Session& session,
                                         std::span<const zendral_model::Handle> handles);

// {handles?} → {handle}.
EngineResult<JsonValue> run_join(Session& session, const nlohmann::json& args);

// The typed JOIN's action on its chosen objects: joins them and echoes
// "n objects joined into 1 polyline" (or "spline", "ellipse"), or the reason
// it could not.
void join_and_report(Session& session, std::span<const zendral_model::Handle> targets);

// The typed JOIN: select objects, then join them.
EngineResult<std::unique_ptr<Interactive>> start_join(const Session& session);

} // namespace zendral_engine::cmd::modify

namespace zendral_engine::cmd::objectedit::curve_edits {

// The join of a selection that holds a spline or an ellipse: none when it
// holds neither (the polyline join's case). Otherwise the handle of the
// entity that now carries the joined ellipse or spline, or an error of
// `modify::join`.
EngineResult<std::optional<zendral_model::Handle>>
join_curves(Session& session, std::span<const zendral_model::Handle> handles);

// The offset that maps b's parameters onto a's (a point at parameter t of b
// is the point at t + offset of a), or none when they are not one ellipse.
std::optional<double> same_ellipse(const zendral_model::Ellipse& a,
                                   const zendral_model::Ellipse& b);

// The splines an entity brings to a spline join: one for a line, arc or
// elliptical arc, one per segment of an open lightweight polyline, the
// clamped spline of an open spline; none for anything else.
std::vector<zendral_geom::Spline> spline_pieces(const zendral_model::EntityKind& kind);

// A spline's start and end: the points at its knots number `degree` and
// number (control points).
std::pair<zendral_geom::Vec2, zendral_geom::Vec2> ends(const zendral_geom::Spline& spline);

// A stretch of an ellipse's parameter circle, in radians.
struct ArcInterval {
    double start = 0.0;
    double sweep = 0.0;
    friend bool operator==(const ArcInterval&, const ArcInterval&) = default;
};
// A part of the parameter circle that no interval covers, from `from` to
// `to`, measured from the first interval's start.
struct ArcGap {
    double from = 0.0;
    double to = 0.0;
    friend bool operator==(const ArcGap&, const ArcGap&) = default;
};

// The gaps left by the union of the intervals, in increasing order; the
// intervals are measured from the first one's start, which is where the
// circle is cut open. Empty when they cover the whole turn.
std::vector<ArcGap> merge_arcs(std::span<const ArcInterval> intervals);

} // namespace zendral_engine::cmd::objectedit::curve_edits

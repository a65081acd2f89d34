// Turning what a user points at into constraint references. A pick is an
// object's handle with, optionally, a named part or a point near the wanted
// part; each slot of a constraint kind wants a certain sort of part (a
// point, a straight piece, a curve, anything), and `resolve` chooses the one
// that fits: the end point nearest the click, the polyline segment under it,
// the circle itself.
//
//   auto hint = hint_param("geomconstraint", args, "p1");   // "end", "3,4", [3, 4]
//   auto refs = build_refs(session, {ConstraintType::parallel}, {{h1, {}}, {h2, p}});
//   auto ref = resolve(drawing, h, Hint{Vec2{2, 0}}, Want::Point, tol);
//
// Errors are plain sentences ("Select a line or polyline segment"); the JSON
// runners wrap them as invalid parameters of their command, the typed
// commands echo them. Nothing here changes the drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct EntityKind;
} // namespace zendral_model

namespace zendral_engine::cmd::constraints {

// What a pick carries beside its handle: nothing, a named part or a point.
using Hint = std::variant<std::monostate, zendral_model::Sub, zendral_geom::Vec2>;

struct Pick {
    zendral_model::Handle handle;
    Hint hint;
};

// What one slot of a constraint requires.
enum class Want : std::uint8_t {
    Point,         // a characteristic point: the nearest to the pick, else the first
    Line,          // a line or one polyline segment
    LineOrEllipse, // a line, one polyline segment or an ellipse
    Curved,        // an arc, a circle or an ellipse
    Any,           // any part: the whole object or its segment nearest the pick
    PointOrObject, // a characteristic point near the pick, else as Any
};

// Polyline vertex lists are cut here for points and segments.
inline constexpr std::size_t kMaxPolylineVertices = 100000;

// The hint under "p1", "p2" or "p3": none when absent or null; a part name
// (Sub::parse), else a typed point, for a text; an [x, y] array otherwise.
// Failures are invalid parameters of `cmd`: "`p1`: unknown point `nowhere`",
// "`p1` must be a point name or [x, y]".
EngineResult<Hint> hint_param(std::string_view cmd, const nlohmann::json& args,
                              std::string_view key);

// The slot wants of a geometric kind; Horizontal and Vertical depend on the
// number of picks (one line or ellipse, or two points).
std::vector<Want> slots(const zendral_model::ConstraintKind& kind, std::size_t picks);

// The pick tolerance in drawing units: max(PICKBOX, 1) pixels × 1.5, at the
// current zoom.
double pick_tolerance(const Session& session);

// The references of a geometric constraint for these picks, in slot order;
// picks beyond the slots are ignored. Two coincident picks without hints
// join the objects' closest characteristic points.
zendral_base::Result<std::vector<zendral_model::GeomRef>>
build_refs(const Session& session, const zendral_model::ConstraintKind& kind,
           const std::vector<Pick>& picks);

// One reference for one pick and what its slot wants.
zendral_base::Result<zendral_model::GeomRef> resolve(const zendral_model::Drawing& drawing,
                                                     zendral_model::Handle handle, const Hint& hint,
                                                     Want want, double tol);

// The closest pair of characteristic points of two objects (midpoints left
// out), as references to a and to b; none when either object is missing or
// no pair has a finite distance.
std::optional<std::pair<zendral_model::GeomRef, zendral_model::GeomRef>>
closest_points(const zendral_model::Drawing& drawing, zendral_model::Handle a,
               zendral_model::Handle b);

// The characteristic points of an object, each with its part, in a fixed
// order per kind (line: start, end, mid; arc: start, end, mid, centre;
// polyline: its vertices; ellipse, spline, block reference: the solver's
// reference points). Empty for other kinds.
std::vector<std::pair<zendral_model::Sub, zendral_geom::Vec2>>
object_points(const zendral_model::Drawing& drawing, zendral_model::Handle handle,
              const zendral_model::EntityKind& entity);

// The straight pieces of an object as (part, start, end): a line whole, a
// polyline's segments as chords (the closing one when closed with more than
// two vertices). Empty for other kinds.
std::vector<std::tuple<zendral_model::Sub, zendral_geom::Vec2, zendral_geom::Vec2>>
line_parts(const zendral_model::EntityKind& entity);

} // namespace zendral_engine::cmd::constraints

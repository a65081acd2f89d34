// The solver's view of a drawing: the defining numbers of the constrained
// entities laid out in one flat vector of unknowns, one run (slot) per
// entity, with queries that read geometry out of any trial vector and a
// write-back that puts a solved vector into the entities.
//
//   Model m = Model::build(drawing, {h1, h2});
//   auto p = m.point(m.initial, {h1, {SubKind::start, 0}});
//   ... solve, giving x ...
//   m.write_back(drawing, x);   // handles written, in slot order
//
// A model holds copies, never references into the drawing. The solver may
// append auxiliary unknowns behind the slots' values; queries and write-back
// ignore them. Only x and y of entity points are read or written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_constraints/frames.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
struct Insert;
} // namespace zendral_model

namespace zendral_constraints::model {

using zendral_geom::Vec2;
using zendral_model::GeomRef;
using zendral_model::Handle;
using zendral_model::Sub;

// The most slot values a model takes; bounds the solver's dense algebra.
inline constexpr std::size_t MAX_UNKNOWNS = 4000;
// The most points a spline slot takes.
inline constexpr std::size_t MAX_SPLINE_POINTS = 500;
// The most rigid points a block reference gives.
inline constexpr std::size_t MAX_RIGID_POINTS = 256;

// What a slot's unknowns describe (offsets from the slot's `at`).
namespace slot {
struct Line {};     // start x, y, end x, y
struct Circle {};   // centre x, y, radius
struct Arc {};      // centre x, y, radius, start angle, end angle (radians)
struct Polyline {   // x, y of each vertex
    bool closed = false;
    std::uint32_t vertices = 0;
};
struct Point {};    // x, y
struct Ellipse {    // centre x, y, major x, y, ratio (+ start, end parameter when arc)
    bool arc = false;
};
struct Spline {     // x, y of each fit point (fit) or control point
    bool fit = false;
    bool ends = false; // the first and last unknown point are the curve's ends
    std::uint32_t points = 0;
};
struct Rigid {      // insertion x, y, rotation (radians) of a block reference
    std::uint32_t points = 0;
};
} // namespace slot

using SlotKind = std::variant<slot::Line, slot::Circle, slot::Arc, slot::Polyline, slot::Point,
                              slot::Ellipse, slot::Spline, slot::Rigid>;

struct Slot {
    SlotKind kind;
    Handle handle;
    std::uint32_t at = 0;  // index of the first unknown
    std::uint32_t len = 0; // number of unknowns
};

struct Model {
    std::vector<Slot> slots;
    std::vector<double> initial;
    std::unordered_map<Handle, std::size_t> index; // handle -> position in `slots`
    // The spline entities as built, for rebuilding from new point values.
    std::unordered_map<Handle, zendral_geom::Spline> splines;
    // Rigid points of block references in each reference's own frame.
    std::unordered_map<Handle, std::vector<Vec2>> rigid;

    // Takes the handles in order; a repeated handle, one in no space, one of
    // an unsupported kind, a broken entity and one that would pass the caps
    // are left out (earlier ones stay).
    static Model build(const zendral_model::Drawing& drawing, const std::vector<Handle>& handles);

    const Slot* slot_of(Handle h) const;

    // The queries below read x (laid out like `initial`) and yield nothing for
    // a handle without slot, a part that does not apply, or indices outside x.
    std::optional<Vec2> point(std::span<const double> x, const GeomRef& ref) const;
    std::optional<std::pair<Vec2, Vec2>> line(std::span<const double> x, const GeomRef& ref) const;
    // Centre and radius as stored (negative during a solve is possible).
    std::optional<std::pair<Vec2, double>> circle(std::span<const double> x,
                                                  const GeomRef& ref) const;
    // The counter-clockwise sweep in (0, 2π]; a vanishing sweep is a full turn.
    std::optional<double> arc_sweep(std::span<const double> x, const GeomRef& ref) const;
    std::optional<curves::Ell> ellipse(std::span<const double> x, const GeomRef& ref) const;
    // A representative point of a whole ellipse, spline or block reference.
    std::optional<Vec2> anchor(std::span<const double> x, const GeomRef& ref) const;
    // The spline the unknowns of a spline slot describe.
    std::optional<zendral_geom::Spline> spline(std::span<const double> x, const Slot& slot) const;
    // Point, unit tangent and curvature at the start or end of a curve.
    std::optional<curves::Frame> end_frame(std::span<const double> x, const GeomRef& ref,
                                           bool at_end) const;
    bool is_spline(const GeomRef& ref) const;
    // The unknowns a Fix constraint on the reference holds still.
    std::optional<std::vector<std::size_t>> lock_indices(const GeomRef& ref) const;

    // Writes every slot whose values changed (beyond 1e-13 relative) and are
    // finite into its entity; returns the handles written, in slot order.
    std::vector<Handle> write_back(zendral_model::Drawing& drawing,
                                   std::span<const double> x) const;
};

// The first object of the model that had a size in `initial` and has none
// in x: a line shrunk to a point, a circle to its centre, a polyline or a
// spline to one spot. Values like that meet the constraints only by
// destroying what they constrain. Points and block references have no size.
std::optional<Handle> collapsed_object(const Model& m, std::span<const double> x);

// The distinct points of one object that a constraint can attach to.
std::vector<std::pair<Sub, Vec2>> ref_points(const zendral_model::Drawing& drawing, Handle handle);

// The rigid points of a block reference in drawing coordinates: per entity of
// its block, in order, at most 256.
std::vector<Vec2> rigid_points(const zendral_model::Drawing& drawing,
                               const zendral_model::Insert& insert);

} // namespace zendral_constraints::model

// Curve paths shared by the commands that walk, measure or continue existing
// curves: a curve entity as a chain of line and arc segments walked by length,
// the distance from a point to any entity, the end and end direction of the
// last line or arc drawn, the spline parameter nearest to a point, reversed
// polyline vertices and polylines, and the bulge of the arc through three points.
//
//   auto chain = curves::Chain::of(entity.kind);        // none for points, rays, texts...
//   auto [p, dir] = *chain->at_length(chain->len() / 2);  // halfway along
//   auto last = curves::last_curve_end(session);          // where ARC continues from
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::cmd::curves {

// A point on a path and the unit direction of travel there (the zero vector
// where the path has no direction).
using PointDir = std::pair<zendral_geom::Vec2, zendral_geom::Vec2>;

// One curve entity as an ordered list of segments. Arcs of 1e-9 or less of
// sweep count as full turns wherever a length, bulge or position is taken.
struct Chain {
    std::vector<zendral_geom::Segment> segments; // never empty in a built chain
    bool closed = false;

    // The chain of a line, circle (two half circles), arc, ellipse, lightweight
    // or 3D polyline or spline; curved kinds other than arcs and polylines are
    // flattened (ellipses within 1e-4 of their major radius, splines within
    // 1e-4). Nothing for any other kind or when every segment vanishes.
    static std::optional<Chain> of(const zendral_model::EntityKind& kind);

    std::optional<zendral_geom::Vec2> start() const;
    std::optional<zendral_geom::Vec2> end() const;
    double len() const;
    // One vertex where each segment starts, with its bulge; an open chain ends
    // with a straight vertex at its end point. Widths are 0.
    std::vector<zendral_geom::PolyVertex> vertices() const;
    // The point at a distance along the path and the direction there; a
    // distance before the start gives the start of the first segment that has
    // a length, one past the end gives the end.
    std::optional<PointDir> at_length(double distance) const;
    // The points at_length gives for each distance, found in one forward walk
    // over the segments, so that m distances on s segments cost m + s steps
    // rather than m × s. Distances are expected in ascending order; one that
    // is smaller than the one before it (or not a number) is looked up on its
    // own with at_length. Empty for a chain without segments.
    std::vector<PointDir> at_lengths(std::span<const double> distances) const;

    friend bool operator==(const Chain&, const Chain&) = default;
};

// The smallest distance from the point to the entity's geometry; +∞ when it
// has none. Rays and construction lines count as their whole line.
double kind_distance(const zendral_model::EntityKind& kind, zendral_geom::Vec2 point);

// The end point and end direction of the last line, arc or open lightweight
// polyline of the current space; closed polylines, zero-length lines and every
// other kind are passed over. Nothing without a drawing or such a curve.
std::optional<PointDir> last_curve_end(const Session& session);

// The spline parameter whose point lies nearest to `point`: 401 samples over
// the domain, then a ternary search between the best sample's neighbours.
double spline_param_of(const zendral_geom::Spline& spline, zendral_geom::Vec2 point);

// The vertices of the same path run the other way: every piece keeps its
// shape and widths. An open path's new last vertex is straight with widths 0.
std::vector<zendral_geom::PolyVertex>
reverse_vertices(std::span<const zendral_geom::PolyVertex> vertices, bool closed);

// The same polyline run the other way: its vertices as `reverse_vertices`
// gives them, and what a fit left of it turned with them: a spline fit's
// frame reversed, a curve fit's marks in the new order with each tangent
// turned around. A fit that belonged to the vertices still does.
zendral_model::LwPolyline reverse_polyline(const zendral_model::LwPolyline& polyline);

// The bulge of the arc from `first` through `through` to `last`; 0 for
// collinear points.
double bulge_through(zendral_geom::Vec2 first, zendral_geom::Vec2 through, zendral_geom::Vec2 last);

} // namespace zendral_engine::cmd::curves

namespace zendral_engine::cmd::draw2 {

// The chain of the entity with that handle; the lookup's own error, or
// "Cannot divide/measure that object." for an entity that makes no chain.
EngineResult<curves::Chain> chain_of(const Session& session, zendral_model::Handle handle);

} // namespace zendral_engine::cmd::draw2

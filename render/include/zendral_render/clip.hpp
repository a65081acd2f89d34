// Cutting display geometry to a viewport window: open polylines, filled
// triangles and infinite lines, clipped to an axis-aligned rectangle or to a
// polygon under the even-odd rule.
//
//   auto window = clip::PolyClip::make(outline);   // none when degenerate
//   if (window) pieces = window->clip_polyline(points);
//   auto seg = clip::clip_infinite(true, sheet, base, dir);
//
// Rectangles are Bounds2 boxes; one is valid when min ≤ max on both axes, and
// points on its border count as inside. Nothing here fails: non-finite
// coordinates are skipped and invalid rectangles give empty results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct EntityKind;
} // namespace zendral_model

namespace zendral_render::clip {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

// A clip polygon keeps at most this many vertices.
inline constexpr std::size_t kMaxPolygonPoints = 4096;
inline constexpr std::size_t kBands = 64;
// Triangle clipping stops once its output holds more vertices than this.
inline constexpr std::size_t kMaxTriangleVertices = 6'000'000;

// Samples long inputs down to at most 4096 points, drops non-finite points,
// points within 1e-12 of the previous one and closing points that repeat the
// first. None unless at least three points remain spanning more than 1e-12 in
// both directions and enclosing an area above 1e-18. Order is kept.
std::optional<std::vector<Vec2>> clean_polygon(std::span<const Vec2> points);

// A clip polygon prepared for many queries; read-only once made, so worker
// threads may share it.
struct PolyClip {
    struct Tri {
        std::array<Vec2, 3> v;
        Bounds2 box;
    };

    std::vector<Vec2> polygon; // cleaned; edge i runs from vertex i to i + 1
    Bounds2 bounds;
    double band_height = 0.0;
    // Edge indices by horizontal band of the bounds, an edge in every band it spans.
    std::array<std::vector<std::uint32_t>, kBands> bands;
    // The even-odd triangulation of the polygon, slivers with no width or height left out.
    std::vector<Tri> tris;

    // None when the points clean to nothing.
    static std::optional<PolyClip> make(std::span<const Vec2> points);

    // Even-odd crossing test; of the border, the bottom and left of an
    // axis-aligned square count as inside, the top and right as outside.
    bool contains(double x, double y) const;
    // Ascending parameters in (0, 1) at which the segment a→b crosses an edge,
    // values within 1e-12 of the previous one merged.
    std::vector<double> crossings(Vec2 a, Vec2 b) const;
    // The inside parts of an open polyline; each piece has at least two points.
    std::vector<std::vector<Vec2>> clip_polyline(std::span<const Vec2> points) const;
    // Three vertices per triangle in and out; triangles wholly inside come
    // through unchanged, others are cut along the polygon's triangles.
    std::vector<Vec2> clip_triangles(std::span<const Vec2> triangles) const;

  private:
    std::size_t band(double y) const;
};

// The parameters (t0, t1) of the part of p + t·d, t0 ≤ t ≤ t1, inside the
// rectangle; a line that only touches it gives t0 = t1.
std::optional<std::pair<double, double>> clip_params(const Bounds2& rect, Vec2 p, Vec2 d, double t0,
                                                     double t1);
// The polygon cut to the rectangle (possibly empty).
std::vector<Vec2> clip_polygon(std::span<const Vec2> points, const Bounds2& rect);
// The inside pieces of an open polyline, each at least two points.
std::vector<std::vector<Vec2>> clip_polyline(std::span<const Vec2> points, const Bounds2& rect);
// Three vertices per triangle in and out.
std::vector<Vec2> clip_triangles(std::span<const Vec2> triangles, const Bounds2& rect);
// A ray (from p along d) or a construction line (both ways) cut to the rectangle.
std::optional<std::array<Vec2, 2>> clip_infinite(bool ray, const Bounds2& rect, Vec2 p, Vec2 d);

// The clip polygon a closed circle, full ellipse, closed polyline or closed
// spline stands for, cleaned; none for any other entity or an open curve.
std::optional<std::vector<Vec2>> boundary_polygon(const zendral_model::EntityKind& kind);

} // namespace zendral_render::clip

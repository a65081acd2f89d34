// Lightweight polylines with widths, drawn as filled triangles.
//
// Each segment (a line or a bulge arc) becomes a plain strip along its centre
// line: no joins and no end caps. Widths are full widths, half on each side.
// A constant width above zero rules every segment; otherwise segment k runs
// from vertex k's start width to its end width (the closing segment of a
// closed polyline takes the last vertex's widths).
//
// Triangles come as a flat list, three vertices each; the quad between two
// samples i and i+1 is (left i, right i, right i+1), (left i, right i+1,
// left i+1), where left = position + half width · direction turned left.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "zendral_model/entity/basic.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_render::fill {

// The triangles of a polyline drawn without a linetype pattern.
std::vector<zendral_geom::Vec2> wide_polyline(const zendral_model::LwPolyline& pl, double tolerance);

} // namespace zendral_render::fill

namespace zendral_render::wide {

// A triangle list longer than this stops a dashed stroke.
inline constexpr std::size_t kMaxTriangleVertices = 6000000;

// One point of a stroke's centre line.
struct Sample {
    zendral_geom::Vec2 position;
    zendral_geom::Vec2 direction; // unit tangent; zero on a chord of 1e-9 or less
    double half_width = 0.0;
    double distance = 0.0; // along the path from its start

    zendral_geom::Vec2 left() const { return position + direction.perp() * half_width; }
    zendral_geom::Vec2 right() const { return position - direction.perp() * half_width; }

    friend bool operator==(const Sample&, const Sample&) = default;
};

struct Dashed {
    std::vector<zendral_geom::Vec2> triangles;
    // One point: a dot on a stretch of no width. Two points: a bar across
    // the stroke at a dot.
    std::vector<std::vector<zendral_geom::Vec2>> pieces;
};

// The triangles and dot pieces of a polyline drawn with a linetype pattern.
// Without `plinegen` the pattern restarts at every vertex; with it the
// pattern runs on across the vertices. `scale` and `min_pattern` as for
// linetype::ranges.
Dashed dashed(const zendral_model::LwPolyline& pl, const zendral_model::Linetype& lt, double tolerance,
              double scale, double min_pattern);

// The sample at distance x along a path (samples in order of distance),
// interpolated between its neighbours; none for an empty path. Before the
// first sample, and for a NaN distance, the first sample stands.
std::optional<Sample> at(const std::vector<Sample>& path, double x);

} // namespace zendral_render::wide

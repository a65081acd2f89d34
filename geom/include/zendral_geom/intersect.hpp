// Where lines, circles and path pieces cross. Callers choose among the
// returned points themselves, so the order of every result is fixed:
// along the line for line crossings, left of the centre line first for
// circle crossings.
//
// Tolerances: two directions are parallel when their cross product is below
// 1e-14 of the product of their lengths; a line parameter lies on a segment
// within [−1e-9, 1 + 1e-9]; a line touches a circle when r² and the squared
// distance of the line from the centre agree within 1e-12·r²; two circles
// touch within 1e-12 of their largest length.
#pragma once

#include <optional>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom::intersect {

// A crossing of two lines: t along the first (0 at its first point, 1 at its
// second), u along the second.
struct LineCrossing {
    Vec2 point;
    double t = 0.0;
    double u = 0.0;
};

// A crossing on a line with its parameter t along it.
struct LinePoint {
    Vec2 point;
    double t = 0.0;
};

// The crossing of two segments; none when parallel (even overlapping).
std::optional<Vec2> line_line(const Line& a, const Line& b);
// The crossing of the infinite lines a1–a2 and b1–b2; none when parallel.
std::optional<LineCrossing> line_line_infinite(Vec2 a1, Vec2 a2, Vec2 b1, Vec2 b2);
// The crossings of the infinite line through the segment with the circle, in
// increasing t (not limited to the segment): none, one touching point, or two.
std::vector<LinePoint> line_circle(const Line& line, const Circle& circle);
// The crossings of two full circles: none, one touching point, or two (the one
// left of the direction from the first centre to the second comes first).
std::vector<Vec2> circle_circle(const Circle& a, const Circle& b);
// The crossings of two path pieces. With `extend`, lines count as infinite and
// arcs as whole circles. Points along a line piece come in increasing order
// along it; two arc pieces give the order of circle_circle with a's circle
// first. The direction of travel of arc pieces plays no part.
std::vector<Vec2> intersect_segments_ext(const Segment& a, const Segment& b, bool extend);

} // namespace zendral_geom::intersect

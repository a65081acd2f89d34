// Plane curves (line segment, circle, circular arc, ellipse) and bulge paths
// (vertices whose bulge bends the piece to the next vertex into an arc).
//
// Shared rules of arcs and elliptical arcs:
// - the sweep is the angle rule applied to end − start; a sweep of 1e-9 or
//   less means the whole circle or ellipse (2π);
// - an angle lies on an arc when its angle-rule distance from the start is at
//   most sweep + 1e-12, or less than 1e-12 below the start;
// - tessellation takes equal angle steps, as many as keep the chords within
//   the tolerance (never below a millionth of the radius), at most 4096.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_geom {

// Sweep at or below which an arc or elliptical arc is the whole curve.
inline constexpr double kFullSweepEps = 1e-9;

// A line segment.
struct Line {
    Vec2 start;
    Vec2 end;

    // Unit direction from start to end; zero for a line 1e-9 long or shorter.
    Vec2 dir() const { return (end - start).unit(); }
    // Distance from the point to the segment (to the start for a degenerate line).
    double dist(Vec2 p) const;

    friend bool operator==(const Line&, const Line&) = default;
};

struct Circle {
    Vec2 center;
    double radius = 0.0;

    // The circle with the two points as diameter.
    static Circle from_2_points(Vec2 a, Vec2 b);
    // The circle through three points; none for non-finite or (nearly) collinear points.
    static std::optional<Circle> from_3_points(Vec2 p1, Vec2 p2, Vec2 p3);

    // Where the tangents from p touch the circle: none when p is not outside
    // (within 1e-9 of the circle or inside), else the left touching point
    // (seen from the centre, counter-clockwise of p's direction) then the right.
    std::vector<Vec2> tangent_points(Vec2 p) const;
    // Common tangents as (point on this circle, point on the other): outer
    // (+), outer (−), inner (+), inner (−), each only when it exists.
    std::vector<std::pair<Vec2, Vec2>> common_tangents(const Circle& other) const;
    // The nearest point of the circle; the rightmost point for p at the centre.
    Vec2 closest(Vec2 p) const;

    friend bool operator==(const Circle&, const Circle&) = default;
};

// A circular arc, counter-clockwise from angle `start` to angle `end`.
struct Arc {
    Vec2 center;
    double radius = 0.0;
    double start = 0.0;
    double end = 0.0;

    // The arc from p1 to p3 through p2 (stored counter-clockwise, so it may
    // run from p3 to p1); none when the points fix no circle.
    static std::optional<Arc> from_3_points(Vec2 p1, Vec2 p2, Vec2 p3);
    // Radius from the centre to the start point; the end point gives only a direction.
    static Arc from_start_center_end(Vec2 start_point, Vec2 center, Vec2 end_point);

    // end − start by the angle rule; 2π for a sweep of 1e-9 or less.
    double sweep() const;
    bool contains_angle(double angle) const;
    // center + radius·(cos a, sin a).
    Vec2 point_at(double angle) const { return Vec2::polar(center, radius, angle); }
    Vec2 start_point() const { return point_at(start); }
    Vec2 end_point() const { return point_at(end); }
    Vec2 mid_point() const;
    Vec2 closest(Vec2 p) const;
    Bounds2 bounds() const;
    // Appends the points from the start angle to the end angle, both included.
    void tessellate(double tolerance, std::vector<Vec2>& out) const;

    friend bool operator==(const Arc&, const Arc&) = default;
};

// An ellipse or elliptical arc: the point at parameter t is
// center + cos t · major + sin t · minor(), counter-clockwise in t from
// `start` to `end`.
struct Ellipse {
    Vec2 center;
    Vec2 major;         // from the centre to the end of the major axis
    double ratio = 1.0; // minor radius / major radius
    double start = 0.0;
    double end = 0.0;

    // The major axis turned a quarter turn counter-clockwise and scaled by the ratio.
    Vec2 minor() const { return major.perp() * ratio; }
    Vec2 point_at(double t) const { return center + major * std::cos(t) + minor() * std::sin(t); }
    // Derivative of point_at with respect to t.
    Vec2 derivative(double t) const { return major * -std::sin(t) + minor() * std::cos(t); }
    Vec2 start_point() const { return point_at(start); }
    Vec2 end_point() const { return point_at(end); }

    // end − start by the angle rule; 2π for a sweep of 1e-9 or less.
    double sweep() const;
    // The containment rule of arcs, applied to a parameter.
    bool contains_param(double t) const;

    // Appends at least 9 and at most 4097 points from start to end.
    void tessellate(double tolerance, std::vector<Vec2>& out) const;
    Bounds2 bounds() const;
    // The nearest point on a fine chord chain of the curve (an approximation).
    Vec2 closest(Vec2 p) const;
    // The parameter of the curve point that corresponds to p (0 for a degenerate ellipse).
    double param_of(Vec2 p) const;

    // Arc length from start to end; 0 when it cannot be measured.
    double length() const;
    // Arc length over the parameter span [t0, t0 + span]; 0 unless span > 0
    // and both numbers are finite.
    double arc_length_from(double t0, double span) const;
    // The parameter reached by walking |s| along the curve from t0, forwards
    // for s ≥ 0 and backwards otherwise; none when |s| is not shorter than the
    // whole ellipse. The result is not brought into [0, 2π).
    std::optional<double> param_at_length(double t0, double s) const;

    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

// One vertex of a bulge path. The bulge is the tangent of a quarter of the
// included angle of the piece to the next vertex: positive counter-clockwise,
// negative clockwise, 0 straight, 1 a half circle. Widths are carried for the
// entity model and the renderer only.
struct PolyVertex {
    Vec2 p;
    double bulge = 0.0;
    double start_width = 0.0;
    double end_width = 0.0;

    // A vertex at p with bulge and both widths 0.
    static PolyVertex make(Vec2 p) { return {p, 0.0, 0.0, 0.0}; }

    friend bool operator==(const PolyVertex&, const PolyVertex&) = default;
};

// An arc piece of a path: the arc is stored counter-clockwise; `forward` says
// whether the piece is travelled from its start angle to its end angle (true)
// or from the end angle back to the start angle (false).
struct ArcPiece {
    Arc arc;
    bool forward = true;

    friend bool operator==(const ArcPiece&, const ArcPiece&) = default;
};

// One piece of a path: a straight piece or an arc piece. The parameter t runs
// from 0 at the segment's start to 1 at its end.
struct Segment {
    std::variant<Line, ArcPiece> piece;

    static Segment line(Vec2 start, Vec2 end) { return {Line{start, end}}; }
    static Segment arc(const Arc& arc, bool forward) { return {ArcPiece{arc, forward}}; }

    const Line* as_line() const { return std::get_if<Line>(&piece); }
    const ArcPiece* as_arc() const { return std::get_if<ArcPiece>(&piece); }

    Vec2 start() const;
    Vec2 end() const;
    // Not clamped to [0, 1].
    Vec2 at(double t) const;
    // Unit tangent in the direction of travel (zero when it has no direction).
    Vec2 tangent(double t) const;
    // Appends points from the segment's start to its end.
    void tessellate(double tolerance, std::vector<Vec2>& out) const;
    Segment reversed() const;

    friend bool operator==(const Segment&, const Segment&) = default;
};

struct Polyline {
    std::vector<PolyVertex> vertices;
    // When closed, the last vertex's bulge bends the piece back to the first.
    bool closed = false;

    std::vector<Segment> segments() const;
    // The whole path as points; a closed path ends with its first point again.
    std::vector<Vec2> tessellate(double tolerance) const;
    double len() const;
    // Signed area, positive counter-clockwise, with the circular parts of bulged pieces.
    double area() const;
    Bounds2 bounds() const;

    friend bool operator==(const Polyline&, const Polyline&) = default;
};

// The arc of the piece from p1 to p2 with the given bulge, with its direction
// of travel; none when the piece is straight: a bulge below 1e-12 in magnitude
// or not finite, end points 1e-9 apart or closer, or a bend so slight that the
// arc's sweep would be 1e-9 or less (which would read as a whole circle).
std::optional<ArcPiece> bulge_to_arc(Vec2 p1, Vec2 p2, double bulge);

// Signed area of the polygon through the points (closing edge implied),
// positive counter-clockwise; 0 for fewer than three points.
double shoelace(const std::vector<Vec2>& points);

// Whether the point lies inside the polygon (closing edge implied) by the
// even-odd rule: a ray from it towards +x crosses an odd number of edges. A
// point on an edge may fall either way; a non-finite point is never inside.
bool even_odd_contains(const std::vector<Vec2>& polygon, Vec2 p);

// {"p":{"x":0.0,"y":0.0},"bulge":0.0,"start_width":0.0,"end_width":0.0}
void append_json(std::string& out, const PolyVertex& v);
// A JSON array of vertices.
void append_json(std::string& out, const std::vector<PolyVertex>& vertices);

} // namespace zendral_geom

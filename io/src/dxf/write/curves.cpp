// The records of the curve and point kinds: LINE, POINT, CIRCLE, ARC,
// ELLIPSE, LWPOLYLINE, the 3D POLYLINE and the polyface and polygon mesh
// POLYLINEs with their VERTEX and SEQEND records, SPLINE, HELIX, RAY and
// XLINE.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/write/common.hpp"
#include "dxf/write/records.hpp"
#include "dxf/write/util.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_io::dxf_write {

using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

namespace {

// Knot and control-point tolerance of every spline record that gives none
// of its own.
constexpr double kSplineTolerance = zendral_geom::Spline::kOwnTolerance;

// Spline flags (group 70).
constexpr std::int64_t kClosed = 1;
constexpr std::int64_t kPeriodic = 2;
constexpr std::int64_t kRational = 4;
constexpr std::int64_t kPlanar = 8;

// 3D polyline flag of the POLYLINE head, and of each of its vertices.
constexpr std::int64_t kPolyline3d = 8;
constexpr std::int64_t kVertex3d = 32;

// A curve-fit polyline (head), and its vertices: one the fit added, and
// one whose tangent is given.
constexpr std::int64_t kCurveFit = 2;
constexpr std::int64_t kCurveFitVertex = 1;
constexpr std::int64_t kTangentVertex = 2;

// A spline-fit polyline or smoothed mesh (head), and its vertices: one the
// fit made, and a frame control vertex.
constexpr std::int64_t kSplineFit = 4;
constexpr std::int64_t kFitVertex = 8;
constexpr std::int64_t kFrameVertex = 16;

// Mesh flags of the POLYLINE head: closed in m, polygon mesh, closed in n,
// polyface mesh; and of the vertices: a mesh vertex, a face record.
constexpr std::int64_t kClosedM = 1;
constexpr std::int64_t kPolygonMesh = 16;
constexpr std::int64_t kClosedN = 32;
constexpr std::int64_t kPolyfaceMesh = 64;
constexpr std::int64_t kMeshVertex = 64;
constexpr std::int64_t kFaceRecord = 128;

// Group 39 when the entity has a thickness. NaN is "not zero" too and goes
// out as 0.0 through the real writer.
Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// A count or degree as an integer group; one beyond the signed range stays
// at its top rather than turning negative.
std::int64_t count(std::size_t n) {
    return static_cast<std::int64_t>(
        std::min<std::size_t>(n, std::numeric_limits<std::int64_t>::max()));
}

// A closed spline whose first knot repeats up to index `degree` is clamped
// and written as closed only; any other closed one is also periodic. Without
// knots there is nothing to say it is periodic.
std::int64_t spline_flags(const zendral_geom::Spline& s) {
    std::int64_t flags = kPlanar;
    if (s.closed) {
        const bool clamped =
            s.knots.empty() || (s.knots.size() > s.degree && s.knots.front() == s.knots[s.degree]);
        flags += clamped ? kClosed : kClosed + kPeriodic;
    }
    if (!s.weights.empty()) flags += kRational;
    return flags;
}

// The head of a VERTEX or SEQEND record: a handle of its own from the
// counter, then the polyline's handle as owner and its layer.
void sub_record(W& w, std::string_view type, const Entity& owner) {
    w.s(0, type);
    w.s(5, w.allocate_hex());
    w.s(330, owner.handle.hex());
    w.s(100, "AcDbEntity");
    w.s(8, owner.common.layer);
}

} // namespace

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Line& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "LINE");
    common_x(w, e, owner, paper, "AcDbLine");
    thickness(w, e.common);
    w.p(10, payload.a);
    w.p(11, payload.b);
    // World points; the extrusion is the direction of the thickness.
    extrusion(w, e.common);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Point& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "POINT");
    common_x(w, e, owner, paper, "AcDbPoint");
    w.p(10, payload.p);
    thickness(w, e.common);
    extrusion(w, e.common);
    if (payload.angle != 0.0) w.f(50, degrees(payload.angle));
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Circle& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "CIRCLE");
    common_x(w, e, owner, paper, "AcDbCircle");
    thickness(w, e.common);
    w.p(10, payload.center);
    w.f(40, payload.radius);
    extrusion(w, e.common);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Arc& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "ARC");
    common_x(w, e, owner, paper, "AcDbCircle");
    thickness(w, e.common);
    w.p(10, payload.center);
    w.f(40, payload.radius);
    extrusion(w, e.common);
    w.s(100, "AcDbArc");
    // As stored: an end below the start keeps its value, no turn is added.
    w.f(50, degrees(payload.start));
    w.f(51, degrees(payload.end));
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Ellipse& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "ELLIPSE");
    common_x(w, e, owner, paper, "AcDbEllipse");
    w.p(10, payload.center);
    w.p(11, payload.major);
    extrusion(w, e.common);
    w.f(40, payload.ratio);
    w.f(41, payload.start);
    w.f(42, payload.end);
}

namespace {

// An old-style two-dimensional POLYLINE: the head with the elevation, the
// constant width as the default widths of its vertices and the extrusion,
// then one VERTEX record per vertex and the SEQEND.
void heavy_polyline(W& w, const Entity& e, const zendral_model::LwPolyline& payload,
                    std::string_view owner, bool paper) {
    const bool framed = payload.framed();
    const bool fitted = payload.curve_fitted();
    w.s(0, "POLYLINE");
    common_x(w, e, owner, paper, "AcDb2dPolyline");
    w.i(66, 1);
    w.p(10, {0.0, 0.0, payload.elevation});
    thickness(w, e.common);
    w.i(70, (payload.closed ? 1 : 0) + (payload.plinegen ? 128 : 0) + (framed ? kSplineFit : 0) +
                (fitted ? kCurveFit : 0));
    if (payload.const_width > 0.0) {
        w.f(40, payload.const_width);
        w.f(41, payload.const_width);
    }
    if (framed && payload.curve_type != 0) w.i(75, payload.curve_type);
    extrusion(w, e.common);
    const auto vertex = [&](const zendral_geom::PolyVertex& v, std::int64_t flags,
                            std::optional<double> tangent) {
        sub_record(w, "VERTEX", e);
        w.s(100, "AcDbVertex");
        w.s(100, "AcDb2dVertex");
        w.p(10, {v.p.x, v.p.y, payload.elevation});
        if (v.start_width != 0.0 || v.end_width != 0.0) {
            w.f(40, v.start_width);
            w.f(41, v.end_width);
        }
        if (v.bulge != 0.0) w.f(42, v.bulge);
        w.i(70, flags + (tangent ? kTangentVertex : 0));
        if (tangent) w.f(50, degrees(*tangent));
    };
    // A spline-fit polyline: its frame, then the vertices the fit made.
    if (framed)
        for (const zendral_geom::PolyVertex& v : payload.frame) vertex(v, kFrameVertex, {});
    for (std::size_t k = 0; k < payload.vertices.size(); ++k) {
        const zendral_geom::PolyVertex& v = payload.vertices[k];
        if (fitted) {
            const zendral_model::CurveFitVertex& f = payload.curve_fit[k];
            vertex(v, f.added ? kCurveFitVertex : 0, f.tangent);
        } else {
            vertex(v, framed ? kFitVertex : 0, {});
        }
    }
    sub_record(w, "SEQEND", e);
}

} // namespace

void record(W& w, const Drawing&, const Entity& e, const zendral_model::LwPolyline& payload,
            std::string_view owner, bool paper, const Ctx&) {
    if (payload.heavy) {
        heavy_polyline(w, e, payload, owner, paper);
        return;
    }
    w.s(0, "LWPOLYLINE");
    common_x(w, e, owner, paper, "AcDbPolyline");
    w.i(90, count(payload.vertices.size()));
    w.i(70, (payload.closed ? 1 : 0) + (payload.plinegen ? 128 : 0));
    if (payload.const_width > 0.0) w.f(43, payload.const_width);
    if (payload.elevation != 0.0) w.f(38, payload.elevation);
    thickness(w, e.common);
    for (const zendral_geom::PolyVertex& v : payload.vertices) {
        w.p2(10, v.p.x, v.p.y);
        if (v.start_width != 0.0 || v.end_width != 0.0) {
            w.f(40, v.start_width);
            w.f(41, v.end_width);
        }
        if (v.bulge != 0.0) w.f(42, v.bulge);
    }
    extrusion(w, e.common);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Polyline3d& payload,
            std::string_view owner, bool paper, const Ctx&) {
    const bool framed = payload.framed();
    w.s(0, "POLYLINE");
    common_x(w, e, owner, paper, "AcDb3dPolyline");
    w.i(66, 1);
    w.p(10, {0.0, 0.0, 0.0});
    thickness(w, e.common);
    w.i(70, kPolyline3d + (payload.closed ? 1 : 0) + (framed ? kSplineFit : 0));
    if (framed && payload.curve_type != 0) w.i(75, payload.curve_type);

    // The vertices carry only what places them: no colour or linetype of
    // their own, which they take from the head record.
    const auto vertex = [&](const Vec3& p, std::int64_t flags) {
        sub_record(w, "VERTEX", e);
        w.s(100, "AcDbVertex");
        w.s(100, "AcDb3dPolylineVertex");
        w.p(10, p);
        w.i(70, kVertex3d + flags);
    };
    if (framed)
        for (const Vec3& p : payload.frame) vertex(p, kFrameVertex);
    for (const Vec3& p : payload.points) vertex(p, framed ? kFitVertex : 0);
    sub_record(w, "SEQEND", e);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::PolyMesh& payload,
            std::string_view owner, bool paper, const Ctx&) {
    const bool polyface = payload.polyface();
    // A smoothed mesh gives the size of its control grid, and its
    // densities the size of its surface.
    const bool framed = payload.framed();
    w.s(0, "POLYLINE");
    common_x(w, e, owner, paper, polyface ? "AcDbPolyFaceMesh" : "AcDbPolygonMesh");
    w.i(66, 1);
    w.p(10, {0.0, 0.0, 0.0});
    if (polyface) {
        w.i(70, kPolyfaceMesh);
        w.i(71, count(payload.vertices.size()));
        w.i(72, count(payload.faces.size()));
    } else {
        w.i(70, kPolygonMesh + (payload.closed_m ? kClosedM : 0) +
                    (payload.closed_n ? kClosedN : 0) + (framed ? kSplineFit : 0));
        w.i(71, framed ? payload.frame_m : payload.m);
        w.i(72, framed ? payload.frame_n : payload.n);
        w.i(73, payload.smooth_m);
        w.i(74, payload.smooth_n);
        w.i(75, payload.smooth_type);
    }

    const auto vertex = [&](const Vec3& p, std::int64_t flags) {
        sub_record(w, "VERTEX", e);
        w.s(100, "AcDbVertex");
        w.s(100, polyface ? "AcDbPolyFaceMeshVertex" : "AcDbPolygonMeshVertex");
        w.p(10, p);
        w.i(70, flags);
    };
    if (framed)
        for (const Vec3& p : payload.frame) vertex(p, kMeshVertex + kFrameVertex);
    for (const Vec3& p : payload.vertices)
        vertex(p, polyface ? kMeshVertex + kFaceRecord
                           : kMeshVertex + (framed ? kFitVertex : 0));
    // A face record places nothing: its corners are the vertex numbers. A
    // record of two corners (an edge) names those two only.
    for (const auto& face : payload.faces) {
        sub_record(w, "VERTEX", e);
        w.s(100, "AcDbFaceRecord");
        w.p(10, {0.0, 0.0, 0.0});
        w.i(70, kFaceRecord);
        for (std::size_t k = 0; k < face.size(); ++k) {
            if (face[k] != 0 || k < 2) w.i(71 + static_cast<std::int32_t>(k), face[k]);
        }
    }
    sub_record(w, "SEQEND", e);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_geom::Spline& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "SPLINE");
    common_x(w, e, owner, paper, "AcDbSpline");
    // The plane's normal of a planar spline, as read; its points stay in
    // world coordinates whatever it says.
    const zendral_geom::Vec3 n = e.common.extrusion;
    if (n.x != 0.0 || n.y != 0.0 || n.z != 1.0) w.p(210, n);
    w.i(70, spline_flags(payload));
    w.i(71, count(payload.degree));
    w.i(72, count(payload.knots.size()));
    w.i(73, count(payload.control.size()));
    w.i(74, count(payload.fit.size()));
    w.f(42, payload.knot_tolerance.value_or(kSplineTolerance));
    w.f(43, payload.control_tolerance.value_or(kSplineTolerance));
    // Fit data means nothing without fit points, tangents included.
    if (!payload.fit.empty()) {
        w.f(44, payload.fit_opts.tolerance);
        if (payload.fit_opts.start_tangent) w.p(12, flat(*payload.fit_opts.start_tangent));
        if (payload.fit_opts.end_tangent) w.p(13, flat(*payload.fit_opts.end_tangent));
    }
    for (const double k : payload.knots) w.f(40, k);
    for (std::size_t k = 0; k < payload.control.size(); ++k) {
        w.p(10, flat(payload.control[k]));
        if (k < payload.weights.size()) w.f(41, payload.weights[k]);
    }
    for (const Vec2& p : payload.fit) w.p(11, flat(p));
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Helix& payload,
            std::string_view owner, bool paper, const Ctx&) {
    const auto [spline, heights] = payload.spline3();

    w.s(0, "HELIX");
    common_x(w, e, owner, paper, "AcDbSpline");
    w.i(70, 0);
    w.i(71, count(spline.degree));
    w.i(72, count(spline.knots.size()));
    w.i(73, count(spline.control.size()));
    w.i(74, 0);
    w.f(42, kSplineTolerance);
    w.f(43, kSplineTolerance);
    for (const double k : spline.knots) w.f(40, k);
    const std::size_t points = std::min(spline.control.size(), heights.size());
    for (std::size_t k = 0; k < points; ++k)
        w.p(10, {spline.control[k].x, spline.control[k].y, heights[k]});

    w.s(100, "AcDbHelix");
    w.i(90, 29);
    w.i(91, 63);
    w.p(10, payload.center);
    w.p(11,
        {payload.center.x + payload.baseRadius * std::cos(payload.startAngle),
         payload.center.y + payload.baseRadius * std::sin(payload.startAngle), payload.center.z});
    w.p(12, {0.0, 0.0, 1.0});
    // The base radius is the start point's distance from the axis; 40 is the
    // top radius.
    w.f(40, payload.topRadius);
    w.f(41, payload.turns);
    w.f(42, payload.turns > 0.0 ? payload.height / payload.turns : 0.0);
    w.i(290, payload.ccw ? 1 : 0);
    w.i(280, static_cast<std::int64_t>(payload.constrain));
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::Ray& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "RAY");
    common_x(w, e, owner, paper, "AcDbRay");
    w.p(10, payload.base);
    w.p(11, payload.dir);
}

void record(W& w, const Drawing&, const Entity& e, const zendral_model::XLine& payload,
            std::string_view owner, bool paper, const Ctx&) {
    w.s(0, "XLINE");
    common_x(w, e, owner, paper, "AcDbXline");
    w.p(10, payload.base);
    w.p(11, payload.dir);
}

// A proxy entity has no record here: what was read of it is put back whole
// by the foreign-data pass at the end of the file.
void record(W&, const Drawing&, const Entity&, const zendral_model::Unknown&, std::string_view, bool,
            const Ctx&) {}

} // namespace zendral_io::dxf_write

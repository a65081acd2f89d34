// The fill ring of each hatch loop is the loop's closed path as the
// polyline tessellates it, without its repeated closing point, and a ring of
// fewer than three points is no ring.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/hatch.hpp"

namespace {

using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_render::hatch::Polygon;

// Builds hatches of one loop each and checks that the renderer's fill ring equals a ring worked
// out from the polyline tessellation of the same vertices. The expected side closes the path,
// tessellates it, drops the repeated end and discards what is too short. Both sides get the same
// tolerance, and their points are compared without any margin, so the two must agree exactly and
// not just closely.
PolyVertex at(double x, double y, double bulge = 0.0) {
    PolyVertex v = PolyVertex::make({x, y});
    v.bulge = bulge;
    return v;
}

// What the ring of one loop should be, from the polyline's own tessellation.
std::vector<Polygon> expected(const std::vector<PolyVertex>& vertices, double tolerance) {
    Polygon pts = zendral_geom::Polyline{vertices, true}.tessellate(tolerance);
    // The size test comes first because front() and back() are undefined on an empty vector. A
    // path starting at a NaN point keeps its last point, since NaN equals nothing.
    if (pts.size() > 1 && pts.back().x == pts.front().x && pts.back().y == pts.front().y)
        pts.pop_back();
    // Counted after the closing point is gone: a path (0, 0), (1, 0), (0, 0) has three points
    // before and two here, so it gives no ring.
    if (pts.size() < 3) return {};
    return {pts};
}

bool same_points(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t k = 0; k < a[i].size(); ++k) {
            // Bit for bit, NaN included.
            const auto same = [](double p, double q) {
                // NaN == NaN is false, so without the first test the NaN cases could fail on
                // identical rings.
                return (std::isnan(p) && std::isnan(q)) || p == q;
            };
            if (!same(a[i][k].x, b[i][k].x) || !same(a[i][k].y, b[i][k].y)) return false;
        }
    }
    return true;
}

TEST(HatchFillRing, EachLoopIsItsPolylinePath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::vector<PolyVertex> vertices;
    };
    // A bulge of 1 is a half circle, so two such vertices enclose a full circle, while two
    // straight ones enclose nothing.
    const std::vector<Case> cases{
        {"square", {at(0, 0), at(4, 0), at(4, 4), at(0, 4)}},
        {"arcs both ways", {at(0, 0, 0.5), at(4, 0, -1.0), at(4, 4, 0.2), at(0, 4)}},
        {"a half circle closing on itself", {at(0, 0, 1.0), at(2, 0, 1.0)}},
        {"coincident points, straight", {at(0, 0), at(0, 0), at(3, 0), at(3, 3), at(3, 3)}},
        {"coincident points with a bulge", {at(0, 0, 0.7), at(0, 0), at(3, 0), at(3, 3)}},
        {"joints just apart and just together",
         {at(0, 0), at(1.5e-9, 0), at(2, 0), at(2, 5e-10), at(2, 2)}},
        {"a slight bend", {at(0, 0, 1e-12), at(5, 0, 1e-7), at(5, 5)}},
        {"a NaN bulge", {at(0, 0, nan), at(5, 0), at(5, 5)}},
        {"a point that is not a number", {at(nan, 0), at(5, 0), at(5, 5)}},
        {"a point far out", {at(inf, 0), at(5, 0), at(5, 5)}},
        {"two points", {at(0, 0), at(1, 0)}},
        {"a lone vertex", {at(1, 1)}},
        {"an empty loop", {}},
    };
    for (double tolerance : {0.01, 0.0}) {
        for (const Case& c : cases) {
            // A fresh hatch for each case keeps its loop alone, with no other to nest in or
            // repeat.
            zendral_model::Hatch h;
            zendral_model::HatchLoop loop;
            loop.vertices = c.vertices;
            h.loops.push_back(loop);
            EXPECT_TRUE(same_points(zendral_render::hatch::fill_loops(h, tolerance),
                                    expected(c.vertices, tolerance)))
                << c.name << " at tolerance " << tolerance;
        }
    }
}

} // namespace

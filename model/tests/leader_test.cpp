// Multileader paths: straight and smooth leader lines ending at the landing.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zendral_model/entity/leader.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_model {
namespace {

MLeader make(std::vector<std::vector<Vec3>> leaders, Vec3 landing, bool spline) {
    MLeader m;
    m.leaders = std::move(leaders);
    m.landing = landing;
    m.spline = spline;
    return m;
}

// Distance from p to the polyline through the points.
double distance_to_path(const std::vector<Vec2>& path, Vec2 p) {
    double best = INFINITY;
    // Comparing i + 1 keeps the unsigned size from wrapping on an empty path. A path of fewer than
    // two points has no segment, so the result stays infinite and an EXPECT_LT on it fails.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        best = std::min(best, zendral_geom::Line{path[i], path[i + 1]}.dist(p));
    }
    return best;
}

TEST(MLeaderPaths, StraightPaths) {
    struct Case {
        const char* name;
        MLeader m;
        std::vector<std::vector<Vec2>> paths;
    };
    // A path is the leader's points with z dropped and the landing added at the end: (0,0,1),
    // (2,3,2) and landing (5,5,3) give (0,0), (2,3), (5,5). A leader without points still gives a
    // path holding just the landing, while an empty list of leaders gives no paths, even with a
    // landing set.
    const Case cases[] = {
        {"no leader lines", make({}, {5, 5, 0}, false), {}},
        {"no leader lines, smooth", make({}, {5, 5, 0}, true), {}},
        {"two points to the landing, z dropped",
         make({{{0, 0, 1}, {2, 3, 2}}}, {5, 5, 3}, false),
         {{{0, 0}, {2, 3}, {5, 5}}}},
        {"several lines keep their order",
         make({{{0, 0, 0}}, {{10, 0, 0}, {8, 2, 0}}, {}}, {5, 5, 0}, false),
         {{{0, 0}, {5, 5}}, {{10, 0}, {8, 2}, {5, 5}}, {{5, 5}}}},
        // Fewer than three points make no curve.
        {"one point, smooth", make({{{1, 1, 0}}}, {4, 5, 0}, true), {{{1, 1}, {4, 5}}}},
        {"empty line, smooth", make({{}}, {4, 5, 0}, true), {{{4, 5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m.leader_paths(), c.paths);
    }
}

TEST(MLeaderPaths, SmoothPathRunsFromTipToLandingThroughThePoints) {
    const MLeader m =
        make({{{0, 0, 0}, {4, 3, 0}}, {{10, 0, 0}, {9, 4, 0}, {7, 5, 0}}}, {5, 6, 0}, true);
    const std::vector<std::vector<Vec2>> paths = m.leader_paths();
    ASSERT_EQ(paths.size(), 2u);
    const std::vector<std::vector<Vec2>> fit = {{{0, 0}, {4, 3}, {5, 6}},
                                                {{10, 0}, {9, 4}, {7, 5}, {5, 6}}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const std::vector<Vec2>& p = paths[k];
        // Tessellated finely: far more points than the fit went through.
        ASSERT_GT(p.size(), 10u);
        // The ends must match to rounding. The fit points get the looser 1e-3 below, because the
        // chords of a tessellated curve pass close to them but need not have a vertex there.
        EXPECT_NEAR(p.front().x, fit[k].front().x, 1e-12);
        EXPECT_NEAR(p.front().y, fit[k].front().y, 1e-12);
        EXPECT_NEAR(p.back().x, fit[k].back().x, 1e-12);
        EXPECT_NEAR(p.back().y, fit[k].back().y, 1e-12);
        for (Vec2 q : fit[k]) EXPECT_LT(distance_to_path(p, q), 1e-3);
    }
    // The curve leaves the straight chords: its middle is not on them.
    EXPECT_GT(distance_to_path({{0, 0}, {4, 3}, {5, 6}}, paths[0][paths[0].size() / 4]), 1e-3);
}

TEST(MLeaderPaths, ChangesNothing) {
    // Smooth and with three fit points, so that a real curve is computed before the comparison.
    const MLeader m = make({{{0, 0, 0}, {4, 3, 0}}}, {5, 6, 0}, true);
    const MLeader copy = m;
    (void)m.leader_paths();
    EXPECT_EQ(m, copy);
}

} // namespace
} // namespace zendral_model

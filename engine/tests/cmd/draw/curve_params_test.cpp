// Positions along path pieces and stretches cut out of a chain of pieces.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/draw/curve_params.hpp"

namespace {

using zendral_engine::cmd::modify::param_on;
using zendral_engine::cmd::modify::segment_length;
using zendral_engine::cmd::modify::sub_polyline;
using zendral_geom::Arc;
using zendral_geom::kPi;
using zendral_geom::Polyline;
using zendral_geom::PolyVertex;
using zendral_geom::Segment;
using zendral_geom::Vec2;

TEST(ParamOn, MeasuresAlongTheDirectionOfTravelAndClamps) {
    const Segment line = Segment::line({0, 0}, {10, 0});
    // The upper half circle of radius 2 about the origin, counter-clockwise
    // from (2, 0), and the same arc travelled clockwise from (-2, 0).
    const Arc upper{{0, 0}, 2.0, 0.0, kPi};
    const Segment ccw = Segment::arc(upper, true);
    const Segment cw = Segment::arc(upper, false);
    struct Case {
        const char* what;
        Segment seg;
        Vec2 p;
        double expected;
    };
    const Case cases[] = {
        {"line, inside", line, {2.5, 3}, 0.25},
        {"line, before its start", line, {-4, 1}, 0.0},
        {"line, past its end", line, {14, -1}, 1.0},
        {"line of no length", Segment::line({3, 3}, {3, 3}), {9, 9}, 0.0},
        {"ccw arc, a quarter of the way", ccw, {std::sqrt(2.0), std::sqrt(2.0)}, 0.25},
        {"ccw arc, top", ccw, {0, 5}, 0.5},
        // Below the arc, just after its end angle: clamped to the end.
        {"ccw arc, in its gap", ccw, {-2, -0.1}, 1.0},
        {"cw arc measures from the other end", cw, {std::sqrt(2.0), std::sqrt(2.0)}, 0.75},
        {"cw arc, in its gap", cw, {-2, -0.1}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(param_on(c.seg, c.p), c.expected, 1e-12) << c.what;
}

TEST(SegmentLength, ChordOrRadiusTimesSweep) {
    EXPECT_DOUBLE_EQ(segment_length(Segment::line({0, 0}, {3, 4})), 5.0);
    EXPECT_DOUBLE_EQ(segment_length(Segment::arc({{0, 0}, 2.0, 0.0, kPi / 2}, false)), kPi);
    // A sweep of nothing is the whole circle.
    EXPECT_DOUBLE_EQ(segment_length(Segment::arc({{0, 0}, 1.0, 1.0, 1.0}, true)), 2 * kPi);
}

// An open chain: a straight piece of 10, a clockwise half circle of radius 5
// (length 5π) and a straight piece of 10 back.
std::vector<Segment> hairpin() {
    return Polyline{{PolyVertex{{0, 0}, 0.0, 1.0, 2.0}, PolyVertex{{10, 0}, -1.0, 0.5, 0.5},
                     PolyVertex{{10, -10}, 0.0, 0.0, 0.0}, PolyVertex{{0, -10}, 0.0, 0.0, 0.0}},
                    false}
        .segments();
}

void expect_vertices(const std::vector<PolyVertex>& got, const std::vector<PolyVertex>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].p.x, want[i].p.x, 1e-9) << i;
        EXPECT_NEAR(got[i].p.y, want[i].p.y, 1e-9) << i;
        EXPECT_NEAR(got[i].bulge, want[i].bulge, 1e-12) << i;
        EXPECT_EQ(got[i].start_width, 0.0) << i;
        EXPECT_EQ(got[i].end_width, 0.0) << i;
    }
}

TEST(SubPolyline, TheWholeChainGivesBackItsVerticesWithoutWidths) {
    const auto segs = hairpin();
    const double total = 20.0 + 5.0 * kPi;
    expect_vertices(sub_polyline(segs, 0.0, total),
                    {PolyVertex::make({0, 0}), PolyVertex{{10, 0}, -1.0, 0.0, 0.0},
                     PolyVertex::make({10, -10}), PolyVertex::make({0, -10})});
}

TEST(SubPolyline, PartialPiecesTakeThePartialBulge) {
    const auto segs = hairpin();
    const double quarter = 2.5 * kPi; // half of the arc
    // Inside the arc only: from its start to its middle, a quarter turn clockwise.
    expect_vertices(
        sub_polyline(segs, 10.0, 10.0 + quarter),
        {PolyVertex{{10, 0}, -std::tan(kPi / 8), 0.0, 0.0}, PolyVertex::make({15, -5})});
    // From inside the first straight piece to inside the last.
    expect_vertices(sub_polyline(segs, 4.0, 10.0 + 2 * quarter + 3.0),
                    {PolyVertex::make({4, 0}), PolyVertex{{10, 0}, -1.0, 0.0, 0.0},
                     PolyVertex::make({10, -10}), PolyVertex::make({7, -10})});
}

TEST(SubPolyline, EmptyOutsideTheChainOrForAnEmptyStretch) {
    const auto segs = hairpin();
    EXPECT_TRUE(sub_polyline(segs, 5.0, 5.0).empty());
    EXPECT_TRUE(sub_polyline(segs, 8.0, 3.0).empty());
    EXPECT_TRUE(sub_polyline(segs, 100.0, 120.0).empty());
    EXPECT_TRUE(sub_polyline({}, 0.0, 1.0).empty());
}

} // namespace

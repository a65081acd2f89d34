// The dimensions shown at a dragged grip, and the grip position that typed
// values give.
#include "zendral_engine/grips/grip_dims.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

#include "../draw_fixture.hpp"
#include "../session/session_probe.hpp"
#include "zendral_geom/vec.hpp"

#include "../engine_test_support.hpp"
#include "../near.hpp"

namespace {

using namespace zendral_engine;
namespace fx = zendral_engine::draw_fixture;
using grip_dims::GripDim;
using grip_dims::GripDimKind;
using grip_dims::Locus;
using zendral_geom::Vec2;
using zendral_model::Handle;
using K = GripDimKind;
using TypedValues = std::vector<std::pair<std::size_t, double>>;

using zendral_geom::kPi;
using zendral_engine::test::kNaN;

using zendral_engine::test::near;

std::string show(const std::vector<GripDim>& dims) {
    std::string out;
    for (const GripDim& d : dims) {
        out += "[" + std::to_string(static_cast<int>(d.kind)) + " at (" +
               std::to_string(d.anchor.x) + "," + std::to_string(d.anchor.y) +
               ") = " + std::to_string(d.value) + "]";
    }
    return out;
}

// A session whose running command drags a grip, as grip editing does.
struct GripDimsSession : ::testing::Test {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    void SetUp() override {
        s.extra_commands.push_back(test::probe_row<40>("tdrag", "Drag"));
        s.settings.dynmode = true;
        s.settings.dyndivis = 2;
        s.settings.dyndigrip = 31;
    }

    std::vector<GripDim> drag(Handle handle, std::size_t grip) {
        Prompt p = Prompt::make("Specify stretch point", {.point = true});
        p.grip = GripRef{handle, grip};
        test::set_script<40>("TDRAG", {p});
        if (s.running) s.cancel();
        auto r = s.start("tdrag");
        EXPECT_TRUE(r.ok());
        return grip_dims::grip_dims(s);
    }
};

TEST_F(GripDimsSession, LineEndGripShowsLengthAngleAndTheirChanges) {
    const Handle line = fx::add(s, fx::line(0, 0, 10, 0));
    const std::vector<GripDim> want = {{{0, 0}, 10, K::Length},
                                       {{0, 0}, 10, K::LengthChange},
                                       {{0, 0}, 0, K::Angle},
                                       {{0, 0}, 0, K::AngleChange}};
    const auto got = drag(line, 2);
    EXPECT_EQ(got, want) << show(got);

    // The start grip measures from the end; the midpoint grip has no anchor.
    const auto start = drag(line, 0);
    ASSERT_EQ(start.size(), 4u) << show(start);
    EXPECT_EQ(start[0], (GripDim{{10, 0}, 10, K::Length}));
    EXPECT_NEAR(start[2].value, kPi, 1e-12);
    EXPECT_TRUE(drag(line, 1).empty());
}

TEST_F(GripDimsSession, DyndivisChoosesWhatIsShown) {
    const Handle line = fx::add(s, fx::line(0, 0, 0, -4));
    const Handle circle = fx::add(s, fx::circle(5, 5, 2));
    struct Case {
        std::uint8_t divis;
        std::uint32_t bits;
        Handle handle;
        std::size_t grip;
        std::vector<K> want;
    };
    const Case cases[] = {
        {0, 31, line, 2, {K::Length}},
        {1, 31, line, 2, {K::Length, K::LengthChange}},
        {2, 31, line, 2, {K::Length, K::LengthChange, K::Angle, K::AngleChange}},
        {2, 4 | 8, line, 2, {K::Angle, K::AngleChange}},
        {2, 0, line, 2, {}},
        {2, 31, circle, 1, {K::Radius, K::LengthChange}},
        {0, 31, circle, 3, {K::Radius}},
        {2, 2, circle, 4, {K::LengthChange}},
        {2, 31, circle, 0, {}}, // the centre grip
    };
    for (const Case& c : cases) {
        s.settings.dyndivis = c.divis;
        s.settings.dyndigrip = c.bits;
        std::vector<K> got;
        for (const GripDim& d : drag(c.handle, c.grip)) got.push_back(d.kind);
        EXPECT_EQ(got, c.want) << "DYNDIVIS " << int(c.divis) << " DYNDIGRIP " << c.bits
                               << " grip " << c.grip;
    }
    // The downward line's angle is reduced into [0, 2π).
    s.settings.dyndivis = 2;
    s.settings.dyndigrip = 4;
    EXPECT_NEAR(drag(line, 2).at(0).value, 1.5 * kPi, 1e-12);
    // The circle's dimensions measure from its centre.
    EXPECT_EQ(drag(circle, 2), (std::vector<GripDim>{}));
    s.settings.dyndigrip = 31;
    EXPECT_EQ(drag(circle, 2), (std::vector<GripDim>{{{5, 5}, 2, K::Radius},
                                                     {{5, 5}, 2, K::LengthChange}}));
}

TEST_F(GripDimsSession, PolylineVertexMeasuresFromStraightNeighbours) {
    using zendral_geom::PolyVertex;
    const auto poly = [](std::vector<PolyVertex> v, bool closed) {
        return zendral_model::EntityKind{zendral_model::LwPolyline{std::move(v), closed}};
    };
    // (0,0) → (10,0) → (10,10), the last segment straight.
    const Handle open = fx::add(s, poly({PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                                         PolyVertex::make({10, 10})},
                                        false));
    // The same with the first segment an arc.
    const Handle bent = fx::add(
        s, poly({{{0, 0}, 0.5, 0, 0}, PolyVertex::make({10, 0}), PolyVertex::make({10, 10})},
                false));
    const Handle closed = fx::add(s, poly({PolyVertex::make({0, 0}), PolyVertex::make({10, 0}),
                                           PolyVertex::make({10, 10})},
                                          true));
    s.settings.dyndivis = 2;
    s.settings.dyndigrip = 1; // lengths only: one per anchor
    const auto anchors = [&](Handle h, std::size_t grip) {
        std::vector<Vec2> out;
        for (const GripDim& d : drag(h, grip)) out.push_back(d.anchor);
        return out;
    };
    EXPECT_EQ(anchors(open, 0), (std::vector<Vec2>{{10, 0}}));
    EXPECT_EQ(anchors(open, 2), (std::vector<Vec2>{{0, 0}, {10, 10}}));
    EXPECT_EQ(anchors(open, 4), (std::vector<Vec2>{{10, 0}}));
    EXPECT_TRUE(anchors(open, 1).empty()); // a midpoint grip
    EXPECT_TRUE(anchors(bent, 0).empty());
    EXPECT_EQ(anchors(bent, 2), (std::vector<Vec2>{{10, 10}}));
    // A closed polyline wraps round at both ends.
    EXPECT_EQ(anchors(closed, 0), (std::vector<Vec2>{{10, 10}, {10, 0}}));
    EXPECT_EQ(anchors(closed, 4), (std::vector<Vec2>{{10, 0}, {0, 0}}));

    // Angles are measured at the first anchor.
    s.settings.dyndigrip = 31;
    const auto all = drag(open, 2);
    ASSERT_EQ(all.size(), 6u) << show(all);
    EXPECT_EQ(all[4], (GripDim{{0, 0}, 0, K::Angle}));
}

TEST_F(GripDimsSession, NothingWithoutDynamicInputGripOrEntity) {
    const Handle line = fx::add(s, fx::line(0, 0, 10, 0));
    EXPECT_TRUE(drag(Handle{0xFFFF}, 0).empty());
    EXPECT_TRUE(drag(line, 3).empty()); // past the line's three grips
    s.settings.dynmode = false;
    EXPECT_TRUE(drag(line, 2).empty());
    s.settings.dynmode = true;
    // A prompt that names no grip.
    test::set_script<40>("TDRAG", {Prompt::make("Specify point", {.point = true})});
    s.cancel();
    ASSERT_TRUE(s.start("tdrag"));
    EXPECT_TRUE(grip_dims::grip_dims(s).empty());
    s.cancel();
    EXPECT_TRUE(grip_dims::grip_dims(s).empty());
    // An anchor on the grip itself is dropped.
    const Handle dot = fx::add(s, fx::line(3, 3, 3, 3));
    EXPECT_TRUE(drag(dot, 0).empty());
}

// The line from (0,0) to (10,0), dragged at its end.
const std::vector<GripDim> kLineEnd = {{{0, 0}, 10, K::Length},
                                       {{0, 0}, 10, K::LengthChange},
                                       {{0, 0}, 0, K::Angle},
                                       {{0, 0}, 0, K::AngleChange}};

TEST(GripDimsResolve, TypedValuesPlaceTheGrip) {
    struct Case {
        const char* what;
        TypedValues typed;
        Vec2 cursor;
        Vec2 want;
    };
    const Case cases[] = {
        {"nothing typed", {}, {6, 8}, {6, 8}},
        {"a length: nearest point of the circle", {{0, 5}}, {6, 8}, {3, 4}},
        {"a length, cursor on the anchor", {{0, 5}}, {0, 0}, {5, 0}},
        {"length and angle", {{0, 5}, {2, kPi / 2}}, {6, 8}, {0, 5}},
        {"angle and length", {{2, kPi / 2}, {0, 5}}, {6, 8}, {0, 5}},
        {"a length change of -2", {{1, -2}}, {0, 20}, {0, 8}},
        {"a length change to nothing is no locus", {{1, -10}}, {6, 8}, {6, 8}},
        {"an angle change", {{3, kPi / 2}}, {3, 7}, {0, 7}},
        {"a ray keeps to its start", {{2, 0}}, {-5, 3}, {0, 0}},
        {"concentric circles fall back to the first", {{0, 50}, {1, 30}}, {0, 1}, {0, 50}},
        {"an index past the list is skipped", {{9, 1}, {0, 5}}, {6, 8}, {3, 4}},
        {"a NaN is skipped", {{0, kNaN}, {0, 5}}, {6, 8}, {3, 4}},
        {"a third value is ignored", {{0, 5}, {2, kPi / 2}, {0, 1}}, {6, 8}, {0, 5}},
        {"parallel rays fall back to the first", {{2, 0}, {3, 0}}, {4, 4}, {4, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(grip_dims::resolve(kLineEnd, c.typed, c.cursor), c.want)) << c.what;
    }
}

TEST(GripDimsResolve, TwoCirclesTakeTheCrossingNearestTheCursor) {
    const std::vector<GripDim> dims = {{{0, 0}, 5, K::Length}, {{8, 0}, 5, K::Length}};
    const TypedValues typed = {{0, 5}, {1, 5}};
    EXPECT_TRUE(near(grip_dims::resolve(dims, typed, {4, 10}), {4, 3}));
    EXPECT_TRUE(near(grip_dims::resolve(dims, typed, {4, -10}), {4, -3}));
    // Circles too far apart: the first circle alone.
    const TypedValues small = {{0, 2}, {1, 2}};
    EXPECT_TRUE(near(grip_dims::resolve(dims, small, {0, 10}), {0, 2}));
}

TEST(GripDimsLocus, Crossings) {
    const Locus ray{Locus::Ray{{0, 0}, {1, 0}}};
    const Locus up{Locus::Ray{{5, -5}, {0, 1}}};
    const Locus back{Locus::Ray{{5, 5}, {0, 1}}}; // starts past the x axis
    const Locus circle{Locus::Circle{5, {0, 0}}};
    const Locus shifted{Locus::Circle{3, {4, 0}}};
    const Locus far_circle{Locus::Circle{1, {20, 0}}};
    const Locus inside{Locus::Circle{1, {1, 0}}};
    struct Case {
        const char* what;
        Locus a;
        Locus b;
        std::vector<Vec2> want;
    };
    const Case cases[] = {
        {"ray through a circle from its centre", ray, circle, {{5, 0}}},
        {"circle and ray in the other order", circle, ray, {{5, 0}}},
        {"a ray touching a circle", up, circle, {{5, 0}, {5, 0}}},
        {"rays that meet", ray, up, {{5, 0}}},
        {"a ray that starts past the crossing", ray, back, {}},
        {"parallel rays", ray, Locus{Locus::Ray{{0, 1}, {1, 0}}}, {}},
        {"two circles", circle, shifted, {{4, 3}, {4, -3}}},
        {"circles apart", circle, far_circle, {}},
        {"one circle inside the other", circle, inside, {}},
        {"concentric circles", circle, Locus{Locus::Circle{2, {0, 0}}}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Vec2> got = Locus::crossings(c.a, c.b);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(near(got[i], c.want[i], 1e-6)) << c.what << " #" << i;
        }
    }
    // A ray from outside through a circle: near side first, then far side.
    const Locus through{Locus::Ray{{-10, 3}, {1, 0}}};
    const auto two = Locus::crossings(through, circle);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(near(two[0], {-4, 3}));
    EXPECT_TRUE(near(two[1], {4, 3}));
}

} // namespace

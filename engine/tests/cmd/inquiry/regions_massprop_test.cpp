// MASSPROP: mass properties against values worked out by hand, the text
// block, and the refusals.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity/region.hpp"

namespace regions_massprop_test {

using namespace inquiry_fixture;
namespace rg = zendral_engine::cmd::inquiry::regions;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_model::HatchLoop;
using zendral_model::Region;
constexpr double kPi = std::numbers::pi;

// Takes two opposite corners and runs counterclockwise from the lower left, with straight sides
// throughout.
std::vector<PolyVertex> rect(Vec2 lo, Vec2 hi) {
    return {{{lo.x, lo.y}}, {{hi.x, lo.y}}, {{hi.x, hi.y}}, {{lo.x, hi.y}}};
}

// renest() turns an inner loop into a hole, which the square with a hole relies on: its area has
// to be 100 - 4 = 96.
EntityKind region(std::vector<std::vector<PolyVertex>> loops) {
    Region r;
    for (auto& l : loops) r.loops.push_back(HatchLoop{std::move(l), true, {}});
    r.renest();
    return EntityKind{std::move(r)};
}

// Hand-worked values of one region.
struct Expected {
    const char* name;
    EntityKind kind;
    // The perimeter counts the edges of holes as well: 40 outside and 8 inside give 48 for the
    // square with a hole.
    double area, perimeter;
    // The moments are taken about the coordinate axes, not the centroid, with Ix in `x` and Iy in
    // `y`.
    Vec2 lo, hi, centroid, moments;
    // About the origin as well, so it is zero for the half disc, which is symmetric about the Y
    // axis.
    double product;
    // Relative tolerance of the values taken from the followed loops.
    double rel;
};

// The tolerance scales with the expected value but never drops below `rel` itself, so an expected
// 0 can still be compared. With rel = 1e-12 an expected 2464 may be off by 2.464e-9. `what` names
// the quantity in the failure output.
void near_rel(double actual, double expected, double rel, const char* what) {
    EXPECT_NEAR(actual, expected, rel * std::max(1.0, std::fabs(expected))) << what;
}

TEST(RegionMassProps, MatchHandWorkedValues) {
    // A clockwise hole, to show that direction does not matter.
    std::vector<PolyVertex> hole = rect({2, 2}, {4, 4});
    // Reversing the points is enough because the sides are straight. A bulge belongs to the
    // segment that starts at its vertex, so a loop with arcs would also need its bulges moved and
    // negated.
    std::reverse(hole.begin(), hole.end());
    // For the rectangle, Ix = 4·2³/3 = 32/3, Iy = 2·4³/3 = 128/3 and Pxy = 8·2·1 = 16. With the
    // hole, the centroid is (100·5 - 4·3)/96 = 488/96, Ix is 10⁴/3 - 2·(4³ - 2³)/3 = 3296 and Pxy
    // is 100·25 - 4·9 = 2464. Curved shapes get a wider tolerance, since their moments come from
    // arcs followed by points.
    const Expected cases[] = {
        {"4 x 2 rectangle", region({rect({0, 0}, {4, 2})}), 8, 12, {0, 0}, {4, 2}, {2, 1},
         {32.0 / 3, 128.0 / 3}, 16, 1e-12},
        // Ix = πr⁴/4 + A·cy², Iy = πr⁴/4 + A·cx², Pxy = A·cx·cy.
        {"circle of radius 2 at (3, 1)", region({{{{1, 1}, 1.0}, {{5, 1}, 1.0}}}), 4 * kPi,
         4 * kPi, {1, -1}, {5, 3}, {3, 1}, {8 * kPi, 40 * kPi}, 12 * kPi, 5e-4},
        // Outer 10 x 10 less the hole [2, 4] x [2, 4].
        {"square with a hole", region({rect({0, 0}, {10, 10}), hole}), 96, 48, {0, 0}, {10, 10},
         {488.0 / 96, 488.0 / 96}, {3296, 3296}, 2464, 1e-12},
        // The upper half disc of radius 2: an arc from (2, 0) to (−2, 0) and
        // the diameter back.
        {"half disc", region({{{{2, 0}, 1.0}, {{-2, 0}, 0.0}}}), 2 * kPi, 2 * kPi + 4, {-2, 0},
         {2, 2}, {0, 8 / (3 * kPi)}, {2 * kPi, 2 * kPi}, 0, 5e-4},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_with_bare();
        const Handle h = add(s, "0", c.kind);
        const json r = ok(rg::run_massprop, s, {{"handle", h.hex()}});
        // Stops the test if the count is wrong, since the next line reads the first element.
        ASSERT_EQ(r["regions"].size(), 1u);
        const json& o = r["regions"][0];
        EXPECT_EQ(o["handle"], h.hex());
        // Area, perimeter and the box come from the exact loops.
        EXPECT_NEAR(o["area"].get<double>(), c.area, 1e-12 * c.area);
        EXPECT_NEAR(o["perimeter"].get<double>(), c.perimeter, 1e-12 * c.perimeter);
        EXPECT_NEAR(o["boundingBox"][0][0].get<double>(), c.lo.x, 1e-12);
        EXPECT_NEAR(o["boundingBox"][0][1].get<double>(), c.lo.y, 1e-12);
        EXPECT_NEAR(o["boundingBox"][1][0].get<double>(), c.hi.x, 1e-12);
        EXPECT_NEAR(o["boundingBox"][1][1].get<double>(), c.hi.y, 1e-12);
        near_rel(o["centroid"][0].get<double>(), c.centroid.x, c.rel, "cx");
        near_rel(o["centroid"][1].get<double>(), c.centroid.y, c.rel, "cy");
        near_rel(o["momentsOfInertia"][0].get<double>(), c.moments.x, c.rel, "Ix");
        near_rel(o["momentsOfInertia"][1].get<double>(), c.moments.y, c.rel, "Iy");
        near_rel(o["productOfInertia"].get<double>(), c.product, c.rel, "Pxy");
        // A radius of gyration is the root of moment over area. For the rectangle this is
        // √(10.6667 / 8) = 1.1547 about X.
        near_rel(o["radiiOfGyration"][0].get<double>(), std::sqrt(c.moments.x / c.area), c.rel,
                 "Rx");
        near_rel(o["radiiOfGyration"][1].get<double>(), std::sqrt(c.moments.y / c.area), c.rel,
                 "Ry");
        // The principal moments about the centroid keep their sum.
        const double icx = c.moments.x - c.area * c.centroid.y * c.centroid.y;
        const double icy = c.moments.y - c.area * c.centroid.x * c.centroid.x;
        // Turning the axes does not change the sum of the two moments, so it can be checked
        // without knowing the principal directions.
        near_rel(o["principalMoments"][0].get<double>() + o["principalMoments"][1].get<double>(),
                 icx + icy, c.rel, "I + J");
    }
}

// Pins the exact layout of the block, spaces included, with four decimals for each number. There
// is no line break after the last line.
TEST(RegionMassProps, RectangleTextBlock) {
    Session s = session_with_bare();
    const Handle h = add(s, "0", region({rect({0, 0}, {4, 2})}));
    const json r = ok(rg::run_massprop, s, {{"handles", {h.hex()}}});
    // Icxy is exactly 0 here, so −2 × Icxy is −0, atan2 gives −π and θ = −π/2.
    EXPECT_EQ(r["message"], "----------------   REGIONS   ----------------\n"
                            "Area:                    8.0000\n"
                            "Perimeter:               12.0000\n"
                            "Bounding box:         X: 0.0000  --  4.0000\n"
                            "                      Y: 0.0000  --  2.0000\n"
                            "Centroid:             X: 2.0000\n"
                            "                      Y: 1.0000\n"
                            "Moments of inertia:   X: 10.6667\n"
                            "                      Y: 42.6667\n"
                            "Product of inertia:  XY: 16.0000\n"
                            "Radii of gyration:    X: 1.1547\n"
                            "                      Y: 2.3094\n"
                            "Principal moments and X-Y directions about centroid:\n"
                            "                      I: 2.6667 along [0.0000 -1.0000]\n"
                            "                      J: 10.6667 along [1.0000 0.0000]");
    // The JSON keeps full precision where the text rounds: 8/3 here against 2.6667 above.
    const json& o = r["regions"][0];
    EXPECT_NEAR(o["principalMoments"][0].get<double>(), 8.0 / 3, 1e-12);
    EXPECT_NEAR(o["principalMoments"][1].get<double>(), 32.0 / 3, 1e-12);
    EXPECT_NEAR(o["principalDirections"][0][1].get<double>(), -1.0, 1e-12);
    EXPECT_NEAR(o["principalDirections"][1][0].get<double>(), 1.0, 1e-12);
}

TEST(RegionMassProps, PrincipalAxesOfATiltedRectangle) {
    // A 4 x 2 rectangle turned by 30°: its principal directions are its sides.
    const double t = kPi / 6;
    // The unit vectors along the long and the short side, at right angles to each other.
    const Vec2 u{std::cos(t), std::sin(t)}, v{-std::sin(t), std::cos(t)};
    // Maps a point of the untilted rectangle into the drawing, so at(4, 2) is four steps along u
    // and two along v.
    const auto at = [&](double a, double b) { return Vec2{u.x * a + v.x * b, u.y * a + v.y * b}; };
    std::vector<PolyVertex> loop = {{at(0, 0)}, {at(4, 0)}, {at(4, 2)}, {at(0, 2)}};
    Session s = session_with_bare();
    const Handle h = add(s, "0", region({loop}));
    const json o = ok(rg::run_massprop, s, {{"handle", h.hex()}})["regions"][0];
    // The same 8/3 and 32/3 as for the untilted rectangle, because principal moments do not depend
    // on how the shape is turned.
    EXPECT_NEAR(o["principalMoments"][0].get<double>(), 4.0 * 8 / 12, 1e-9);  // b·h³/12
    EXPECT_NEAR(o["principalMoments"][1].get<double>(), 2.0 * 64 / 12, 1e-9); // h·b³/12
    // I lies along the short side, up to sign.
    const double ix = o["principalDirections"][0][0].get<double>();
    const double iy = o["principalDirections"][0][1].get<double>();
    EXPECT_NEAR(std::fabs(ix * u.x + iy * u.y), 0.0, 1e-9);
}

// The handles are given in the reverse of the order in which the entities were added, so sorting
// by creation would fail. The line between them is skipped without an error.
TEST(RegionMassProps, SeveralRegionsInTargetOrder) {
    Session s = session_with_bare();
    const Handle a = add(s, "0", region({rect({0, 0}, {1, 1})}));
    const Handle l = add(s, "0", line({0, 0}, {1, 1}));
    const Handle b = add(s, "0", region({rect({0, 0}, {2, 2})}));
    const json r = ok(rg::run_massprop, s, {{"handles", {b.hex(), l.hex(), a.hex()}}});
    ASSERT_EQ(r["regions"].size(), 2u);
    EXPECT_EQ(r["regions"][0]["handle"], b.hex());
    EXPECT_EQ(r["regions"][1]["handle"], a.hex());
    const std::string text = r["message"];
    // The heading opens each region's block. The first stands at position 0 with no line break
    // before it, so searching for a line break plus the heading finds the second block.
    const std::string head = "----------------   REGIONS   ----------------\n";
    ASSERT_EQ(text.rfind(head, 0), 0u);
    const std::size_t second = text.find("\n" + head);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(text.find("Area:                    4.0000\n"), std::string::npos);
    EXPECT_LT(text.find("Area:                    4.0000"), second);
    EXPECT_GT(text.find("Area:                    1.0000"), second);
    // MASSPROP changes nothing.
    EXPECT_TRUE((*s.state())->drawing->entity(a) != nullptr);
}

// All three must succeed although there is no usable area to divide by: no boundary, points on one
// line, or a coordinate that is not a number.
TEST(RegionMassProps, DegenerateRegionsAreNoError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        EntityKind kind;
    };
    const Case cases[] = {
        {"no loops", EntityKind{Region{}}},
        {"a flat loop", region({{{{0, 0}}, {{1, 0}}, {{2, 0}}}})},
        {"a NaN vertex", region({{{{0, 0}}, {{nan, 0}}, {{1, 1}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = session_with_bare();
        const Handle h = add(s, "0", c.kind);
        const json r = ok(rg::run_massprop, s, {{"handle", h.hex()}});
        const json& o = r["regions"][0];
        // The radii are plain zeros in the JSON too, not null, whichever way the region is
        // degenerate.
        EXPECT_EQ(o["radiiOfGyration"], (json{0.0, 0.0}));
        const std::string text = r["message"];
        EXPECT_NE(text.find("Radii of gyration:    X: 0\n                      Y: 0\n"),
                  std::string::npos)
            << text;
        // Whatever is not finite is null in JSON and 0 in the text.
        for (const json& v : o["boundingBox"])
            for (const json& x : v) EXPECT_TRUE(x.is_null() || x.is_number());
    }
    // No loops: the box is empty, so null.
    Session s = session_with_bare();
    const Handle h = add(s, "0", EntityKind{Region{}});
    const json o = ok(rg::run_massprop, s, {{"handle", h.hex()}})["regions"][0];
    // The inner lists do not start with a string, so the JSON library reads them as nested arrays
    // rather than as an object. The box keeps its shape of two points, each with two nulls.
    EXPECT_EQ(o["boundingBox"], (json{{nullptr, nullptr}, {nullptr, nullptr}}));
    EXPECT_EQ(o["centroid"], (json{0.0, 0.0}));
}

TEST(RegionMassProps, HugeRegionsAreRefused) {
    // 40,000 half circles of radius 5 back and forth: far more points than the
    // measure follows.
    std::vector<PolyVertex> arcs;
    for (int i = 0; i < 40'000; ++i) arcs.push_back({{i % 2 ? 10.0 : 0.0, 0.0}, 1.0});
    Region r;
    // Flagged as outer by hand, so no nesting is worked out for this very long loop before the
    // command sees it.
    r.loops.push_back(HatchLoop{std::move(arcs), true, {}});
    Session s = session_with_bare();
    const Handle h = add(s, "0", EntityKind{std::move(r)});
    EXPECT_EQ(error(rg::run_massprop, s, {{"handle", h.hex()}}),
              "This region is too complex to measure.");
}

// A selection without a region and an empty request give the same text. Unlike the skipped line in
// SeveralRegionsInTargetOrder, there is no region here to report on.
TEST(RegionMassProps, Refusals) {
    Session s = session_with_bare();
    const Handle l = add(s, "0", line({0, 0}, {1, 1}));
    EXPECT_EQ(error(rg::run_massprop, s, {{"handles", {l.hex()}}}),
              "Select one or more regions.");
    EXPECT_EQ(error(rg::run_massprop, s, json::object()), "Select one or more regions.");
    Session none = Session::empty();
    EXPECT_EQ(error(rg::run_massprop, none, {{"handle", "1A"}}), "no active document");
}

// The command prompts, takes one selection and runs on Enter. The output is drained just before
// that Enter, so only the report is examined.
TEST(RegionMassProps, TypedMasspropEchoesTheBlock) {
    zendral_engine::testing::Harness h;
    const Handle r = add(h.session(), "0", region({rect({0, 0}, {4, 2})}));
    ASSERT_TRUE(h.type("massprop").ok());
    EXPECT_EQ(h.prompt(), "MASSPROP Select objects:");
    ASSERT_TRUE(h.session().input(Input{Input::Selection{{r}}}).ok());
    (void)h.echoed();
    ASSERT_TRUE(h.type("").ok());
    const std::vector<std::string> lines = h.echoed();
    ASSERT_FALSE(lines.empty());
    std::string all;
    // The lines are joined again, so the search works whether the block is echoed as one entry or
    // as one entry per line.
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("Area:                    8.0000"), std::string::npos) << all;
    // The command has ended and left no selection behind for the next one.
    EXPECT_FALSE(h.session().running.has_value());
    EXPECT_TRUE(h.session().selection().empty());
}

} // namespace regions_massprop_test

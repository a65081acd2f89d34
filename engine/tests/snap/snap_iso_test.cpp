// The snap frame, the isometric planes and grid, the snap lattices and the
// orthogonal constraint.
#include "zendral_engine/snap/snap_iso.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "zendral_geom/vec.hpp"

#include "../engine_test_support.hpp"
#include "../near.hpp"

namespace {

using namespace zendral_engine;
namespace iso = zendral_engine::snap::iso;
using zendral_model::HVal;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

using zendral_engine::test::kNaN;
using zendral_engine::test::kInf;
using zendral_geom::kPi;

using zendral_engine::test::near;

// Each row starts from a drawing with neither variable and stores just what the row gives. Stored
// angles are degrees and come back as radians, so 45 becomes π/4. A value of the wrong kind or a
// non-finite one falls back to 0 or the origin instead of raising an error; text is accepted if it
// reads as a number once trimmed.
TEST(GridFrame, ReadsSnapBaseAndAngleFromTheHeader) {
    struct Case {
        const char* what;
        std::optional<HVal> base;
        std::optional<HVal> angle;
        Vec2 want_base;
        double want_angle;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, {0, 0}, 0},
        {"a point and an integer",
         HVal{HVal::Point{{3, 4, 9}}},
         HVal{HVal::Int{45}},
         {3, 4},
         kPi / 4},
        {"a real", std::nullopt, HVal{HVal::Real{90.0}}, {0, 0}, kPi / 2},
        {"a number text with spaces", std::nullopt, HVal{HVal::Str{" 30 "}}, {0, 0}, kPi / 6},
        {"a text that is no number", std::nullopt, HVal{HVal::Str{"thirty"}}, {0, 0}, 0},
        {"an angle stored as a point", std::nullopt, HVal{HVal::Point{{1, 2, 3}}}, {0, 0}, 0},
        {"an infinite angle", std::nullopt, HVal{HVal::Real{kInf}}, {0, 0}, 0},
        {"a base that is no point", HVal{HVal::Real{5}}, std::nullopt, {0, 0}, 0},
        {"a base with a NaN", HVal{HVal::Point{{kNaN, 1, 0}}}, std::nullopt, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        // Both variables go first, so that an empty optional means "absent" whatever bare() puts
        // in the header.
        d.header.remove("SNAPBASE");
        d.header.remove("SNAPANG");
        if (c.base) d.header.set("SNAPBASE", *c.base);
        if (c.angle) d.header.set("SNAPANG", *c.angle);
        const auto [base, angle] = snap::grid_frame(d);
        // The base is compared exactly because it is copied, not computed: the point (3, 4, 9)
        // loses its z and gives (3, 4). The angle goes through a degree conversion and needs a
        // tolerance.
        EXPECT_EQ(base, c.want_base) << c.what;
        EXPECT_NEAR(angle, c.want_angle, 1e-15) << c.what;
    }
}

// Matching ignores case and surrounding blanks and takes a leading part of a plane's name. Text
// longer than the name fails ("lefty", "topp"), and blank text gives no plane even though an empty
// string is a prefix of every name.
TEST(IsoPlane, ParsesNamesAndPrefixes) {
    struct Case {
        std::string text;
        std::optional<IsoPlane> want;
    };
    const Case cases[] = {
        {"L", IsoPlane::Left},      {"  Left  ", IsoPlane::Left}, {"lef", IsoPlane::Left},
        {"t", IsoPlane::Top},       {"TOP", IsoPlane::Top},       {"ri", IsoPlane::Right},
        {"right", IsoPlane::Right}, {"", std::nullopt},           {"   ", std::nullopt},
        {"lefty", std::nullopt},    {"x", std::nullopt},          {"topp", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(iso::parse_plane(c.text), c.want) << '"' << c.text << '"';
}

// Ties iso_plane_text to parse_plane: if one spelling changes, the other has to keep accepting it.
TEST(IsoPlane, JsonTextsReadBackAsTheirPlane) {
    for (IsoPlane p : {IsoPlane::Left, IsoPlane::Top, IsoPlane::Right})
        EXPECT_EQ(iso::parse_plane(iso_plane_text(p)), p);
}

// With spacing 10 the lattice has columns 8.66 apart, points 10 apart within a column, and
// neighbouring columns shifted by 5. So (9, 4.9) goes to (8.66, 5), about 0.35 away, while (0.2,
// 9.6) stays in the column x = 0 and goes to (0, 10).
TEST(LatticeSnap, NearestIsometricLatticePoint) {
    struct Case {
        Vec2 p;
        double spacing;
        Vec2 base;
        double angle;
        Vec2 want;
    };
    const double m = 8.660254037844386; // 10·cos 30°
    const Case cases[] = {
        {{9, 4.9}, 10, {0, 0}, 0, {8.660254037844386, 5}},
        {{0.1, 0.2}, 10, {0, 0}, 0, {0, 0}},
        {{-9, 4.9}, 10, {0, 0}, 0, {-m, -5 + 10}},
        {{0.2, 9.6}, 10, {0, 0}, 0, {0, 10}},
        // About a base at a quarter turn: the same lattice, turned and moved.
        {{1 - 4.9, 2 + 9}, 10, {1, 2}, kPi / 2, {1 - 5, 2 + m}},
        // A non-finite angle counts as 0.
        {{9, 4.9}, 10, {0, 0}, kNaN, {m, 5}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(iso::lattice_snap(c.p, c.spacing, c.base, c.angle), c.want, 1e-12))
            << c.p.x << ", " << c.p.y;
}

// A spacing that is zero, negative, tiny or non-finite returns the input bit for bit, hence the
// exact comparison; dividing by it would otherwise yield NaN or huge values.
TEST(LatticeSnap, UnusableSpacingLeavesThePoint) {
    for (const double s : {0.0, -10.0, 1e-13, kNaN, kInf}) {
        const Vec2 p = iso::lattice_snap({9, 4.9}, s, {0, 0}, 0);
        EXPECT_EQ(p, (Vec2{9, 4.9})) << s;
    }
}

TEST(RectSnap, RoundsTheOffsetAlongTheTurnedAxes) {
    struct Case {
        Vec2 p;
        Vec2 spacing;
        Vec2 base;
        double angle;
        Vec2 want;
    };
    const Case cases[] = {
        {{14, 16}, {10, 10}, {0, 0}, 0, {10, 20}},
        {{15, -15}, {10, 10}, {0, 0}, 0, {20, -20}}, // halves away from zero
        {{3.2, 3.2}, {0, 1}, {0, 0}, 0, {3.2, 3}},   // x is not snapped
        {{3.2, 3.2}, {0.5, 1e-13}, {0, 0}, 0, {3.0, 3.2}},
        {{1.4, 2.6}, {1, 1}, {0.5, 0.5}, 0, {1.5, 2.5}},
        // Turned by 90°: the lattice's u runs along +y, its v along −x.
        {{-2.9, 6.2}, {2, 3}, {0, 0}, kPi / 2, {-3, 6}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(snap::rect_snap(c.p, c.spacing, c.base, c.angle), c.want, 1e-12))
            << c.p.x << ", " << c.p.y;
}

TEST(GridLines, VerticalFamilyThroughTheLatticeWithMajorLines) {
    const Bounds2 view{{-1, -1}, {10, 10}};
    const double d = 8.660254037844386;
    const auto lines = iso::grid_lines(view, 5, 10, {0, 0}, 0);
    std::vector<iso::GridLine> vertical;
    for (const auto& l : lines)
        if (std::abs(l.start.x - l.end.x) < 1e-9) vertical.push_back(l);
    // k = −1 (x = d) before k = 0 (x = 0); only k = 0 is a multiple of 5.
    ASSERT_EQ(vertical.size(), 2u);
    EXPECT_TRUE(near(vertical[0].start, {d, -1}, 1e-9));
    EXPECT_TRUE(near(vertical[0].end, {d, 10}, 1e-9));
    EXPECT_FALSE(vertical[0].major);
    EXPECT_TRUE(near(vertical[1].start, {0, -1}, 1e-9));
    EXPECT_TRUE(near(vertical[1].end, {0, 10}, 1e-9));
    EXPECT_TRUE(vertical[1].major);

    // Every line lies in the view, has length, and the families come in
    // order 30°, 90°, 150°.
    int family = 0;
    for (const auto& l : lines) {
        // Start and end are ordered: the direction must come out as 30°, 90° or 150°, so a line
        // with swapped ends would fail here too.
        const Vec2 dir = l.end - l.start;
        ASSERT_GT(dir.len(), 0.0);
        const double deg = std::atan2(dir.y, dir.x) * 180 / kPi;
        const int f = std::abs(deg - 30) < 1e-6 ? 0 : std::abs(deg - 90) < 1e-6 ? 1 : 2;
        // Family 2 is the catch-all of the choice above, so its angle still has to be checked.
        if (f == 2) {
            EXPECT_NEAR(deg, 150, 1e-6);
        }
        EXPECT_GE(f, family);
        family = f;
        for (const Vec2 p : {l.start, l.end}) {
            EXPECT_GE(p.x, view.min.x - 1e-9);
            EXPECT_LE(p.x, view.max.x + 1e-9);
            EXPECT_GE(p.y, view.min.y - 1e-9);
            EXPECT_LE(p.y, view.max.y + 1e-9);
        }
    }
}

TEST(GridLines, MajorIntervalZeroMarksEveryLine) {
    const auto lines = iso::grid_lines({{-20, -20}, {20, 20}}, 0, 3, {0, 0}, 0);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_TRUE(l.major);
}

TEST(GridLines, LinesThatOnlyTouchACornerAreLeftOut) {
    // In the view (0, 0)–(1, 1) the 150° line through the base touches only
    // the corner (0, 0) and the next 30° line only the corner (0, 1); other
    // lines of those families cross the view.
    const auto lines = iso::grid_lines({{0, 0}, {1, 1}}, 1, 1, {0, 0}, 0);
    int family150 = 0;
    for (const auto& l : lines) {
        const Vec2 along = l.end - l.start;
        ASSERT_GT(along.len(), 1e-12);
        // A 150° line runs left and up, so its x and y parts have opposite signs.
        if (along.x * along.y >= 0) continue; // 30° or 90°
        ++family150;
        const Vec2 dir = along / along.len();
        // The cross product with a unit direction is the line's distance from the origin; near 0
        // it would be the line through the corner.
        const double origin_off = std::abs(l.start.x * dir.y - l.start.y * dir.x);
        EXPECT_GT(origin_off, 1e-9);
    }
    // Keeps the loop from passing without having seen a 150° line. The one 0.866 from the origin
    // does cross this view.
    EXPECT_GE(family150, 1);
}

TEST(GridLines, TooDenseOrUnusableGivesNoLinesAtAll) {
    // Turned by −30° the first family runs along the thin view and fits, the
    // later ones would need a million lines each: no partial grid.
    EXPECT_FALSE(iso::grid_lines({{0, 0}, {1e3, 1}}, 5, 1, {0, 0}, -kPi / 6).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {1e6, 1}}, 5, 1, {0, 0}, -kPi / 6).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {1e6, 1e6}}, 5, 1, {0, 0}, 0).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {10, 10}}, 5, 0, {0, 0}, 0).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {10, 10}}, 5, kNaN, {0, 0}, 0).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {kInf, 10}}, 5, 1, {0, 0}, 0).empty());
    EXPECT_TRUE(iso::grid_lines({{0, 0}, {10, 10}}, 5, 1, {kNaN, 0}, 0).empty());
    // A NaN angle counts as 0 and still gives a grid, unlike a NaN base or spacing.
    EXPECT_FALSE(iso::grid_lines({{0, 0}, {10, 10}}, 5, 1, {0, 0}, kNaN).empty());
}

// The cursor's offset from the base is projected onto one of two axes, the one with the longer
// projection in these rows. Left uses 90° and 150°, top 30° and 150°, right 30° and 90°. In
// standard mode the plane is ignored and a tie such as (3, −3) goes horizontal. For (−5, 1) on the
// left plane the 150° projection is 4.33 + 0.5 = 4.83, giving (−4.183, 2.415); that row's expected
// value is rounded, hence its wider tolerance.
TEST(Constrain, HoldsTheCursorToTheOrthoOrPlaneAxes) {
    struct Case {
        const char* what;
        bool isodraft;
        IsoPlane plane;
        Vec2 base;
        Vec2 cursor;
        Vec2 want;
        double tol;
    };
    const double c30 = 0.8660254037844386;
    const double top = 10 * c30 + 0.5; // projection of (10, 1) on the 30° axis
    const Case cases[] = {
        {"standard, leaning horizontal", false, IsoPlane::Left, {0, 0}, {3, -3}, {3, 0}, 0},
        {"standard, leaning vertical", false, IsoPlane::Left, {0, 0}, {2, -3}, {0, -3}, 0},
        {"standard, about a base", false, IsoPlane::Left, {1, 1}, {1.5, 9}, {1, 9}, 0},
        {"left plane, 90° axis", true, IsoPlane::Left, {0, 0}, {1, 5}, {0, 5}, 1e-12},
        {"left plane, 150° axis", true, IsoPlane::Left, {0, 0}, {-5, 1}, {-4.183, 2.415}, 1e-3},
        {"top plane, 30° axis",
         true,
         IsoPlane::Top,
         {0, 0},
         {10, 1},
         {top * c30, top * 0.5},
         1e-12},
        {"right plane, 90° axis", true, IsoPlane::Right, {2, 2}, {2.5, 9}, {2, 9}, 1e-9},
    };
    for (const Case& c : cases) {
        Settings s;
        s.isodraft = c.isodraft;
        s.isoplane = c.plane;
        EXPECT_TRUE(near(iso::constrain(s, c.base, c.cursor), c.want, c.tol)) << c.what;
    }
}

// ortho constrains first and then rounds the distance from the base, so the result stays on the
// chosen axis.
TEST(Ortho, IsometricSnapRoundsTheLength) {
    Settings s;
    s.isodraft = true;
    s.isoplane = IsoPlane::Right;
    s.snapmode = true;
    // The two units differ to show which one counts: the y unit of 1 turns 2.6 into 3, whereas the
    // x unit of 0.5 would give 2.5.
    s.snapunit = {0.5, 1.0};
    // Along the 90° axis: 2.6 becomes 3.
    EXPECT_TRUE(near(iso::ortho(s, {0, 0}, {0.3, 2.6}), {0, 3}, 1e-12));
    // The cursor on the base gives the base.
    EXPECT_EQ(iso::ortho(s, {4, 5}, {4, 5}), (Vec2{4, 5}));
    // Snap off, or the standard style: the constrained point as it is.
    s.snapmode = false;
    EXPECT_TRUE(near(iso::ortho(s, {0, 0}, {0, 2.6}), {0, 2.6}, 1e-12));
    s.snapmode = true;
    s.isodraft = false;
    // Snap is on here, yet the length stays 2.6: rounding needs isodraft as well as snapmode.
    EXPECT_EQ(iso::ortho(s, {0, 0}, {0.3, 2.6}), (Vec2{0, 2.6}));
    // An unusable snap unit leaves the length.
    s.isodraft = true;
    // The x unit is valid but does not stand in for the NaN y unit.
    s.snapunit = {1, kNaN};
    EXPECT_TRUE(near(iso::ortho(s, {0, 0}, {0, 2.6}), {0, 2.6}, 1e-12));
}

} // namespace

// Quick dimension planning: the mode words, the points and circles each kind
// of object offers, the nearest-point search, and the dimensions each of the
// six layouts builds (orientation, merging, rows and their spacing, base and
// datum, limits).
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_qdim.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace qd = cmd::annotate::qdim;
using qd::Mode;
using qd::Orientation;
using zendral_model::HVal;

// Rotation, in radians, expected of an upright linear dimension. It also serves as the end angle
// of the quarter arc in the geometry test, whose far end is therefore (0, 2) for radius 2.
constexpr double kHalfPi = std::numbers::pi / 2.0;

// One planned dimension, as the tests compare it.
struct Want {
    // Which points matter depends on the kind. Linear: `defpt` places the dimension line, `p13`
    // and `p14` are measured. Ordinate: `defpt` is the origin, `p13` the feature, `p14` the
    // leader's end. Radius: `defpt` is the centre and `p15` lies on the circle. Diameter: `defpt`
    // and `p15` are opposite points of the circle. Points a kind does not use stay `{}` and are
    // compared too, so a planner that filled them would fail.
    DimKind kind;
    Vec2 defpt, p13, p14, p15;
};

// The rotation is 0 for a horizontal dimension line and `kHalfPi` for an upright one. The order of
// `p13` and `p14` counts: the same two points swapped are a mismatch.
Want lin(double rotation, Vec2 defpt, Vec2 p13, Vec2 p14) {
    return {DimKind{DimKind::Linear{rotation}}, defpt, p13, p14, {}};
}
// `x_type` true stands for an ordinate that measures x, false for one that measures y.
Want ord(bool x_type, Vec2 origin, Vec2 feature, Vec2 leader) {
    return {DimKind{DimKind::Ordinate{x_type}}, origin, feature, leader, {}};
}

// Compares position by position, so the order in which the planner emits its dimensions is part of
// what the tests fix. Points may differ by 1e-12, which absorbs rounding in sums such as 5 + 2 *
// 0.38; the kind goes through `==`.
void expect_plan(const std::vector<EntityKind>& got, const std::vector<Want>& want,
                 const std::string& what) {
    // The size has to be fatal here, since the loop indexes `got` by the length of `want`. A fatal
    // assertion leaves just this helper; the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Dimension* d = got[i].get<Dimension>();
        ASSERT_NE(d, nullptr) << what << " #" << i;
        EXPECT_EQ(d->kind, want[i].kind) << what << " #" << i;
        EXPECT_TRUE(near(d->defpt.xy(), want[i].defpt, 1e-12)) << what << " #" << i << " defpt";
        EXPECT_TRUE(near(d->p13.xy(), want[i].p13, 1e-12)) << what << " #" << i << " p13";
        EXPECT_TRUE(near(d->p14.xy(), want[i].p14, 1e-12)) << what << " #" << i << " p14";
        EXPECT_TRUE(near(d->p15.xy(), want[i].p15, 1e-12)) << what << " #" << i << " p15";
        // These three hold for every kind: a plan carries no `p16`, no text of its own and no
        // associations. Ties to objects appear when the command runs, not while planning.
        EXPECT_EQ(d->p16, at3({0, 0})) << what;
        EXPECT_EQ(d->text, "") << what;
        EXPECT_TRUE(d->assoc.empty()) << what;
    }
}

// A drawing whose row spacing is known, so that expected rows can be written as plain numbers:
// with spacing 0.38 and scale 1, a second row lies 0.38 beyond the first.
struct QdimPlanSheet : DimSheet {
    QdimPlanSheet() {
        // The "Standard" style is current, its settings in the header too, so
        // that a new dimension carries no overrides.
        set("DIMSTYLE", HVal::Str{"Standard"});
        spacing(0.38, 1.0);
    }
    // Edits the style record first and syncs the header afterwards. The order matters: a header
    // that still held the old values would differ from the style, and such a difference ends up as
    // an override on new dimensions.
    void spacing(double baseline_spacing, double scale) {
        for (zendral_model::DimStyle& st : setup().dim_styles.records_mut()) {
            if (st.name != "Standard") continue;
            st.baselineSpacing = baseline_spacing;
            st.scale = scale;
        }
        setup().sync_dim_vars();
    }
    // Hands back the raw result, so that tests can look at errors as well as plans. Circles come
    // last because just the radius and diameter tests pass them.
    EngineResult<std::vector<EntityKind>> plan(const std::vector<Vec2>& points, Vec2 at, Mode mode,
                                               Orientation o = Orientation::Open,
                                               std::optional<Vec2> datum = std::nullopt,
                                               const std::vector<qd::Circle>& circles = {}) {
        return qd::plan(s, points, circles, at, mode, o, datum);
    }
    // For cases that must succeed. A failure is recorded with its text and turned into an empty
    // list, so a following `expect_plan` reports a size mismatch instead of reading a missing
    // value.
    std::vector<EntityKind> planned(const std::vector<Vec2>& points, Vec2 at, Mode mode,
                                    Orientation o = Orientation::Open,
                                    std::optional<Vec2> datum = std::nullopt) {
        auto r = plan(points, at, mode, o, datum);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        return r.ok() ? std::move(*r) : std::vector<EntityKind>{};
    }
};

// A success becomes a fixed text that equals no expected message, so a call that wrongly succeeds
// shows up as an ordinary string mismatch and `error()` is not asked of a good result.
std::string plan_error(const EngineResult<std::vector<EntityKind>>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

TEST(QdimMode, ParsesWordsAndFirstLetters) {
    // Blanks around the word and its case do not count, and either the whole word or its first
    // letter is taken. Anything between or beyond is refused: "cont" is more than a letter but not
    // the word, "radiuses" runs past it.
    const std::pair<const char*, std::optional<Mode>> cases[] = {
        {"continuous", Mode::Continuous},
        {" B ", Mode::Baseline},
        {"STAGGERED", Mode::Staggered},
        {"o", Mode::Ordinate},
        {"Radius", Mode::Radius},
        {"d", Mode::Diameter},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"cont", std::nullopt},
        {"radiuses", std::nullopt},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(Mode::parse(text), mode) << text;
    // Both spellings of a mode have to parse back to it, because the prompt shows one (`keyword`)
    // and the JSON arguments carry the other (`word`).
    for (const auto m : {Mode::Continuous, Mode::Staggered, Mode::Baseline, Mode::Ordinate,
                         Mode::Radius, Mode::Diameter}) {
        EXPECT_EQ(Mode::parse(Mode{m}.keyword()), Mode{m});
        EXPECT_EQ(Mode::parse(Mode{m}.word()), Mode{m});
    }
    EXPECT_EQ(Mode{Mode::Radius}.keyword(), "Radius");
    EXPECT_EQ(Mode{Mode::Staggered}.word(), "staggered");
}

TEST(QdimGeometry, EachKindGivesItsPointsAndCircles) {
    QdimPlanSheet sheet;
    const Handle line = sheet.line({1, 2}, {3, 4});
    const Handle arc = sheet.arc({0, 0}, 2, 0, kHalfPi);
    const Handle circle = sheet.circle({5, 5}, 1.5);
    // One bulge: the second piece is a half circle from (4, 0) to (4, 2).
    zendral_model::LwPolyline pl;
    // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means 180°. The chord from
    // (4, 0) to (4, 2) is then the diameter, which gives the expected centre (4, 1) and radius 1.
    pl.vertices = {zendral_geom::PolyVertex::make({0, 0}),
                   {{4, 0}, 1.0, 0, 0},
                   zendral_geom::PolyVertex::make({4, 2})};
    const Handle poly = sheet.add(EntityKind{pl});
    const Handle point = sheet.add(EntityKind{zendral_model::Point{{7, 8, 0}}});
    zendral_model::Ellipse el;
    el.center = {0, 0, 0};
    el.major = {3, 0, 0};
    el.ratio = 0.5;
    el.end = 2 * std::numbers::pi;
    const Handle ellipse = sheet.add(EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(el)});
    // Lies on a layout instead of in model space; collecting goes by handle, so its points are
    // expected all the same.
    const Handle paper_line = sheet.line({9, 9}, {10, 9}, Space::paper("Layout1"));
    zendral_model::Text text;
    text.insert = {2, 6, 0};
    text.height = 1;
    text.value = "A";
    const Handle label = sheet.add(EntityKind{zendral_model::Boxed<zendral_model::Text>(text)});
    // Its measured points (0, 0) and (10, 0) differ from its definition point (5, 4), so the case
    // shows which of the three is offered.
    const Handle measured =
        sheet.add_dimension(dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 4}, {0, 0}, {10, 0}));

    struct Case {
        const char* what;
        Handle handle;
        std::vector<Vec2> points;
        std::vector<qd::Circle> circles;
    };
    // The polyline's shared vertex (4, 0) is expected twice: collecting does not merge, that is
    // left to the planner. A handle that names no object yields an empty result, not an error.
    const Case cases[] = {
        {"line: both ends, start first", line, {{1, 2}, {3, 4}}, {}},
        {"arc: its ends and the arc", arc, {{2, 0}, {0, 2}}, {{{0, 0}, 2}}},
        {"circle: the centre and the circle", circle, {{5, 5}}, {{{5, 5}, 1.5}}},
        {"polyline: both ends of every piece, the bulge as a circle",
         poly,
         {{0, 0}, {4, 0}, {4, 0}, {4, 2}},
         {{{4, 1}, 1}}},
        {"point", point, {{7, 8}}, {}},
        {"ellipse: nothing", ellipse, {}, {}},
        {"a layout's entity", paper_line, {{9, 9}, {10, 9}}, {}},
        {"text: its insertion point", label, {{2, 6}}, {}},
        {"dimension: its definition point", measured, {{5, 4}}, {}},
        {"no such object", Handle{0xFFFFF}, {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Handle> handles{c.handle};
        auto g = qd::geometry(sheet.s, handles);
        ASSERT_TRUE(g.ok()) << c.what;
        // Fatal, because the loop below reads `g->points` by the expected length.
        ASSERT_EQ(g->points.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(near(g->points[i], c.points[i], 1e-12)) << c.what << " #" << i;
        ASSERT_EQ(g->circles.size(), c.circles.size()) << c.what;
        for (std::size_t i = 0; i < c.circles.size(); ++i) {
            EXPECT_TRUE(near(g->circles[i].center, c.circles[i].center, 1e-12)) << c.what;
            EXPECT_NEAR(g->circles[i].radius, c.circles[i].radius, 1e-12) << c.what;
        }
    }
    // The objects in the order given.
    const std::vector<Handle> two{point, line};
    auto g = qd::geometry(sheet.s, two);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->points, (std::vector<Vec2>{{7, 8}, {1, 2}, {3, 4}}));
    auto none = qd::geometry(Session::empty(), two);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "no active document");
}

TEST(QdimGeometry, MoreThan200000CollectedPointsFail) {
    QdimPlanSheet sheet;
    // 100001 vertices: 100000 pieces, 200000 collected points.
    zendral_model::LwPolyline pl;
    // x alternates between 0 and 1, so there are just two distinct positions. The limit still
    // applies, since it counts points as they are collected: 100000 pieces with two ends each make
    // 200000, which passes, and the extra point object makes 200001, which fails.
    for (int i = 0; i <= 100000; ++i)
        pl.vertices.push_back(zendral_geom::PolyVertex::make({0.0 + (i % 2), 0}));
    const Handle poly = sheet.add(EntityKind{pl});
    const Handle point = sheet.add(EntityKind{zendral_model::Point{{7, 8, 0}}});
    const std::vector<Handle> exactly{poly};
    auto ok = qd::geometry(sheet.s, exactly);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->points.size(), 200000u);
    const std::vector<Handle> one_more{poly, point};
    auto r = qd::geometry(sheet.s, one_more);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `qdim`: at most 100000 distinct points per call");
}

TEST(QdimNearest, SmallestDistanceWithinTheTolerance) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Indices 1 and 3 are the same point, and index 4 has no usable distance. A comparison with
    // NaN is false, so the search must never let that entry win or block another one.
    const std::vector<Vec2> points{{0, 0}, {1, 0}, {3, 0}, {1, 0}, {nan, 0}};
    struct Case {
        Vec2 p;
        double tolerance;
        std::optional<std::size_t> index;
    };
    // The tolerance is inclusive: from (2, 0) both (1, 0) and (3, 0) are exactly 1.0 away and
    // still qualify. A later point replaces an earlier one only when strictly closer, hence index
    // 1 there, and index 1 rather than 3 for (1.2, 0).
    const Case cases[] = {
        {{1.2, 0}, 0.5, 1},          // of two equal points the first
        {{2.1, 0}, 1.0, 2},          // 0.9 beats 1.1
        {{2, 0}, 1.0, 1},            // equal distances: the first
        {{2, 0}, 0.5, std::nullopt}, // none close enough
        {{3, 0}, 0.0, 2},            // zero takes only the point itself
        {{nan, 0}, 10.0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qd::nearest(points, c.p, c.tolerance), c.index) << c.p.x << " " << c.tolerance;
    EXPECT_EQ(qd::nearest({}, {0, 0}, 1.0), std::nullopt);
}

// Three upright lines side by side, x = 0, 4 and 10, from y 0 to 5.
const std::vector<Vec2> kThreeLines{{0, 0}, {0, 5}, {4, 0}, {4, 5}, {10, 0}, {10, 5}};

// Points are sorted along the measured axis, points level on that axis merge, and neighbours are
// joined, so n distinct values give n - 1 dimensions that share one `defpt`. For the three lines,
// x = 0, 4, 10 gives 0-4 and 4-10.
TEST(QdimPlan, ContinuousChainsNeighboursOnOneLine) {
    QdimPlanSheet sheet;
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        Vec2 at;
        Orientation o;
        std::vector<Want> want;
    };
    // With an open orientation the position decides: vertical needs x strictly outside the points'
    // range and y within it, limits included, so (11, 5) is vertical but (0, 2) is not. For
    // merging, each value is compared with the last one kept: 5e-10 falls into 0, then 1e-9 is
    // measured against 0, not against 5e-10, and stays. Of equal values the first collected
    // survives, so (2, 7) wins over (2, 3).
    const Case cases[] = {
        {"above: ends of each line merge, horizontal",
         kThreeLines,
         {3, 8},
         Orientation::Open,
         {lin(0, {3, 8}, {0, 0}, {4, 0}), lin(0, {3, 8}, {4, 0}, {10, 0})}},
        {"left and level: vertical, sorted by y",
         {{0, 0}, {10, 5}, {3, 2}},
         {-5, 2},
         Orientation::Open,
         {lin(kHalfPi, {-5, 2}, {0, 0}, {3, 2}), lin(kHalfPi, {-5, 2}, {3, 2}, {10, 5})}},
        {"right and level: vertical",
         {{0, 0}, {10, 5}},
         {11, 5},
         Orientation::Open,
         {lin(kHalfPi, {11, 5}, {0, 0}, {10, 5})}},
        {"exactly at min x: horizontal",
         {{0, 0}, {10, 5}},
         {0, 2},
         Orientation::Open,
         {lin(0, {0, 2}, {0, 0}, {10, 5})}},
        {"beside but above: horizontal",
         {{0, 0}, {10, 5}},
         {-5, 6},
         Orientation::Open,
         {lin(0, {-5, 6}, {0, 0}, {10, 5})}},
        {"fixed vertical above the objects: the stacked ends merge instead",
         kThreeLines,
         {3, 8},
         Orientation::Vertical,
         {lin(kHalfPi, {3, 8}, {0, 0}, {0, 5})}},
        {"fixed horizontal beside them",
         {{0, 0}, {10, 5}},
         {-5, 2},
         Orientation::Horizontal,
         {lin(0, {-5, 2}, {0, 0}, {10, 5})}},
        {"x closer than 1e-9 merges; exactly 1e-9 apart does not",
         {{0, 0}, {5e-10, 3}, {1e-9, 7}},
         {0, 9},
         Orientation::Open,
         {lin(0, {0, 9}, {0, 0}, {1e-9, 7})}},
        {"equal x keep the collection order",
         {{2, 7}, {0, 1}, {2, 3}},
         {1, 9},
         Orientation::Open,
         {lin(0, {1, 9}, {0, 1}, {2, 7})}},
    };
    for (const Case& c : cases)
        expect_plan(sheet.planned(c.points, c.at, Mode::Continuous, c.o), c.want, c.what);
}

TEST(QdimPlan, StaggeredNestsPairsOutwardFromThePosition) {
    QdimPlanSheet sheet;
    // Sorted by x this is 0, 1, 2, 3, 4. The innermost pair 1-3 takes the row at the position, 0-4
    // the next one at 3 + 0.38, and 2 has no partner.
    const std::vector<Vec2> five{{3, 0}, {0, 0}, {4, 0}, {1, 0}, {2, 0}};
    // Above the objects: rows go up; the middle point gets nothing.
    expect_plan(sheet.planned(five, {2, 3}, Mode::Staggered),
                {lin(0, {2, 3}, {1, 0}, {3, 0}), lin(0, {2, 3.38}, {0, 0}, {4, 0})}, "five above");
    // Below the objects' centre: rows go down.
    const std::vector<Vec2> four{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    // The position lies among the points, not below them: their y runs from 0 to 1 and 0.25 is in
    // the lower half. That alone turns the rows downwards, so the second is at 0.25 - 0.38 =
    // -0.13.
    expect_plan(sheet.planned(four, {1, 0.25}, Mode::Staggered),
                {lin(0, {1, 0.25}, {1, 1}, {2, 0}), lin(0, {1, -0.13}, {0, 0}, {3, 1})},
                "four below");
    // Vertical, left of the centre: rows go left.
    const std::vector<Vec2> upright{{0, 0}, {0, 1}, {1, 2}, {0, 3}};
    // The same rule turned by 90°: y sorts and pairs the points, while the rows step in x, from -2
    // to -2.38.
    expect_plan(sheet.planned(upright, {-2, 1}, Mode::Staggered),
                {lin(kHalfPi, {-2, 1}, {0, 1}, {1, 2}), lin(kHalfPi, {-2.38, 1}, {0, 0}, {0, 3})},
                "vertical");
}

TEST(QdimPlan, BaselineMeasuresFromTheBaseNearestFirst) {
    QdimPlanSheet sheet;
    // Deliberately unsorted. Each dimension runs from the base, and row k (from 0) lies k * 0.38
    // beyond the position: 5, 5.38, 5.76, 6.14.
    const std::vector<Vec2> points{{4, 0}, {0, 0}, {8, 1}, {2, 0}, {6, 0}};
    // No datum: the leftmost point.
    expect_plan(sheet.planned(points, {3, 5}, Mode::Baseline),
                {lin(0, {3, 5}, {0, 0}, {2, 0}), lin(0, {3, 5.38}, {0, 0}, {4, 0}),
                 lin(0, {3, 5.76}, {0, 0}, {6, 0}), lin(0, {3, 6.14}, {0, 0}, {8, 1})},
                "no datum");
    // A datum near the middle point: both sides by distance, left first on a tie.
    expect_plan(sheet.planned(points, {3, 5}, Mode::Baseline, Orientation::Open, Vec2{4.2, 3}),
                {lin(0, {3, 5}, {4, 0}, {2, 0}), lin(0, {3, 5.38}, {4, 0}, {6, 0}),
                 lin(0, {3, 5.76}, {4, 0}, {0, 0}), lin(0, {3, 6.14}, {4, 0}, {8, 1})},
                "datum in the middle");
}

TEST(QdimPlan, RowSpacingFollowsTheCurrentStyleAndScale) {
    struct Case {
        const char* what;
        double baseline_spacing, style_scale;
        std::optional<HVal> dimscale; // set after the style is synced
        double row;
    };
    // A row is the style's spacing times its scale, 1.0 * 2.5 = 2.5. A style scale of 0 hands over
    // to DIMSCALE, which may be a number or a text with blanks: 0.38 * 3 = 1.14. If that gives
    // nothing usable the factor is 1. Spacing 0 falls back to 0.38 without the scale, not to 0.38
    // * 4 = 1.52.
    const Case cases[] = {
        {"style scale 0, DIMSCALE 2", 0.38, 0.0, HVal{HVal::Real{2.0}}, 0.76},
        {"style scale 0, DIMSCALE as text", 0.38, 0.0, HVal{HVal::Str{" 3 "}}, 1.14},
        {"style scale 0, DIMSCALE 0: scale 1", 0.38, 0.0, std::nullopt, 0.38},
        {"style scale 0, DIMSCALE unreadable: scale 1", 0.5, 0.0, HVal{HVal::Str{"big"}}, 0.5},
        {"the style's own scale", 1.0, 2.5, std::nullopt, 2.5},
        {"style spacing 0: 0.38 unscaled", 0.0, 4.0, std::nullopt, 0.38},
    };
    for (const Case& c : cases) {
        // A fresh sheet per case, so that a DIMSCALE set for one does not reach the next.
        QdimPlanSheet sheet;
        sheet.spacing(c.baseline_spacing, c.style_scale);
        // Has to follow `spacing`, whose sync writes the style's own scale into the header and
        // would replace this value.
        if (c.dimscale) sheet.set("DIMSCALE", *c.dimscale);
        expect_plan(sheet.planned({{0, 0}, {1, 0}, {2, 0}}, {0, 1}, Mode::Baseline),
                    {lin(0, {0, 1}, {0, 0}, {1, 0}), lin(0, {0, 1 + c.row}, {0, 0}, {2, 0})},
                    c.what);
    }
}

TEST(QdimPlan, OrdinateMeasuresEveryPointFromTheDatum) {
    QdimPlanSheet sheet;
    // Each leader keeps the feature's coordinate on the measured axis and takes the other from the
    // position: (2, 3) with the position (0, 8) ends at (2, 8). The results come sorted by x, so
    // (2, 3) precedes (5, 1) although given second.
    expect_plan(sheet.planned({{5, 1}, {2, 3}}, {0, 8}, Mode::Ordinate),
                {ord(true, {0, 0}, {2, 3}, {2, 8}), ord(true, {0, 0}, {5, 1}, {5, 8})},
                "above: x ordinates from the origin");
    // Here the datum is used as it stands, unlike in a baseline, where it merely selects a
    // collected point: (1, 1) is not one of the points and still becomes the origin.
    expect_plan(
        sheet.planned({{5, 1}, {2, 3}}, {9, 2}, Mode::Ordinate, Orientation::Open, Vec2{1, 1}),
        {ord(false, {1, 1}, {5, 1}, {9, 1}), ord(false, {1, 1}, {2, 3}, {9, 3})},
        "beside: y ordinates from the datum");
    // One point is enough, since the datum supplies the other end of the measurement; the chained
    // and nested layouts need two.
    expect_plan(sheet.planned({{4, 4}}, {4, 9}, Mode::Ordinate),
                {ord(true, {0, 0}, {4, 4}, {4, 9})}, "a single point");
}

TEST(QdimPlan, RadiusAndDiameterPointTowardsThePosition) {
    QdimPlanSheet sheet;
    const std::vector<qd::Circle> circles{{{0, 0}, 2}, {{10, 0}, 1}};
    // These two modes work from the circles alone, so an empty point list is no error.
    auto radius = sheet.plan({}, {0, 5}, Mode::Radius, Orientation::Open, std::nullopt, circles);
    ASSERT_TRUE(radius.ok());
    // Towards (0, 5) from the centre (0, 0) the point on the circle is (0, 2). For the second
    // circle the offset has length sqrt(125), and dividing by it scales the offset to that
    // circle's radius, 1.
    const Want radius_want[] = {
        {DimKind{DimKind::Radius{}}, {0, 0}, {}, {}, {0, 2}},
        // (−10, 5) from the centre towards the position.
        {DimKind{DimKind::Radius{}},
         {10, 0},
         {},
         {},
         {10 - 10 / std::sqrt(125.0), 5 / std::sqrt(125.0)}},
    };
    expect_plan(*radius, {radius_want[0], radius_want[1]}, "radius");
    auto diameter =
        sheet.plan({}, {5, 0}, Mode::Diameter, Orientation::Open, std::nullopt, circles);
    ASSERT_TRUE(diameter.ok());
    // `p15` is on the side facing the position and `defpt` opposite. The position (5, 0) is right
    // of the first circle but left of the second, so the second has `p15` at 9 and `defpt` at 11.
    expect_plan(*diameter,
                {{DimKind{DimKind::Diameter{}}, {-2, 0}, {}, {}, {2, 0}},
                 {DimKind{DimKind::Diameter{}}, {11, 0}, {}, {}, {9, 0}}},
                "diameter");
    // On the centre: 45°.
    auto centred =
        sheet.plan({}, {10, 0}, Mode::Radius, Orientation::Open, std::nullopt, {circles[1]});
    // With the position on the centre there is no direction to normalise, so a fixed one must step
    // in, giving 10 + cos 45° and sin 45° for radius 1.
    ASSERT_TRUE(centred.ok());
    expect_plan(
        *centred,
        {{DimKind{DimKind::Radius{}}, {10, 0}, {}, {}, {10.7071067811865476, 0.7071067811865475}}},
        "centred");
}

TEST(QdimPlan, TooFewOrTooManyPointsFail) {
    QdimPlanSheet sheet;
    const std::string two =
        "invalid parameters for `qdim`: select objects with at least two distinct points";
    std::vector<Vec2> many;
    // 100001 different x values, one more than a plan accepts. Nothing merges, so the limit on
    // distinct points is what is met here, not the one on collected points.
    for (int i = 0; i <= 100000; ++i) many.push_back({static_cast<double>(i), 0});
    struct Case {
        std::vector<Vec2> points;
        Mode mode;
        std::string error;
    };
    // "Distinct" is judged along the measured axis: (1, 1) and (1, 5) differ, but the position (0,
    // 9) makes the dimension horizontal and both have x = 1. Points do not help radius or diameter
    // either, which fail without circles however many points there are.
    const Case cases[] = {
        {{}, Mode::Continuous, two},
        {{{1, 1}}, Mode::Baseline, two},
        {{{1, 1}, {1, 5}}, Mode::Staggered, two}, // one distinct point
        {{},
         Mode::Ordinate,
         "invalid parameters for `qdim`: select objects with points to dimension"},
        {many, Mode::Continuous,
         "invalid parameters for `qdim`: at most 100000 distinct points per call"},
        {many, Mode::Ordinate,
         "invalid parameters for `qdim`: at most 100000 distinct points per call"},
        {{{1, 1}, {2, 2}},
         Mode::Radius,
         "invalid parameters for `qdim`: select circles or arcs for radius or diameter dimensions"},
        {{},
         Mode::Diameter,
         "invalid parameters for `qdim`: select circles or arcs for radius or diameter dimensions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan_error(sheet.plan(c.points, {0, 9}, c.mode)), c.error) << c.points.size();
    // 100000 distinct points are still planned.
    many.pop_back();
    auto r = sheet.plan(many, {0, 9}, Mode::Continuous);
    ASSERT_TRUE(r.ok());
    // n points in a chain give n - 1 dimensions, so exactly 100000 is the largest plan of this
    // kind.
    EXPECT_EQ(r->size(), 99999u);
    // Without a drawing the style cannot be read.
    EXPECT_EQ(plan_error(qd::plan(Session::empty(), std::vector<Vec2>{{0, 0}, {1, 0}}, {}, {0, 1},
                                  Mode::Continuous, Orientation::Open, std::nullopt)),
              "no active document");
}

TEST(QdimPlan, DimensionsTakeTheCurrentStyleAndOverrides) {
    QdimPlanSheet sheet;
    // Changes the header alone. The style keeps its own arrow size, and that difference is what
    // the new dimension has to carry as an override.
    sheet.set("DIMASZ", HVal::Real{7.5});
    const auto made = sheet.planned({{0, 0}, {1, 0}}, {0, 1}, Mode::Continuous);
    ASSERT_EQ(made.size(), 1u);
    const Dimension* d = made[0].get<Dimension>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style, "Standard");
    // The fallback 0.0 turns a missing entry into a plain mismatch with 7.5.
    EXPECT_EQ(d->overrides.get().value("arrowSize", 0.0), 7.5);
}

} // namespace
} // namespace zendral_engine::dim_test

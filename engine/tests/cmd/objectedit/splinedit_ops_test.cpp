// SPLINEDIT's edits: the geometry of every option on small splines worked
// out by hand, the refusals with their messages (the drawing left as it
// was), the JSON argument errors, the join, and edited splines through a DXF
// save.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/splinedit.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/cmd/draw/chain.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using namespace zendral_engine::edit_test;
namespace spedit = zendral_engine::cmd::objectedit::splinedit;
using json = nlohmann::json;
using zendral_engine::tests::error_text;
using zendral_geom::FitOptions;
using zendral_geom::Spline;
using zendral_model::LwPolyline;

// An entity holds its geometry boxed, so a test that adds a spline to a drawing wraps it here
// first.
EntityKind speops_kind(Spline s) {
    return EntityKind{zendral_model::Boxed<Spline>(std::move(s))};
}

// A clamped quadratic Bézier arch: (2, 2) is its point at t = 0.5.
Spline speops_arch() {
    // Quadratic weights at t = 0.5 are 1/4, 1/2, 1/4, which gives (2/4 * 2 + 4/4, 4/2) = (2, 2).
    // The clamped knots are 0 0 0 1 1 1, so inserting or elevating can be checked by hand.
    return Spline::from_control({{0, 0}, {2, 4}, {4, 0}}, 2);
}

// An open clamped cubic through `points` as control points.
Spline speops_cubic(std::vector<Vec2> points) {
    return Spline::from_control(std::move(points), 3);
}

// A closed periodic cubic: `distinct` control points, the first three
// repeated at the end, on the knots 0, 1, 2, ...
Spline speops_periodic(std::size_t distinct) {
    // Built by hand since the knots must stay unclamped. With n distinct points there are n + 3
    // stored ones and n + 7 knots, and the curve runs over knots[3] ... knots[n + 3], a period of
    // length n. For n = 5 that is 8 points, the knots 0 ... 11 and the domain 3 ... 8.
    Spline s;
    s.degree = 3;
    for (std::size_t i = 0; i < distinct; ++i) {
        const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(distinct);
        s.control.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    // A cubic blends four neighbouring points, so three repeats let the last spans run on into the
    // first ones. With fewer the curve would not meet its start smoothly.
    for (std::size_t i = 0; i < 3; ++i) s.control.push_back(s.control[i]);
    // The knot count has to be control points + degree + 1, here size + 4.
    for (std::size_t k = 0; k < s.control.size() + 4; ++k)
        s.knots.push_back(static_cast<double>(k));
    s.closed = true;
    return s;
}

// Default fit options mean no end tangents and no tolerance. Tests compare an edit's result with a
// fresh fit from here, so an edit that leaves anything stale in the knots, control points or
// options shows up as unequal.
Spline speops_fitted(std::vector<Vec2> points, bool closed = false) {
    return Spline::fit_with(points, closed, FitOptions{});
}

// The spline an edit returned (a copy: the result is a temporary).
Spline speops_spline_of(const zendral_engine::EngineResult<EntityKind>& r) {
    // A refusal is recorded with its text and an empty spline comes back, so the test goes on and
    // its later checks fail too instead of dereferencing a missing value. Callers that then index
    // into a vector should check its size with ASSERT first.
    if (!r) {
        ADD_FAILURE() << r.error().text();
        return {};
    }
    // A result can also hold a polyline, so the kind is looked up and not assumed.
    const Spline* s = r->get<Spline>();
    if (!s) ADD_FAILURE() << "not a spline";
    return s ? *s : Spline{};
}

// Calls the geometry without a session: the option name is taken from the same JSON object as its
// arguments and passed on exactly as written, so the tests spell it in lower case.
zendral_engine::EngineResult<EntityKind> speops_edit(const Spline& s, const json& args) {
    return spedit::edit(s, args.at("option").get<std::string>(), args);
}

::testing::AssertionResult speops_points_near(const std::vector<Vec2>& got,
                                              const std::vector<Vec2>& want, double tol = 1e-9) {
    // The sizes are compared first because the loop indexes both lists by the length of one.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " points, expected " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (auto r = near(got[i], want[i], tol); !r) return r << " at " << i;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult speops_same_curve(const Spline& a, const Spline& b) {
    // Takes 21 points, each at the same fraction of either curve's own domain. A linear change of
    // the knot range passes, but a curve of the same shape run through at another speed fails, so
    // this suits edits that must keep the parametrisation: insertion, elevation, clamping.
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0;
        const Vec2 pa = a.eval(a.lo() + u * (a.hi() - a.lo()));
        const Vec2 pb = b.eval(b.lo() + u * (b.hi() - b.lo()));
        if (auto r = near(pa, pb, 1e-9); !r) return r << " at u = " << u;
    }
    return ::testing::AssertionSuccess();
}

// --- Control-frame edits ---

TEST(SplineditOps, AddingAControlPointInsertsAKnotAndKeepsTheCurve) {
    const Spline arch = speops_arch();
    // The helper returns by value; binding it to a const reference keeps the temporary alive to
    // the end of the test. The same pattern is used throughout.
    const Spline& got =
        speops_spline_of(speops_edit(arch, {{"option", "vertexadd"}, {"at", {2, 2}}}));
    // Boehm's insertion at t = 0.5: the middle point splits into the
    // midpoints of the two legs.
    EXPECT_TRUE(speops_points_near(got.control, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}));
    // 4 control points + degree 2 + 1 = 7 knots. ASSERT, because the next check reads knots[3],
    // the first one after the three clamped zeros.
    ASSERT_EQ(got.knots.size(), 7u);
    EXPECT_NEAR(got.knots[3], 0.5, 1e-9);
    EXPECT_EQ(got.degree, 2u);
    EXPECT_TRUE(got.fit.empty());
    EXPECT_TRUE(speops_same_curve(got, arch));

    // A periodic spline is clamped first; the curve stays and it stays closed.
    const Spline ring = speops_periodic(5);
    // (9, 3) lies outside the pentagon of control points and so off the curve: `at` picks a place
    // on the curve and need not lie on it.
    const Spline& more =
        speops_spline_of(speops_edit(ring, {{"option", "vertexadd"}, {"at", {9, 3}}}));
    EXPECT_TRUE(more.closed);
    EXPECT_TRUE(more.is_valid());
    EXPECT_TRUE(speops_same_curve(more, ring));
}

TEST(SplineditOps, ElevatingTheOrderKeepsTheCurve) {
    const Spline arch = speops_arch();
    // The order is the degree plus one, so order 4 asks for a cubic. Elevating (0,0), (2,4), (4,0)
    // puts the new inner points at 1/3 P0 + 2/3 P1 = (4/3, 8/3) and 2/3 P1 + 1/3 P2 = (8/3, 8/3).
    const Spline& cubic =
        speops_spline_of(speops_edit(arch, {{"option", "elevate"}, {"order", 4}}));
    EXPECT_EQ(cubic.degree, 3u);
    EXPECT_TRUE(speops_points_near(cubic.control,
                                   {{0, 0}, {4.0 / 3, 8.0 / 3}, {8.0 / 3, 8.0 / 3}, {4, 0}}));
    // The end knots go from three copies to four, as a clamped cubic needs. They are copied
    // values, so exact comparison holds.
    EXPECT_EQ(cubic.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(speops_same_curve(cubic, arch));

    // Elevating by two degrees at once, on a spline with inner knots. Its fit points describe a
    // cubic fit, which the raised spline no longer is, so they have to go.
    Spline fitted = speops_fitted({{0, 0}, {3, 4}, {7, 1}, {10, 5}});
    const Spline& raised =
        speops_spline_of(speops_edit(fitted, {{"option", "elevate"}, {"order", 6}}));
    EXPECT_EQ(raised.degree, 5u);
    EXPECT_TRUE(raised.fit.empty());
    EXPECT_TRUE(speops_same_curve(raised, fitted));

    // The current order changes nothing; the bounds are the current order and 26.
    EXPECT_EQ(speops_spline_of(speops_edit(fitted, {{"option", "elevate"}, {"order", 4}})), fitted);
    // One above the upper bound, one below the spline's own order, and zero. The lower bound in
    // the message follows the spline: 4 for this cubic, 3 for the quadratic arch used further
    // down.
    for (int order : {27, 3, 0}) {
        auto r = speops_edit(fitted, {{"option", "elevate"}, {"order", order}});
        EXPECT_EQ(error_text(r), "Requires an order between 4 and 26.") << order;
    }
}

TEST(SplineditOps, MovingAndWeighingControlPoints) {
    const Spline cubic = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    // The index counts from 0, so index 2 is the third point, (4, 3). The knots must be left
    // exactly as they were.
    const Spline& moved = speops_spline_of(
        speops_edit(cubic, {{"option", "vertexmove"}, {"index", 2}, {"to", {4, 6}}}));
    EXPECT_TRUE(speops_points_near(moved.control, {{0, 0}, {1, 3}, {4, 6}, {5, 0}}));
    EXPECT_EQ(moved.knots, cubic.knots);

    // Weight 1 on a spline without weights must not create a list of ones, which would turn it
    // into a rational spline with the same shape.
    const Spline& unit =
        speops_spline_of(speops_edit(cubic, {{"option", "weight"}, {"index", 1}, {"weight", 1}}));
    EXPECT_TRUE(unit.weights.empty());
    // The first weight other than 1 fills the list for every control point, with 1 for those not
    // touched.
    const Spline& heavy =
        speops_spline_of(speops_edit(cubic, {{"option", "weight"}, {"index", 0}, {"weight", 2}}));
    EXPECT_EQ(heavy.weights, (std::vector<double>{2, 1, 1, 1}));
    // Back to 1 everywhere: stored as non-rational again.
    const Spline& back =
        speops_spline_of(speops_edit(heavy, {{"option", "weight"}, {"index", 0}, {"weight", 1}}));
    EXPECT_TRUE(back.weights.empty());
    for (double w : {0.0, -1.0}) {
        auto r = speops_edit(cubic, {{"option", "weight"}, {"index", 0}, {"weight", w}});
        EXPECT_EQ(error_text(r), "Requires a positive weight.") << w;
    }
    // NaN compares false with everything, so a test for `weight <= 0` alone would let it through.
    // The setter is called directly, without JSON in between.
    EXPECT_EQ(error_text(spedit::set_weight(cubic, 0, std::nan(""))),
              "Requires a positive weight.");

    // The fit data goes with a control-point edit.
    const Spline fitted = speops_fitted({{0, 0}, {3, 4}, {7, 1}, {10, 5}});
    // Fit points left behind would describe a different curve from the moved control points, and a
    // later refit would bring the old shape back. The options are reset along with them.
    const Spline& framed = speops_spline_of(
        speops_edit(fitted, {{"option", "vertexmove"}, {"index", 0}, {"to", {-1, 0}}}));
    EXPECT_TRUE(framed.fit.empty());
    EXPECT_EQ(framed.fit_opts, FitOptions{});
}

TEST(SplineditOps, APeriodicSplinesRepeatedPointsGoWithThePointTheyRepeat) {
    // Of the 7 stored points, 4, 5 and 6 repeat 0, 1 and 2. Point 3 has no repeat, and index 4 is
    // itself a repeat, so it has no copies of its own.
    const Spline ring = speops_periodic(4); // 7 stored control points
    EXPECT_EQ(spedit::distinct(ring), 4u);
    EXPECT_EQ(spedit::copies(ring, 0), (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(spedit::copies(ring, 3), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(spedit::copies(ring, 4).empty());

    const Spline& moved = speops_spline_of(
        speops_edit(ring, {{"option", "vertexmove"}, {"index", 0}, {"to", {20, 0}}}));
    std::vector<Vec2> want = ring.control;
    // Moving slot 0 alone would leave slot 4 behind, and the curve would no longer close.
    want[0] = want[4] = {20, 0};
    EXPECT_TRUE(speops_points_near(moved.control, want));
    EXPECT_TRUE(moved.closed);

    // Index 1 is repeated in slot 5, so the weight 3 appears at both places.
    const Spline& weighed =
        speops_spline_of(speops_edit(ring, {{"option", "weight"}, {"index", 1}, {"weight", 3}}));
    EXPECT_EQ(weighed.weights, (std::vector<double>{1, 3, 1, 1, 1, 3, 1}));

    // Slot 4 exists in storage but is a repeat of 0; indexes count distinct points, so it is
    // refused. The one argument object carries both `to` and `weight`, so that neither option
    // stops earlier at a missing argument.
    for (const char* option : {"vertexmove", "weight"}) {
        auto r =
            speops_edit(ring, {{"option", option}, {"index", 4}, {"to", {1, 1}}, {"weight", 2}});
        EXPECT_EQ(error_text(r),
                  "invalid parameters for `splinedit`: control point index out of range")
            << option;
    }
}

TEST(SplineditOps, DistinctControlPoints) {
    // The other closed form: a clamped spline whose last control point equals its first. One point
    // is a repeat instead of three, so 5 stored points count as 4.
    Spline closing = speops_cubic({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    closing.closed = true;
    EXPECT_EQ(spedit::distinct(closing), 4u);
    EXPECT_EQ(spedit::copies(closing, 0), (std::vector<std::size_t>{0, 4}));
    // The same points without the closed flag count as 5: coinciding ends alone don't make one
    // point a copy of the other.
    EXPECT_EQ(spedit::distinct(speops_cubic({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})), 5u);
    EXPECT_EQ(spedit::distinct(speops_periodic(4)), 4u);
    EXPECT_TRUE(spedit::periodic(speops_periodic(4)));
    EXPECT_FALSE(spedit::periodic(closing));
}

TEST(SplineditOps, DeletingControlPoints) {
    // Open: the point and the knot at index + 2 (held to 4 ... n - 1) go.
    const Spline five = speops_cubic({{0, 0}, {1, 3}, {3, 4}, {5, 3}, {6, 0}});
    const Spline& four =
        speops_spline_of(speops_edit(five, {{"option", "vertexdelete"}, {"index", 2}}));
    EXPECT_TRUE(speops_points_near(four.control, {{0, 0}, {1, 3}, {5, 3}, {6, 0}}));
    EXPECT_EQ(four.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));

    Spline weighted = five;
    // Deleting index 1 must take the weight 2 along with the point. A list left at five entries
    // would pair the remaining weights with the wrong points.
    weighted.weights = {1, 2, 3, 4, 5};
    const Spline& lighter =
        speops_spline_of(speops_edit(weighted, {{"option", "vertexdelete"}, {"index", 1}}));
    EXPECT_EQ(lighter.weights, (std::vector<double>{1, 3, 4, 5}));

    // Periodic with 5 distinct points, index 0: the knot 5 of the period
    // 3 ... 8 goes and the rest is laid out period after period.
    const Spline ring = speops_periodic(5);
    const Spline& smaller =
        speops_spline_of(speops_edit(ring, {{"option", "vertexdelete"}, {"index", 0}}));
    EXPECT_TRUE(smaller.closed);
    // The period stays 5 long with 3, 4, 6, 7 left in it, ending at 8. The knots in front are the
    // period's last three shifted down by 5 (4, 6, 7 give -1, 1, 2) and those behind are shifted
    // up (4, 6, 7 give 9, 11, 12). That makes 11 knots for 7 stored points.
    EXPECT_EQ(smaller.knots, (std::vector<double>{-1, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12}));
    EXPECT_TRUE(speops_points_near(
        smaller.control, {ring.control[1], ring.control[2], ring.control[3], ring.control[4],
                          ring.control[1], ring.control[2], ring.control[3]}));
    EXPECT_EQ(spedit::distinct(smaller), 4u);

    Spline closing = speops_cubic({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    closing.closed = true;
    // One knot short: 8 where 5 control points of degree 3 need 9.
    Spline broken = five;
    broken.knots.pop_back();
    struct Refusal {
        const char* what;
        Spline spline;
        std::size_t index;
        std::string message;
    };
    // An open cubic can go down to 4 points. A periodic one with 4 distinct points is refused
    // because 3 would remain, and the start of a closed clamped spline is held since its last
    // point repeats it. Index 4 of `closing` is that repeat, so it counts as out of range.
    const std::vector<Refusal> refusals = {
        {"open cubic of 4", speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}}), 1,
         "A spline of degree 3 needs at least 4 control points."},
        {"periodic cubic of 4", speops_periodic(4), 1,
         "A closed spline of degree 3 needs more than 4 control points."},
        {"closed start", closing, 0, "The start point of a closed spline can't be deleted."},
        {"beyond the distinct points", closing, 4,
         "invalid parameters for `splinedit`: control point index out of range"},
        {"invalid", broken, 1, "The spline is invalid."},
    };
    for (const Refusal& c : refusals) {
        auto r = speops_edit(c.spline, {{"option", "vertexdelete"}, {"index", c.index}});
        EXPECT_EQ(error_text(r), c.message) << c.what;
    }
}

// --- Fit-point edits ---

TEST(SplineditOps, MovingAFitPointFitsTheCurveThroughTheNewPoint) {
    const Spline s = speops_fitted({{0, 0}, {3, 4}, {7, 1}, {10, 5}});
    // `move` picks its target by the spline: the fit point when there is fit data, the control
    // point otherwise. On a fitted spline it must therefore give the same result as `fitmove`.
    for (const char* option : {"fitmove", "move"}) {
        const Spline& got =
            speops_spline_of(speops_edit(s, {{"option", option}, {"index", 1}, {"to", {4, 6}}}));
        EXPECT_EQ(got.fit, (std::vector<Vec2>{{0, 0}, {4, 6}, {7, 1}, {10, 5}})) << option;
        // Equality of the whole spline, not just of the fit list, proves that control points and
        // knots were computed anew from the moved points.
        EXPECT_EQ(got, speops_fitted({{0, 0}, {4, 6}, {7, 1}, {10, 5}})) << option;
        // Finds the parameter nearest to the new point and evaluates there, so this shows that the
        // curve itself passes through it and not just that the list holds it.
        const Vec2 on = got.eval(zendral_engine::cmd::curves::spline_param_of(got, {4, 6}));
        EXPECT_TRUE(near(on, {4, 6}, 1e-6)) << option;
    }
    // Without fit data `move` moves the control point.
    const Spline cubic = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    const Spline& got =
        speops_spline_of(speops_edit(cubic, {{"option", "move"}, {"index", 1}, {"to", {1, 5}}}));
    EXPECT_TRUE(speops_points_near(got.control, {{0, 0}, {1, 5}, {4, 3}, {5, 0}}));

    // Both copies of a kink move together.
    const Spline kinked = speops_fitted({{0, 0}, {5, 5}, {5, 5}, {10, 0}});
    const Spline& k = speops_spline_of(
        speops_edit(kinked, {{"option", "fitmove"}, {"index", 1}, {"to", {5, 8}}}));
    EXPECT_EQ(k.fit, (std::vector<Vec2>{{0, 0}, {5, 8}, {5, 8}, {10, 0}}));
}

TEST(SplineditOps, AddingAndDeletingFitPoints) {
    const Spline kinked = speops_fitted({{0, 0}, {5, 5}, {5, 5}, {10, 0}});
    struct Case {
        const char* what;
        json args;
        std::vector<Vec2> fit;
    };
    // The index may name either copy of the kink. Adding after index 1 lands behind index 2,
    // adding before it lands in front of both, and deleting index 2 removes index 1 as well. A new
    // point between the copies would destroy the corner. `before` counts only as a JSON bool, so 1
    // reads as false and the point goes after the last one.
    const std::vector<Case> cases = {
        {"after a plain point",
         {{"option", "fitadd"}, {"index", 0}, {"to", {2, 4}}},
         {{0, 0}, {2, 4}, {5, 5}, {5, 5}, {10, 0}}},
        {"after a kink: behind both copies",
         {{"option", "fitadd"}, {"index", 1}, {"to", {8, 4}}},
         {{0, 0}, {5, 5}, {5, 5}, {8, 4}, {10, 0}}},
        {"before",
         {{"option", "fitadd"}, {"index", 1}, {"to", {2, 4}}, {"before", true}},
         {{0, 0}, {2, 4}, {5, 5}, {5, 5}, {10, 0}}},
        {"before given as no bool",
         {{"option", "fitadd"}, {"index", 3}, {"to", {12, 1}}, {"before", 1}},
         {{0, 0}, {5, 5}, {5, 5}, {10, 0}, {12, 1}}},
        {"delete a kink: both copies", {{"option", "fitdelete"}, {"index", 2}}, {{0, 0}, {10, 0}}},
        {"delete the end", {{"option", "fitdelete"}, {"index", 3}}, {{0, 0}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        const Spline& got = speops_spline_of(speops_edit(kinked, c.args));
        EXPECT_EQ(got.fit, c.fit) << c.what;
        // Each result must match a fit made from the expected points from scratch.
        EXPECT_EQ(got, speops_fitted(c.fit)) << c.what;
    }

    // The minimum depends on the closed flag: two points for an open spline, three for a closed
    // one.
    const Spline two = speops_fitted({{0, 0}, {10, 0}});
    EXPECT_EQ(error_text(speops_edit(two, {{"option", "fitdelete"}, {"index", 1}})),
              "A spline needs at least 2 fit points.");
    const Spline tri = speops_fitted({{0, 0}, {10, 0}, {5, 8}}, true);
    EXPECT_EQ(error_text(speops_edit(tri, {{"option", "fitdelete"}, {"index", 0}})),
              "A spline needs at least 3 fit points.");
    // Index 4 is the first one past the list of four, the edge where an off-by-one would show.
    // `fitadd` refuses it as well: appending is done with the last index, not with the size.
    for (const char* option : {"fitadd", "fitdelete", "fitmove"}) {
        EXPECT_EQ(
            error_text(speops_edit(kinked, {{"option", option}, {"index", 4}, {"to", {1, 1}}})),
            "invalid parameters for `splinedit`: fit point index out of range")
            << option;
    }

    std::vector<Vec2> many;
    for (int i = 0; i < 20000; ++i) many.push_back({static_cast<double>(i), (i % 2) * 1.0});
    Spline full = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    full.fit = many; // the limit is read from the list alone
    // The list holds 20000 points, so adding one would make 20001.
    EXPECT_EQ(error_text(spedit::add_fit(full, 0, false, {0.5, 3})), "Too many fit points.");
    // (0.5, 3) is no fit point, so a kink there would insert two points and not one: 19999 + 2 is
    // over the limit already.
    full.fit.resize(19999);
    EXPECT_EQ(error_text(spedit::kink(full, {0.5, 3})), "Too many fit points.");
}

TEST(SplineditOps, Kinks) {
    const Spline s = speops_fitted({{0, 0}, {5, 5}, {10, 0}});
    // At a fit point: doubled.
    const Spline& once = speops_spline_of(speops_edit(s, {{"option", "kink"}, {"at", {5, 5}}}));
    EXPECT_EQ(once.fit, (std::vector<Vec2>{{0, 0}, {5, 5}, {5, 5}, {10, 0}}));
    EXPECT_EQ(once, speops_fitted(once.fit));
    // At a kink: the points stay.
    const Spline& twice = speops_spline_of(speops_edit(once, {{"option", "kink"}, {"at", {5, 5}}}));
    EXPECT_EQ(twice.fit, once.fit);

    // Elsewhere: the nearest curve point twice, after the fit point before it.
    const double t = zendral_engine::cmd::curves::spline_param_of(s, {2, 4});
    const Vec2 q = s.eval(t);
    const Spline& inside = speops_spline_of(speops_edit(s, {{"option", "kink"}, {"at", {2, 4}}}));
    EXPECT_EQ(inside.fit, (std::vector<Vec2>{{0, 0}, q, q, {5, 5}, {10, 0}}));
    // The same past the middle fit point: the copies take places 2 and 3 and (10, 0) moves to the
    // end of five.
    const Spline& later = speops_spline_of(speops_edit(s, {{"option", "kink"}, {"at", {8, 4}}}));
    ASSERT_EQ(later.fit.size(), 5u);
    EXPECT_EQ(later.fit[2], later.fit[3]);
    EXPECT_EQ(later.fit[4], (Vec2{10, 0}));
    // The corner: the curve turns there.
    const double at = zendral_engine::cmd::curves::spline_param_of(inside, q);
    // Directions a hair before and after the corner; the dot product of unit vectors is the cosine
    // of the turn. On a smooth curve it would be practically 1 over so short a step; below 0.999
    // means a turn of more than about 2.5 degrees.
    const Vec2 in = inside.derivative(at - 1e-6).unit(), out = inside.derivative(at + 1e-6).unit();
    EXPECT_LT(in.dot(out), 0.999);
}

TEST(SplineditOps, TangentsAndTolerance) {
    const Spline s = speops_fitted({{0, 0}, {3, 4}, {7, 1}, {10, 5}});
    // The lengths 3 and 2 are dropped: only the direction is stored, (0, 3) as (0, 1) and (2, 0)
    // as (1, 0).
    const Spline& tan = speops_spline_of(
        speops_edit(s, {{"option", "tangents"}, {"start", {0, 3}}, {"end", {2, 0}}}));
    FitOptions opts;
    opts.start_tangent = Vec2{0, 1};
    opts.end_tangent = Vec2{1, 0};
    EXPECT_EQ(tan, Spline::fit_with(s.fit, false, opts));
    EXPECT_TRUE(near(tan.unit_tangent(tan.lo()), {0, 1}, 1e-9));

    // Null or absent clears a stored direction.
    const Spline& cleared =
        speops_spline_of(speops_edit(tan, {{"option", "tangents"}, {"start", nullptr}}));
    EXPECT_EQ(cleared.fit_opts.start_tangent, std::nullopt);
    EXPECT_EQ(cleared.fit_opts.end_tangent, std::nullopt);
    // With both directions gone the fit is the one from before, down to the last control point.
    EXPECT_EQ(cleared, s);

    // A zero vector has no direction and is refused, not taken as "clear". In the next case a good
    // `start` doesn't help a bad `end`.
    EXPECT_EQ(error_text(speops_edit(s, {{"option", "tangents"}, {"start", {0, 0}}})),
              "invalid parameters for `splinedit`: `start` must be a direction [dx, dy]");
    EXPECT_EQ(
        error_text(speops_edit(s, {{"option", "tangents"}, {"start", {1, 0}}, {"end", "up"}})),
        "invalid parameters for `splinedit`: `end` must be a direction [dx, dy]");
    EXPECT_EQ(error_text(speops_edit(speops_fitted({{0, 0}, {4, 0}, {2, 3}}, true),
                                     {{"option", "tangents"}, {"start", {1, 0}}})),
              "A closed spline has no end tangents.");

    // The fit points stay as given; the tolerance affects the curve fitted to them and is stored
    // in the options.
    const Spline& loose =
        speops_spline_of(speops_edit(s, {{"option", "tolerance"}, {"tolerance", 0.5}}));
    EXPECT_EQ(loose.fit_opts.tolerance, 0.5);
    EXPECT_EQ(loose.fit, s.fit);
    // JSON keeps the sign of -0.0, and it passes a check for non-negative values.
    const Spline& tight =
        speops_spline_of(speops_edit(loose, {{"option", "tolerance"}, {"tolerance", -0.0}}));
    EXPECT_EQ(tight.fit_opts.tolerance, 0.0);
    // -0.0 == 0.0 is true, so the comparison above can't see the sign; signbit can.
    EXPECT_FALSE(std::signbit(tight.fit_opts.tolerance));
    EXPECT_EQ(tight, s);
    EXPECT_EQ(error_text(speops_edit(s, {{"option", "tolerance"}, {"tolerance", -1}})),
              "Requires a non-negative fit tolerance.");
}

TEST(SplineditOps, CloseOpenRefitPurgeReverse) {
    const Spline arch = speops_arch();
    // Without fit data, closing appends the start point and lays out new clamped knots: 4 points
    // of degree 2 need 7 knots, with one inner knot at 0.5.
    const Spline& closed = speops_spline_of(speops_edit(arch, {{"option", "close"}}));
    EXPECT_TRUE(closed.closed);
    EXPECT_TRUE(closed.weights.empty());
    EXPECT_EQ(closed.control, (std::vector<Vec2>{{0, 0}, {2, 4}, {4, 0}, {0, 0}}));
    EXPECT_EQ(closed.knots, (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
    // Closing a closed spline, like opening an open one below, succeeds and changes nothing. A
    // second close must not append the start point again.
    EXPECT_EQ(speops_spline_of(speops_edit(closed, {{"option", "close"}})), closed);
    // Opening drops the closing point again.
    const Spline& opened = speops_spline_of(speops_edit(closed, {{"option", "open"}}));
    EXPECT_FALSE(opened.closed);
    // Whole equality: the knots are back to 0 0 0 1 1 1 as well.
    EXPECT_EQ(opened, arch);
    EXPECT_EQ(speops_spline_of(speops_edit(arch, {{"option", "open"}})), arch);

    const Spline fitted = speops_fitted({{0, 0}, {3, 4}, {7, 1}, {10, 5}});
    // With fit data the points are kept as they are and fitted as a closed curve, with no repeated
    // point added.
    Spline loop = Spline::fit_with(fitted.fit, true, fitted.fit_opts);
    loop.closed = true;
    EXPECT_EQ(speops_spline_of(speops_edit(fitted, {{"option", "close"}})), loop);
    Spline ring = speops_fitted({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, true);
    // The last fit point is 1e-10 away from the first, so it counts as the closing repeat though
    // the two aren't equal. Opening drops it and fits an open curve through the other three.
    ring.fit = {{0, 0}, {4, 0}, {4, 4}, {0, 1e-10}};
    EXPECT_EQ(speops_spline_of(speops_edit(ring, {{"option", "open"}})),
              speops_fitted({{0, 0}, {4, 0}, {4, 4}}));

    // Refit: through the given points, else through its own.
    const Spline& refit = speops_spline_of(
        speops_edit(fitted, {{"option", "refit"}, {"fit", {{0, 0}, {5, 5}, {10, 0}}}}));
    EXPECT_EQ(refit, speops_fitted({{0, 0}, {5, 5}, {10, 0}}));
    // One unreadable entry discards the given list as a whole, and the spline's own points are
    // used. Fitting through just the two readable ones would silently change the shape.
    const Spline& own = speops_spline_of(
        speops_edit(fitted, {{"option", "refit"}, {"fit", {{0, 0}, "nowhere", {10, 0}}}}));
    EXPECT_EQ(own, fitted);
    // A single point can't be fitted, and the spline's own points don't step in here even though
    // it has some.
    EXPECT_EQ(error_text(speops_edit(fitted, {{"option", "refit"}, {"fit", {{1, 1}}}})),
              "The spline has no fit data; give `fit` points.");
    EXPECT_EQ(error_text(speops_edit(arch, {{"option", "refit"}})),
              "The spline has no fit data; give `fit` points.");

    // Purge: the same curve, no fit data.
    const Spline& purged = speops_spline_of(speops_edit(fitted, {{"option", "purge"}}));
    EXPECT_TRUE(purged.fit.empty());
    // Nothing is computed anew: the control points and knots are the very same numbers, and just
    // the fit data goes.
    EXPECT_EQ(purged.control, fitted.control);
    EXPECT_EQ(purged.knots, fitted.knots);
    // Index 0 and the point are good arguments, so the missing fit data is the one reason left to
    // refuse.
    for (const char* option : {"fitmove", "fitadd", "fitdelete"}) {
        auto r = speops_edit(purged, {{"option", option}, {"index", 0}, {"to", {1, 1}}});
        EXPECT_EQ(error_text(r), "The spline has no fit data.") << option;
    }
    for (const json& args : {json{{"option", "kink"}, {"at", {1, 1}}}, json{{"option", "tangents"}},
                             json{{"option", "tolerance"}, {"tolerance", 1}}})
        EXPECT_EQ(error_text(speops_edit(purged, args)), "The spline has no fit data.")
            << args.dump();

    const Spline& back = speops_spline_of(speops_edit(arch, {{"option", "reverse"}}));
    EXPECT_EQ(back.control, (std::vector<Vec2>{{4, 0}, {2, 4}, {0, 0}}));
}

TEST(SplineditOps, ConvertingToAPolyline) {
    struct Case {
        const char* what;
        Spline spline;
        // Null here means that the key is left out of the arguments, so the default applies.
        json precision;
        std::size_t vertices;
        bool closed;
    };
    const Spline cubic = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    // The segment count is stored control points times precision. The cubic with the default 10
    // gives 4 * 10 + 1 = 41 vertices, with 99 gives 397, and the two-point line with 3 gives 7.
    // The periodic ring has 7 stored points, so 70 segments; closed, it has 70 vertices, as the
    // end is not stored a second time.
    const std::vector<Case> cases = {
        {"default precision", cubic, nullptr, 41, false},
        {"precision 0 is 1", cubic, 0, 5, false},
        {"precision 2", cubic, 2, 9, false},
        {"above 99 is 99", cubic, 150, 397, false},
        {"a fraction is no precision", cubic, 2.5, 41, false},
        {"two control points", Spline::from_control({{0, 0}, {4, 0}}, 1), 3, 7, false},
        {"periodic", speops_periodic(4), nullptr, 70, true},
    };
    for (const Case& c : cases) {
        json args{{"option", "polyline"}};
        if (!c.precision.is_null()) args["precision"] = c.precision;
        auto r = speops_edit(c.spline, args);
        ASSERT_TRUE(r.ok()) << c.what;
        const LwPolyline* pl = r->get<LwPolyline>();
        ASSERT_NE(pl, nullptr) << c.what;
        EXPECT_EQ(pl->vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(pl->closed, c.closed) << c.what;
        EXPECT_EQ(pl->const_width, 0.0);
        EXPECT_FALSE(pl->plinegen);
        const std::size_t segments = c.closed ? c.vertices : c.vertices - 1;
        for (std::size_t i = 0; i < pl->vertices.size(); ++i) {
            // The vertices are spaced evenly in the parameter, not in length. The comparison below
            // is exact, so the expression multiplies before it divides; another order could round
            // differently in the last bit.
            const double t = c.spline.knots[c.spline.degree] +
                             (static_cast<double>(i) * (c.spline.knots[c.spline.control.size()] -
                                                        c.spline.knots[c.spline.degree])) /
                                 static_cast<double>(segments);
            ASSERT_EQ(pl->vertices[i].p, c.spline.eval(t)) << c.what << " vertex " << i;
            ASSERT_EQ(pl->vertices[i].bulge, 0.0);
        }
    }
    auto r = speops_edit(cubic, {{"option", "polyline"}, {"precision", 2}});
    // Vertex 4 of 8 segments lies at t = 4 * 1 / 8 = 0.5.
    EXPECT_EQ(r->get<LwPolyline>()->vertices[4].p, cubic.eval(0.5));
}

TEST(SplineditOps, NearestPointAndIndexReading) {
    const std::vector<Vec2> pts = {{0, 0}, {2, 0}, {1, 5}};
    EXPECT_EQ(spedit::nearest(pts, {1, 0}), 0u); // two equally near: the first
    EXPECT_EQ(spedit::nearest(pts, {1.9, 0.2}), 1u);
    EXPECT_EQ(spedit::nearest(std::vector<Vec2>{}, {1, 0}), std::nullopt);
    // A NaN distance loses no comparison, so a search that took the first point as its starting
    // best would stay stuck on it. The point must be passed over and index 1 found.
    const std::vector<Vec2> odd = {{std::nan(""), 0}, {3, 3}};
    EXPECT_EQ(spedit::nearest(odd, {0, 0}), 1u);

    EXPECT_EQ(*spedit::index(json{{"index", 7}}), 7u);
    // Whole numbers from 0 up are accepted and nothing else: 1.0 and 1e0 are stored as floating
    // point, and null or an array has no `index` key to read. They share one message.
    for (const json& bad : {json{{"index", -1}}, json{{"index", 1.0}}, json{{"index", "1"}},
                            json::parse(R"({"index": 1e0})"), json{}, json::array()}) {
        EXPECT_EQ(error_text(spedit::index(bad)),
                  "invalid parameters for `splinedit`: `index` is required")
            << bad.dump();
    }
    // (3, 4) has length 5 and is scaled to (0.6, 0.8). There are three outcomes to keep apart: a
    // unit direction, a zero vector for input too short to have one, and nothing when the key is
    // absent.
    EXPECT_EQ(*spedit::dir_param(json{{"start", {3, 4}}}, "start"), (Vec2{0.6, 0.8}));
    EXPECT_EQ(*spedit::dir_param(json{{"start", {1e-10, 0}}}, "start"), (Vec2{0, 0}));
    // A point written as text is read too, as "x,y".
    EXPECT_EQ(*spedit::dir_param(json{{"start", "3,4"}}, "start"), (Vec2{0.6, 0.8}));
    EXPECT_EQ(*spedit::dir_param(json::object(), "end"), std::nullopt);
}

TEST(SplineditOps, BrokenSplinesGetAnAnswerForEveryOption) {
    // What a damaged file may hold: nothing at all, a lone fit point, no
    // degree, falling knots, a closed spline with fewer points than its degree.
    Spline lone = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    lone.fit = {{9, 9}};
    Spline flat;
    flat.control = {{1, 1}};
    flat.knots = {0, 1};
    Spline falling = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {5, 0}});
    // Gives 1 1 1 1 0 0 0 0: the right count, the wrong order, and so a domain that runs
    // backwards.
    std::reverse(falling.knots.begin(), falling.knots.end());
    Spline tiny;
    tiny.degree = 3;
    tiny.control = {{0, 0}, {1, 1}};
    // Six knots are the right count for two points of degree 3, so a check of the count alone
    // would pass it. Yet there are fewer than the four points a cubic span needs.
    tiny.knots = {0, 1, 2, 3, 4, 5};
    tiny.closed = true;
    Spline short_weights = speops_cubic({{0, 0}, {1, 3}, {4, 3}, {3, 1}, {5, 0}});
    // One weight for five points; reading a weight per control point would run past the list.
    short_weights.weights = {2};
    // One object holds the arguments of every option below, so that an edit gets past reading them
    // and reaches the geometry. `join` is not in the loop since it works on a session and not on a
    // single spline.
    const json args = {
        {"index", 0},      {"to", {1, 1}},   {"at", {1, 1}},           {"before", true},
        {"start", {1, 0}}, {"end", {0, 1}},  {"tolerance", 0.1},       {"weight", 2},
        {"order", 4},      {"precision", 5}, {"fit", {{0, 0}, {1, 1}}}};
    for (const Spline& broken : {Spline{}, lone, flat, falling, tiny, short_weights}) {
        for (const char* option :
             {"close", "open", "reverse", "refit", "purge", "polyline", "move", "fitmove", "fitadd",
              "fitdelete", "kink", "tangents", "tolerance", "vertexadd", "vertexmove",
              "vertexdelete", "weight", "elevate"}) {
            auto r = spedit::edit(broken, option, args);
            if (!r) continue; // a refusal with its reason is an answer too
            const bool polyline = std::string_view(option) == "polyline";
            // What counts is that each pair gives either an error or a result of the right kind: a
            // polyline for `polyline`, a spline for the others.
            EXPECT_EQ(r->get<LwPolyline>() != nullptr, polyline) << option;
            EXPECT_EQ(r->get<Spline>() != nullptr, !polyline) << option;
        }
    }
}

// --- The runner in a drawing ---

struct SpeopsSheet : Sheet {
    // Members are initialised in the order they are declared, so the arch comes first in the model
    // space. The test of the draw order relies on it.
    Handle arch = add(speops_kind(speops_arch()));
    Handle fitted = add(speops_kind(speops_fitted({{0, 10}, {3, 14}, {7, 11}, {10, 15}})));
    // Hands out the drawing's shared pointer, so a caller can hold on to one state and see whether
    // another has taken its place.
    std::shared_ptr<const zendral_model::Drawing> before() const {
        return s.docs[s.current].drawing;
    }
    // Calls the runner directly instead of going through execute by command name.
    zendral_engine::EngineResult<zendral_engine::JsonValue> run(json args) {
        return zendral_engine::cmd::objectedit::splinedit::run_splinedit(s, args);
    }
    const Spline& spline(Handle h) const {
        const Spline* sp = kind<Spline>(h);
        EXPECT_NE(sp, nullptr);
        // The function returns a reference, so a missing spline needs an object that outlives the
        // call.
        static const Spline none;
        return sp ? *sp : none;
    }
};

TEST(SplineditOpsRun, EditsTheFirstTargetInPlace) {
    SpeopsSheet t;
    // A copy, since the edit replaces the entity that a reference would point into.
    const zendral_model::Common common = t.get(t.arch)->common;
    // Blanks around the option and its letter case don't matter here. Of the two handles the first
    // is edited and the second stays untouched.
    auto r = t.s.execute("splinedit",
                         {{"handles", {t.arch.hex(), t.fitted.hex()}}, {"option", " CLOSE "}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"handle", t.arch.hex()}}));
    EXPECT_TRUE(t.spline(t.arch).closed);
    EXPECT_EQ(t.get(t.arch)->common, common);
    EXPECT_FALSE(t.spline(t.fitted).closed);
    EXPECT_EQ(t.drawing().model.size(), 2u);

    // A polyline keeps the handle and the place in the draw order.
    r = t.s.execute("splinedit",
                    {{"handle", t.arch.hex()}, {"option", "polyline"}, {"precision", 1}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const LwPolyline* pl = t.kind<LwPolyline>(t.arch);
    ASSERT_NE(pl, nullptr);
    // The polyline is closed because the spline was closed by the step before.
    EXPECT_TRUE(pl->closed);
    EXPECT_EQ(t.drawing().model.size(), 2u);
    // An edit that removed the spline and appended the polyline would leave the count at 2 as
    // well, but move it behind the fitted spline.
    EXPECT_EQ((*t.drawing().model.begin())->handle, t.arch);

    // The current selection when no handle is given; one undo step each.
    t.s.set_selection({t.fitted});
    r = t.s.execute("splinedit", {{"option", "fitmove"}, {"index", 0}, {"to", {0, 9}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(t.spline(t.fitted).fit.front(), (Vec2{0, 9}));
    // A single undo brings back (0, 10), so the edit was recorded as one step.
    ASSERT_TRUE(t.s.execute("u", json::object()).ok());
    EXPECT_EQ(t.spline(t.fitted).fit.front(), (Vec2{0, 10}));
}

TEST(SplineditOpsRun, RefusalsLeaveTheDrawingAsItWas) {
    SpeopsSheet t;
    const Handle line = t.line({0, 0}, {5, 0});
    const Handle locked = t.add(speops_kind(speops_arch()), Space::model(), "Fixed");
    t.lock("Fixed");
    Spline ring_spline = speops_fitted({{0, 0}, {4, 0}, {2, 3}}, true);
    const Handle ring = t.add(speops_kind(ring_spline));
    const std::string a = t.arch.hex(), f = t.fitted.hex();
    struct Case {
        json args;
        std::string message;
    };
    const std::string bad = "invalid parameters for `splinedit`: ";
    // The rows also fix the order of the checks. The locked spline comes without an option and
    // still gets the layer message, so the target is checked before the option; `vertexmove`
    // without `index` complains about that before `to`. Joining the arch to itself, even named
    // twice, leaves nothing to join.
    const std::vector<Case> cases = {
        {{{"option", "close"}}, bad + "`handle` is required"},
        {{{"handle", "FFFF"}, {"option", "close"}}, "no such object"},
        {{{"handle", -3}, {"option", "close"}},
         R"(`handle`: -3 is not an object handle (a hex string such as "1A2"))"},
        {{{"handle", line.hex()}, {"option", "close"}}, "Object selected is not a spline."},
        {{{"handle", locked.hex()}}, "The object is on a locked layer."},
        {{{"handle", a}}, bad + "`option` is required"},
        {{{"handle", a}, {"option", 3}}, bad + "`option` is required"},
        {{{"handle", a}, {"option", "smooth"}}, bad + "unknown option"},
        {{{"handle", a}, {"option", "vertexmove"}, {"to", {1, 1}}}, bad + "`index` is required"},
        {{{"handle", a}, {"option", "vertexmove"}, {"index", 0}},
         bad + "`to` ([x, y]) is required"},
        {{{"handle", a}, {"option", "vertexmove"}, {"index", 0}, {"to", {1, "y"}}},
         bad + "`to` ([x, y]) is required"},
        {{{"handle", f}, {"option", "fitadd"}, {"index", 0}}, bad + "`to` ([x, y]) is required"},
        {{{"handle", f}, {"option", "kink"}}, bad + "`at` ([x, y]) is required"},
        {{{"handle", a}, {"option", "vertexadd"}, {"at", nullptr}},
         bad + "`at` ([x, y]) is required"},
        {{{"handle", f}, {"option", "tolerance"}, {"tolerance", "0.5"}},
         bad + "`tolerance` (number) is required"},
        {{{"handle", a}, {"option", "weight"}, {"index", 0}},
         bad + "`weight` (number) is required"},
        {{{"handle", a}, {"option", "weight"}, {"weight", 2}}, bad + "`index` is required"},
        {{{"handle", a}, {"option", "elevate"}, {"order", 4.0}}, bad + "`order` is required"},
        {{{"handle", a}, {"option", "elevate"}, {"order", -4}}, bad + "`order` is required"},
        {{{"handle", a}, {"option", "elevate"}, {"order", 40}},
         "Requires an order between 3 and 26."},
        {{{"handle", a}, {"option", "weight"}, {"index", 3}, {"weight", 2}},
         bad + "control point index out of range"},
        {{{"handle", a}, {"option", "vertexdelete"}, {"index", 1}},
         "A spline of degree 2 needs at least 3 control points."},
        {{{"handle", f}, {"option", "fitdelete"}, {"index", 9}},
         bad + "fit point index out of range"},
        {{{"handle", a}, {"option", "fitmove"}, {"index", 0}, {"to", {1, 1}}},
         "The spline has no fit data."},
        {{{"handle", ring.hex()}, {"option", "tangents"}}, "A closed spline has no end tangents."},
        {{{"handle", ring.hex()}, {"option", "join"}, {"handles2", {a}}},
         "Cannot join to a closed spline."},
        {{{"handle", a}, {"option", "join"}, {"handles2", {a, a}}},
         "Select objects to join to the spline."},
        {{{"handle", a}, {"option", "join"}}, "Select objects to join to the spline."},
        {{{"handle", a}, {"option", "join"}, {"handles2", {{"a", 1}}}},
         R"(`handles` must be an array of object handles, got {"a":1})"},
    };
    for (const Case& c : cases) {
        const auto before = t.before();
        auto r = t.run(c.args);
        EXPECT_EQ(error_text(r), c.message) << c.args.dump();
        // Compares the pointers, not the contents: a refused command must not even put an equal
        // copy of the drawing in place, let alone a half-done change.
        EXPECT_EQ(t.before(), before) << c.args.dump();
    }
}

TEST(SplineditOpsRun, JoinAbsorbsTheObjectsAndReportsThem) {
    SpeopsSheet t;
    // The arch runs from (0, 0) to (4, 0); two lines carry on from its end.
    const Handle l1 = t.line({4, 0}, {8, 0});
    const Handle l2 = t.line({8, 0}, {8, 5});
    // Copied before the join, which removes the line from the drawing.
    const zendral_model::Entity first = *t.get(l1);
    // The spline's own handle in the list is skipped, so two objects are absorbed and not three.
    // They are reported in the order given, each with the space it was in and the entity as it
    // was.
    auto absorbed = spedit::join(t.s, t.arch, false, std::vector<Handle>{t.arch, l1, l2});
    ASSERT_TRUE(absorbed.ok()) << absorbed.error().text();
    ASSERT_EQ(absorbed->size(), 2u);
    EXPECT_EQ((*absorbed)[0].first, Space::model());
    EXPECT_EQ((*absorbed)[0].second, first);
    EXPECT_EQ((*absorbed)[1].second.handle, l2);
    EXPECT_EQ(t.get(l1), nullptr);
    const Spline& joined = t.spline(t.arch);
    // The joined curve ends where the second line did, so both lines were chained on, the second
    // to the end of the first.
    EXPECT_TRUE(near(joined.eval(joined.hi()), {8, 5}));

    SpeopsSheet u;
    const Handle m1 = u.line({4, 0}, {8, 0});
    const Handle m2 = u.line({8, 0}, {8, 5});
    auto r = u.s.execute(
        "splinedit",
        {{"handle", u.arch.hex()}, {"option", "Join"}, {"handles2", {m1.hex(), m2.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Through the command the caller gets the number of absorbed objects, not the objects.
    EXPECT_EQ(r->get(), (json{{"handle", u.arch.hex()}, {"joined", 2}}));
    EXPECT_EQ(u.drawing().model.size(), 2u); // the arch and the other spline

    // Without a document the refusal comes before any handle is looked up, so made-up handles will
    // do.
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(
        error_text(spedit::join(none, Handle{0x100}, false, std::vector<Handle>{Handle{0x101}})),
        "no active document");
}

// --- Saved and read back ---

TEST(SplineditOpsDxf, EditedSplinesAreReadBackAndAuditedClean) {
    SpeopsSheet t;
    const Handle ring = t.add(speops_kind(speops_periodic(5)));
    const Handle cubic = t.add(speops_kind(speops_cubic({{20, 0}, {21, 3}, {24, 3}, {25, 0}})));
    const Handle poly = t.add(speops_kind(speops_cubic({{30, 0}, {31, 3}, {34, 3}, {35, 0}})));
    // The edits run in order and build on each other: the arch is given a weight first, so the
    // knot is then inserted into a rational spline, and the cubic is elevated to degree 5 before
    // it is closed. The ring ends up with uneven knots that start below zero.
    const std::vector<std::pair<Handle, json>> edits = {
        {t.arch, {{"option", "weight"}, {"index", 1}, {"weight", 2.5}}},
        {t.arch, {{"option", "vertexadd"}, {"at", {2, 2}}}},
        {t.fitted, {{"option", "kink"}, {"at", {3, 14}}}},
        {t.fitted, {{"option", "tangents"}, {"start", {1, 1}}}},
        {ring, {{"option", "vertexdelete"}, {"index", 0}}},
        {cubic, {{"option", "elevate"}, {"order", 6}}},
        {cubic, {{"option", "close"}}},
        {poly, {{"option", "polyline"}, {"precision", 3}}},
    };
    for (const auto& [h, args] : edits) {
        // A copy, because the list is const and the handle has to be added to the arguments.
        json a = args;
        a["handle"] = h.hex();
        auto r = t.s.execute("splinedit", a);
        ASSERT_TRUE(r.ok()) << a.dump() << ": " << r.error().text();
    }
    const zendral_model::Drawing& d = t.drawing();

    using zendral_dxf::Version;
    // The lambda checks the drawing read back against the one in memory for both file versions.
    zendral_engine::test::expect_saves_read_back(
        d, "splinedit", {Version::R2000, Version::R2018}, [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            for (Handle h : {t.arch, t.fitted, ring, cubic}) {
                const zendral_model::EntityPtr* e = back->entity(h);
                ASSERT_NE(e, nullptr) << " " << h.hex();
                const Spline* got = (*e)->kind.get<Spline>();
                ASSERT_NE(got, nullptr);
                const Spline& want = t.spline(h);
                EXPECT_EQ(got->degree, want.degree) << " " << h.hex();
                EXPECT_EQ(got->closed, want.closed) << " " << h.hex();
                EXPECT_EQ(got->knots, want.knots) << " " << h.hex();
                // Tolerance 0, like the exact comparisons around it: the coordinates must come
                // back as the same doubles, so a file written with too few digits fails here.
                EXPECT_TRUE(speops_points_near(got->control, want.control, 0)) << " " << h.hex();
                EXPECT_EQ(got->weights, want.weights) << " " << h.hex();
                EXPECT_EQ(got->fit, want.fit) << " " << h.hex();
            }
            const zendral_model::EntityPtr* p = back->entity(poly);
            ASSERT_NE(p, nullptr);
            ASSERT_NE((*p)->kind.get<LwPolyline>(), nullptr);
            // The converted entity must be saved as a polyline under the spline's old handle.
            EXPECT_EQ((*p)->kind.get<LwPolyline>()->vertices, t.kind<LwPolyline>(poly)->vertices);
        });
}

} // namespace

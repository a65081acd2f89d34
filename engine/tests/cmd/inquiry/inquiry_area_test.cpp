// AREA: polygons and objects measured against values worked out by hand,
// the JSON argument forms and their errors, and the typed command with its
// corners, objects, typed lengths and the Add and Subtract totals.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "inquiry_fixture.hpp"
#include "zendral_engine/cmd/inquiry/measure.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::PolyVertex;
using zendral_model::HatchLoop;
namespace iq = zendral_engine::cmd::inquiry;

constexpr double kPi = std::numbers::pi;

// The corners run counterclockwise from the lower left one, every side straight. With `clockwise`
// the list is reversed, so the walk turns round and also starts at the upper left corner:
// `square({0, 0}, 3, true)` begins at (0, 3). Tests use it to show that direction does not change
// the size of an area.
std::vector<PolyVertex> square(Vec2 corner, double side, bool clockwise = false) {
    std::vector<PolyVertex> v = {PolyVertex::make(corner),
                                 PolyVertex::make({corner.x + side, corner.y}),
                                 PolyVertex::make({corner.x + side, corner.y + side}),
                                 PolyVertex::make({corner.x, corner.y + side})};
    if (clockwise) std::reverse(v.begin(), v.end());
    return v;
}

EntityKind polyline(std::vector<PolyVertex> vertices, bool closed) {
    zendral_model::LwPolyline pl;
    pl.vertices = std::move(vertices);
    pl.closed = closed;
    return EntityKind{std::move(pl)};
}

// Only the two end parameters, in radians, vary. The major axis vector (0, 2) gives a half length
// of 2 along y and the ratio 0.5 a half width of 1, so the full curve encloses pi * 2 * 1 = 2 pi.
// That product is the expected area in the cases below, so changing these fields means changing
// those numbers.
EntityKind ellipse(double start, double end) {
    zendral_model::Ellipse e;
    e.center = {5, 5, 0};
    e.major = {0, 2, 0};
    e.ratio = 0.5;
    e.start = start;
    e.end = end;
    return EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(e)};
}

// Every loop gets the same `false` flag, so nothing in the entity marks one loop as a hole of
// another. The hole and island cases below therefore depend on the measure working out the nesting
// from the geometry.
EntityKind hatch(std::vector<std::vector<PolyVertex>> loops) {
    zendral_model::Hatch h;
    h.pattern = "SOLID";
    h.solid = true;
    for (auto& v : loops) h.loops.push_back(HatchLoop{std::move(v), false, {}});
    return EntityKind{zendral_model::Boxed<zendral_model::Hatch>(std::move(h))};
}

// --- The polygon measure ---

TEST(AreaPolygon, AreaAndPerimeterOfCorners) {
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        double area;
        double perimeter;
    };
    // Perimeters include the side back to the first corner, so two points 5 apart give 5 + 5 = 10
    // with no area. The L adds up to 4 + 2 + 2 + 2 + 2 + 4 = 16. In the last case, products of raw
    // coordinates would be near 1e18, where neighbouring doubles are 128 apart, and the area of 6
    // would be lost.
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {4, 3}}, 6, 12},
        {"clockwise", {{4, 3}, {4, 0}, {0, 0}}, 6, 12},
        {"two points", {{0, 0}, {3, 4}}, 0, 10},
        {"one point", {{7, 7}}, 0, 0},
        {"none", {}, 0, 0},
        // An L of six corners: 4x4 less a 2x2 notch.
        {"concave", {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}, 12, 16},
        // Far from the origin the corners are measured from the first one.
        {"far away", {{1e9, 1e9}, {1e9 + 4, 1e9}, {1e9 + 4, 1e9 + 3}}, 6, 12},
    };
    for (const Case& c : cases) {
        const iq::Measure m = iq::area_of(c.points);
        EXPECT_DOUBLE_EQ(m.area, c.area) << c.what;
        EXPECT_DOUBLE_EQ(m.perimeter, c.perimeter) << c.what;
    }
}

TEST(AreaJson, PointsGiveTheNumbersAndTheText) {
    Session s = session_with_bare();
    // A 3-4-5 triangle: the area is 4 * 3 / 2 = 6 and the perimeter 3 + 4 + 5 = 12. The whole
    // object is compared, so an extra key in the result fails the test as well as a wrong number.
    const json r = ok(iq::run_area, s, {{"points", {{0, 0}, {4, 0}, {4, 3}}}});
    EXPECT_EQ(r, (json{{"area", 6.0},
                       {"message", "Area = 6.0000, Perimeter = 12.0000"},
                       {"perimeter", 12.0}}));
    (*s.doc_mut())->header.set("LUPREC", zendral_model::HVal::Int{1});
    EXPECT_EQ(ok(iq::run_area, s, {{"points", {{0, 0}, {3, 4}}}})["message"],
              "Area = 0.0, Perimeter = 10.0");
    // The base runs from -1e308 to 1e308, which is 2e308 and above the largest double of about
    // 1.8e308. Values that are not finite come back as JSON null, and one sentence replaces the
    // usual text.
    const json huge = ok(iq::run_area, s, {{"points", {{-1e308, 0}, {1e308, 0}, {0, 1e308}}}});
    EXPECT_EQ(huge["area"], nullptr);
    EXPECT_EQ(huge["message"], "The result is too large to show.");
    // A finite area with a perimeter that overflows is not shown half.
    const json thin = ok(iq::run_area, s, {{"points", {{-1e308, 0}, {1e308, 0}, {1e308, 1e-300}}}});
    // The triangle is 2e308 long but only 1e-300 high, so its area is about 1e8 while its
    // perimeter overflows. One value that cannot be shown is enough to replace the whole message.
    EXPECT_EQ(thin["perimeter"], nullptr);
    EXPECT_EQ(thin["message"], "The result is too large to show.");
}

// --- Objects ---

TEST(AreaObjects, ClosedObjectsMeasuredByHand) {
    // The tolerance is absolute and set for each case. A tolerance of 0 makes EXPECT_NEAR demand
    // exact equality, which the circle is held to.
    struct Case {
        const char* what;
        EntityKind kind;
        double area;
        double perimeter;
        double tolerance;
    };
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle. Two of
    // them over the same chord of length 2 make a full circle of radius 1, with area pi and
    // perimeter 2 pi.
    std::vector<PolyVertex> disc = {{{0, 0}, 1.0, 0, 0}, {{2, 0}, 1.0, 0, 0}};
    // A 4 by 2 rectangle with a half disc of radius 1 bulging out of its right side.
    std::vector<PolyVertex> tab = {PolyVertex::make({0, 0}),
                                   {{4, 0}, 1.0, 0, 0},
                                   PolyVertex::make({4, 2}),
                                   PolyVertex::make({0, 2})};
    // The entities are moved into the session later, so the cases are kept in a vector that can be
    // changed rather than in a const array.
    std::vector<Case> cases;
    // With radius 2 the area pi * 2 * 2 and the perimeter 2 * pi * 2 are the same number, so this
    // case alone would not notice the two being swapped.
    cases.push_back({"circle", circle({1, 1}, 2), 12.566370614359172, 12.566370614359172, 0});
    cases.push_back({"full ellipse", ellipse(0, 2 * kPi), 2 * kPi, 9.688421097671288, 1e-12});
    // Equal start and end parameters stand for the whole ellipse, not for an arc of no length, so
    // the numbers match the case above.
    cases.push_back({"ellipse, equal ends", ellipse(1, 1), 2 * kPi, 9.688421097671288, 1e-12});
    cases.push_back({"closed square", polyline(square({0, 0}, 2), true), 4, 8, 1e-12});
    // The missing side is counted in both results: the perimeter is 8 and not the 6 of the three
    // sides that are drawn.
    cases.push_back({"open square, as if closed", polyline(square({0, 0}, 2), false), 4, 8, 1e-12});
    cases.push_back({"clockwise square", polyline(square({0, 0}, 3, true), true), 9, 12, 1e-12});
    cases.push_back({"two bulges: a circle", polyline(disc, true), kPi, 2 * kPi, 1e-12});
    // The straight sides are 4 + 4 + 2 = 10 and the half circle replaces the right side with pi.
    // Its half disc adds pi / 2 to the rectangle's 8, because a positive bulge on a
    // counterclockwise walk points outward.
    cases.push_back({"bulged side", polyline(tab, true), 8 + kPi / 2, 10 + kPi, 1e-12});
    // Holes are taken from the area but their edges are added to the perimeter: 100 - 4 = 96 and
    // 40 + 8 = 48.
    cases.push_back(
        {"hatch with a hole", hatch({square({0, 0}, 10), square({4, 4}, 2)}), 96, 48, 1e-12});
    // An island inside the hole is filled again.
    cases.push_back({"hatch with an island",
                     hatch({square({0, 0}, 10), square({2, 2}, 6, true), square({4, 4}, 2)}),
                     100 - 36 + 4, 40 + 24 + 8, 1e-12});
    // Neither square lies inside the other, so both count as filled: 1 + 4 = 5, with edges 4 + 8 =
    // 12.
    cases.push_back(
        {"hatch of two apart", hatch({square({0, 0}, 1), square({5, 5}, 2)}), 5, 12, 1e-12});
    // Here the loops carry different flags, true on the large square and false on the small one
    // inside it. The result is 100 - 9 = 91 with edges 40 + 12 = 52.
    zendral_model::Region region;
    region.loops.push_back(HatchLoop{square({0, 0}, 10), true, {}});
    region.loops.push_back(HatchLoop{square({1, 1}, 3), false, {}});
    cases.push_back({"region", EntityKind{region}, 91, 52, 1e-12});

    Session s = session_with_bare();
    for (Case& c : cases) {
        // All the cases share one session, so each object is measured by its own handle while the
        // earlier ones are still in the drawing. The move empties `c.kind`, which is not read
        // again.
        const Handle h = add(s, "0", std::move(c.kind));
        auto m = iq::object_area(s, h);
        ASSERT_TRUE(m.ok()) << c.what << ": " << m.error().text();
        EXPECT_NEAR(m->area, c.area, c.tolerance) << c.what;
        EXPECT_NEAR(m->perimeter, c.perimeter, c.tolerance) << c.what;
    }
}

TEST(AreaObjects, PolylinesMeasureAsTheGeometryLibraryDoes) {
    // A star of 200 corners with bulges of both signs, some pieces vanishing
    // and some nearly straight, far from the origin.
    std::vector<PolyVertex> v;
    // The radius alternates between 50 and 30 to form the points of the star. The bulge tests are
    // tried in order, so a corner such as 77, divisible by both 7 and 11, gets 0.4. The first copy
    // of a doubled corner has a bulge over a chord of length zero, which must add nothing and must
    // not divide by zero.
    for (int i = 0; i < 200; ++i) {
        const double t = 2 * kPi * i / 200;
        const double r = i % 2 == 0 ? 50 : 30;
        const double bulge = i % 7 == 0 ? 0.4 : i % 11 == 0 ? -0.7 : i % 13 == 0 ? 1e-13 : 0;
        v.push_back({{1e6 + r * std::cos(t), -2e6 + r * std::sin(t)}, bulge, 0, 0});
        if (i % 17 == 0) v.push_back(v.back()); // a piece of no length
    }
    // The reference is closed for both passes, since an open polyline is expected to measure as if
    // it were closed.
    const zendral_geom::Polyline reference{v, true};
    Session s = session_with_bare();
    for (bool closed : {true, false}) {
        const Handle h = add(s, "0", polyline(v, closed));
        auto m = iq::object_area(s, h);
        ASSERT_TRUE(m.ok());
        // The absolute value drops any sign the reference carries for direction. Both bounds are
        // relative, and the area's is the looser one: coordinates in the millions multiply to
        // about 1e12, which costs digits in an area sum, while lengths need only differences.
        EXPECT_NEAR(m->area, std::abs(reference.area()), 1e-6 * std::abs(reference.area()));
        EXPECT_NEAR(m->perimeter, reference.len(), 1e-12 * reference.len());
    }
}

TEST(AreaObjects, AHatchOfTooManyNestedLoopsIsRefused) {
    // Each loop lies inside every larger one: the hole search grows with the
    // square of the loops and stops at its bound with an error.
    std::vector<std::vector<PolyVertex>> loops;
    // Square i spans -i to i + 1 on both axes: 0 to 1, then -1 to 2, then -2 to 3. Each one
    // strictly contains all those before it, and 6000 loops make about 18 million pairs.
    for (int i = 0; i < 6000; ++i) loops.push_back(square({-1.0 * i, -1.0 * i}, 2.0 * i + 1));
    Session s = session_with_bare();
    const Handle h = add(s, "0", hatch(std::move(loops)));
    EXPECT_EQ(error(iq::run_area, s, {{"handle", h.hex()}}),
              "invalid parameters for `area`: the hatch's boundary is too large to measure");
    // Many loops side by side are measured.
    std::vector<std::vector<PolyVertex>> apart;
    // The squares are 1 wide and start 3 apart, so none touches or contains another. The number of
    // loops is the same as above, which shows that the refusal depends on the nesting and not on
    // the count alone.
    for (int i = 0; i < 6000; ++i) apart.push_back(square({3.0 * i, 0}, 1));
    const Handle row = add(s, "0", hatch(std::move(apart)));
    EXPECT_NEAR(ok(iq::run_area, s, {{"handle", row.hex()}})["area"].get<double>(), 6000, 1e-9);
}

TEST(AreaObjects, OpenCurvesAndOtherKindsHaveNoArea) {
    Session s = session_with_bare();
    // Half the parameter range leaves the ellipse open. Unlike an open polyline it is not closed
    // for the measure but refused, with the same error as a line or a text.
    const Handle arc = add(s, "0", ellipse(0, kPi));
    const Handle l = add(s, "0", line({0, 0}, {1, 1}));
    const Handle t = add(s, "0", text("A", {0, 0}));
    for (Handle h : {arc, l, t})
        EXPECT_EQ(error(iq::run_area, s, {{"handle", h.hex()}}),
                  "invalid parameters for `area`: object has no area");
    EXPECT_EQ(error(iq::run_area, s, {{"handle", "FFFF"}}),
              "invalid parameters for `area`: no such object");
}

TEST(AreaJson, HandlesSelectionAndFallbacks) {
    Session s = session_with_bare();
    const Handle c = add(s, "0", circle({0, 0}, 1));
    const Handle sq = add(s, "0", polyline(square({0, 0}, 2), true));
    // Points that do not all read fall back to the objects.
    EXPECT_EQ(ok(iq::run_area, s, {{"points", {{0, 0}, "x"}}, {"handle", c.hex()}})["area"], kPi);
    // Only the first target counts.
    EXPECT_EQ(ok(iq::run_area, s, {{"handles", {sq.hex(), c.hex()}}})["area"], 4.0);
    // This and the null case below rely on nothing being selected yet. Once a selection is set, as
    // further down, arguments without a usable target fall back to it.
    EXPECT_EQ(error(iq::run_area, s, {{"points", {{0, 0}, "x"}}}),
              "invalid parameters for `area`: `points` or `handle` is required");
    EXPECT_EQ(error(iq::run_area, s, nullptr),
              "invalid parameters for `area`: `points` or `handle` is required");
    s.set_selection({c});
    const json r = ok(iq::run_area, s, json::object());
    EXPECT_EQ(r["message"], "Area = 3.1416, Perimeter = 6.2832");
    // Using the selection as the target must not clear or change it.
    EXPECT_EQ(s.selection(), (std::vector<Handle>{c}));
}

TEST(AreaObjects, PaperSpaceObjectsAreFound) {
    Session s = session_with_bare();
    (*s.doc_mut())->layouts.push_back(zendral_model::Layout::make("Sheet", 1));
    // The object goes into the "Sheet" layout added above, not into model space, and the handle
    // alone must be enough to find it.
    const Handle h = add(s, "0", circle({0, 0}, 1), zendral_model::Space::paper("Sheet"));
    EXPECT_NEAR(ok(iq::run_area, s, {{"handle", h.hex()}})["area"].get<double>(), kPi, 1e-15);
}

TEST(AreaObjects, NoDrawingOpen) {
    Session s = Session::empty();
    // The handle's value does not matter here: the missing document is reported before any object
    // could be looked up.
    auto r = iq::object_area(s, Handle{1});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// --- Typed AREA ---

struct TypedArea {
    zendral_engine::testing::Harness h;
    std::vector<std::string> echoes;

    // Drops whatever the harness echoed while starting, so the first `take` holds only lines from
    // the test itself.
    TypedArea() { (void)h.echoed(); }
    Session& s() { return h.session(); }
    // A failed ASSERT leaves only this function: the remaining lines are not typed, but the
    // calling test goes on. An empty string stands for Enter.
    void run(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    // Returns the lines echoed since the last call. Tests call it once just before the step they
    // check, to throw away the echoes of earlier typing.
    std::vector<std::string> take() { return h.echoed(); }
    // Hands the handles over as one finished selection, in the given order, without clicks or hit
    // testing. The order matters, since objects are measured in turn.
    void pick(std::vector<Handle> handles) {
        auto r = s().input(Input{Input::Selection{std::move(handles)}});
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    bool running() const { return h.session().running.has_value(); }
};

TEST(TypedAreaCmd, CornersThenEnterMeasureOnce) {
    TypedArea t;
    t.run({"area"});
    EXPECT_EQ(t.h.prompt(),
              "AREA Specify first corner point or [Object/Add area/Subtract area] <Object>:");
    t.run({"0,0"});
    EXPECT_EQ(t.h.prompt(), "AREA Specify next point or [Arc/Length/Undo]:");
    // The Total option and its default appear only from the third corner on, as fewer corners
    // enclose nothing.
    t.run({"10,0", "10,5"});
    EXPECT_EQ(t.h.prompt(), "AREA Specify next point or [Arc/Length/Undo/Total] <Total>:");
    t.run({"0,5"});
    t.take();
    t.run({""});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Area = 50.0000, Perimeter = 30.0000"}));
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, EnterAtTheFirstCornerSelectsAnObject) {
    TypedArea t;
    const Handle c = add(t.s(), "0", circle({0, 0}, 2));
    // The first prompt shows <Object> as its default, so a bare Enter there asks for an object
    // instead of ending the command.
    t.run({"aa", ""});
    EXPECT_EQ(t.h.prompt(), "AREA Select objects:");
    t.take();
    t.pick({c});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Area = 12.5664, Perimeter = 12.5664"}));
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, AClickOnAnObjectMeasuresIt) {
    TypedArea t;
    add(t.s(), "0", circle({0, 0}, 2));
    t.run({"area", "o"});
    t.take();
    // The point (2, 0) lies on the edge of the circle of radius 2. The pick may echo lines of its
    // own, so only the last line is compared.
    ASSERT_TRUE(t.h.click({2, 0}).ok());
    const auto lines = t.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Area = 12.5664, Perimeter = 12.5664");
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, AddAndSubtractKeepATotal) {
    TypedArea t;
    t.run({"area", "a"});
    EXPECT_EQ(t.h.prompt(), "AREA Specify first corner point or [Object/Subtract area]:");
    t.run({"0,0"});
    EXPECT_EQ(t.h.prompt(), "AREA (ADD mode) Specify next point or [Arc/Length/Undo]:");
    t.run({"10,0", "10,5", "0,5"});
    t.take();
    t.run({""});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Area = 50.0000, Perimeter = 30.0000",
                                                  "Total area = 50.0000"}));
    // The prompt offers only the mode that is not active. Switching keeps the running total of 50,
    // and the 2 by 2 square then takes it to 50 - 4 = 46.
    t.run({"s"});
    EXPECT_EQ(t.h.prompt(), "AREA Specify first corner point or [Object/Add area]:");
    t.run({"0,0", "2,0", "2,2"});
    EXPECT_EQ(t.h.prompt(),
              "AREA (SUBTRACT mode) Specify next point or [Arc/Length/Undo/Total] <Total>:");
    t.run({"0,2"});
    t.take();
    // "t" finishes the polygon just as Enter does, and with a mode active the command then waits
    // for another first corner.
    t.run({"t"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Area = 4.0000, Perimeter = 8.0000",
                                                  "Total area = 46.0000"}));
    // Two corners measure nothing and start again.
    t.run({"0,0", "1,1", ""});
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(t.running());
    // With Add or Subtract active, Enter at the first corner ends the command. Without a mode it
    // would have selected Object.
    t.run({""});
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, ObjectsInAddModeSkipWhatHasNoArea) {
    TypedArea t;
    const Handle c = add(t.s(), "0", circle({0, 0}, 1));
    const Handle l = add(t.s(), "0", line({0, 0}, {5, 5}));
    const Handle sq = add(t.s(), "0", polyline(square({0, 0}, 2), true));
    t.run({"area", "a", "o"});
    EXPECT_EQ(t.h.prompt(), "AREA (ADD mode) Select objects:");
    t.take();
    t.pick({c, l, sq});
    // Objects are handled one by one in pick order, each followed by the new total. The line
    // between them gets a message and leaves the total at 3.1416, and the square then brings it to
    // 7.1416.
    EXPECT_EQ(t.take(), (std::vector<std::string>{
                            "Area = 3.1416, Perimeter = 6.2832", "Total area = 3.1416",
                            "The selected object has no area.", "Area = 4.0000, Perimeter = 8.0000",
                            "Total area = 7.1416"}));
    EXPECT_TRUE(t.running());
    // Enter goes back to corners, keeping the total.
    t.run({""});
    EXPECT_EQ(t.h.prompt(), "AREA Specify first corner point or [Object/Subtract area]:");
    t.run({"s", "0,0", "1,0", "1,1", ""});
    // The triangle (0,0), (1,0), (1,1) has an area of 0.5, so 7.1416 - 0.5 leaves 6.6416. This
    // also proves that leaving the object prompt kept the total.
    EXPECT_EQ(t.take().back(), "Total area = 6.6416");
    t.run({""});
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, OnlyTheFirstMeasurableObjectInModeNone) {
    TypedArea t;
    const Handle l = add(t.s(), "0", line({0, 0}, {5, 5}));
    const Handle c = add(t.s(), "0", circle({0, 0}, 1));
    const Handle sq = add(t.s(), "0", polyline(square({0, 0}, 2), true));
    t.run({"area", "o"});
    t.take();
    t.pick({l, c, sq});
    // Without a mode the line is reported and skipped, the circle is measured, and the command
    // ends there. The square gets no output.
    EXPECT_EQ(t.take(), (std::vector<std::string>{"The selected object has no area.",
                                                  "Area = 3.1416, Perimeter = 6.2832"}));
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, WordsAtTheObjectPromptAreNoSelection) {
    TypedArea t;
    t.run({"area", "o"});
    t.take();
    // The keyword is sent directly as input, while "xyz" below goes through typing. Both get the
    // same answer and leave the object prompt open.
    ASSERT_TRUE(t.s().input(Input{Input::Keyword{"Undo"}}).ok());
    EXPECT_EQ(t.take(), (std::vector<std::string>{"*Invalid selection*"}));
    t.run({"xyz"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"*Invalid selection*"}));
    EXPECT_TRUE(t.running());
    t.run({""});
    EXPECT_FALSE(t.running());
}

TEST(TypedAreaCmd, TypedLengthsUndoAndArc) {
    TypedArea t;
    t.run({"area", "0,0", "10,0", "l"});
    EXPECT_EQ(t.h.prompt(), "AREA Specify length of line:");
    t.take();
    t.run({"abc"});
    // Text that is not a distance leaves length mode on, so the same prompt comes back and the
    // next entry is again read as a length.
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Requires a distance."}));
    EXPECT_EQ(t.h.prompt(), "AREA Specify length of line:");
    // Five more along the last side: (15, 0).
    t.run({"5", "15,5", "3,3", "u", "a"});
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Arc: not available yet"}));
    t.run({""});
    // Undo removed (3, 3) and the Arc request changed nothing, which leaves (0,0), (15,0), (15,5).
    // The area is 15 * 5 / 2 = 37.5 and the perimeter 15 + 5 + 15.8114 = 35.8114.
    EXPECT_EQ(t.take(), (std::vector<std::string>{"Area = 37.5000, Perimeter = 35.8114"}));
}

TEST(TypedAreaCmd, PreviewClosesThePolygonAtTheCursor) {
    TypedArea t;
    t.run({"area"});
    EXPECT_TRUE(t.s().preview({1, 1}).empty());
    t.run({"0,0", "4,0"});
    // The two corners typed so far and the cursor make the three vertices of one closed polyline.
    // Before the first corner, and while a length is being typed, there is no shape at all.
    const auto shapes = t.s().preview({4, 3});
    ASSERT_EQ(shapes.size(), 1u);
    const auto* pl = shapes[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 3u);
    EXPECT_EQ(pl->vertices[2].p, (Vec2{4, 3}));
    t.run({"l"});
    EXPECT_TRUE(t.s().preview({4, 3}).empty());
    t.h.escape();
}

} // namespace

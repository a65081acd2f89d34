// ELLIPSE: the JSON runners of the three ellipse rows and the typed command
// with its Center, Rotation, Arc and Isocircle options.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../draw_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace ellipse_test {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
namespace fx = zendral_engine::draw_fixture;

constexpr double kTau = 6.283185307179586;
// Angles below are built from this quarter turn and `kTau`, in radians: 90° is `kHalfPi`, 180° is
// `kTau / 2` and 270° is `3 * kHalfPi`.
constexpr double kHalfPi = 1.5707963267948966;

// `major` is the half axis as a vector from the centre, not an endpoint: an axis from (0, 0) to
// (10, 0) gives centre (5, 0) and major (5, 0). `ratio` is the other half axis divided by this
// one, so it stays at 1 or below. `start` and `end` are ellipse parameters in radians, which
// differ from the angles seen from the centre unless the ratio is 1 or the angle is a multiple of
// 90°. Left at their defaults they describe the whole ellipse.
struct Shape {
    Vec2 center;
    Vec2 major;
    double ratio;
    double start = 0.0;
    double end = kTau;
};

// Angles are compared as plain numbers, not modulo a turn, so -90° and 270° count as different
// results and a row must state the one that is stored. The z values have to be exactly 0, while
// the rest may differ by rounding. A wrong entity kind ends only this helper, not the calling
// test, which goes on with its next statement.
void expect_ellipse(const zendral_model::Entity& e, const Shape& want, const std::string& what) {
    const auto* got = e.kind.get<zendral_model::Ellipse>();
    ASSERT_NE(got, nullptr) << what;
    EXPECT_NEAR(got->center.x, want.center.x, 1e-12) << what;
    EXPECT_NEAR(got->center.y, want.center.y, 1e-12) << what;
    EXPECT_EQ(got->center.z, 0.0) << what;
    EXPECT_NEAR(got->major.x, want.major.x, 1e-12) << what;
    EXPECT_NEAR(got->major.y, want.major.y, 1e-12) << what;
    EXPECT_EQ(got->major.z, 0.0) << what;
    EXPECT_NEAR(got->ratio, want.ratio, 1e-12) << what;
    EXPECT_NEAR(got->start, want.start, 1e-12) << what;
    EXPECT_NEAR(got->end, want.end, 1e-12) << what;
}

// --- JSON ---

struct JsonCase {
    std::string command;
    json args;
    // Its presence chooses the branch in the loop; `error` is read only when it is empty.
    std::optional<Shape> shape; // none: the run fails with `error`
    std::string error;
};

// Successful rows check the stored geometry, failing rows check the full error text and that the
// drawing did not change.
TEST(EllipseJson, EachRowMakesItsEllipseOrFails) {
    const std::string el = "invalid parameters for `ellipse`: ";
    const std::string ax = "invalid parameters for `ellipse.axis`: ";
    const std::string ar = "invalid parameters for `ellipse.arc`: ";
    const json c0 = {0, 0};
    const json m10 = {10, 0};
    // With p1 (0, 0) and p2 (10, 0) the half axis is 5, so distance 2 gives ratio 2 / 5 = 0.4.
    // Distance 8 is longer, so it becomes the major axis (0, 8) with ratio 5 / 8 = 0.625. When
    // both are given, `p3` wins over `distance`: 3 / 5 = 0.6 despite the 9. An unreadable `p3`
    // counts as absent, hence the message about `distance`. `ellipse.arc` takes either centre,
    // major and ratio or the two axis points, and it turns -90 into 270°, where plain `ellipse`
    // keeps -90 as it is.
    const std::vector<JsonCase> cases = {
        {"ellipse",
         {{"center", c0}, {"major", m10}, {"ratio", 0.5}},
         Shape{{0, 0}, {10, 0}, 0.5},
         ""},
        {"ellipse",
         {{"center", "1,2"}, {"major", {0, 3}}, {"ratio", 1}},
         Shape{{1, 2}, {0, 3}, 1},
         ""},
        // Start and end are parameters in degrees, stored without normalising.
        {"ellipse",
         {{"center", c0}, {"major", m10}, {"ratio", 0.5}, {"start", 90}, {"end", 180}},
         Shape{{0, 0}, {10, 0}, 0.5, kHalfPi, kTau / 2},
         ""},
        {"ellipse",
         {{"center", c0}, {"major", m10}, {"ratio", 0.5}, {"start", -90}, {"end", 450}},
         Shape{{0, 0}, {10, 0}, 0.5, -kHalfPi, kTau + kHalfPi},
         ""},
        {"ellipse",
         {{"center", c0}, {"major", m10}, {"ratio", 0}},
         std::nullopt,
         el + "ratio must be in (0, 1] and major non-zero"},
        {"ellipse",
         {{"center", c0}, {"major", m10}, {"ratio", 1.5}},
         std::nullopt,
         el + "ratio must be in (0, 1] and major non-zero"},
        {"ellipse",
         {{"center", c0}, {"major", c0}, {"ratio", 0.5}},
         std::nullopt,
         el + "ratio must be in (0, 1] and major non-zero"},
        {"ellipse",
         {{"major", m10}, {"ratio", 0.5}},
         std::nullopt,
         el + "`center` ([x, y]) is required"},
        {"ellipse",
         {{"center", c0}, {"ratio", 0.5}},
         std::nullopt,
         el + "`major` ([x, y]) is required"},
        {"ellipse",
         {{"center", c0}, {"major", m10}},
         std::nullopt,
         el + "`ratio` (number) is required"},
        {"ellipse", json::array(), std::nullopt, el + "`center` ([x, y]) is required"},

        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"distance", 2}},
         Shape{{5, 0}, {5, 0}, 0.4},
         ""},
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"distance", -2}},
         Shape{{5, 0}, {5, 0}, 0.4},
         ""},
        // The other half axis is the longer one: it becomes the major axis.
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"distance", 8}},
         Shape{{5, 0}, {0, 8}, 0.625},
         ""},
        {"ellipse.axis", {{"p1", c0}, {"p2", m10}, {"p3", {5, 3}}}, Shape{{5, 0}, {5, 0}, 0.6}, ""},
        // Only p3's distance from the axis line counts, not where along it.
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"p3", {40, -3}}, {"distance", 9}},
         Shape{{5, 0}, {5, 0}, 0.6},
         ""},
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"distance", 0}},
         std::nullopt,
         ax + "degenerate ellipse"},
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"p3", {3, 0}}},
         std::nullopt,
         ax + "degenerate ellipse"},
        {"ellipse.axis",
         {{"p1", c0}, {"p2", c0}, {"distance", 2}},
         std::nullopt,
         ax + "degenerate ellipse"},
        {"ellipse.axis",
         {{"p1", c0}, {"distance", 2}},
         std::nullopt,
         ax + "`p2` ([x, y]) is required"},
        {"ellipse.axis",
         {{"p1", c0}, {"p2", m10}, {"p3", "x"}},
         std::nullopt,
         ax + "`distance` (number) is required"},

        // Angles from the major axis become parameters: atan2(sin 45° / 5, cos 45° / 10).
        {"ellipse.arc",
         {{"center", c0}, {"major", m10}, {"ratio", 0.5}, {"start", 45}, {"end", 90}},
         Shape{{0, 0}, {10, 0}, 0.5, std::atan(2.0), kHalfPi},
         ""},
        {"ellipse.arc",
         {{"p1", c0}, {"p2", m10}, {"distance", 2}, {"start", 0}, {"end", -90}},
         Shape{{5, 0}, {5, 0}, 0.4, 0.0, 3 * kHalfPi},
         ""},
        {"ellipse.arc",
         {{"center", c0}, {"major", m10}, {"ratio", 2}, {"start", 0}, {"end", 90}},
         std::nullopt,
         ar + "ratio must be in (0, 1] and major non-zero"},
        {"ellipse.arc",
         {{"center", c0}, {"major", m10}, {"ratio", 0.5}, {"end", 90}},
         std::nullopt,
         ar + "`start` (number) is required"},
        {"ellipse.arc",
         {{"p1", c0}, {"p2", m10}, {"distance", 2}, {"start", 0}},
         std::nullopt,
         ar + "`end` (number) is required"},
        {"ellipse.arc",
         {{"p1", c0}, {"p2", m10}, {"distance", 0}, {"start", 0}, {"end", 9}},
         std::nullopt,
         ar + "degenerate ellipse"},
    };
    for (const JsonCase& c : cases) {
        // A new session for each row lets the loop demand exactly one entity and keeps a failed
        // row from affecting the next.
        Harness h;
        // `auto` makes a separate object instead of a reference into the session, so the
        // comparison after a failed run is not one of the drawing with itself.
        const auto before = h.session().docs[0].drawing;
        // The arguments go into every failure message, since many rows share one command name.
        const std::string what = c.command + " " + c.args.dump();
        auto r = h.session().execute(c.command, c.args);
        if (!c.shape) {
            ASSERT_FALSE(r.ok()) << what;
            EXPECT_EQ(r.error().text(), c.error) << what;
            EXPECT_EQ(h.session().docs[0].drawing, before) << what;
            continue;
        }
        // The streamed `error()` is evaluated only when the assertion fails, so it is not touched
        // on a successful result.
        ASSERT_TRUE(r.ok()) << what << ": " << r.error().text();
        ASSERT_EQ(r->get().size(), 1u) << what;
        // One entity in the whole model shows that no construction geometry, such as the axis, was
        // left behind.
        ASSERT_EQ(fx::model(h.session()).size(), 1u) << what;
        expect_ellipse(fx::added(h.session(), *r), *c.shape, what);
    }
}

TEST(EllipseJson, IsOneUndoStepTitledWithTheRow) {
    // Only the first pair spells out its type; the list's element type is deduced from it and the
    // second pair converts. Both commands accept the same arguments, although `ellipse` reads
    // start and end as parameters and `ellipse.arc` reads them as angles.
    for (const auto& [command, title] : {std::pair<std::string, std::string>{"ellipse", "Ellipse"},
                                         {"ellipse.arc", "Elliptical Arc"}}) {
        Harness h;
        ASSERT_TRUE(h.session()
                        .execute(command, {{"center", {0, 0}},
                                           {"major", {2, 0}},
                                           {"ratio", 0.5},
                                           {"start", 0},
                                           {"end", 90}})
                        .ok());
        auto undone = h.session().undo();
        ASSERT_TRUE(undone.ok());
        // `undo` hands back the title of the step it took back; the empty model after this single
        // call shows that nothing was split into a second step.
        EXPECT_EQ(*undone, std::optional<std::string>(title));
        EXPECT_TRUE(fx::model(h.session()).empty());
    }
}

// --- The typed command ---

struct Typed : fx::Script {
    // The settings must be in place before the first line is typed, because the very first prompt
    // already depends on them: Isocircle is offered only with `isodraft` on.
    explicit Typed(bool isodraft = false,
                   zendral_engine::IsoPlane plane = zendral_engine::IsoPlane::Left) {
        h.session().settings.isodraft = isodraft;
        h.session().settings.isoplane = plane;
        h.echoed();
    }
};

TEST(EllipseTyped, EachPathMakesItsEllipse) {
    struct Case {
        std::vector<std::string> lines;
        Shape shape;
    };
    // This is the square root of 1.5, the half major axis of an isometric circle of radius 1.
    // Multiplied by the ratio 0.57735, which is 1 / √3, it gives a half minor axis of about
    // 0.7071.
    const double iso_a = 1.224744871391589;
    // A rotation gives the ratio as its cosine: 60° gives 0.5 and 0° gives a circle. The picked
    // one is measured from the x axis, not from the major axis: (1, √3) lies at 60° and gives 0.5
    // although the major axis is vertical, where 30° from that axis would give 0.866. A start
    // beyond the end is stored as typed, neither swapped nor raised by a turn. Unlike the JSON
    // `ellipse` row, a typed parameter of -90 is stored as 270°. Diameter 2 gives the same shape
    // as radius 1.
    const std::vector<Case> cases = {
        {{"ellipse", "0,0", "10,0", "2"}, {{5, 0}, {5, 0}, 0.4}},
        // A picked point counts only by its distance from the axis line.
        {{"ellipse", "0,0", "10,0", "3,2"}, {{5, 0}, {5, 0}, 0.4}},
        {{"el", "0,0", "10,0", "-2"}, {{5, 0}, {5, 0}, 0.4}},
        {{"ellipse", "0,0", "10,0", "8"}, {{5, 0}, {0, 8}, 0.625}},
        {{"ellipse", "0,0", "4,0", "1,-4"}, {{2, 0}, {0, 4}, 0.5}},
        {{"ellipse", "c", "5,0", "10,0", "2"}, {{5, 0}, {5, 0}, 0.4}},
        {{"ellipse", "0,0", "10,0", "r", "60"}, {{5, 0}, {5, 0}, 0.5}},
        {{"ellipse", "0,0", "10,0", "r", "0"}, {{5, 0}, {5, 0}, 1.0}},
        // A picked rotation is the angle of the pick seen from the centre.
        {{"ellipse", "c", "0,0", "0,10", "r", "1,1.7320508075688772"}, {{0, 0}, {0, 10}, 0.5}},
        // Arc: a start and an end angle from the major axis.
        {{"ellipse", "a", "-10,0", "10,0", "5", "45", "90"},
         {{0, 0}, {10, 0}, 0.5, std::atan(2.0), kHalfPi}},
        {{"ellipse.arc", "-10,0", "10,0", "5", "p", "90", "a", "45"},
         {{0, 0}, {10, 0}, 0.5, kHalfPi, std::atan(2.0)}},
        {{"ellipse.arc", "-10,0", "10,0", "5", "p", "-90", "180"},
         {{0, 0}, {10, 0}, 0.5, 3 * kHalfPi, kTau / 2}},
        // The isometric circle of the Top plane, and as an arc.
        {{"ellipse", "i", "0,0", "1"}, {{0, 0}, {-iso_a, 0}, 0.5773502691896258}},
        {{"ellipse", "i", "0,0", "d", "2"}, {{0, 0}, {-iso_a, 0}, 0.5773502691896258}},
        {{"ellipse", "a", "i", "0,0", "1", "p", "0", "90"},
         {{0, 0}, {-iso_a, 0}, 0.5773502691896258, 0.0, kHalfPi}},
    };
    for (const Case& c : cases) {
        // Isometric drafting is on for every row, so the ordinary paths also show that the setting
        // does not distort them.
        Typed t(true, zendral_engine::IsoPlane::Top);
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        const auto model = fx::model(t.h.session());
        ASSERT_EQ(model.size(), 1u) << what;
        expect_ellipse(model[0], c.shape, what);
        // Being back at the idle prompt proves that the last line finished the command, without a
        // closing Enter.
        EXPECT_EQ(t.h.prompt(), "Command:") << what;
    }
}

// A pick need not lie on the curve; the stored parameter is where the ray from the centre through
// the pick meets it. For (3, 7) that is atan2(7 / 5, 3 / 10), about 77.9°, which lies at roughly
// (2.10, 4.89) and has the same slope 7 / 3. Using the pick's own angle of about 66.8° as the
// parameter would miss the ray.
TEST(EllipseTyped, PickedArcEndsLieOnTheRaysThroughThePicks) {
    Typed t;
    t.type({"ellipse", "a", "-10,0", "10,0", "5"});
    t.type({""}); // Enter at the start prompt does nothing
    EXPECT_EQ(t.h.prompt(), "ELLIPSE Specify start angle or [Parameter]:");
    t.click({3, 7});
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "ELLIPSE Specify end angle or [Parameter]:");
    t.click({-4, -1});
    const auto model = fx::model(t.h.session());
    ASSERT_EQ(model.size(), 1u);
    const auto* e = model[0].kind.get<zendral_model::Ellipse>();
    ASSERT_NE(e, nullptr);
    // Rebuilt from the typed points: (-10, 0) to (10, 0) has its centre at the origin and half
    // length 10, and distance 5 gives ratio 0.5. With the centre at the origin, picks and curve
    // points serve directly as direction vectors.
    const zendral_geom::Ellipse g{{0, 0}, {10, 0}, 0.5, e->start, e->end};
    for (const auto& [param, pick] :
         {std::pair{e->start, Vec2{3, 7}}, std::pair{e->end, Vec2{-4, -1}}}) {
        const Vec2 on = g.point_at(param);
        EXPECT_NEAR(on.cross(pick), 0.0, 1e-9);
        // A zero cross product also holds for the point on the opposite side of the centre; the
        // positive dot product rules that one out.
        EXPECT_GT(on.dot(pick), 0.0);
    }
}

TEST(EllipseTyped, PromptsOfEachState) {
    struct Case {
        std::vector<std::string> lines;
        bool isodraft;
        std::string prompt;
        // The point the prompt measures from, empty while no point is known.
        std::optional<Vec2> base;
    };
    // The base moves with the input: first the axis endpoint just given, then the centre once the
    // axis is complete, so (0, 0) and (10, 0) lead to (5, 0). On the Center and Isocircle paths it
    // is the typed centre from the start. Choosing an option such as Rotation, Parameter or
    // Diameter changes the wording but leaves the base alone. The parameter mode chosen for the
    // start carries over to the end prompt.
    const std::vector<Case> cases = {
        {{"ellipse"}, false, "ELLIPSE Specify axis endpoint of ellipse or [Arc/Center]:", {}},
        {{"ellipse"},
         true,
         "ELLIPSE Specify axis endpoint of ellipse or [Arc/Center/Isocircle]:",
         {}},
        {{"ellipse.axis"},
         false,
         "ELLIPSE.AXIS Specify axis endpoint of ellipse or [Arc/Center]:",
         {}},
        {{"ellipse", "1,2"}, false, "ELLIPSE Specify other endpoint of axis:", Vec2{1, 2}},
        {{"ellipse", "0,0", "10,0"},
         false,
         "ELLIPSE Specify distance to other axis or [Rotation]:",
         Vec2{5, 0}},
        {{"ellipse", "0,0", "10,0", "r"},
         false,
         "ELLIPSE Specify rotation around major axis:",
         Vec2{5, 0}},
        {{"ellipse", "c"}, false, "ELLIPSE Specify center of ellipse:", {}},
        {{"ellipse", "c", "1,1"}, false, "ELLIPSE Specify endpoint of axis:", Vec2{1, 1}},
        {{"ellipse", "c", "1,1", "5,1"},
         false,
         "ELLIPSE Specify distance to other axis or [Rotation]:",
         Vec2{1, 1}},
        {{"ellipse.arc", "0,0", "10,0", "2"},
         false,
         "ELLIPSE.ARC Specify start angle or [Parameter]:",
         Vec2{5, 0}},
        {{"ellipse.arc", "0,0", "10,0", "2", "p"},
         false,
         "ELLIPSE.ARC Specify start parameter or [Angle]:",
         Vec2{5, 0}},
        {{"ellipse.arc", "0,0", "10,0", "2", "p", "0"},
         false,
         "ELLIPSE.ARC Specify end parameter or [Angle]:",
         Vec2{5, 0}},
        {{"ellipse", "i"}, true, "ELLIPSE Specify center of isocircle:", {}},
        {{"ellipse", "i", "1,1"},
         true,
         "ELLIPSE Specify radius of isocircle or [Diameter]:",
         Vec2{1, 1}},
        {{"ellipse", "i", "1,1", "d"}, true, "ELLIPSE Specify diameter of isocircle:", Vec2{1, 1}},
    };
    for (const Case& c : cases) {
        Typed t(c.isodraft);
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << fx::script_of(c.lines);
        // Exact equality works here because the midpoints of these coordinates are whole numbers.
        EXPECT_EQ(t.h.session().current_prompt()->base, c.base) << fx::script_of(c.lines);
    }
}

// Text that cannot be used gets a message, while a pick or number that would give a degenerate
// shape is dropped silently. Either way the command stays at the same prompt and nothing is drawn.
TEST(EllipseTyped, RefusedAndIgnoredInputKeepsThePrompt) {
    struct Case {
        std::vector<std::string> lines;
        std::string message; // empty: ignored without a word
        std::string prompt;
    };
    const std::string distance = "ELLIPSE Specify distance to other axis or [Rotation]:";
    const std::string rotation = "ELLIPSE Specify rotation around major axis:";
    // A typed rotation is refused above 89.4°, since its cosine is the ratio and 90° would flatten
    // the ellipse to a line. The equal points 1,1 and 1,1 are accepted as an axis at first; the
    // zero length takes effect only when the distance arrives.
    const std::vector<Case> cases = {
        {{"ellipse", "0,0", "10,0", "abc"}, "Requires a distance.", distance},
        {{"ellipse", "0,0", "10,0", "r", "89.5"},
         "Requires an angle between 0 and 89.4 degrees.",
         rotation},
        {{"ellipse", "0,0", "10,0", "r", "abc"},
         "Requires an angle between 0 and 89.4 degrees.",
         rotation},
        // A rotation picked straight above the centre is 90°: ignored.
        {{"ellipse", "0,0", "10,0", "r", "5,10"}, "", rotation},
        // A third point on the axis line defines no ellipse.
        {{"ellipse", "0,0", "10,0", "30,0"}, "", distance},
        // A distance on a degenerate axis is ignored.
        {{"ellipse", "1,1", "1,1", "2"}, "", distance},
        {{"ellipse.arc", "0,0", "10,0", "2", "abc"},
         "Requires an angle.",
         "ELLIPSE.ARC Specify start angle or [Parameter]:"},
        {{"ellipse", "i", "0,0", "abc"},
         "Requires a distance.",
         "ELLIPSE Specify radius of isocircle or [Diameter]:"},
        // A radius of 0 is ignored silently.
        {{"ellipse", "i", "0,0", "0"}, "", "ELLIPSE Specify radius of isocircle or [Diameter]:"},
        // Isocircle works only before the first point: after it, "i" is text
        // that the prompt does not take.
        {{"ellipse", "0,0", "i"},
         "Point or option keyword required.",
         "ELLIPSE Specify other endpoint of axis:"},
    };
    for (const Case& c : cases) {
        // Isometric drafting has to be on for every row, because the ones using "i" as the first
        // answer need the Isocircle option.
        Typed t(true);
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        // Only the command's own start line was echoed, and the message if any.
        std::vector<std::string> rest(t.echoes.begin() + 1, t.echoes.end());
        if (c.message.empty())
            EXPECT_TRUE(rest.empty()) << what << " echoed " << (rest.empty() ? "" : rest[0]);
        else
            EXPECT_EQ(rest, std::vector<std::string>{c.message}) << what;
        EXPECT_EQ(t.h.prompt(), c.prompt) << what;
        EXPECT_TRUE(fx::model(t.h.session()).empty()) << what;
    }
}

// The four rows stop at the first endpoint, the second endpoint, the distance and the rotation, so
// Enter is tried at each of these stages.
TEST(EllipseTyped, EnterCancelsAtTheAxisPromptsOnly) {
    for (const std::vector<std::string>& lines : {std::vector<std::string>{"ellipse", ""},
                                                  {"ellipse", "1,1", ""},
                                                  {"ellipse", "0,0", "10,0", ""},
                                                  {"ellipse", "c", "0,0", "2,0", "r", ""}}) {
        Typed t;
        t.type(lines);
        EXPECT_TRUE(t.echoed("*Cancel*")) << fx::script_of(lines);
        EXPECT_EQ(t.h.prompt(), "Command:") << fx::script_of(lines);
        EXPECT_TRUE(fx::model(t.h.session()).empty()) << fx::script_of(lines);
    }
    // Enter is no answer to the isometric circle: it keeps asking.
    Typed t(true);
    // The first Enter falls at the centre prompt and the second at the radius prompt. That "0,0"
    // is still taken as the centre in between shows that the first one left the command running.
    t.type({"ellipse", "i", "", "0,0", ""});
    EXPECT_EQ(t.h.prompt(), "ELLIPSE Specify radius of isocircle or [Diameter]:");
}

TEST(EllipseTyped, PreviewFollowsTheCursor) {
    struct Case {
        std::vector<std::string> lines;
        // Also empty when `line` is set, so the two fields have to be read together.
        std::optional<Shape> ellipse; // none: a line from the first point, or nothing
        bool line = false;
    };
    // For the axis (0, 0) to (4, 0) the cursor's distance 4 exceeds the half axis 2, giving major
    // (0, 4) and ratio 2 / 4. The typed distance 1 in the arc row would also give ratio 0.5, but
    // with major (2, 0); the expected (0, 4) shows that the cursor still decides. In the rotation
    // row the cosine of the direction (1, 4) is 1 / √17. The last row's centre and major are
    // placeholders that no check reads.
    const std::vector<Case> cases = {
        {{"ellipse"}, std::nullopt},
        {{"ellipse", "1,1"}, std::nullopt, true},
        // Cursor (3, 4): 4 from the axis line y = 0, longer than the half axis 2.
        {{"ellipse", "0,0", "4,0"}, Shape{{2, 0}, {0, 4}, 0.5}},
        // Rotation: the cursor seen from the centre (2, 0) lies along (1, 4).
        {{"ellipse", "0,0", "4,0", "r"}, Shape{{2, 0}, {2, 0}, 1 / std::sqrt(17.0)}},
        // The arc phase keeps showing what the cursor would define.
        {{"ellipse.arc", "0,0", "4,0", "1"}, Shape{{2, 0}, {0, 4}, 0.5}},
        {{"ellipse", "i"}, std::nullopt},
        // Top plane, cursor (3, 4) from the centre (0, 0).
        {{"ellipse", "i", "0,0"}, Shape{{0, 0}, {0, 0}, 0.5773502691896258}},
    };
    for (const Case& c : cases) {
        Typed t(true, zendral_engine::IsoPlane::Top);
        t.type(c.lines);
        const std::string what = fx::script_of(c.lines);
        const auto preview = t.h.session().preview({3, 4});
        // This must come before the test for a missing ellipse, because a line row has none either
        // and would otherwise be expected to show nothing.
        if (c.line) {
            ASSERT_EQ(preview.size(), 1u) << what;
            const auto* l = preview[0].kind.get<zendral_model::Line>();
            ASSERT_NE(l, nullptr) << what;
            EXPECT_EQ(l->a, (zendral_geom::Vec3{1, 1, 0})) << what;
            EXPECT_EQ(l->b, (zendral_geom::Vec3{3, 4, 0})) << what;
            continue;
        }
        if (!c.ellipse) {
            EXPECT_TRUE(preview.empty()) << what;
            continue;
        }
        ASSERT_EQ(preview.size(), 1u) << what;
        // The isometric row is recognised by its last typed line, so another row ending in "0,0"
        // would land here too and skip the full comparison.
        if (c.lines.back() == "0,0") {
            // The isometric preview: its size is the cursor's in-plane distance.
            const auto* e = preview[0].kind.get<zendral_model::Ellipse>();
            ASSERT_NE(e, nullptr) << what;
            EXPECT_NEAR(e->ratio, c.ellipse->ratio, 1e-15) << what;
            EXPECT_NEAR(e->major.y, 0.0, 1e-9) << what;
            // The major axis points along negative x, as it does for the finished Top plane circle
            // in the typed cases.
            EXPECT_LT(e->major.x, 0.0) << what;
            continue;
        }
        // These shapes leave start and end at their defaults, so the preview must be a whole
        // ellipse, even in the arc row.
        expect_ellipse(preview[0], *c.ellipse, what);
    }
}

} // namespace ellipse_test

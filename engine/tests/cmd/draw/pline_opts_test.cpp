// The polyline's multi-input segment options: each chain of answers, the
// values it refuses, and the arc pieces it hands back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "cmd/draw/pline_opts.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::cmd::pline_opts;
using zendral_engine::testing::Harness;
using zendral_geom::Arc;
using zendral_geom::kPi;
using zendral_geom::Vec2;

// The four one-letter builders wrap one kind of answer each, so a chain in the tables below reads
// in the order a user would give it. Text is passed on unparsed: whether "90" is an angle, a
// radius or a length is decided by the question that receives it.
Input T(std::string text) {
    return Input{Input::Text{std::move(text)}};
}
Input P(double x, double y) {
    return Input{Input::Point{{x, y}}};
}
Input K(std::string word) {
    return Input{Input::Keyword{std::move(word)}};
}
Input E() {
    return Input{Input::Enter{}};
}

// What a chain of answers ends in: the segment, Leave, the question still
// open, or the error of the last answer.
struct Ending {
    // Set when the chain ends in a finished segment. It stays empty when the chain leaves, is
    // refused or runs out of answers, so tests assert on it before they read it.
    std::optional<PlineSegment> segment;
    bool left = false;
    // Filled in two cases: an answer was refused, or the inputs ran out while a question still
    // stood. An empty error tells the second case from the first.
    std::optional<PlineAsk> open;
    std::string error;
};

// Runs a chain by hand: each accepted answer may yield the next question, which then receives the
// next input. The first outcome that is no question ends the run, and later inputs are not looked
// at. By default the segment starts at the origin heading along +X, and the expected values in the
// tables depend on that.
Ending answer(const Session& s, std::uint8_t start, const std::vector<Input>& inputs,
              Vec2 p0 = {0, 0}, Vec2 t = {1, 0}) {
    PlineAsk ask = PlineAsk::at(start);
    Ending end;
    for (const Input& in : inputs) {
        auto o = ask.input(s, in, p0, t);
        if (!o) {
            end.error = o.error().text();
            // The question has not been replaced at this point, so what is reported as open is the
            // very one that refused the answer.
            end.open = ask;
            return end;
        }
        // A follow-up question replaces the current one and carries what has been answered so far,
        // so the loop itself keeps no other state between answers.
        if (const auto* next = std::get_if<PlineAsk>(&*o)) {
            ask = *next;
            continue;
        }
        if (const auto* seg = std::get_if<PlineSegment>(&*o)) end.segment = *seg;
        if (std::holds_alternative<Leave>(*o)) end.left = true;
        return end;
    }
    // Reached when the inputs are used up, or when none were given, without a segment or a Leave.
    end.open = ask;
    return end;
}

// A bulge is the tangent of a quarter of the included angle, positive for counter-clockwise arcs:
// 90° gives tan(22.5°), about 0.4142, and a half circle gives 1.
const double kQuarter = std::tan(kPi / 8.0); // bulge of a 90° arc

TEST(PlineAsk, ChainsEndInTheirSegment) {
    // A chord of 6 in a circle of radius 5 has a half angle of asin(3/5). The minor arc is twice
    // that, about 73.74°, and the major arc is the remaining 286.26° or so.
    const double major = 2.0 * kPi - 2.0 * std::asin(0.6);
    struct Case {
        const char* what;
        std::uint8_t start;
        std::vector<Input> inputs;
        PlineSegment want;
    };
    // Two rows traced: with the centre at (5, 0) the start lies at 180° and the end (5, 5) at 90°,
    // so counter-clockwise the arc covers 270° and its bulge is tan(270°/4). For radius 5 and a
    // chord of 6 the centre is 4 from the chord, so the arc rises 5 - 4 = 1 over a half chord of
    // 3, bulge 1/3; the major arc rises 9, bulge 3.
    const std::vector<Case> cases = {
        // The quarter arc passes below the chord (centre 5 above it).
        {"angle, end", PlineAsk::kAngle, {T("90"), P(10, 0)}, {kQuarter, {10, 0}}},
        {"negative angle, end", PlineAsk::kAngle, {T("-90"), P(10, 0)}, {-kQuarter, {10, 0}}},
        {"angle, centre", PlineAsk::kAngle, {T("90"), K("CEnter"), P(5, 5)}, {kQuarter, {10, 0}}},
        // Enter takes the tangent (+X) turned by half the angle: 45°.
        {"angle, radius, default chord",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("5"), E()},
         {kQuarter, {5, 5}}},
        {"angle, radius as a point, typed chord direction",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), P(3, 4), T("90")},
         {kQuarter, {0, 5 * std::sqrt(2.0)}}},
        {"angle, radius, chord towards a point",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("5"), P(0, -1)},
         {kQuarter, {0, -5 * std::sqrt(2.0)}}},
        {"centre, end", PlineAsk::kCenter, {P(5, 0), P(5, 5)}, {std::tan(1.5 * kPi / 4), {5, 5}}},
        {"centre, angle", PlineAsk::kCenter, {P(5, 0), K("Angle"), T("90")}, {kQuarter, {5, -5}}},
        {"centre, chord of the diameter",
         PlineAsk::kCenter,
         {P(5, 0), K("Length"), T("10")},
         {1.0, {10, 0}}},
        {"centre, chord as a point",
         PlineAsk::kCenter,
         {P(5, 0), K("Length"), P(0, 10)},
         {1.0, {10, 0}}},
        {"centre, negative chord: the major arc",
         PlineAsk::kCenter,
         {P(5, 0), K("Length"), T("-6")},
         {std::tan(major / 4),
          Vec2{5, 0} + Vec2{std::cos(kPi + major), std::sin(kPi + major)} * 5}},
        // Leaving upwards and ending on the x axis: clockwise over the top.
        {"direction, end", PlineAsk::kDirection, {T("90"), P(10, 0)}, {-1.0, {10, 0}}},
        {"direction as a point", PlineAsk::kDirection, {P(0, 3), P(10, 0)}, {-1.0, {10, 0}}},
        {"radius, end", PlineAsk::kRadius, {T("5"), P(6, 0)}, {1.0 / 3.0, {6, 0}}},
        {"negative radius: the major arc", PlineAsk::kRadius, {T("-5"), P(6, 0)}, {3.0, {6, 0}}},
        {"radius, angle, default chord",
         PlineAsk::kRadius,
         {T("5"), K("Angle"), T("90"), E()},
         {kQuarter, {5, 5}}},
        {"second point, end", PlineAsk::kSecond, {P(5, 5), P(10, 0)}, {-1.0, {10, 0}}},
        {"length", PlineAsk::kLength, {T("5")}, {0.0, {5, 0}}},
        {"length as a point", PlineAsk::kLength, {P(3, 4)}, {0.0, {5, 0}}},
    };
    Harness h;
    for (const Case& c : cases) {
        const Ending end = answer(h.session(), c.start, c.inputs);
        // A chain that ends without a segment stops the test here, before the optional is read,
        // and the message shows the refusal that caused it.
        ASSERT_TRUE(end.segment) << c.what << ": " << end.error;
        EXPECT_NEAR(end.segment->bulge, c.want.bulge, 1e-12) << c.what;
        // Measuring the distance between the two ends covers both coordinates with one tolerance,
        // which is looser than the one for the bulge.
        EXPECT_NEAR(end.segment->end.dist(c.want.end), 0.0, 1e-9) << c.what;
    }
}

TEST(PlineAsk, RefusedAnswersKeepTheQuestion) {
    const std::string kAngleRange = "The included angle must be between 0 and 360 degrees.";
    const std::string kInvalid = "Invalid arc for these values.";
    const std::string kPointOrKeyword = "Point or option keyword required.";
    struct Case {
        const char* what;
        std::uint8_t start;
        std::vector<Input> inputs;
        std::string error;
        // The step expected to be still open after the refusal. It shows how far the chain got:
        // the angle chain opens at 0, and an accepted "90" moves it to 1.
        std::uint8_t open_step;
    };
    // The same value can be refused in one chain and accepted in another: -5 is no radius after an
    // angle, while the radius chain reads the sign as the choice of the major arc and refuses
    // zero. Limits are approached closely where that matters: 10.1 is too long for a circle of
    // diameter 10, though a chord of exactly 10 gives a half circle above.
    const std::vector<Case> cases = {
        {"a full turn", PlineAsk::kAngle, {T("360")}, kAngleRange, 0},
        {"no angle", PlineAsk::kAngle, {T("0")}, kAngleRange, 0},
        {"not an angle", PlineAsk::kAngle, {T("abc")}, "Requires an angle.", 0},
        {"a keyword for an angle", PlineAsk::kAngle, {K("Radius")}, kPointOrKeyword, 0},
        {"a point for an angle", PlineAsk::kAngle, {P(1, 1)}, kInvalid, 0},
        {"text for an end point", PlineAsk::kAngle, {T("90"), T("x")}, kPointOrKeyword, 1},
        {"zero radius of the angle chain",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("0")},
         "Requires a positive radius.",
         3},
        {"negative radius of the angle chain",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("-5")},
         "Requires a positive radius.",
         3},
        {"chord direction at the start point",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("5"), P(0, 0)},
         "Requires a direction.",
         4},
        {"chord direction that does not read",
         PlineAsk::kAngle,
         {T("90"), K("Radius"), T("5"), T("up")},
         "Requires an angle.",
         4},
        {"centre at the start point", PlineAsk::kCenter, {P(0, 0)}, kInvalid, 5},
        {"chord longer than the diameter",
         PlineAsk::kCenter,
         {P(5, 0), K("Length"), T("10.1")},
         kInvalid,
         8},
        {"chord that does not read",
         PlineAsk::kCenter,
         {P(5, 0), K("Length"), T("long")},
         "Requires a distance.",
         8},
        {"zero radius of the radius chain",
         PlineAsk::kRadius,
         {T("0")},
         "Requires a nonzero radius.",
         11},
        {"radius too short for the chord", PlineAsk::kRadius, {T("2"), P(10, 0)}, kInvalid, 12},
        {"direction at the start point",
         PlineAsk::kDirection,
         {P(0, 0)},
         "Requires a direction.",
         9},
        {"direction along the chord", PlineAsk::kDirection, {T("0"), P(10, 0)}, kInvalid, 10},
        {"second point at the start point", PlineAsk::kSecond, {P(0, 0)}, kInvalid, 14},
        {"three points on a line", PlineAsk::kSecond, {P(5, 0), P(10, 0)}, kInvalid, 15},
        {"zero length", PlineAsk::kLength, {T("0")}, "Requires a positive length.", 16},
        {"negative length", PlineAsk::kLength, {T("-3")}, "Requires a positive length.", 16},
    };
    Harness h;
    for (const Case& c : cases) {
        const Ending end = answer(h.session(), c.start, c.inputs);
        EXPECT_EQ(end.error, c.error) << c.what;
        // The question must still exist before its step is read; a refusal that dropped it would
        // fail here.
        ASSERT_TRUE(end.open) << c.what;
        EXPECT_EQ(end.open->step, c.open_step) << c.what;
    }
}

// Complements the refused 360: an angle one hundredth of a degree below is taken and leads to the
// next question, so no segment is expected yet.
TEST(PlineAsk, AcceptsAnglesJustInsideTheRange) {
    Harness h;
    const Ending end = answer(h.session(), PlineAsk::kAngle, {T("359.99")});
    ASSERT_TRUE(end.open);
    EXPECT_EQ(end.open->step, 1);
    // The typed 359.99 degrees are expected in radians, about 6.28301.
    EXPECT_NEAR(end.open->a, 359.99 * kPi / 180.0, 1e-12);
}

TEST(PlineAsk, EnterLeavesEveryQuestionButTheChordDirection) {
    Harness h;
    // The loop builds a question directly at each step from 0 to 16, including those that a chain
    // reaches after several answers.
    for (std::uint8_t step = 0; step <= 16; ++step) {
        PlineAsk ask{step, 1.0, 1.0};
        auto o = ask.input(h.session(), E(), {0, 0}, {1, 0});
        // The chord direction offers a default, so Enter accepts it and completes the segment. The
        // continue keeps this step away from the Leave check below.
        if (step == 4) {
            ASSERT_TRUE(o);
            EXPECT_TRUE(std::holds_alternative<PlineSegment>(*o));
            continue;
        }
        ASSERT_TRUE(o) << int(step);
        EXPECT_TRUE(std::holds_alternative<Leave>(*o)) << int(step);
    }
}

TEST(PlineAsk, ClockwiseAnglesTurnTheOtherWay) {
    Harness h;
    Session& s = h.session();
    // ANGDIR 1 makes typed angles count clockwise. The header is changed before the chain runs
    // because the angle is read while answering; the same answers in the first test give the
    // positive bulge with the same end.
    make_mut(s.docs[s.current].drawing).header.set("ANGDIR", zendral_model::HVal::Int{1});
    const Ending end = answer(s, PlineAsk::kAngle, {T("90"), P(10, 0)});
    ASSERT_TRUE(end.segment) << end.error;
    EXPECT_NEAR(end.segment->bulge, -kQuarter, 1e-12);
}

TEST(PlineAsk, PromptsAndTheChordDefault) {
    Harness h;
    const Session& s = h.session();
    const Vec2 p0{1, 2};
    // Builds a question at a given step with chosen values, so a prompt can be checked without
    // walking the chain that leads to it.
    const auto shown = [&](std::uint8_t step, double a, double b, Vec2 t) {
        return PlineAsk{step, a, b}.prompt(s, p0, t);
    };
    EXPECT_EQ(shown(0, 0, 0, {1, 0}).display(), "Specify included angle:");
    EXPECT_FALSE(shown(0, 0, 0, {1, 0}).base);
    const Prompt end = shown(1, kPi / 2, 0, {1, 0});
    EXPECT_EQ(end.display(), "Specify endpoint of arc or [CEnter/Radius]:");
    // An end point prompt is based on the segment's start, here (1, 2) and not the origin, while
    // the prompt for an angle has no base.
    EXPECT_EQ(end.base, p0);
    EXPECT_EQ(shown(6, 5, 0, {1, 0}).display(), "Specify endpoint of arc or [Angle/Length]:");
    EXPECT_EQ(shown(12, 5, 0, {1, 0}).display(), "Specify endpoint of arc or [Angle]:");
    EXPECT_EQ(shown(9, 0, 0, {1, 0}).display(),
              "Specify the tangent direction for the start point of arc:");
    EXPECT_EQ(shown(16, 0, 0, {1, 0}).display(), "Specify length of line:");
    // The tangent points up and the angle is 90°: the chord leaves at 135°.
    EXPECT_EQ(shown(4, kPi / 2, 5, {0, 1}).display(), "Specify direction of chord for arc <135>:");
}

TEST(PlineAsk, PreviewFollowsTheCursor) {
    struct Case {
        PlineAsk ask;
        Vec2 cursor;
        std::optional<PlineSegment> want;
    };
    // For the length question the cursor's direction does not count: (0, 7) is 7 away from the
    // start, so the line runs 7 along the tangent to (7, 0). Opening questions for an angle or a
    // centre give nothing, since a cursor position alone does not settle a segment there.
    const Case cases[] = {
        {{1, kPi / 2, 0}, {10, 0}, PlineSegment{kQuarter, {10, 0}}},
        {{6, 5, 0}, {5, 5}, PlineSegment{std::tan(1.5 * kPi / 4), {5, 5}}},
        {{6, 5, 0}, {5, 0}, std::nullopt}, // cursor on the centre
        {{16, 0, 0}, {0, 7}, PlineSegment{0.0, {7, 0}}},
        {PlineAsk::at(PlineAsk::kAngle), {3, 3}, std::nullopt},
        {PlineAsk::at(PlineAsk::kCenter), {3, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = c.ask.segment_at({0, 0}, {1, 0}, c.cursor);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << int(c.ask.step);
        // Both sides are known to agree by now, so an empty result means that none was expected
        // and there are no numbers to compare.
        if (!got) continue;
        EXPECT_NEAR(got->bulge, c.want->bulge, 1e-12) << int(c.ask.step);
        EXPECT_NEAR(got->end.dist(c.want->end), 0.0, 1e-9) << int(c.ask.step);
    }
}

TEST(PlineArcSegment, ForwardsBackwardsOrNone) {
    // Runs counter-clockwise on the unit circle from (1, 0) to (0, 1).
    const Arc quarter{{0, 0}, 1, 0, kPi / 2};
    struct Case {
        Arc arc;
        Vec2 p0;
        std::optional<PlineSegment> want;
    };
    // Starting at the arc's far end walks it backwards, which negates the bulge and makes (1, 0)
    // the end. A start 5e-7 off still joins, one 5e-6 off does not. Equal start and end angles
    // mean a full circle, whose two ends coincide and so cannot make a segment.
    const Case cases[] = {
        {quarter, {1, 0}, PlineSegment{kQuarter, {0, 1}}},
        {quarter, {0, 1}, PlineSegment{-kQuarter, {1, 0}}},
        {quarter, {1 + 5e-7, 0}, PlineSegment{kQuarter, {0, 1}}}, // within 1e-6
        {quarter, {1 + 5e-6, 0}, std::nullopt},
        {quarter, {5, 5}, std::nullopt},
        {Arc{{0, 0}, 1, 1, 1}, {std::cos(1.0), std::sin(1.0)}, std::nullopt}, // full circle
    };
    for (const Case& c : cases) {
        const auto got = arc_segment(c.arc, c.p0);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.p0.x << "," << c.p0.y;
        if (!got) continue;
        EXPECT_NEAR(got->bulge, c.want->bulge, 1e-12);
        // The tight tolerance also holds for the start that is 5e-7 off: the returned end is the
        // arc's own end and does not inherit that offset.
        EXPECT_NEAR(got->end.dist(c.want->end), 0.0, 1e-12);
    }
}

} // namespace

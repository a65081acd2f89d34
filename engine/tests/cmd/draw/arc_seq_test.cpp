// The typed arc and circle variants and the typed arc continuation, driven
// from the command line: what each sequence adds, the prompts it asks, its
// refusals, and the rubber band it shows.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arc_test_util.hpp"
#include "cmd/draw/arc_seq.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::arc_test::add_line;
using zendral_engine::arc_test::ArcShape;
using zendral_engine::arc_test::model;
using zendral_engine::arc_test::same_arc;
using zendral_engine::arc_test::shape_of;
using zendral_engine::cmd::draw2::ArcV;
using zendral_engine::cmd::draw2::SeqM;
using zendral_engine::cmd::draw2::SeqStep;
using zendral_engine::cmd::draw2::Slot;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_geom::Vec2;

// Typed lines: "" is Enter.
void type(Harness& h, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        auto r = l.empty() ? h.enter() : h.type(l);
        ASSERT_TRUE(r.ok()) << "[" << l << "] " << r.error().text();
    }
}

std::string script(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "[" + l + "]";
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST(ArcTyped, EachFormDrawsItsArc) {
    struct Case {
        std::vector<std::string> lines;
        ArcShape arc;
    };
    const std::vector<Case> cases = {
        {{"arc", "10,0", "0,10", "-10,0"}, {{0, 0}, 10, 0, kPi}},
        {{"a", "-10,0", "0,10", "10,0"}, {{0, 0}, 10, 0, kPi}},
        // Keywords part way keep what was entered.
        {{"arc", "c", "0,0", "5,0", "0,1"}, {{0, 0}, 5, 0, kPi / 2}},
        {{"arc", "5,0", "c", "0,0", "0,1"}, {{0, 0}, 5, 0, kPi / 2}},
        {{"arc", "5,0", "e", "-5,0", "0,0"}, {{0, 0}, 5, 0, kPi}},
        {{"arc", "0,0", "End", "10,0", "Radius", "5"}, {{5, 0}, 5, kPi, 0}},
        {{"arc", "2,0", "e", "0,0", "d", "90"}, {{1, 0}, 1, 0, kPi}},
        {{"arc", "0,0", "e", "2,0", "a", "180"}, {{1, 0}, 1, kPi, 0}},
        {{"arc", "5,0", "c", "0,0", "a", "90"}, {{0, 0}, 5, 0, kPi / 2}},
        {{"arc", "5,0", "c", "0,0", "l", "-6"}, {{0, 0}, 5, 0, 2 * kPi - 2 * std::asin(0.6)}},
        {{"arc", "c", "0,0", "5,0", "a", "-90"}, {{0, 0}, 5, 3 * kPi / 2, 0}},
        {{"arc", "c", "0,0", "5,0", "l", "10"}, {{0, 0}, 5, 0, kPi}},
        // The dotted rows start in their own forms.
        {{"arc.sce", "5,0", "0,0", "-1,0"}, {{0, 0}, 5, 0, kPi}},
        {{"arc.sca", "10,0", "0,0", "90"}, {{0, 0}, 10, 0, kPi / 2}},
        {{"arc.sca", "10,0", "0,0", "-90"}, {{0, 0}, 10, 3 * kPi / 2, 0}},
        {{"arc.sca", "10,0", "0,0", "100g"}, {{0, 0}, 10, 0, kPi / 2}},
        {{"arc.scl", "5,0", "0,0", "10"}, {{0, 0}, 5, 0, kPi}},
        {{"arc.sea", "0,0", "2,0", "-180"}, {{1, 0}, 1, 0, kPi}},
        {{"arc.sed", "0,0", "2,0", "90"}, {{1, 0}, 1, 0, kPi}},
        {{"arc.ser", "0,0", "10,0", "5"}, {{5, 0}, 5, kPi, 0}},
        {{"arc.cse", "0,0", "0,5", "1,0"}, {{0, 0}, 5, kPi / 2, 0}},
        {{"arc.csa", "0,0", "5,0", "90"}, {{0, 0}, 5, 0, kPi / 2}},
        {{"arc.csl", "0,0", "5,0", "10"}, {{0, 0}, 5, 0, kPi}},
    };
    for (const Case& c : cases) {
        Harness h;
        type(h, c.lines);
        const auto entities = model(h);
        ASSERT_EQ(entities.size(), 1u) << script(c.lines);
        const auto* arc = entities[0].kind.get<zendral_model::Arc>();
        ASSERT_NE(arc, nullptr) << script(c.lines);
        EXPECT_TRUE(same_arc(shape_of(*arc), c.arc)) << script(c.lines);
        EXPECT_EQ(h.prompt(), "Command:") << script(c.lines);
    }
}

TEST(ArcTyped, PickedPointsGiveTheValues) {
    struct Case {
        std::string command;
        std::vector<Vec2> clicks;
        ArcShape arc;
    };
    const std::vector<Case> cases = {
        // The included angle is swept at the centre from the start to the pick.
        {"arc.sca", {{10, 0}, {0, 0}, {0, 10}}, {{0, 0}, 10, 0, kPi / 2}},
        {"arc.sca", {{10, 0}, {0, 0}, {0, -3}}, {{0, 0}, 10, 0, 3 * kPi / 2}},
        {"arc.csa", {{0, 0}, {0, 5}, {-1, 0}}, {{0, 0}, 5, kPi / 2, kPi}},
        // The chord is the distance from the start to the pick.
        {"arc.scl", {{5, 0}, {0, 0}, {5, 10}}, {{0, 0}, 5, 0, kPi}},
        {"arc.csl", {{0, 0}, {5, 0}, {5, 10}}, {{0, 0}, 5, 0, kPi}},
        // The radius is the distance from the end point, not the start.
        {"arc.ser", {{0, 0}, {10, 0}, {10, 5}}, {{5, 0}, 5, kPi, 0}},
        // The direction is that of the line from the start to the pick.
        {"arc.sed", {{0, 0}, {2, 0}, {0, 4}}, {{1, 0}, 1, 0, kPi}},
        {"arc.sea", {{0, 0}, {2, 0}, {-1, 0}}, {{1, 0}, 1, kPi, 0}},
    };
    for (const Case& c : cases) {
        Harness h;
        type(h, {c.command});
        for (Vec2 p : c.clicks) ASSERT_TRUE(h.click(p).ok()) << c.command;
        const auto entities = model(h);
        ASSERT_EQ(entities.size(), 1u) << c.command;
        const auto* arc = entities[0].kind.get<zendral_model::Arc>();
        ASSERT_NE(arc, nullptr) << c.command;
        EXPECT_TRUE(same_arc(shape_of(*arc), c.arc)) << c.command;
    }
}

TEST(ArcTyped, CircleVariants) {
    struct Case {
        std::vector<std::string> lines;
        zendral_geom::Circle circle;
    };
    const std::vector<Case> cases = {
        {{"circle.cd", "0,0", "10"}, {{0, 0}, 5}},
        {{"circle.cd", "1,1", "-4"}, {{1, 1}, 2}},
        {{"circle.2p", "0,0", "4,0"}, {{2, 0}, 2}},
        {{"circle.3p", "5,0", "0,5", "-5,0"}, {{0, 0}, 5}},
    };
    for (const Case& c : cases) {
        Harness h;
        type(h, c.lines);
        const auto entities = model(h);
        ASSERT_EQ(entities.size(), 1u) << script(c.lines);
        const auto* circle = entities[0].kind.get<zendral_model::Circle>();
        ASSERT_NE(circle, nullptr) << script(c.lines);
        EXPECT_NEAR(circle->center.x, c.circle.center.x, 1e-12) << script(c.lines);
        EXPECT_NEAR(circle->center.y, c.circle.center.y, 1e-12) << script(c.lines);
        EXPECT_NEAR(circle->radius, c.circle.radius, 1e-12) << script(c.lines);
        EXPECT_EQ(h.drawing().header.f64("CIRCLERAD", -1), circle->radius) << script(c.lines);
    }

    // A picked point at the diameter prompt measures the diameter.
    Harness h;
    type(h, {"circle.cd", "0,0"});
    ASSERT_TRUE(h.click({10, 0}).ok());
    const auto entities = model(h);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0].kind.get<zendral_model::Circle>()->radius, 5.0);
    EXPECT_EQ(h.drawing().header.f64("CIRCLERAD", -1), 5.0);
}

TEST(ArcTyped, PromptsFollowTheFormAndItsKeywords) {
    Harness h;
    type(h, {"arc"});
    EXPECT_EQ(h.prompt(), "ARC Specify start point of arc or [Center]:");
    type(h, {"1,2"});
    EXPECT_EQ(h.prompt(), "ARC Specify second point of arc or [Center/End]:");
    EXPECT_EQ(h.session().current_prompt()->base, std::optional<Vec2>(Vec2{1, 2}));
    type(h, {"e"});
    EXPECT_EQ(h.prompt(), "ARC Specify end point of arc:");
    type(h, {"5,2"});
    EXPECT_EQ(h.prompt(), "ARC Specify center point of arc or [Angle/Direction/Radius]:");
    type(h, {"r"});
    EXPECT_EQ(h.prompt(), "ARC Specify radius of arc:");
    const auto prompt = h.session().current_prompt();
    ASSERT_TRUE(prompt);
    // The radius is measured from the end point.
    EXPECT_EQ(prompt->base, std::optional<Vec2>(Vec2{5, 2}));
    EXPECT_TRUE(prompt->accept.number);
    h.escape();

    type(h, {"arc.sce", "0,0"});
    EXPECT_EQ(h.prompt(), "ARC.SCE Specify center point of arc:");
    type(h, {"3,0"});
    EXPECT_EQ(h.prompt(), "ARC.SCE Specify end point of arc or [Angle/chord Length]:");
    type(h, {"l"});
    EXPECT_EQ(h.prompt(), "ARC.SCE Specify length of chord:");
    EXPECT_EQ(h.session().current_prompt()->base, std::optional<Vec2>(Vec2{0, 0}));
    h.escape();

    type(h, {"arc.sed", "0,0", "1,0"});
    EXPECT_EQ(h.prompt(), "ARC.SED Specify tangent direction for the start point of arc:");
    h.escape();
    type(h, {"circle.cd"});
    EXPECT_EQ(h.prompt(), "CIRCLE.CD Specify center point for circle:");
    h.escape();
    type(h, {"circle.2p", "0,0"});
    EXPECT_EQ(h.prompt(), "CIRCLE.2P Specify second end point of circle's diameter:");
    h.escape();
    // Keywords are offered only where the table lists them.
    type(h, {"arc.csa"});
    EXPECT_EQ(h.prompt(), "ARC.CSA Specify center point of arc:");
    h.escape();
    EXPECT_TRUE(model(h).empty());
}

TEST(ArcTyped, RefusedInputsAskTheSameQuestionAgain) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    };
    const std::vector<Case> cases = {
        {{"arc", "0,0", "End", "10,0", "Radius", "3"},
         "Invalid arc or circle for these values.",
         "ARC Specify radius of arc:"},
        {{"arc.sca", "10,0", "0,0", "abc"},
         "Requires a valid angle.",
         "ARC.SCA Specify included angle:"},
        {{"arc.sed", "0,0", "2,0", "sideways"},
         "Requires a valid angle.",
         "ARC.SED Specify tangent direction for the start point of arc:"},
        {{"arc.ser", "0,0", "10,0", "far"},
         "Requires numeric distance or a point.",
         "ARC.SER Specify radius of arc:"},
        {{"arc", "0,0", "1,1", "xyz"}, "Point or value required.", "ARC Specify end point of arc:"},
        {{"circle.2p", "3,3", "3,3"},
         "Invalid arc or circle for these values.",
         "CIRCLE.2P Specify second end point of circle's diameter:"},
        {{"circle.3p", "0,0", "1,1", "2,2"},
         "Invalid arc or circle for these values.",
         "CIRCLE.3P Specify third point on circle:"},
        {{"circle.cd", "0,0", "0"},
         "Invalid arc or circle for these values.",
         "CIRCLE.CD Specify diameter of circle:"},
        {{"arc.sea", "0,0", "2,0", "360"},
         "Invalid arc or circle for these values.",
         "ARC.SEA Specify included angle:"},
    };
    for (const Case& c : cases) {
        Harness h;
        type(h, c.lines);
        const auto echoed = h.echoed();
        EXPECT_TRUE(contains(echoed, c.message)) << script(c.lines);
        EXPECT_EQ(h.prompt(), c.prompt) << script(c.lines);
        EXPECT_TRUE(model(h).empty()) << script(c.lines);
    }

    // After a refused build the last question is asked again and a good
    // answer finishes the arc.
    Harness h;
    type(h, {"arc", "0,0", "End", "10,0", "Radius", "3", "5"});
    const auto entities = model(h);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_TRUE(same_arc(shape_of(*entities[0].kind.get<zendral_model::Arc>()), {{5, 0}, 5, kPi, 0}));
}

TEST(ArcTyped, EnterCancelsExceptAtTheFirstArcPrompt) {
    const std::vector<std::vector<std::string>> cases = {
        {"arc", "0,0", ""},       {"arc", "0,0", "1,1", ""},
        {"arc.sce", ""},          {"arc.sca", "1,0", "0,0", ""},
        {"circle.cd", "0,0", ""}, {"circle.3p", ""},
        {"arc", "c", ""},
    };
    for (const auto& lines : cases) {
        Harness h;
        type(h, lines);
        EXPECT_TRUE(contains(h.echoed(), "*Cancel*")) << script(lines);
        EXPECT_EQ(h.prompt(), "Command:") << script(lines);
        EXPECT_TRUE(model(h).empty()) << script(lines);
    }
}

TEST(ArcTyped, EnterAtTheFirstPromptContinuesTheLastLine) {
    Harness h;
    add_line(h, {0, 0}, {10, 0});
    type(h, {"arc", ""});
    EXPECT_EQ(h.prompt(), "ARC Specify end point of arc (hold Ctrl to switch direction):");
    EXPECT_EQ(h.session().current_prompt()->base, std::optional<Vec2>(Vec2{10, 0}));
    // A point straight ahead is refused.
    type(h, {"20,0"});
    EXPECT_TRUE(contains(h.echoed(), "Invalid end point."));
    type(h, {"10,10"});
    const auto entities = model(h);
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_TRUE(same_arc(shape_of(*entities[1].kind.get<zendral_model::Arc>()),
                         {{10, 5}, 5, 3 * kPi / 2, kPi / 2}));
    EXPECT_EQ(h.prompt(), "Command:");

    // Nothing to continue: the command says so and is cancelled.
    Harness empty;
    type(empty, {"arc", ""});
    const auto echoed = empty.echoed();
    EXPECT_TRUE(contains(echoed, "No line or arc to continue."));
    EXPECT_TRUE(contains(echoed, "*Cancel*"));
    EXPECT_EQ(empty.prompt(), "Command:");
    EXPECT_TRUE(model(empty).empty());
}

TEST(ArcTyped, ContinueCommand) {
    Harness h;
    add_line(h, {0, 0}, {10, 0});
    // The last curve counts: an arc drawn after the line.
    ASSERT_TRUE(
        h.session()
            .execute("arc", {{"center", {10, 5}}, {"radius", 5}, {"start", 270}, {"end", 90}})
            .ok());
    type(h, {"arc.continue"});
    EXPECT_EQ(h.prompt(), "ARC.CONTINUE Specify end point of arc (hold Ctrl to switch direction):");
    EXPECT_EQ(h.session().current_prompt()->base, std::optional<Vec2>(Vec2{10, 10}));
    type(h, {"abc"});
    EXPECT_TRUE(contains(h.echoed(), "Point required."));
    // Leaving (10,10) heading -X, up to (10,20): the half circle about (10,15).
    type(h, {"10,20"});
    const auto entities = model(h);
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_TRUE(same_arc(shape_of(*entities[2].kind.get<zendral_model::Arc>()),
                         {{10, 15}, 5, kPi / 2, 3 * kPi / 2}));

    type(h, {"arc.continue", ""});
    EXPECT_TRUE(contains(h.echoed(), "*Cancel*"));
    EXPECT_EQ(model(h).size(), 3u);

    Harness empty;
    type(empty, {"arc.continue"});
    const auto echoed = empty.echoed();
    EXPECT_TRUE(contains(echoed, "No line or arc to continue."));
    EXPECT_TRUE(contains(echoed, "*Cancel*"));
    EXPECT_EQ(empty.prompt(), "Command:");
}

TEST(ArcTyped, OneUndoStepTakesTheArcBack) {
    Harness h;
    type(h, {"arc.sca", "10,0", "0,0", "90"});
    ASSERT_EQ(model(h).size(), 1u);
    auto undone = h.session().undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Start, Center, Angle"));
    EXPECT_TRUE(model(h).empty());
}

// The preview: the rubber band from the step's reference point, and at the
// last step the shape the cursor would make.
TEST(ArcTyped, PreviewFollowsTheCursor) {
    Harness h;
    type(h, {"arc.sca", "10,0"});
    auto preview = h.session().preview({3, 4});
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].kind, (zendral_model::EntityKind{zendral_model::Line{{10, 0, 0}, {3, 4, 0}}}));

    type(h, {"0,0"});
    preview = h.session().preview({0, 10});
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0].kind, (zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {0, 10, 0}}}));
    EXPECT_TRUE(
        same_arc(shape_of(*preview[1].kind.get<zendral_model::Arc>()), {{0, 0}, 10, 0, kPi / 2}));
    EXPECT_TRUE(model(h).empty());
    h.escape();

    // Continuing: the tangent arc to the cursor, none straight ahead.
    add_line(h, {0, 0}, {10, 0});
    type(h, {"arc", ""});
    preview = h.session().preview({10, 10});
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_TRUE(same_arc(shape_of(*preview[0].kind.get<zendral_model::Arc>()),
                         {{10, 5}, 5, 3 * kPi / 2, kPi / 2}));
    EXPECT_TRUE(h.session().preview({30, 0}).empty());
    h.escape();

    // A collinear third point shows the band only.
    type(h, {"circle.3p", "0,0", "1,1"});
    preview = h.session().preview({2, 2});
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_NE(preview[0].kind.get<zendral_model::Line>(), nullptr);
}

TEST(ArcSeq, ValueFromPoint) {
    const std::vector<Slot> slots = {Vec2{10, 0}, Vec2{0, 0}};
    struct Case {
        SeqStep step;
        Vec2 pick;
        std::optional<Slot> value;
    };
    const std::vector<Case> cases = {
        {{"", SeqStep::Kind::Point, 0, 0}, {3, 4}, Slot{Vec2{3, 4}}},
        {{"", SeqStep::Kind::DirectionFrom, 1, 0}, {0, -2}, Slot{1.5 * kPi}},
        {{"", SeqStep::Kind::SweepAt, 1, 0}, {0, -2}, Slot{1.5 * kPi}},
        {{"", SeqStep::Kind::SweepAt, 0, 1}, {10, 5}, Slot{1.5 * kPi}},
        {{"", SeqStep::Kind::DistanceFrom, 0, 0}, {13, 4}, Slot{5.0}},
        // A slot not entered yet gives nothing.
        {{"", SeqStep::Kind::DistanceFrom, 2, 0}, {1, 1}, std::nullopt},
        {{"", SeqStep::Kind::SweepAt, 1, 2}, {1, 1}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::optional<Slot> got = SeqM::value_from_point(slots, c.step, c.pick);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << i;
        if (!got) continue;
        ASSERT_EQ(got->index(), c.value->index()) << i;
        if (const double* v = std::get_if<double>(&*got)) {
            EXPECT_NEAR(*v, std::get<double>(*c.value), 1e-12) << i;
        } else {
            EXPECT_EQ(std::get<Vec2>(*got), std::get<Vec2>(*c.value)) << i;
        }
    }
    // A value where a point is measured from gives nothing.
    const std::vector<Slot> with_value = {Vec2{0, 0}, 2.0};
    EXPECT_FALSE(
        SeqM::value_from_point(with_value, {"", SeqStep::Kind::DirectionFrom, 1, 0}, {1, 1}));
}

TEST(ArcSeq, BuildNeedsEverySlotOfTheRightKind) {
    const std::vector<Slot> two_points = {Vec2{0, 0}, Vec2{4, 0}};
    EXPECT_TRUE(ArcV::build(ArcV::CircleTwoPoints, two_points));
    EXPECT_FALSE(ArcV::build(ArcV::ThreePoints, two_points));
    EXPECT_FALSE(ArcV::build(ArcV::CircleCenterDiameter, two_points));
    const std::vector<Slot> value_first = {3.0, Vec2{4, 0}};
    EXPECT_FALSE(ArcV::build(ArcV::CircleTwoPoints, value_first));
    const std::vector<Slot> tiny = {Vec2{0, 0}, 1e-13};
    EXPECT_FALSE(ArcV::build(ArcV::CircleCenterDiameter, tiny));
    EXPECT_EQ(ArcV::name(ArcV::CircleThreePoints), "CIRCLE");
    EXPECT_EQ(ArcV::name(ArcV::CenterStartLength), "ARC");
}

} // namespace

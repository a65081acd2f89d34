// The typed calculator commands: CAL at the command line and transparently
// inside another command's prompt, whose answer its value becomes, and the
// VEREDAZUZ picks with their prompts, rubber band and echoes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using zendral_engine::Input;
using zendral_geom::Vec2;

struct TypedCal {
    // Declared before `s`, because members are initialized in order of declaration and `s` refers
    // to the session inside the harness.
    zendral_engine::testing::Harness h;
    zendral_engine::Session& s = h.session();

    // Lines typed one after another; "" is Enter. The lines echoed meanwhile.
    std::vector<std::string> type(const std::vector<std::string>& lines) {
        (void)h.echoed();
        // The echo was emptied just before, so the returned lines belong to this call alone. An
        // expression that fails still counts as accepted input: its error is echoed, and the check
        // on the result passes.
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            EXPECT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
        return h.echoed();
    }
    // Drains the echo first, as typing does, so an empty answer means that the click itself said
    // nothing.
    std::vector<std::string> click(Vec2 p) {
        (void)h.echoed();
        EXPECT_TRUE(h.click(p).ok());
        return h.echoed();
    }
    // Undo steps of the current document. It indexes the open documents, so one must be open.
    std::size_t steps() const { return s.docs[s.current].undo.size(); }
    // The pointers are not owned; they refer to entities inside the current drawing.
    std::vector<const zendral_model::Circle*> circles() const {
        std::vector<const zendral_model::Circle*> out;
        const auto* space = h.drawing().space(zendral_model::Space::model());
        for (const auto& e : *space) {
            // get gives null for an entity of another kind, which is then skipped.
            if (const auto* c = e->kind.get<zendral_model::Circle>()) out.push_back(c);
        }
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST(CalTyped, OneExpressionIsEvaluatedAndEchoed) {
    TypedCal t;
    // Kept to show at the end that neither results, errors nor cancelled runs touched the drawing.
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_EQ(t.type({"cal"}), (Lines{"Command: CAL"}));
    EXPECT_EQ(t.h.prompt(), "CAL >> Expression:");
    // The whole line is the expression, blanks and all.
    EXPECT_EQ(t.type({"  ( 3 + 4 ) * 2 ^ 2  "}), (Lines{"28"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    // `qc` and `veredazuz` start the same command, which echoes as CAL whichever name was typed.
    EXPECT_EQ(t.type({"qc", "dist([0,0],[3,4])"}), (Lines{"Command: CAL", "5"}));
    EXPECT_EQ(t.type({"veredazuz", "[1,2]+[2,2]"}), (Lines{"Command: CAL", "3,4"}));
    // A failed expression is echoed with the command's name before it and ends the command; it
    // does not ask again.
    EXPECT_EQ(t.type({"cal", "1/0"}), (Lines{"Command: CAL", "CAL: division by zero"}));
    EXPECT_EQ(t.type({"cal", "sin(1,2)"}),
              (Lines{"Command: CAL", "CAL: `sin` takes 1 argument(s)"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    // Enter, and a click, end it without a word.
    EXPECT_EQ(t.type({"cal", ""}), (Lines{"Command: CAL"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    (void)t.type({"cal"});
    EXPECT_EQ(t.click({1, 1}), Lines{});
    EXPECT_EQ(t.h.prompt(), "Command:");

    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.steps(), 0u);
}

// The calculator is the exception among interactive commands here: it can prompt and answer with
// no document, while `line` is refused before it starts.
TEST(CalTyped, RunsWithNoDrawingOpenWhereOtherMachinesAreRefused) {
    TypedCal t;
    (void)t.type({"closeall"});
    ASSERT_FALSE(t.s.has_document());

    EXPECT_EQ(t.type({"cal"}), (Lines{"Command: CAL"}));
    EXPECT_EQ(t.h.prompt(), "CAL >> Expression:");
    EXPECT_EQ(t.type({"(3+4)*2^2"}), (Lines{"28"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    // Escape ends it as cancelled, with nothing to put back.
    (void)t.type({"qc"});
    // Cancelling has to cope with the missing document, and must leave no command running.
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_FALSE(t.s.running.has_value());

    // A row that needs a drawing keeps its refusal, typed or not.
    for (const char* other : {"veredazuz.pick", "line"}) {
        (void)t.h.echoed();
        // Typed through the harness itself, since the helper above expects each line to be
        // accepted.
        EXPECT_FALSE(t.h.type(other).ok()) << other;
        EXPECT_FALSE(t.s.running.has_value()) << other;
    }
    EXPECT_FALSE(t.s.has_document());
}

TEST(CalTyped, TransparentlyItAnswersTheRadiusOfACircle) {
    TypedCal t;
    (void)t.type({"circle", "5,5"});
    ASSERT_EQ(t.h.prompt(), "CIRCLE Specify radius of circle or [Diameter]:");
    EXPECT_EQ(t.type({"'cal"}), (Lines{">>CAL"}));
    EXPECT_EQ(t.h.prompt(), ">>CAL >> Expression:");
    // The distance is 5, doubled to 10. Further lines may follow the two checked here, so they are
    // compared by position and not as a whole list.
    const Lines said = t.type({"dist([0,0],[3,4])*2"});
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "10");
    EXPECT_EQ(said.at(1), "Resuming CIRCLE command.");
    // The value answered the radius prompt, so the circle is finished and no further input is
    // awaited.
    EXPECT_EQ(t.h.prompt(), "Command:");

    const auto circles = t.circles();
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0]->center.xy(), (Vec2{5, 5}));
    EXPECT_EQ(circles[0]->radius, 10.0);
    // The circle is one step; the calculator added none.
    EXPECT_EQ(t.steps(), 1u);
}

TEST(CalTyped, TheAnswerKeepsFullPrecisionAndPointsStayPoints) {
    TypedCal t;
    (void)t.type({"circle", "0,0", "'cal"});
    EXPECT_EQ(t.type({"1/3"}).front(), "0.3333333333");
    ASSERT_EQ(t.circles().size(), 1u);
    // The echo is rounded to ten decimals, yet the radius equals 1.0 / 3.0 exactly. The value must
    // therefore reach the prompt as a number, not by way of the echoed text.
    EXPECT_EQ(t.circles()[0]->radius, 1.0 / 3.0);

    // A point answers a point prompt: the line starts at 3,4.
    (void)t.type({"line", "'cal", "[1,2]+[2,2]", "10,4", ""});
    const auto* space = t.h.drawing().space(zendral_model::Space::model());
    const zendral_model::Line* line = nullptr;
    for (const auto& e : *space) {
        if (const auto* l = e->kind.get<zendral_model::Line>()) line = l;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a.xy(), (Vec2{3, 4}));
    EXPECT_EQ(line->b.xy(), (Vec2{10, 4}));
    // One step for the circle and one for the line; the two calculator runs add none.
    EXPECT_EQ(t.steps(), 2u);
}

TEST(CalTyped, AFailedOrEmptyTransparentCalLeavesThePromptAsItWas) {
    TypedCal t;
    (void)t.type({"circle", "0,0", "'cal"});
    // The error gives the radius prompt no answer, so the outer command resumes and asks the same
    // question.
    EXPECT_EQ(t.type({"1/0"}), (Lines{"CAL: division by zero", "Resuming CIRCLE command."}));
    EXPECT_EQ(t.h.prompt(), "CIRCLE Specify radius of circle or [Diameter]:");
    (void)t.type({"'cal", ""});
    EXPECT_EQ(t.h.prompt(), "CIRCLE Specify radius of circle or [Diameter]:");
    EXPECT_TRUE(t.circles().empty());
    (void)t.type({"3"});
    // The typed 3 is still taken as the radius, which shows that the centre given before both
    // calculator runs was kept.
    ASSERT_EQ(t.circles().size(), 1u);
    EXPECT_EQ(t.circles()[0]->radius, 3.0);
}

// The prompt shown while no mode is chosen; a point given here counts as a point pick.
constexpr const char* kChoose =
    "VEREDAZUZ.PICK Get from the drawing or [Point/Distance/Angle/Intersection]:";

TEST(VeredazuzTyped, APickAtOnceMeasuresAPoint) {
    TypedCal t;
    EXPECT_EQ(t.type({"veredazuz.pick"}), (Lines{"Command: VEREDAZUZ.PICK"}));
    EXPECT_EQ(t.h.prompt(), kChoose);
    // No point has been picked yet, so there is nothing to draw a band from.
    EXPECT_TRUE(t.s.preview({9, 9}).empty());
    EXPECT_EQ(t.click({1, 2}), (Lines{"VeredAzuz: 1,2"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    // A typed point is a pick too.
    (void)t.type({"veredazuz.pick", "p"});
    EXPECT_EQ(t.h.prompt(), "VEREDAZUZ.PICK Specify point:");
    EXPECT_EQ(t.type({"-1.5,2"}), (Lines{"VeredAzuz: -1.5,2"}));
}

TEST(VeredazuzTyped, DistanceAndAngleTakeTwoPointsWithARubberBand) {
    TypedCal t;
    (void)t.type({"veredazuz.pick", "Distance"});
    EXPECT_EQ(t.h.prompt(), "VEREDAZUZ.PICK Specify first point:");
    EXPECT_EQ(t.click({0, 0}), Lines{});
    EXPECT_EQ(t.h.prompt(), "VEREDAZUZ.PICK Specify second point:");
    // The first pick becomes the base of the second prompt, and the preview line starts from the
    // same place.
    EXPECT_EQ(t.s.current_prompt()->base, (Vec2{0, 0}));
    const auto band = t.s.preview({2, 1});
    ASSERT_EQ(band.size(), 1u);
    const auto* line = band[0].kind.get<zendral_model::Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->a.xy(), (Vec2{0, 0}));
    EXPECT_EQ(line->b.xy(), (Vec2{2, 1}));
    EXPECT_EQ(t.click({3, 4}), (Lines{"VeredAzuz: 5"}));

    (void)t.type({"veredazuz.pick", "a"});
    (void)t.click({0, 0});
    EXPECT_EQ(t.click({0, -1}), (Lines{"VeredAzuz: 270"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(VeredazuzTyped, IntersectionAsksForTwoLines) {
    TypedCal t;
    (void)t.type({"veredazuz.pick", "i"});
    const char* prompts[] = {
        "VEREDAZUZ.PICK Specify first point of first line:",
        "VEREDAZUZ.PICK Specify second point of first line:",
        "VEREDAZUZ.PICK Specify first point of second line:",
        "VEREDAZUZ.PICK Specify second point of second line:",
    };
    const Vec2 picks[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Covers the first three picks, which must be silent. The fourth completes the measure and
    // echoes, so it is checked after the loop.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.h.prompt(), prompts[i]);
        // The band runs from the first point of a line only.
        EXPECT_EQ(t.s.preview({5, 5}).size(), i % 2 == 1 ? 1u : 0u) << i;
        EXPECT_EQ(t.click(picks[i]), Lines{});
    }
    EXPECT_EQ(t.h.prompt(), prompts[3]);
    // The lines y = 0 and y = 1 never meet. The failure is echoed and the command ends, instead of
    // asking for other points.
    EXPECT_EQ(t.click(picks[3]), (Lines{"VeredAzuz: the lines are parallel"}));

    (void)t.type({"veredazuz.pick", "Intersection"});
    for (const Vec2 p : {Vec2{0, 0}, Vec2{2, 2}, Vec2{0, 2}}) (void)t.click(p);
    EXPECT_EQ(t.click({2, 0}), (Lines{"VeredAzuz: 1,1"}));
}

TEST(VeredazuzTyped, EnterEndsSilentlyAndLateKeywordsChangeNothing) {
    TypedCal t;
    const auto before = t.s.docs[t.s.current].drawing;
    EXPECT_EQ(t.type({"veredazuz.pick", ""}), (Lines{"Command: VEREDAZUZ.PICK"}));
    EXPECT_EQ(t.h.prompt(), "Command:");

    (void)t.type({"veredazuz.pick", "d"});
    (void)t.click({0, 0});
    // Enter after the first point drops the unfinished distance without a message.
    EXPECT_EQ(t.type({""}), Lines{});
    EXPECT_EQ(t.h.prompt(), "Command:");

    // A keyword that comes once the mode is chosen is passed over.
    (void)t.type({"veredazuz.pick", "d"});
    // Sent as a keyword input directly, because the point prompt offers no keywords at this stage.
    ASSERT_TRUE(t.s.input(Input{Input::Keyword{"Angle"}}).ok());
    EXPECT_EQ(t.h.prompt(), "VEREDAZUZ.PICK Specify first point:");
    (void)t.click({0, 0});
    // The answer 2 is the distance; had the keyword switched the mode to angle, it would be 90.
    EXPECT_EQ(t.click({0, 2}), (Lines{"VeredAzuz: 2"}));

    // An unknown keyword leaves the mode unchosen.
    (void)t.type({"veredazuz.pick"});
    ASSERT_TRUE(t.s.input(Input{Input::Keyword{"Volume"}}).ok());
    EXPECT_EQ(t.h.prompt(), kChoose);
    t.h.escape();

    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.steps(), 0u);
}

} // namespace

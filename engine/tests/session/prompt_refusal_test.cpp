// Input that fits no rule of the prompt in force is never dropped without a
// word: the session echoes the refusal and asks the same question again, and
// the command goes on exactly as if the input had never been given.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_model/entity.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::Accept;
using zendral_engine::CommandSpec;
using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::Interactive;
using zendral_engine::Prompt;
using zendral_engine::Session;
using zendral_engine::Step;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using Lines = std::vector<std::string>; // typed lines; "" is Enter

constexpr const char* kGeneral = "Point or option keyword required.";

// --- The session's own check, on a machine that answers every input ---

// Counts what reaches it and never refuses anything: all it asks is a point
// (or, after the keyword Text, a line of text). After the keyword Loud it
// answers every input with a line of its own.
class Lenient final : public Interactive {
  public:
    std::string name() const override { return "T.LENIENT"; }
    Prompt prompt(const Session&) override {
        if (asking_text) return Prompt::make("Enter a word", Accept{.text = true, .enter = true});
        return Prompt::make("Specify a point", Accept{.point = true, .enter = true})
            .kw({"Text", "Loud"});
    }
    EngineResult<Step> input(Session& s, Input in) override {
        ++*fed;
        if (loud) s.echo("heard");
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            asking_text = k->text == "Text";
            loud = k->text == "Loud";
        }
        return Step::Continue;
    }
    std::shared_ptr<int> fed = std::make_shared<int>(0);
    bool asking_text = false;
    bool loud = false;
};

std::shared_ptr<int> g_fed;

EngineResult<std::unique_ptr<Interactive>> start_lenient(const Session&) {
    auto m = std::make_unique<Lenient>();
    g_fed = m->fed;
    return std::unique_ptr<Interactive>(std::move(m));
}

CommandSpec lenient_row() {
    CommandSpec spec;
    spec.name = "t.lenient";
    spec.title = "Lenient";
    spec.interactive = true;
    spec.starter = &start_lenient;
    spec.enabled = &zendral_engine::has_doc;
    return spec;
}

// Text at a prompt that takes no text, and a point at one that takes no
// point, are refused by the session when the machine lets them pass; what
// the prompt takes passes without a word.
TEST(PromptRefusal, KindsThePromptDoesNotTakeAreRefusedWhenTheMachineSaysNothing) {
    Harness h;
    h.add_command(lenient_row());
    ASSERT_TRUE(h.type("t.lenient").ok());
    (void)h.echoed();

    ASSERT_TRUE(h.type("zork").ok());
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.type("5").ok()); // no base point: no direct distance either
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.click({1, 2}).ok());
    EXPECT_TRUE(h.echoed().empty());

    ASSERT_TRUE(h.type("t").ok());
    EXPECT_TRUE(h.echoed().empty());
    EXPECT_EQ(h.prompt(), "T.LENIENT Enter a word:");
    ASSERT_TRUE(h.click({1, 2}).ok());
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.type("zork").ok());
    EXPECT_TRUE(h.echoed().empty());
    // Every input still reached the machine, which may answer in its own words.
    EXPECT_EQ(*g_fed, 6);

    // A machine that answers in its own words is not contradicted.
    h.escape();
    ASSERT_TRUE(h.type("t.lenient").ok());
    ASSERT_TRUE(h.type("loud").ok());
    (void)h.echoed();
    ASSERT_TRUE(h.type("zork").ok());
    EXPECT_EQ(h.echoed(), Lines{"heard"});
}

// --- Every built command, prompt by prompt ---

// One wrong input: typed text, or a click at a point.
struct Wrong {
    std::string typed;
    std::optional<Vec2> click;
};
Wrong typed(std::string text) {
    return Wrong{std::move(text), std::nullopt};
}
Wrong click(double x, double y) {
    return Wrong{{}, Vec2{x, y}};
}

struct RefusalCase {
    Lines setup;         // from "Command:" to the prompt under test
    std::string prompt;  // that prompt, as the command line shows it
    Wrong wrong;         // what does not fit it
    std::string refusal; // the one line echoed for it
    Lines rest;          // what finishes the command normally afterwards
};

std::string describe(const RefusalCase& c) {
    std::string out;
    for (const std::string& l : c.setup) out += "[" + l + "]";
    out += " then ";
    out += c.wrong.click ? "a click" : "[" + c.wrong.typed + "]";
    return out;
}

// A drawing with two lines that meet at a corner near the origin, (1,0)-(10,0)
// picked at 5,0 and (0,1)-(0,10) picked at 0,5.
struct Drafted {
    Harness h;
    Session& s = h.session();

    Drafted() {
        s.settings.pickfirst = false;
        auto& d = zendral_model::make_mut(s.docs[s.current].drawing);
        using zendral_model::Line;
        EXPECT_TRUE(d.add(zendral_model::Space::model(), {},
                          zendral_model::EntityKind{Line{{1, 0, 0}, {10, 0, 0}}}));
        EXPECT_TRUE(d.add(zendral_model::Space::model(), {},
                          zendral_model::EntityKind{Line{{0, 1, 0}, {0, 10, 0}}}));
    }
    ::testing::AssertionResult type(const Lines& lines) {
        for (const std::string& l : lines) {
            if (auto r = h.type(l); !r)
                return ::testing::AssertionFailure() << "[" << l << "]: " << r.error().text();
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<zendral_model::Entity> entities() const {
        std::vector<zendral_model::Entity> out;
        for (const zendral_model::EntityPtr& e : h.drawing().model) out.push_back(*e);
        return out;
    }
};

TEST(PromptRefusal, EveryPromptRefusesWhatFitsNoneOfItsRulesAndGoesOnUnchanged) {
    const std::string g = kGeneral;
    const std::vector<RefusalCase> cases = {
        // LINE
        {{"line"}, "LINE Specify first point:", typed("5"), g, {"0,0", "3,0", ""}},
        {{"line"}, "LINE Specify first point:", typed("zork"), g, {"0,0", "3,0", ""}},
        {{"line", "0,0"}, "LINE Specify next point or [Undo]:", typed("zork"), g, {"3,0", ""}},
        {{"line", "0,0", "3,0", "3,3"},
         "LINE Specify next point or [Close/Undo]:",
         typed("x"),
         g,
         {"c"}},
        // PLINE, its width questions and its segment options
        {{"pline"}, "PLINE Specify start point:", typed("5"), g, {"0,0", "3,0", ""}},
        {{"pline", "0,0"},
         "PLINE Specify next point or [Arc/Halfwidth/Length/Undo/Width]:",
         typed("zork"),
         g,
         {"3,0", ""}},
        // "c" is short for neither CEnter nor CLose.
        {{"pline", "0,0", "a"},
         "PLINE Specify endpoint of arc or "
         "[Angle/CEnter/CLose/Direction/Halfwidth/Line/Radius/Second pt/Undo/Width]:",
         typed("c"),
         g,
         {"3,3", ""}},
        {{"pline", "0,0", "w"},
         "PLINE Specify starting width <0.0000>:",
         click(3, 3),
         "Requires a distance.",
         {"1", "1", "3,0", ""}},
        {{"pline", "0,0", "w"},
         "PLINE Specify starting width <0.0000>:",
         typed("zork"),
         "Requires a distance.",
         {"1", "1", "3,0", ""}},
        {{"pline", "0,0", "a", "a"},
         "PLINE Specify included angle:",
         click(5, 5),
         "Invalid arc for these values.",
         {"90", "3,0", ""}},
        {{"pline", "0,0", "a", "a"},
         "PLINE Specify included angle:",
         typed("zork"),
         "Requires an angle.",
         {"90", "3,0", ""}},
        // CIRCLE and its tangent form
        {{"circle"},
         "CIRCLE Specify center point for circle or [3P/2P/Ttr (tan tan radius)]:",
         typed("5"),
         g,
         {"0,0", "2"}},
        {{"circle"},
         "CIRCLE Specify center point for circle or [3P/2P/Ttr (tan tan radius)]:",
         typed("zork"),
         g,
         {"0,0", "2"}},
        {{"circle", "0,0"},
         "CIRCLE Specify radius of circle or [Diameter]:",
         typed("zork"),
         "Requires numeric distance or second point.",
         {"2"}},
        // No radius remembered yet: Enter has nothing to take.
        {{"circle", "0,0"},
         "CIRCLE Specify radius of circle or [Diameter]:",
         typed(""),
         "Value must be positive and nonzero.",
         {"2"}},
        {{"circle", "3p"},
         "CIRCLE Specify first point on circle:",
         typed("zork"),
         "Invalid point.",
         {"0,0", "2,0", "1,1"}},
        {{"circle", "t"},
         "CIRCLE Specify point on object for first tangent of circle:",
         typed("zork"),
         "Select an object.",
         {"5,0", "0,5", "1"}},
        {{"circle", "t", "5,0", "0,5"},
         "CIRCLE Specify radius of circle:",
         typed("zork"),
         "Requires numeric distance or second point.",
         {"1"}},
        // ARC and its continuation
        {{"arc"},
         "ARC Specify start point of arc or [Center]:",
         typed("5"),
         "Point or value required.",
         {"0,0", "1,1", "2,0"}},
        {{"line", "0,0", "3,0", "", "arc", ""},
         "ARC Specify end point of arc (hold Ctrl to switch direction):",
         typed("zork"),
         "Point required.",
         {"6,3"}},
        // TEXT
        {{"text"},
         "TEXT Specify start point of text or [Justify/Style]:",
         typed("5"),
         g,
         {"0,0", "1", "0", "hello", ""}},
        {{"text"},
         "TEXT Specify start point of text or [Justify/Style]:",
         typed("zork"),
         g,
         {"0,0", "1", "0", "hello", ""}},
        {{"text"},
         "TEXT Specify start point of text or [Justify/Style]:",
         typed(""),
         g,
         {"0,0", "1", "0", "hello", ""}},
        // Style is offered but has no effect: every text takes the current style.
        {{"text"},
         "TEXT Specify start point of text or [Justify/Style]:",
         typed("s"),
         "The Style option is not available yet; the text takes the current text style.",
         {"0,0", "1", "0", "hello", ""}},
        {{"text", "j"},
         "TEXT Enter an option or "
         "[Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]:",
         click(1, 1),
         g,
         {"mc", "0,0", "1", "0", "hi", ""}},
        {{"text", "j"},
         "TEXT Enter an option or "
         "[Left/Center/Right/Align/Middle/Fit/TL/TC/TR/ML/MC/MR/BL/BC/BR]:",
         typed(""),
         g,
         {"mc", "0,0", "1", "0", "hi", ""}},
        {{"text", "0,0"},
         "TEXT Specify height <2.5000>:",
         typed("zork"),
         "Requires a positive height.",
         {"1", "0", "hi", ""}},
        {{"text", "0,0", "1"},
         "TEXT Specify rotation angle of text <0>:",
         typed("zork"),
         "Requires an angle.",
         {"0", "hi", ""}},
        {{"text", "0,0", "1", "0"}, "TEXT Enter text:", click(5, 5), g, {"hi", ""}},
        // The select-objects phase (ERASE, SELECT)
        {{"erase"}, "ERASE Select objects:", typed("zork"), "*Invalid selection*", {"5,0", ""}},
        {{"select"}, "SELECT Select objects:", typed("zork"), "*Invalid selection*", {"5,0", ""}},
        // MOVE, COPY
        {{"move", "5,0", ""},
         "MOVE Specify base point or [Displacement] <Displacement>:",
         typed("5"),
         g,
         {"0,0", "3,0"}},
        {{"move", "5,0", "", "0,0"},
         "MOVE Specify second point or <use first point as displacement>:",
         typed("zork"),
         g,
         {"3,0"}},
        {{"move", "5,0", "", ""},
         "MOVE Specify displacement <0,0>:",
         typed("zork"),
         g,
         {"3,0"}},
        {{"copy", "5,0", "", "0,0"},
         "COPY Specify second point or [Array/Exit/Undo]:",
         typed("zork"),
         g,
         {"3,0", ""}},
        {{"copy", "5,0", "", "0,0"},
         "COPY Specify second point or [Array/Exit/Undo]:",
         typed("a"),
         "The Array option is not available yet.",
         {"3,0", ""}},
        {{"copy", "5,0", "", "0,0", "3,0"},
         "COPY Specify second point or [Array/Exit/Undo]:",
         typed("u"),
         "The Undo option is not available yet.",
         {"6,0", ""}},
        // ROTATE, with the Reference road
        {{"rotate", "5,0", ""}, "ROTATE Specify base point:", typed("zork"), g, {"0,0", "90"}},
        {{"rotate", "5,0", "", "0,0"},
         "ROTATE Specify rotation angle or [Copy/Reference] <0>:",
         typed("zork"),
         "Requires an angle or point.",
         {"90"}},
        {{"rotate", "5,0", "", "0,0", "r", "1,1"},
         "ROTATE Specify second point:",
         typed(""),
         g,
         {"2,1", "90"}},
        {{"rotate", "5,0", "", "0,0", "r", "0", "p"},
         "ROTATE Specify first point:",
         typed(""),
         g,
         {"0,0", "0,1"}},
        // SCALE
        {{"scale", "5,0", "", "0,0"},
         "SCALE Specify scale factor or [Copy/Reference] <1.0000>:",
         typed("zork"),
         "Requires a positive number.",
         {"2"}},
        {{"scale", "5,0", "", "0,0", "r", "1,1"},
         "SCALE Specify second point:",
         typed("zork"),
         g,
         {"3,1", "4"}},
        // MIRROR
        {{"mirror", "5,0", ""},
         "MIRROR Specify first point of mirror line:",
         typed("zork"),
         g,
         {"0,0", "0,1", ""}},
        {{"mirror", "5,0", "", "0,0"},
         "MIRROR Specify second point of mirror line:",
         typed("zork"),
         g,
         {"0,1", ""}},
        // TRIM and EXTEND: the pick prompt, the options, the edge and erase
        // selections
        {{"trim"},
         "TRIM Select object to trim or shift-select to extend or "
         "[cuTting edges/Fence/Crossing/mOde/Project/eRase/Undo]:",
         typed("5"),
         g,
         {"5,0", ""}},
        {{"trim", "o"},
         "TRIM Enter a trim mode option or [Quick/Standard] <Quick>:",
         typed("x"),
         "Invalid option keyword.",
         {"q", ""}},
        {{"trim", "o"},
         "TRIM Enter a trim mode option or [Quick/Standard] <Quick>:",
         click(1, 1),
         "Invalid option keyword.",
         {"q", ""}},
        {{"trim", "o", "s"},
         "TRIM Select objects or <select all>:",
         typed("zork"),
         "*Invalid selection*",
         {"", ""}},
        {{"trim", "r"},
         "TRIM Select objects to erase or <exit>:",
         typed("zork"),
         "*Invalid selection*",
         {"5,0", "", ""}},
        {{"trim", "f"}, "TRIM Specify first fence point:", typed("zork"), g, {"", ""}},
        {{"extend"},
         "EXTEND Select object to extend or shift-select to trim or "
         "[Boundary edges/Fence/Crossing/mOde/Project/Undo]:",
         typed("zork"),
         g,
         {""}},
        // FILLET and CHAMFER: the picks, the values and the options, which
        // keep asking until they are answered
        {{"fillet"},
         "FILLET Select first object or [Undo/Polyline/Radius/Trim/Multiple]:",
         typed("zork"),
         g,
         {"5,0", "0,5"}},
        {{"fillet", "5,0"},
         "FILLET Select second object or shift-select to apply corner or [Radius]:",
         typed("zork"),
         g,
         {"0,5"}},
        {{"fillet", "r"},
         "FILLET Specify fillet radius <0.0000>:",
         typed("zork"),
         "Requires a non-negative distance.",
         {"1", "5,0", "0,5"}},
        {{"fillet", "r"},
         "FILLET Specify fillet radius <0.0000>:",
         click(1, 1),
         "Requires a non-negative distance.",
         {"1", "5,0", "0,5"}},
        // A word the Trim mode question does not know ends it (back at the
        // selection prompt, as the fillet tests show); a click keeps it.
        {{"fillet", "t"},
         "FILLET Enter Trim mode option or [Trim/No trim] <Trim>:",
         click(1, 1),
         "Invalid option keyword.",
         {"n", "5,0", "0,5"}},
        {{"chamfer", "d"},
         "CHAMFER Specify first chamfer distance <0.0000>:",
         typed("zork"),
         "Requires a non-negative distance.",
         {"1", "1", "5,0", "0,5"}},
        {{"chamfer", "a"},
         "CHAMFER Specify chamfer length on the first line <0.0000>:",
         typed("zork"),
         "Requires a non-negative distance.",
         {"1", "45", "5,0", "0,5"}},
        {{"chamfer", "a", "1"},
         "CHAMFER Specify chamfer angle from the first line <0>:",
         typed("zork"),
         "Requires an angle from 0 to 180 degrees.",
         {"45", "5,0", "0,5"}},
        {{"chamfer", "e"},
         "CHAMFER Enter trim method or [Distance/Angle] <Distance>:",
         typed("x"),
         "Invalid option keyword.",
         {"a", "5,0", "0,5"}},
        // OFFSET
        {{"offset"},
         "OFFSET Specify offset distance or [Through/Erase/Layer] <Through>:",
         typed("zork"),
         "Requires a positive distance.",
         {"1", "5,0", "5,5", ""}},
        {{"offset", "1"},
         "OFFSET Select object to offset or [Exit/Undo] <Exit>:",
         typed("zork"),
         g,
         {"5,0", "5,5", ""}},
        {{"offset", "1", "5,0"},
         "OFFSET Specify point on side to offset or [Exit/Multiple/Undo] <Exit>:",
         typed("zork"),
         g,
         {"5,5", ""}},
        {{"offset", "e"},
         "OFFSET Erase source object after offsetting? [Yes/No] <No>:",
         typed("x"),
         "Invalid option keyword.",
         {"n", "1", "5,0", "5,5", ""}},
        {{"offset", "e"},
         "OFFSET Erase source object after offsetting? [Yes/No] <No>:",
         click(1, 1),
         "Invalid option keyword.",
         {"n", "1", "5,0", "5,5", ""}},
        // UNDO and MREDO
        {{"undo"},
         "UNDO Enter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] "
         "<1>:",
         typed("zork"),
         "Requires a positive integer.",
         {""}},
        {{"undo"},
         "UNDO Enter the number of operations to undo or [Auto/Control/BEgin/End/Mark/Back] "
         "<1>:",
         click(1, 1),
         "Requires a positive integer.",
         {""}},
        {{"undo", "c"},
         "UNDO Enter an UNDO control option or [All/None/One/Combine/Layer] <All>:",
         click(1, 1),
         "Enter All, None, One, Combine or Layer.",
         {"a"}},
        {{"mredo"},
         "MREDO Enter number of actions or [All/Last]:",
         click(1, 1),
         "Requires a positive integer.",
         {""}},
        // SETVAR
        {{"setvar"}, "SETVAR Enter variable name or [?]:", click(1, 1), g, {"orthomode", "1"}},
        {{"setvar", "orthomode"},
         "SETVAR Enter new value for ORTHOMODE <0>:",
         click(1, 1),
         g,
         {"1"}},
        // PAN
        {{"pan"},
         "PAN Specify base point or displacement (drag with the middle mouse button for "
         "realtime pan):",
         typed("zork"),
         g,
         {"0,0", "1,1"}},
    };

    // ASSERT leaves one case, not the table.
    const auto check = [](const RefusalCase& c) {
        // The run with the wrong input in it...
        Drafted with;
        ASSERT_TRUE(with.type(c.setup));
        ASSERT_EQ(with.h.prompt(), c.prompt);
        (void)with.h.echoed();
        if (c.wrong.click) {
            ASSERT_TRUE(with.h.click(*c.wrong.click).ok());
        } else {
            ASSERT_TRUE(with.h.type(c.wrong.typed).ok());
        }
        EXPECT_EQ(with.h.echoed(), Lines{c.refusal});
        EXPECT_EQ(with.h.prompt(), c.prompt);
        ASSERT_TRUE(with.type(c.rest));

        // ...ends exactly like the run without it.
        Drafted without;
        ASSERT_TRUE(without.type(c.setup));
        ASSERT_TRUE(without.type(c.rest));
        EXPECT_EQ(with.h.prompt(), "Command:");
        EXPECT_EQ(without.h.prompt(), "Command:");
        EXPECT_EQ(with.entities(), without.entities());
        EXPECT_EQ(with.h.drawing().header, without.h.drawing().header);
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(describe(c));
        check(c);
    }
}

} // namespace

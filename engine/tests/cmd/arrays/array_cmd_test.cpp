// ARRAY: the JSON type choice handing the arguments to the chosen runner,
// and the typed type prompt handing the objects over to the chosen machine,
// which goes on under the name ARRAY.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/arrays/array_cmd.hpp"
#include "zendral_engine/command_table.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::Input;

// What a runner gives in a session without a drawing, as text.
std::string array_cmd_outcome(const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
    // Success and failure both become text, so two outcomes can be compared with one string check
    // whichever way they went.
    return r.ok() ? r->get().dump() : r.error().text();
}

TEST(ArrayCommand, TheJsonTypeChoosesTheRunner) {
    struct Case {
        json args;
        const char* runner; // none: refused
    };
    // Keywords match in either case and by their short forms. A missing type, a type that is not
    // text, and arguments that are no object all mean rectangular. A lone "p" is refused because
    // it could be path or polar, and "rectangle" because it is not the beginning of "rectangular".
    const Case cases[] = {
        {json::object(), "arrayrect"},
        {{{"type", "Rect"}}, "arrayrect"},
        {{{"type", "r"}}, "arrayrect"},
        {{{"type", 3}}, "arrayrect"},
        {json::array(), "arrayrect"},
        {{{"type", "PO"}}, "arraypolar"},
        {{{"type", "polar"}}, "arraypolar"},
        {{{"type", "pa"}}, "arraypath"},
        {{{"type", "Path"}}, "arraypath"},
        {{{"type", "p"}}, nullptr},
        {{{"type", ""}}, nullptr},
        {{{"type", "rectangle"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        zendral_engine::Session session = zendral_engine::Session::empty();
        const auto got = zendral_engine::cmd::array::run_array(session, c.args);
        if (!c.runner) {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().text(), "invalid parameters for `array`: `type` must be "
                                          "\"rectangular\", \"polar\" or \"path\"");
            // A refused case has no runner, so the lookup by name below must not be reached with
            // its null.
            continue;
        }
        // The runner is fetched from the command table, which is where its own command name leads,
        // so the expectation follows that runner if its messages change.
        const zendral_engine::CommandSpec* spec = zendral_engine::find_command(c.runner);
        ASSERT_NE(spec, nullptr);
        // A second session, so that the first call cannot influence the one it is compared with.
        zendral_engine::Session other = zendral_engine::Session::empty();
        EXPECT_EQ(array_cmd_outcome(got), array_cmd_outcome(spec->run(other, c.args)));
    }
}

// Neither a type nor associativity is given, so this shows both defaults: a rectangular array that
// is associative.
TEST(ArrayCommand, ByJsonItMakesARectangularArray) {
    Sheet t;
    const Handle a = t.line({0, 0}, {2, 0});
    auto made = t.s.execute("array", {{"handles", {a.hex()}}, {"cols", 2}, {"rows", 1}});
    ASSERT_TRUE(made.ok()) << error_text(made);
    EXPECT_EQ(made->get()["created"], 1);
    EXPECT_EQ(made->get()["associative"], true);
}

TEST(ArrayCommand, TheTypePromptHandsTheObjectsToTheRectangularDialogue) {
    Sheet t;
    const Handle a = t.line({0, 0}, {10, 0});
    (void)t.h.echoed();
    // Selected before the command starts, which is why the first prompt is about the type and not
    // about objects.
    t.s.set_selection({a});
    t.type({"ar"});
    EXPECT_EQ(t.h.prompt(), "ARRAY Enter array type or [Rectangular/PAth/POlar] <Rectangular>:");
    // While the type is still open there is no shape to show, so the preview is empty.
    EXPECT_TRUE(t.s.preview({1, 1}).empty());

    // Enter takes the default, Rectangular, and the prompts that follow are those of the
    // rectangular dialogue under the name ARRAY.
    t.type({""});
    EXPECT_TRUE(t.said("Type = Rectangular  Associative = Yes"));
    EXPECT_EQ(t.h.prompt(), "ARRAY Select grip to edit array or "
                            "[ASsociative/Base point/COUnt/Spacing/COLumns/Rows/Levels/eXit] "
                            "<eXit>:");
    // The preview is the rectangular one: 11 copies of the line, 6 grips.
    EXPECT_EQ(t.s.preview({300, 300}).size(), 17u);
    // The count option with its two numbers, then Enter for the default eXit, which finishes the
    // array.
    t.type({"cou", "2", "1", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    std::size_t refs = 0;
    // An associative array is stored as a single Insert. The null test yields 0 or 1 for each
    // entity, so the sum counts the inserts among lines and anything else.
    for (const zendral_model::EntityPtr& e : t.drawing().model)
        refs += e->kind.get<zendral_model::Insert>() != nullptr;
    EXPECT_EQ(refs, 1u);
}

// Drives the machine directly, without the prompt host, so that kinds of input can be handed to it
// that typing would not produce at this point.
TEST(ArrayCommand, AtTheTypePromptOnlyAKeywordOrEnterIsAType) {
    Sheet t;
    const Handle a = t.line({0, 0}, {10, 0});
    t.s.set_selection({a});
    zendral_engine::cmd::array::ArrayM m;
    ASSERT_TRUE(m.begin(t.s).ok());
    EXPECT_EQ(m.objects, std::vector<Handle>{a});
    EXPECT_EQ(m.prompt(t.s).message, "Enter array type");
    // Even the text "rect" is refused, though JSON takes it as a type: here a choice has to arrive
    // as a Keyword. Each refusal leaves the machine at its prompt, so the same one can be used
    // throughout.
    for (const Input& in : {Input{Input::Point{{1, 1}}}, Input{Input::Text{"rect"}},
                            Input{Input::Selection{{a}}}}) {
        auto refused = m.input(t.s, in);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().text(), "Invalid option keyword.");
        EXPECT_EQ(m.handed, nullptr);
    }
    // Without a drawing the rectangular hand-over fails and nothing is
    // handed over.
    zendral_engine::Session none = zendral_engine::Session::empty();
    // Enter chooses Rectangular, but that dialogue cannot begin in this session. As handed stays
    // null, the choice can be made again with a drawing just below.
    auto no_doc = m.input(none, Input{Input::Enter{}});
    ASSERT_FALSE(no_doc.ok());
    EXPECT_EQ(no_doc.error().text(), "no active document");
    EXPECT_EQ(m.handed, nullptr);
    ASSERT_TRUE(m.input(t.s, Input{Input::Keyword{"Rectangular"}}).ok());
    ASSERT_NE(m.handed, nullptr);
    // The prompt now comes from the machine handed over to, while the name remains that of the
    // command the user started.
    EXPECT_EQ(m.name(), "ARRAY");
    EXPECT_EQ(m.prompt(t.s).message, "Select grip to edit array");
}

TEST(ArrayCommand, WithoutAPreselectionItSelectsBeforeTheType) {
    Sheet t;
    t.line({0, 0}, {10, 0});
    t.type({"array"});
    EXPECT_EQ(t.h.prompt(), "ARRAY Select objects:");
    // The point lies in the middle of the line from 0,0 to 10,0, so the click picks it; the Enter
    // after it ends the selection.
    ASSERT_TRUE(t.h.click({5, 0}).ok());
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "ARRAY Enter array type or [Rectangular/PAth/POlar] <Rectangular>:");
    t.type({"r"});
    // Searching backwards from position 0 can match at the start alone, so this tests how the
    // prompt begins and leaves its options open.
    EXPECT_EQ(t.h.prompt().rfind("ARRAY Select grip to edit array", 0), 0u) << t.h.prompt();
}

TEST(ArrayCommand, ThePolarAndPathChoicesHandOverToTheirDialogues) {
    struct Case {
        const char* typed;
        const char* echo; // none: nothing echoed at the hand-over
        const char* prompt_start;
    };
    const Case cases[] = {
        {"po", "Type = Polar  Associative = Yes", "ARRAY Specify center point of array"},
        {"pa", nullptr, "ARRAY Select path curve"},
    };
    // Each choice gets a new sheet, since the dialogue it opens is left unfinished.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Sheet t;
        const Handle a = t.line({0, 0}, {10, 0});
        t.s.set_selection({a});
        t.type({"array"});
        (void)t.h.echoed();
        t.type({c.typed});
        if (c.echo) {
            EXPECT_TRUE(t.said(c.echo));
        }
        EXPECT_EQ(t.h.prompt().rfind(c.prompt_start, 0), 0u) << t.h.prompt();
    }
    // The polar dialogue goes on to an array about the centre given.
    Sheet t;
    // The line starts 10 units from the centre given below, so its copies go round that centre
    // instead of turning on their own end.
    const Handle a = t.line({10, 0}, {12, 0});
    t.s.set_selection({a});
    // After the centre, one Enter accepts the array with its defaults and ends the command.
    t.type({"ar", "po", "0,0", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    std::size_t refs = 0;
    for (const zendral_model::EntityPtr& e : t.drawing().model)
        refs += e->kind.get<zendral_model::Insert>() != nullptr;
    EXPECT_EQ(refs, 1u);
}

} // namespace

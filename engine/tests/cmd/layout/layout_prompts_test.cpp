// The typed LAYOUT and layout.new: the option prompt and its keywords, the
// defaults each name prompt offers, the lines each option shows, refusals
// shown in their own words with the same question asked again, the listing
// with patterns, and the undo step a typed run leaves.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/layout/layout_prompts.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::edit_test::Sheet;
using zendral_model::Layout;
using zendral_model::Space;
using Lines = std::vector<std::string>;
namespace prompts = zendral_engine::cmd::layout::prompts;

// Full prompt line as the harness shows it, command name first. The word in angle brackets is what
// a bare Enter picks, here the Set option.
constexpr const char* kLayoutOptionPrompt =
    "LAYOUT Enter layout option or [Copy/Delete/New/Template/Rename/SAveas/Set/?] <set>:";

// A drawing with Layout1 and Layout2, the history read.
struct LayoutPromptSheet : Sheet {
    // Reading the history also empties it, so the first comparison in a test isn't mixed with
    // lines from opening the sheet.
    LayoutPromptSheet() { h.echoed(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Layout& l : drawing().layouts) out.push_back(l.name);
        return out;
    }
    // Lines typed, then what was echoed.
    Lines run(const std::vector<std::string>& lines) {
        // Type first, then read: the result holds everything echoed since the last read, not just
        // the answer to these lines. A test that used type() before must call h.echoed() if it
        // wants to compare only what follows.
        type(lines);
        return h.echoed();
    }
    // An empty optional means the Model tab; otherwise it holds the layout's name as stored. Needs
    // an open document, since it indexes docs directly.
    const std::optional<std::string>& tab() const { return s.docs[s.current].layout; }
    std::vector<std::string> undo_labels() const {
        std::vector<std::string> out;
        for (const auto& step : s.docs[s.current].undo) out.push_back(step.label);
        return out;
    }
};

TEST(LayoutPrompts, OptionPromptAndEnterTwiceShowsTheCurrentTabAgain) {
    // The first Enter takes <set>, the second takes the tab offered, so the run ends on the tab it
    // started from. A new sheet per spelling keeps the runs apart.
    for (const char* start : {"layout", "lo", "LAYOUT"}) {
        LayoutPromptSheet t;
        t.type({start});
        EXPECT_EQ(t.h.prompt(), kLayoutOptionPrompt) << start;
        t.type({""});
        EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout to make current <Model>:");
        t.type({""});
        EXPECT_EQ(t.h.prompt(), "Command:");
        EXPECT_EQ(t.tab(), std::nullopt);
    }
    LayoutPromptSheet t;
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout2"}}).ok());
    t.run({"layout", "", ""});
    EXPECT_EQ(t.tab(), "Layout2");
    // Switching tabs leaves no undo step, whether by layout.set or by the typed command.
    EXPECT_TRUE(t.undo_labels().empty());
}

TEST(LayoutPrompts, OptionRefusalsAndOptionsNotBuilt) {
    LayoutPromptSheet t;
    t.type({"layout"});
    t.h.echoed();
    // An unknown keyword keeps the command open at the same prompt, while the two options below
    // end it, which is why "layout" is typed again between them.
    EXPECT_EQ(t.run({"xyz"}), Lines{"Invalid option keyword."});
    EXPECT_EQ(t.h.prompt(), kLayoutOptionPrompt);
    EXPECT_EQ(t.run({"t"}), Lines{"LAYOUT Template is not available yet."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    t.type({"layout"});
    t.h.echoed();
    // Two letters are needed here, because "s" alone means Set.
    EXPECT_EQ(t.run({"sa"}), Lines{"LAYOUT SAveas is not available yet."});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(LayoutPrompts, SetSwitchesAndRefusesUnknownNamesInItsOwnWords) {
    LayoutPromptSheet t;
    // Using run() instead of type() throws away the echo of the command starting, so the next
    // comparison sees the refusal alone.
    t.run({"layout", "s"});
    EXPECT_EQ(t.run({"nope"}), Lines{"no layout `nope`"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout to make current <Model>:");
    t.type({"layout2"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.tab(), "Layout2");
    // "model" is accepted in any case and clears the stored layout name instead of looking up a
    // layout.
    t.run({"layout", "set", "model"});
    EXPECT_EQ(t.tab(), std::nullopt);
}

TEST(LayoutPrompts, NewTakesTheTypedNameOrTheNextFreeOne) {
    LayoutPromptSheet t;
    t.run({"layout", "n"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of new layout <Layout3>:");
    EXPECT_EQ(t.run({"model"}), Lines{"`Model` is reserved"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of new layout <Layout3>:");
    // Outer spaces are trimmed and the inner one is kept, giving "Plan A". Success prints nothing.
    EXPECT_EQ(t.run({"  Plan A  "}), Lines{});
    EXPECT_EQ(t.h.prompt(), "Command:");
    t.run({"layout", "new", ""});
    // "Plan A" uses up no number, so Enter still gives Layout3, the first free one after Layout1
    // and Layout2.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Layout1", "Layout2", "Plan A", "Layout3"}));
    // One step for each completed run; the refused "model" adds none.
    EXPECT_EQ(t.undo_labels(), (std::vector<std::string>{"Layout", "Layout"}));
    // Creating a layout doesn't switch to it.
    EXPECT_EQ(t.tab(), std::nullopt);
}

TEST(LayoutPrompts, CopyFromTheModelTabOffersTheFirstLayoutInTabOrder) {
    LayoutPromptSheet t;
    t.setup().layouts[0].tabOrder = 5; // Layout2 (2) now comes first
    t.run({"layout", "c"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to copy <Layout2>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout name for copy <Layout2 (2)>:");
    EXPECT_EQ(t.run({""}), Lines{"Layout \"Layout2\" copied to \"Layout2 (2)\"."});
    EXPECT_EQ(t.h.prompt(), "Command:");

    // A source typed in another case is named as stored; the copy's default
    // skips the name now taken.
    t.run({"layout", "copy", "LAYOUT2"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout name for copy <Layout2 (3)>:");
    // Names are compared without regard to case, so "layout1" clashes with Layout1, and the
    // refusal repeats the name as it was typed.
    EXPECT_EQ(t.run({"layout1"}), Lines{"layout `layout1` already exists"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout name for copy <Layout2 (3)>:");
    EXPECT_EQ(t.run({"Sheet 2"}), Lines{"Layout \"Layout2\" copied to \"Sheet 2\"."});
    // names() follows storage order, not tab order: Layout1 stays first despite its tabOrder of 5,
    // and copies are appended.
    EXPECT_EQ(t.names(),
              (std::vector<std::string>{"Layout1", "Layout2", "Layout2 (2)", "Sheet 2"}));
    EXPECT_EQ(t.undo_labels(), (std::vector<std::string>{"Layout", "Layout"}));
}

TEST(LayoutPrompts, CopyOfALayoutThatDoesNotExistAsksAgain) {
    LayoutPromptSheet t;
    t.run({"layout", "c"});
    // The inner space counts, so "Layout 1" doesn't find Layout1. The command stays at the source
    // question and never reaches the one for the copy's name.
    EXPECT_EQ(t.run({"Layout 1"}), Lines{"no layout `Layout 1`"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to copy <Layout1>:");
}

TEST(LayoutPrompts, RenameAsksForTheNewNameUntilItGetsOne) {
    LayoutPromptSheet t;
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "Layout2"}}).ok());
    t.run({"layout", "r"});
    // With a layout tab current, that layout is the default, not the first in tab order.
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout to rename <Layout2>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter new layout name:");
    // This question has no default, so Enter can't be taken as an answer.
    EXPECT_EQ(t.run({""}), Lines{"Requires a layout name."});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter new layout name:");
    EXPECT_EQ(t.run({"a*b"}), Lines{"invalid layout name `a*b`"});
    EXPECT_EQ(t.run({"Elevations"}), Lines{});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Layout1", "Elevations"}));
    // The document keeps its current tab by name, so renaming the current layout has to change
    // that name too, or the tab would point at a layout that no longer exists.
    EXPECT_EQ(t.tab(), "Elevations");
    EXPECT_EQ(t.undo_labels(), std::vector<std::string>{"Layout"});
}

TEST(LayoutPrompts, DeleteShowsWhatWentAndRefusesUnknownNames) {
    LayoutPromptSheet t;
    t.run({"layout", "d"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to delete <Layout1>:");
    EXPECT_EQ(t.run({"Sheet9"}), Lines{"no layout `Sheet9`"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to delete <Layout1>:");
    // Found in any case, but reported by its stored name.
    EXPECT_EQ(t.run({"LAYOUT2"}), Lines{"Layout \"Layout2\" deleted."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // The last layout stays, and the question comes back.
    t.run({"layout", "d"});
    EXPECT_EQ(t.run({""}), Lines{"a drawing must keep at least one layout"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to delete <Layout1>:");
    // The refusal left the question open; Escape ends the command without a further undo step.
    t.h.escape();
    EXPECT_EQ(t.names(), std::vector<std::string>{"Layout1"});
    EXPECT_EQ(t.undo_labels(), std::vector<std::string>{"Layout"});
}

TEST(LayoutPrompts, NamePromptsWithoutAnyLayoutRequireAName) {
    LayoutPromptSheet t;
    // With no layouts there is nothing to offer, so the prompts lose their angle brackets and
    // Enter is refused.
    t.setup().layouts.clear();
    t.run({"layout", "c"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter name of layout to copy:");
    EXPECT_EQ(t.run({""}), Lines{"Requires a layout name."});
    // Without Escape the next "layout" would be read as the answer to the open question.
    t.h.escape();
    t.run({"layout", "d"});
    EXPECT_EQ(t.run({""}), Lines{"Requires a layout name."});
    t.h.escape();
    t.run({"layout", "r"});
    EXPECT_EQ(t.run({""}), Lines{"Requires a layout name."});
    EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout to rename:");
}

TEST(LayoutPrompts, ListingInTabOrderWithPatterns) {
    LayoutPromptSheet t;
    // Stored out of tab order on purpose: Plan 2 comes first here but is listed last. Plan 1 and
    // Site share position 1 and are listed in the order given here.
    t.setup().layouts = {Layout::make("Plan 2", 2), Layout::make("Plan 1", 1),
                         Layout::make("Site", 1)};
    // Patterns are split at commas, trimmed and matched in any case: " plan # , p* " becomes "plan
    // #" and "p*". Both match Plan 1 and Plan 2, yet each is listed once. In " , " no pattern is
    // left, which lists everything, as Enter does.
    struct Case {
        std::string patterns; // "" is Enter
        Lines lines;
    } const cases[] = {
        {"", {"Active Layout: Model", "Layout: Plan 1", "Layout: Site", "Layout: Plan 2"}},
        {"zz*", {"Active Layout: Model", "No layout matches \"zz*\"."}},
        {" plan # , p* ", {"Active Layout: Model", "Layout: Plan 1", "Layout: Plan 2"}},
        {" , ", {"Active Layout: Model", "Layout: Plan 1", "Layout: Site", "Layout: Plan 2"}},
        {"s?te", {"Active Layout: Model", "Layout: Site"}},
    };
    for (const Case& c : cases) {
        t.run({"layout", "?"});
        EXPECT_EQ(t.h.prompt(), "LAYOUT Enter layout name(s) to list <*>:");
        EXPECT_EQ(t.run({c.patterns}), c.lines) << c.patterns;
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "site"}}).ok());
    // Starting a command echoes its own line, so it appears here; in the loop above, the first
    // run() had already read it.
    EXPECT_EQ(t.run({"layout", "?", "Plan 1"}),
              (Lines{"Command: LAYOUT", "Active Layout: Site", "Layout: Plan 1"}));
    EXPECT_TRUE(t.undo_labels().empty());
}

TEST(LayoutPrompts, CurrentLayoutForDefaults) {
    Session none = Session::empty();
    // No document is open, so the answer must come without indexing docs.
    EXPECT_EQ(prompts::current_layout(none), std::nullopt);
    LayoutPromptSheet t;
    t.setup().layouts = {Layout::make("B", 3), Layout::make("A", 1), Layout::make("A2", 1)};
    // On the Model tab the lowest tabOrder wins: B has 3, A and A2 both have 1, and A is stored
    // before A2.
    EXPECT_EQ(prompts::current_layout(t.s), "A");
    ASSERT_TRUE(t.s.execute("layout.set", {{"name", "b"}}).ok());
    EXPECT_EQ(prompts::current_layout(t.s), "B");
    t.setup().layouts.clear();
    // The tab still names B after the list is cleared; resetting it puts the document on the Model
    // tab with no layouts at all.
    t.s.docs[t.s.current].layout.reset();
    EXPECT_EQ(prompts::current_layout(t.s), std::nullopt);
}

TEST(LayoutPrompts, TypedLayoutNewAsksOnlyForTheName) {
    LayoutPromptSheet t;
    t.type({"layout.new"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT.NEW Enter name of new layout <Layout3>:");
    t.h.echoed();
    // This command words the clash differently from LAYOUT's New option, with a prefix and double
    // quotes, but also asks again.
    EXPECT_EQ(t.run({"layout1"}),
              Lines{"LAYOUT: layout \"layout1\" already exists"});
    EXPECT_EQ(t.h.prompt(), "LAYOUT.NEW Enter name of new layout <Layout3>:");
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Layout1", "Layout2", "Layout3"}));
    EXPECT_EQ(t.drawing().layouts.back().entities.size(), 1u); // with its viewport
    t.run({"layout.new", "North"});
    EXPECT_EQ(t.names().back(), "North");
    // The undo label differs too: "New Layout" here, "Layout" for runs of the LAYOUT command.
    EXPECT_EQ(t.undo_labels(), (std::vector<std::string>{"New Layout", "New Layout"}));
}

TEST(LayoutPrompts, EveryStageAnswersEscapeWithCancel) {
    // Each option leads to its own first question, and Escape is pressed there. run() has emptied
    // the history, so the cancel line is all that remains to compare.
    for (const char* option : {"c", "d", "n", "r", "s", "?"}) {
        LayoutPromptSheet t;
        t.run({"layout", option});
        t.h.escape();
        EXPECT_EQ(t.h.echoed(), Lines{"*Cancel*"}) << option;
        EXPECT_EQ(t.h.prompt(), "Command:") << option;
        EXPECT_EQ(t.names(), (std::vector<std::string>{"Layout1", "Layout2"})) << option;
    }
}

TEST(LayoutPrompts, WithoutADrawingTheDefaultsFallBackAndNamesFindNothing) {
    Session none = Session::empty();
    // Stages are set directly because no command is typed here. A copy's name gets no default even
    // though its source is known, while a new layout falls back to Layout1. These texts lack the
    // command name, which the harness adds in front.
    const std::pair<prompts::Stage, std::string> shown[] = {
        {prompts::stage::CopyFrom{}, "Enter name of layout to copy:"},
        {prompts::stage::CopyTo{"Plan"}, "Enter layout name for copy:"},
        {prompts::stage::New{}, "Enter name of new layout <Layout1>:"},
        {prompts::stage::Set{}, "Enter layout to make current <Model>:"},
        {prompts::stage::List{}, "Enter layout name(s) to list <*>:"},
    };
    for (const auto& [stage, text] : shown) {
        prompts::LayoutM m;
        m.stage = stage;
        EXPECT_EQ(m.prompt(none).display(), text);
    }
    EXPECT_EQ(zendral_engine::cmd::layout::NewLayoutM().prompt(none).display(),
              "Enter name of new layout <Layout1>:");

    const zendral_engine::Input named{zendral_engine::Input::Text{"Plan"}};
    // Each stage that looks up a name fails with the same error and stays where it was. index()
    // compares only which stage is held, not its contents.
    for (const prompts::Stage& stage :
         {prompts::Stage{prompts::stage::CopyFrom{}}, prompts::Stage{prompts::stage::RenameFrom{}},
          prompts::Stage{prompts::stage::List{}}}) {
        prompts::LayoutM m;
        m.stage = stage;
        auto r = m.input(none, named);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "no active document");
        EXPECT_EQ(m.stage.index(), stage.index());
    }
}

} // namespace

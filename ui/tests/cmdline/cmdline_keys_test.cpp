// The command line's keys, history recall, options menu and submission,
// driven with ordered events and no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cmdline_rig.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline::test {
namespace {

using zendral_model::Handle;
using zendral_engine::Accept;

// The prompt accepts a bare Enter as well as a point. An empty list is allowed and gives a prompt
// without keywords.
Prompt point_prompt_with(std::vector<std::string> keywords) {
    return Prompt::make("Specify next point", Accept{.point = true, .enter = true})
        .kw(std::move(keywords));
}

TEST(CmdLineKeys, TypedTextCollectsAndEnterSubmitsIt) {
    Rig rig;
    // The release of Enter is sent along to show that it does not submit a second time: the line
    // is routed once.
    rig.keys({text("li"), text("ne"), press(Key::Enter), release(Key::Enter)});
    EXPECT_EQ(rig.routed, std::vector<std::string>{"line"});
    EXPECT_EQ(rig.line.submitted, std::vector<std::string>{"line"});
    EXPECT_EQ(rig.line.buffer, "");
}

TEST(CmdLineKeys, SpaceSubmitsExceptInATextOnlyPrompt) {
    Rig rig;
    rig.keys({text("circle"), text(" ")});
    EXPECT_EQ(rig.routed, std::vector<std::string>{"circle"});

    Rig texty;
    texty.run_probe(Prompt::make("Enter text", Accept{.text = true}));
    // The blank comes as an event of its own, the form that submitted "circle" above, so it is the
    // text-only prompt that turns it into a character here.
    texty.keys({text("two"), text(" "), text("words")});
    EXPECT_TRUE(texty.routed.empty());
    EXPECT_EQ(texty.line.buffer, "two words");
    texty.keys({press(Key::Enter)});
    EXPECT_EQ(texty.routed, std::vector<std::string>{"two words"});
}

// Each character its own text event, as the keyboard types them.
std::vector<InputEvent> typed(std::string_view chars) {
    // The split matters: a text event of several characters is appended whole, so a blank inside
    // it would not reach the rule that submits.
    std::vector<InputEvent> out;
    for (char c : chars) out.push_back(text(std::string(1, c)));
    return out;
}

// While a Lisp expression or a JSON object is being typed a blank is a
// character of it; everywhere else it submits.
TEST(CmdLineKeys, LispAndJsonTextKeepTheirBlanks) {
    using Strings = std::vector<std::string>;
    Rig lisp;
    // The expression is already closed when the last blank arrives, yet the blank is kept and
    // Enter is needed. A JSON object differs: a blank after its closing brace submits.
    lisp.keys(typed("(+ 1 2) "));
    EXPECT_TRUE(lisp.routed.empty());
    EXPECT_EQ(lisp.line.buffer, "(+ 1 2) ");
    lisp.keys({press(Key::Enter)});
    EXPECT_EQ(lisp.routed, Strings{"(+ 1 2) "});

    Rig json;
    // The blank after the command's name starts it; the object then holds
    // its blanks until it closes, and a blank after it submits again.
    json.keys(typed(R"~(line {"points": [[0, 0], [1, 1]]} )~"));
    EXPECT_EQ(json.routed, (Strings{"line", R"~({"points": [[0, 0], [1, 1]]})~"}));

    // An inch mark opens no string; a bracket inside a JSON string counts
    // for nothing.
    Rig other;
    // The blank after 5'6" submits, which it could not do if the inch mark had opened a string. In
    // the object the ] sits inside a string, so it does not upset the nesting, and the blank after
    // } submits.
    other.keys(typed(R"~(5'6" {"a": "] x"} )~"));
    EXPECT_EQ(other.routed, (Strings{R"~(5'6")~", R"~({"a": "] x"})~"}));

    // The options menu's blank does not pick a keyword inside Lisp text.
    Rig menu;
    menu.run_probe(point_prompt_with({"Undo", "Close"}));
    menu.keys(typed("(+ 1"));
    // Down opens the keyword menu even though the buffer already holds text.
    menu.keys({press(Key::Down)});
    ASSERT_TRUE(menu.line.options.has_value());
    // The blank closes the menu and joins the buffer; the empty probe log shows that the
    // highlighted keyword was not fed to the command.
    menu.keys(typed(" "));
    EXPECT_FALSE(menu.line.options.has_value());
    EXPECT_EQ(menu.line.buffer, "(+ 1 ");
    EXPECT_TRUE(probe_log().inputs.empty());
}

// Enter on an open Lisp or JSON line waits for more: the line break is a
// blank between words and adds nothing inside a string; Escape clears it.
TEST(CmdLineKeys, EnterOnAnOpenLineWaitsForMore) {
    using Strings = std::vector<std::string>;
    Rig rig;
    // One parenthesis is open, so Enter adds a blank in place of submitting: "(setq a" becomes
    // "(setq a ", and typing "5)" completes it to "(setq a 5)".
    rig.keys(typed("(setq a"));
    rig.keys({press(Key::Enter)});
    EXPECT_TRUE(rig.routed.empty());
    EXPECT_EQ(rig.line.buffer, "(setq a ");
    rig.keys(typed("5)"));
    rig.keys({press(Key::Enter)});
    EXPECT_EQ(rig.routed, Strings{"(setq a 5)"});

    rig.keys(typed(R"~((princ "ab)~"));
    // The line breaks off inside a string, so Enter adds nothing and "ab" and "cd" join to "abcd".
    // The keypad's Enter follows the same rule as the main one.
    rig.keys({press(Key::KeypadEnter)});
    rig.keys(typed(R"~(cd"))~"));
    rig.keys({press(Key::Enter)});
    EXPECT_EQ(rig.routed.back(), R"~((princ "abcd"))~");

    // The blank after "line" submits that word by itself, so the buffer then holds just the
    // object. That is the third routed line counted below; Escape drops the object without routing
    // it.
    rig.keys(typed(R"~(line {"points": [)~"));
    rig.keys({press(Key::Enter)});
    EXPECT_EQ(rig.line.buffer, R"~({"points": [ )~");
    rig.keys({press(Key::Escape)});
    EXPECT_EQ(rig.line.buffer, "");
    EXPECT_EQ(rig.routed.size(), 3u);

    // A text-only prompt takes its line as it is: Enter submits.
    Rig texty;
    // The unclosed parenthesis would hold the line open at an idle prompt, but here it is plain
    // text.
    texty.run_probe(Prompt::make("Enter text", Accept{.text = true}));
    texty.keys(typed("(see note"));
    texty.keys({press(Key::Enter)});
    EXPECT_EQ(texty.routed, Strings{"(see note"});
}

TEST(CmdLineKeys, SeveralCharactersAtOnceAreAppendedAsTheyStand) {
    Rig rig;
    // A blank submits when it is an event of its own, not when it arrives among other characters,
    // so "a b" stays in the buffer.
    rig.keys({text("a b"), text("ä€")});
    EXPECT_EQ(rig.line.buffer, "a bä€");
    EXPECT_TRUE(rig.routed.empty());
}

TEST(CmdLineKeys, BackspaceRemovesTheLastCodePoint) {
    Rig rig;
    // In UTF-8 ä takes two bytes and € three, so removing a single byte would leave a broken
    // character behind.
    rig.line.buffer = "xä€";
    rig.keys({press(Key::Backspace)});
    EXPECT_EQ(rig.line.buffer, "xä");
    // Two characters are left for three presses; the last one meets an empty buffer and must do no
    // harm.
    rig.keys({press(Key::Backspace), press(Key::Backspace), press(Key::Backspace)});
    EXPECT_EQ(rig.line.buffer, "");
}

TEST(CmdLineKeys, UpAndDownBrowseTheSubmittedLines) {
    Rig rig;
    rig.line.submitted = {"one", "two", "three"};
    std::vector<std::string> shown;
    // Browsing starts at the newest line. The second Down steps past it, which empties the buffer
    // and ends the recall.
    for (Key k : {Key::Up, Key::Up, Key::Down, Key::Down}) {
        rig.keys({press(k)});
        shown.push_back(rig.line.buffer);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"three", "two", "three", ""}));
    EXPECT_FALSE(rig.line.recall.has_value());

    // Up stops at the oldest line.
    rig.keys({press(Key::Up), press(Key::Up), press(Key::Up), press(Key::Up)});
    EXPECT_EQ(rig.line.buffer, "one");
    // The recall position is an index into submitted, with 0 for the oldest line. Four presses on
    // three lines stay at 0 and do not run below it.
    EXPECT_EQ(rig.line.recall, 0u);
}

TEST(CmdLineKeys, UpWithNothingSubmittedOrWithAModifierDoesNothing) {
    Rig rig;
    rig.line.buffer = "typed";
    rig.keys({press(Key::Up)});
    EXPECT_EQ(rig.line.buffer, "typed");
    rig.line.submitted = {"old"};
    // There is now a line to recall, so the modifier alone is what stops Up from showing it.
    rig.keys({press(Key::Up, Modifiers{.shift = true})});
    EXPECT_EQ(rig.line.buffer, "typed");
    EXPECT_FALSE(rig.line.recall.has_value());
}

TEST(CmdLineKeys, EscapeKeepsTheRecallPosition) {
    Rig rig;
    rig.line.submitted = {"one", "two", "three"};
    // Two presses of Up reach "two". Escape empties the buffer but not the position, so the next
    // Up goes on to "one" and does not start again at "three".
    rig.keys({press(Key::Up), press(Key::Up), press(Key::Escape)});
    EXPECT_EQ(rig.line.buffer, "");
    rig.keys({press(Key::Up)});
    EXPECT_EQ(rig.line.buffer, "one");
}

TEST(CmdLineKeys, SubmittingEndsBrowsingAndKeepsTwoHundredLines) {
    Rig rig;
    // One line more than the limit pushes out the oldest: "l1" is dropped, leaving "l2" to "l201".
    for (int i = 1; i <= 201; ++i) {
        rig.line.buffer = "l" + std::to_string(i);
        submit(rig.env);
    }
    ASSERT_EQ(rig.line.submitted.size(), 200u);
    EXPECT_EQ(rig.line.submitted.front(), "l2");
    EXPECT_EQ(rig.line.submitted.back(), "l201");

    rig.keys({press(Key::Up)});
    ASSERT_TRUE(rig.line.recall.has_value());
    // The lock is set by hand, equal to the recalled text, so that submit has both a recall
    // position and a lock to clear.
    rig.line.locked_second = "l201";
    submit(rig.env);
    EXPECT_FALSE(rig.line.recall.has_value());
    EXPECT_FALSE(rig.line.locked_second.has_value());
}

TEST(CmdLineKeys, OnlyIdleNonBlankLinesAreRemembered) {
    Rig rig;
    rig.line.buffer = "   ";
    submit(rig.env);
    EXPECT_TRUE(rig.line.submitted.empty());
    EXPECT_EQ(rig.routed, std::vector<std::string>{"   "}); // still handed over

    // While a command runs, the line is an answer to its prompt and not a command, so it is routed
    // but kept out of the recall list.
    rig.run_probe(Prompt::make("Specify a point", Accept{.point = true}));
    rig.line.buffer = "3,4";
    submit(rig.env);
    EXPECT_TRUE(rig.line.submitted.empty());
    EXPECT_EQ(rig.routed.back(), "3,4");

    rig.session.lisp.request_prompt = [](const zendral_engine::Session&) {
        return std::optional<Prompt>(Prompt::make("Lisp asks", Accept{.text = true}));
    };
    // Cancelling ends the probe command, so the Lisp prompt is the one thing left that keeps the
    // line from counting as idle.
    rig.session.cancel();
    rig.line.buffer = "answer";
    submit(rig.env);
    EXPECT_TRUE(rig.line.submitted.empty());
}

TEST(CmdLineKeys, EnterOnAnEmptyBufferGivesTheSessionEnter) {
    Rig rig;
    // With live set the routed text takes effect on the session, which the flipped grid setting
    // shows.
    rig.live = true;
    const bool grid = rig.session.settings.gridmode;
    rig.keys({text("grid"), press(Key::Enter)});
    EXPECT_NE(rig.session.settings.gridmode, grid);
    rig.keys({press(Key::Enter)}); // repeats the last command
    EXPECT_EQ(rig.session.settings.gridmode, grid);
    // The second Enter flipped the setting back without adding a routed line: an empty buffer goes
    // to the session's own Enter, not through the router.
    EXPECT_EQ(rig.routed, std::vector<std::string>{"grid"});
}

TEST(CmdLineKeys, AnErrorFromEnterIsEchoed) {
    Rig rig;
    rig.session.last_command = "erase.selection"; // refused without a selection
    // Enter on the empty buffer repeats last_command, and the refusal has to reach the history
    // where the user can see it.
    rig.keys({press(Key::Enter)});
    ASSERT_FALSE(rig.session.history.empty());
    // Named as the user types the command, not by its dotted id.
    EXPECT_TRUE(rig.session.history.back().starts_with("ERASE"))
        << rig.session.history.back();
}

TEST(CmdLineKeys, EscapeEmptiesTheBufferAndCancelsTheCommand) {
    Rig rig;
    rig.run_probe(Prompt::make("Specify a point", Accept{.point = true}));
    rig.line.buffer = "12";
    // With no menu open, one press does both: it empties the buffer and cancels the running
    // command.
    rig.keys({press(Key::Escape)});
    EXPECT_EQ(rig.line.buffer, "");
    EXPECT_FALSE(rig.session.running.has_value());
    EXPECT_EQ(rig.session.history.back(), "*Cancel*");
}

TEST(CmdLineKeys, DeleteErasesTheSelectionOnlyFromAnEmptyIdleLine) {
    struct Case {
        std::string buffer;
        bool running;
        bool erases;
    };
    // The second and third cases each break one condition of the first: the line must be empty and
    // no command may be running.
    const Case cases[] = {{"", false, true}, {"x", false, false}, {"", true, false}};
    for (const Case& c : cases) {
        Rig rig;
        if (c.running) rig.run_probe(Prompt::make("Specify a point", Accept{.point = true}));
        rig.line.buffer = c.buffer;
        rig.keys({press(Key::Delete)});
        EXPECT_EQ(rig.ran.size(), c.erases ? 1u : 0u) << "buffer '" << c.buffer << "'";
        if (c.erases) {
            EXPECT_EQ(rig.ran[0].first, "erase.selection");
        }
        // Delete does not edit the typed text either; the "x" is still there.
        EXPECT_EQ(rig.line.buffer, c.buffer);
    }
}

TEST(CmdLineKeys, BackspaceOnMacErasesTheSelectionUnderItsConditions) {
    struct Case {
        const char* what;
        bool mac = true;
        bool repeat = false;
        Modifiers mods;
        bool selection = true;
        bool erases = true;
    };
    const Case cases[] = {
        {"a plain press", true, false, {}, true, true},
        {"shift does not matter", true, false, Modifiers{.shift = true}, true, true},
        {"not on other platforms", false, false, {}, true, false},
        {"a repeat", true, true, {}, true, false},
        {"with ctrl", true, false, Modifiers{.ctrl = true}, true, false},
        {"with alt", true, false, Modifiers{.alt = true}, true, false},
        {"with the command key", true, false, Modifiers{.super = true}, true, false},
        {"nothing selected", true, false, {}, false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The platform is a field of the environment, so the Mac behaviour can be tested on any
        // system.
        rig.env.mac = c.mac;
        if (c.selection) rig.session.set_selection({Handle{0x100}});
        // The buffer is empty in every case, so Backspace has no text to remove and the listed
        // conditions alone decide.
        rig.keys({press(Key::Backspace, c.mods, c.repeat)});
        EXPECT_EQ(rig.ran.size(), c.erases ? 1u : 0u) << c.what;
    }
}

TEST(CmdLineKeys, BackspaceThatEmptiedTypedTextDoesNotGoOnToErase) {
    Rig rig;
    rig.env.mac = true;
    rig.session.set_selection({Handle{0x100}});
    rig.keys({text("line")});
    // Four presses remove the four letters of "line". The next press finds an empty buffer but
    // still must not erase, so someone who presses once too often keeps the selected objects.
    rig.keys({press(Key::Backspace), press(Key::Backspace), press(Key::Backspace),
              press(Key::Backspace)});
    EXPECT_EQ(rig.line.buffer, "");
    rig.keys({press(Key::Backspace)});
    EXPECT_TRUE(rig.ran.empty());

    // A new selection re-arms it.
    rig.session.set_selection({Handle{0x101}});
    rig.keys({press(Key::Backspace)});
    EXPECT_EQ(rig.ran.size(), 1u);
}

TEST(CmdLineKeys, NothingHappensWhileATextFieldHasTheKeyboard) {
    Rig rig;
    rig.line.submitted = {"old"};
    // The last argument says that a text field has the keyboard. The events are passed to keyboard
    // directly so that it can be set.
    keyboard(rig.env, std::vector<InputEvent>{text("x"), press(Key::Up), press(Key::Enter)}, true);
    EXPECT_EQ(rig.line.buffer, "");
    EXPECT_TRUE(rig.routed.empty());
}

TEST(CmdLineKeys, CaptureTabTurnsPressesIntoTabTextAndDropsReleases) {
    // Five events go in and four come out, in their old order. The release of Tab is dropped, both
    // presses become the text "\t", with Shift lost from the first, and the press of A passes
    // unchanged.
    std::vector<InputEvent> events{press(Key::Tab, Modifiers{.shift = true}), text("a"),
                                   release(Key::Tab), press(Key::A), press(Key::Tab)};
    capture_tab(events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<TextInput>(events[0]).text, "\t");
    EXPECT_EQ(std::get<TextInput>(events[1]).text, "a");
    EXPECT_EQ(std::get<KeyEvent>(events[2]).key, Key::A);
    EXPECT_EQ(std::get<TextInput>(events[3]).text, "\t");
}

TEST(CmdLineKeys, ACapturedTabCompletesTheCommandName) {
    Rig rig;
    std::vector<InputEvent> events{text("zo"), press(Key::Tab), release(Key::Tab)};
    // capture_tab edits the vector in place, so it has to run before the events are handed to the
    // line. The order is kept, so "zo" is in the buffer when the tab is handled.
    capture_tab(events);
    rig.keys(events);
    EXPECT_EQ(rig.line.buffer, "ZOOM");
}

// --- The options menu of the prompt's keywords ---

TEST(CmdLineOptions, DownOpensTheMenuAndTheArrowsWrapAround) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo", "Close", "Exit"}));
    rig.keys({press(Key::Down)});
    ASSERT_TRUE(rig.line.options.has_value());
    EXPECT_EQ(rig.line.options->keywords, (std::vector<std::string>{"Undo", "Close", "Exit"}));
    std::vector<std::size_t> seen;
    // The menu opens at index 0. Down gives 1, 2 and then wraps to 0; Up wraps back to 2 and then
    // gives 1.
    for (Key k : {Key::Down, Key::Down, Key::Down, Key::Up, Key::Up}) {
        rig.keys({press(k)});
        seen.push_back(rig.line.options->index);
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 0, 2, 1}));
}

// Each block breaks one condition and leaves the others met, so a failure points to the condition
// that was ignored.
TEST(CmdLineOptions, DownOpensNothingWithoutKeywordsOrDynamicPromptOrWithAHotGrip) {
    {
        Rig rig;
        rig.run_probe(point_prompt_with({}));
        rig.keys({press(Key::Down)});
        EXPECT_FALSE(rig.line.options.has_value());
    }
    {
        Rig rig;
        rig.session.settings.dynprompt = false;
        rig.run_probe(point_prompt_with({"Undo"}));
        rig.keys({press(Key::Down)});
        EXPECT_FALSE(rig.line.options.has_value());
    }
    {
        Rig rig;
        rig.env.grip_hot = true;
        rig.run_probe(point_prompt_with({"Undo"}));
        rig.keys({press(Key::Down)});
        EXPECT_FALSE(rig.line.options.has_value());
    }
}

TEST(CmdLineOptions, EnterOrSpacePicksTheHighlightedKeyword) {
    for (const InputEvent& pick : {press(Key::Enter), text(" ")}) {
        Rig rig;
        rig.run_probe(point_prompt_with({"Undo", "Close"}));
        rig.line.buffer = "";
        // The first Down opens the menu on "Undo" and the second moves to "Close", so the key that
        // follows picks the second keyword.
        rig.keys({press(Key::Down), press(Key::Down), pick});
        EXPECT_FALSE(rig.line.options.has_value());
        ASSERT_EQ(probe_log().inputs.size(), 1u);
        EXPECT_EQ(probe_log().inputs[0], (Input{Input::Keyword{"Close"}}));
        EXPECT_TRUE(rig.routed.empty()); // nothing was submitted besides
    }
}

TEST(CmdLineOptions, EscapeFirstClosesTheMenuThenCancels) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo"}));
    // The menu uses up the first Escape, so the command is still running after it; the next press
    // cancels.
    rig.keys({press(Key::Down), press(Key::Escape)});
    EXPECT_FALSE(rig.line.options.has_value());
    EXPECT_TRUE(rig.session.running.has_value());
    rig.keys({press(Key::Escape)});
    EXPECT_FALSE(rig.session.running.has_value());
}

TEST(CmdLineOptions, TypingOrAnotherKeyClosesTheMenuAndStillActs) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo"}));
    rig.keys({press(Key::Down), text("5")});
    EXPECT_FALSE(rig.line.options.has_value());
    EXPECT_EQ(rig.line.buffer, "5");

    // The buffer holds "5" from the step before. Down still opens the menu, and Backspace both
    // closes it and removes the character.
    rig.keys({press(Key::Down), press(Key::Backspace)});
    EXPECT_FALSE(rig.line.options.has_value());
    EXPECT_EQ(rig.line.buffer, "");

    // Releases and Up with a modifier leave it open.
    rig.keys({press(Key::Down), release(Key::Down), press(Key::Up, Modifiers{.ctrl = true})});
    ASSERT_TRUE(rig.line.options.has_value());
    EXPECT_EQ(rig.line.options->index, 0u);
}

TEST(CmdLineOptions, TheMenuClosesWhenThePromptsKeywordsChange) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo"}));
    rig.keys({press(Key::Down)});
    ASSERT_TRUE(rig.line.options.has_value());
    probe_log().prompt = point_prompt_with({"Undo", "Close"});
    // An empty event list still runs the check of the menu against the prompt, so the menu closes
    // without a key being pressed.
    rig.keys({});
    EXPECT_FALSE(rig.line.options.has_value());

    rig.keys({press(Key::Down)});
    // The keywords stay the same this time; turning dynamic input off is enough to close the menu.
    rig.session.settings.dynmode = false;
    rig.keys({});
    EXPECT_FALSE(rig.line.options.has_value());
}

TEST(CmdLineOptions, PickingAnOutOfRangeIndexPicksNothing) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo"}));
    rig.keys({press(Key::Down)});
    // There is one keyword, so index 5 lies past the end. Enter must not read the list there; it
    // feeds nothing and leaves the menu open.
    rig.line.options->index = 5; // as the canvas might leave it
    rig.keys({press(Key::Enter)});
    EXPECT_TRUE(probe_log().inputs.empty());
    EXPECT_TRUE(rig.line.options.has_value());
}

TEST(CmdLineOptions, PickOptionEmptiesTheBufferAndFeedsTheKeyword) {
    Rig rig;
    rig.run_probe(point_prompt_with({"Undo", "Close"}));
    // The half-typed text is dropped: it is not joined to the keyword, and the command receives
    // "Undo" as its single input.
    rig.line.buffer = "partial";
    rig.line.options = dyninput::OptionsMenu::open({"Undo", "Close"});
    pick_option(rig.env, "Undo");
    EXPECT_EQ(rig.line.buffer, "");
    EXPECT_FALSE(rig.line.options.has_value());
    ASSERT_EQ(probe_log().inputs.size(), 1u);
    EXPECT_EQ(probe_log().inputs[0], (Input{Input::Keyword{"Undo"}}));
}

// --- Dynamic input through the command line ---

DynInput fake_grammar(std::vector<std::string>* completed) {
    // A small grammar with "," and "<" as separators takes the place of the real one, so these
    // tests check when the command line calls each function and not how values are parsed. The
    // vector is held by pointer and must still exist whenever complete runs.
    DynInput dyn;
    dyn.first_only = [](std::string_view t, const DynFrame&) {
        return t.find_first_of(",<") == std::string_view::npos;
    };
    dyn.can_lock_second = [](std::string_view t, const DynFrame&) {
        // A lock needs text on both sides of the separator: "10<30" qualifies, while "5<" does
        // not, since nothing follows the sign.
        const std::size_t sep = t.find_first_of(",<");
        return sep != std::string_view::npos && sep > 0 && sep + 1 < t.size();
    };
    dyn.complete = [completed](std::string_view t, const DynFrame& f, Vec2 cursor,
                               Vec2) -> std::optional<std::string> {
        // Each call is recorded with its text, whether there was a base, and the cursor's x cut to
        // an integer, so a test can tell which cursor was handed over.
        completed->push_back(std::string(t) + (f.base ? " from base" : "") + " at " +
                             std::to_string(static_cast<int>(cursor.x)));
        // Text without "<" does not complete, which gives the tests a way to reach the path where
        // the line is submitted as typed.
        if (t.find('<') == std::string_view::npos) return std::nullopt;
        return "@" + std::string(t);
    };
    return dyn;
}

TEST(CmdLineDyn, TabAppendsTheSeparatorOfThePrompt) {
    struct Case {
        std::optional<Vec2> base;
        bool cartesian;
        std::string typed;
        std::string expected;
    };
    // Tab appends "<" when the prompt has a base point and Cartesian entry is off. With Cartesian
    // entry on, or without a base, it appends ",".
    const Case cases[] = {
        {Vec2{1, 1}, false, "", "<"},
        {Vec2{1, 1}, false, "5", "5<"},
        {Vec2{1, 1}, true, "5", "5,"},
        {std::nullopt, false, "5", "5,"},
    };
    for (const Case& c : cases) {
        Rig rig;
        std::vector<std::string> completed;
        rig.env.dyn = fake_grammar(&completed);
        rig.session.settings.dynpiCartesian = c.cartesian;
        Prompt p = Prompt::make("Specify next point", Accept{.point = true});
        p.base = c.base;
        rig.run_probe(p);
        rig.line.buffer = c.typed;
        tab(rig.env);
        EXPECT_EQ(rig.line.buffer, c.expected) << "typed '" << c.typed << "'";
    }
}

TEST(CmdLineDyn, TabLocksAValidSecondValueUntilTheBufferChanges) {
    Rig rig;
    std::vector<std::string> completed;
    rig.env.dyn = fake_grammar(&completed);
    rig.run_probe(Prompt::make("Specify next point", Accept{.point = true}));
    rig.line.buffer = "10<30";
    tab(rig.env);
    EXPECT_EQ(rig.line.buffer, "10<30");
    EXPECT_TRUE(rig.line.second_locked());
    // The text becomes "10<305", no longer the text that was locked, so the lock lapses.
    rig.keys({text("5")});
    EXPECT_FALSE(rig.line.second_locked());
}

TEST(CmdLineDyn, TabGoesToGripBoxesThenSnapCyclingFirst) {
    Rig rig;
    int cycles = 0;
    rig.env.cycle_snap = [&] { ++cycles; };
    // The snap is ready from the start, so the count of 0 below shows that the grip boxes were
    // asked first and took the key.
    rig.env.snap_result = true;
    rig.env.grip_tab = [] { return true; };
    rig.line.buffer = "";
    tab(rig.env);
    EXPECT_EQ(cycles, 0);

    rig.env.grip_tab = [] { return false; };
    tab(rig.env);
    EXPECT_EQ(cycles, 1);

    // With text typed the snap result plays no part: the name is completed.
    rig.line.buffer = "zo";
    tab(rig.env);
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(rig.line.buffer, "ZOOM");
}

TEST(CmdLineDyn, TabWithoutAMatchChangesNothing) {
    Rig rig;
    rig.line.buffer = "qqqq";
    tab(rig.env);
    EXPECT_EQ(rig.line.buffer, "qqqq");
}

TEST(CmdLineDyn, EnterCompletesTheValuesIntoAPoint) {
    Rig rig;
    std::vector<std::string> completed;
    rig.env.dyn = fake_grammar(&completed);
    rig.env.world_cursor = Vec2{7, 0};
    Prompt p = Prompt::make("Specify next point", Accept{.point = true});
    p.base = Vec2{0, 0};
    rig.run_probe(p);
    // The prompt has a base and the canvas cursor is at x = 7, so complete records "5< from base
    // at 7". It returns "@5<", and that is routed in place of the typed text.
    rig.keys({text("5<"), press(Key::Enter)});
    EXPECT_EQ(completed, std::vector<std::string>{"5< from base at 7"});
    EXPECT_EQ(rig.routed, std::vector<std::string>{"@5<"});

    // Text that does not complete is submitted as typed; without the canvas's
    // cursor the session's last cursor is used.
    rig.env.world_cursor.reset();
    rig.session.cursor = Vec2{3, 0};
    rig.keys({text("4,2"), press(Key::Enter)});
    EXPECT_EQ(completed.back(), "4,2 from base at 3");
    EXPECT_EQ(rig.routed.back(), "4,2");
}

TEST(CmdLineDyn, GripBoxesTakeEnterFirst) {
    Rig rig;
    // Returning true means the grip boxes have dealt with Enter, so submit stops there and leaves
    // the buffer as it was.
    rig.env.grip_submit = [] { return true; };
    rig.line.buffer = "12";
    submit(rig.env);
    EXPECT_EQ(rig.line.buffer, "12");
    EXPECT_TRUE(rig.routed.empty());
}

TEST(CmdLineDyn, TheFrameNeedsDynamicInputAndAPlainPointPrompt) {
    struct Case {
        const char* what;
        Prompt prompt;
        bool dynmode = true;
        bool selecting = false;
        bool frame = true;
    };
    Prompt based = Prompt::make("Specify next point", Accept{.point = true});
    based.base = Vec2{2, 3};
    // The first case relies on the defaults, and the others each break one condition. In the last,
    // the prompt takes a point and nothing else, so its message about selecting is what rules the
    // frame out.
    const Case cases[] = {
        {"a point prompt", based},
        {"dynamic input off", based, false, false, false},
        {"a selection window being dragged", based, true, true, false},
        {"no point", Prompt::make("Enter a value", Accept{.number = true}), true, false, false},
        {"a selection prompt", Prompt::make("Pick", Accept{.point = true, .select = true}), true,
         false, false},
        {"a message about selecting", Prompt::make("Select a corner", Accept{.point = true}), true,
         false, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.session.settings.dynmode = c.dynmode;
        // Turned on so that the frame compared below carries a setting as well as the prompt's
        // base point.
        rig.session.settings.dynpiAbsolute = true;
        rig.env.window_selecting = c.selecting;
        rig.run_probe(c.prompt);
        const std::optional<DynFrame> frame = dyn_frame(rig.env);
        EXPECT_EQ(frame.has_value(), c.frame) << c.what;
        if (frame) {
            EXPECT_EQ(*frame, (DynFrame{Vec2{2, 3}, false, true}));
        }
    }
    // No command is running here, so there is no prompt to build a frame from.
    Rig idle_rig;
    EXPECT_FALSE(dyn_frame(idle_rig.env).has_value());
}

TEST(CmdLineKeys, TypedTextIsNotedForTheRecentInputList) {
    Rig rig;
    std::vector<std::string> noted;
    rig.env.note_input = [&](std::string_view t) { noted.emplace_back(t); };
    // The second Enter meets an empty buffer and is still noted, as an empty string.
    rig.keys({text("12.5"), press(Key::Enter), press(Key::Enter)});
    EXPECT_EQ(noted, (std::vector<std::string>{"12.5", ""}));
}

} // namespace
} // namespace zendral_ui::cmdline::test

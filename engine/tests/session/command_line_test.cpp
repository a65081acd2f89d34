// The command line: token splitting, the JSON form, name resolution, command
// start (ordinary and transparent), the undo shortcut, scripts and Lisp text
// at the idle prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/session/session.hpp"

#include "session_probe.hpp"

namespace {

using namespace zendral_engine;
using namespace zendral_engine::test;
using Strings = std::vector<std::string>;

constexpr int kLine = 0;
constexpr int kCircle = 1;
constexpr int kZoom = 2;
constexpr int kText = 3;
constexpr int kSetvar = 4;

// What the JSON-only test rows were called with.
std::vector<nlohmann::json>& runner_calls() {
    static std::vector<nlohmann::json> calls;
    return calls;
}

EngineResult<JsonValue> run_record(Session&, const nlohmann::json& args) {
    runner_calls().push_back(args);
    return JsonValue();
}
EngineResult<JsonValue> run_object(Session&, const nlohmann::json& args) {
    runner_calls().push_back(args);
    return JsonValue(nlohmann::json{{"b", 2}, {"a", "x"}});
}
EngineResult<JsonValue> run_message(Session&, const nlohmann::json&) {
    return JsonValue(nlohmann::json{{"message", "first line\r\nsecond line\n"}, {"count", 2}});
}
EngineResult<JsonValue> run_text(Session&, const nlohmann::json&) {
    return JsonValue(nlohmann::json("plain text"));
}
EngineResult<JsonValue> run_nested_script(Session& s, const nlohmann::json&) {
    if (auto r = s.script("tline"); !r) return zendral_base::fail(r.error());
    return JsonValue();
}
std::optional<UserText> never(const SessionView&) {
    return UserText("locked for the test");
}
EngineResult<std::unique_ptr<Interactive>> failing_starter(const Session&) {
    return zendral_base::fail(EngineError::message("the starter refused"));
}

CommandSpec json_row(std::string_view name, std::string_view title, Runner run,
                     bool transparent = false) {
    CommandSpec spec;
    spec.name = name;
    spec.title = title;
    spec.run = run;
    spec.enabled = &always;
    spec.transparent = transparent;
    return spec;
}

Prompt point_prompt(std::string message) {
    return Prompt::make(std::move(message), Accept{.point = true});
}

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        s.new_drawing(true);
        set_script<kLine>("TLINE",
                          {point_prompt("Specify first point"),
                           Prompt::make("Specify next point", Accept{.point = true, .enter = true})
                               .kw({"Undo"})});
        set_script<kCircle>("TCIRCLE",
                            {point_prompt("Specify center point"),
                             Prompt::make("Specify radius", Accept{.point = true, .number = true})},
                            2);
        set_script<kZoom>("TZOOM",
                          {Prompt::make("Specify corner", Accept{.point = true, .enter = true})});
        set_script<kText>("TTEXT", {Prompt::make("Enter text", Accept{.text = true})}, 1);
        set_script<kSetvar>("SETVAR",
                            {Prompt::make("Enter variable name", Accept{.text = true}),
                             Prompt::make("Enter new value", Accept{.text = true})},
                            2);
        runner_calls().clear();
        CommandSpec locked = json_row("tlocked", "Locked", &run_record);
        locked.enabled = &never;
        CommandSpec refusing = probe_row<kLine>("trefuse", "Refuse");
        refusing.starter = &failing_starter;
        s.extra_commands = {
            probe_row<kLine>("tline", "Test Line"),
            probe_row<kCircle>("tcircle", "Test Circle"),
            probe_row<kZoom>("tzoom", "Test Zoom", true),
            probe_row<kText>("ttext", "Test Text"),
            json_row("tortho", "Test Ortho Mode", &run_record, true),
            json_row("tjson", "Test Json", &run_object),
            json_row("tnull", "Test Null", &run_record),
            json_row("tmsg", "Test Message", &run_message),
            json_row("tplain", "Test Plain", &run_text),
            json_row("tnest", "Nested Script", &run_nested_script),
            locked,
            refusing,
        };
    }

    std::string running_name() const { return s.running ? s.running->name : "(none)"; }

    // Types `word` with nothing running and checks the error it gives and the
    // "Command:" line it echoes first (each empty for none).
    void expect_typed(const std::string& word, const std::string& echoed, const std::string& error) {
        s.cancel();
        const std::size_t from = s.history.size();
        auto r = s.cmdline(word);
        EXPECT_EQ(r ? std::string() : r.error().text(), error);
        const Strings lines = since(s, from);
        EXPECT_EQ(lines.empty() ? std::string() : lines.front(), echoed);
    }

    Session s = Session::empty();
};

TEST_F(CommandLine, TokensAtBlanksAndTabsReachTheRunningCommand) {
    struct Case {
        std::string line;
        std::vector<Input> inputs;
        bool still_running;
    };
    const Case cases[] = {
        {"tline 1,2 3,4", {point(1, 2), point(3, 4)}, true},
        {"tline\t1,2\t3,4", {point(1, 2), point(3, 4)}, true},
        // A final blank is a final Enter.
        {"tline 1,2 3,4 ", {point(1, 2), point(3, 4), enter()}, false},
        // Two blanks in a row give an empty token: Enter, which ends the
        // command, and the rest of the typed line is dropped.
        {"tline 1,2  3,4", {point(1, 2), enter()}, false},
        {"tline 1,2 u", {point(1, 2), keyword("Undo")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.cancel();
        set_script<kLine>("TLINE", script<kLine>().prompts);
        ASSERT_TRUE(s.cmdline(c.line));
        EXPECT_EQ(script<kLine>().inputs, c.inputs);
        EXPECT_EQ(s.running.has_value(), c.still_running);
    }
}

TEST_F(CommandLine, RestOfATypedLineIsDroppedButAScriptLineGoesOn) {
    ASSERT_TRUE(s.cmdline("tcircle 0,0 5 tline"));
    EXPECT_EQ(script<kCircle>().inputs, (std::vector<Input>{point(0, 0), text("5")}));
    EXPECT_EQ(script<kLine>().begun, 0);
    EXPECT_FALSE(s.running);

    set_script<kCircle>("TCIRCLE", script<kCircle>().prompts, 2);
    ASSERT_TRUE(s.script("tcircle 0,0 5 tline"));
    EXPECT_EQ(script<kCircle>().inputs, (std::vector<Input>{point(0, 0), text("5")}));
    EXPECT_EQ(script<kLine>().begun, 1);
    EXPECT_EQ(running_name(), "tline");
}

TEST_F(CommandLine, LeadingWhiteSpaceAndLineEndsAreRemoved) {
    ASSERT_TRUE(s.cmdline("  \ttline 1,1\r\n"));
    EXPECT_EQ(running_name(), "tline");
    EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{point(1, 1)}));
}

TEST_F(CommandLine, TextPromptTakesTheWholeLine) {
    ASSERT_TRUE(s.cmdline("ttext"));
    ASSERT_TRUE(s.cmdline("  two  words "));
    EXPECT_EQ(script<kText>().inputs, (std::vector<Input>{text("two  words")}));

    // Typed on one line with the command, the words are separate tokens.
    set_script<kText>("TTEXT", script<kText>().prompts, 1);
    ASSERT_TRUE(s.cmdline("ttext two words"));
    EXPECT_EQ(script<kText>().inputs, (std::vector<Input>{text("two")}));

    // A script hands the rest of its line to such a prompt.
    set_script<kText>("TTEXT", script<kText>().prompts, 1);
    ASSERT_TRUE(s.script("ttext two words\n"));
    EXPECT_EQ(script<kText>().inputs, (std::vector<Input>{text("two words")}));
}

TEST_F(CommandLine, JsonFormRunsTheRunnerWithTheObject) {
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("TNULL {\"a\": [1, 2]}"));
    ASSERT_EQ(runner_calls().size(), 1u);
    EXPECT_EQ(runner_calls()[0], (nlohmann::json{{"a", {1, 2}}}));
    // No "Command:" line, and a null result echoes nothing.
    EXPECT_EQ(since(s, from), Strings{});

    ASSERT_TRUE(s.cmdline("tjson   {}"));
    EXPECT_EQ(runner_calls().back(), nlohmann::json::object());
    EXPECT_EQ(since(s, from), (Strings{R"({"a":"x","b":2})"}));

    // The word is resolved as an alias first.
    auto r = s.cmdline("L {}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `line`: `points` [[x,y],...] (2 or more) is required");
}

TEST_F(CommandLine, JsonFormWithAMalformedObjectNamesTheWordAsTyped) {
    auto r = s.cmdline("MOVE {\"dx\": }");
    ASSERT_FALSE(r);
    ASSERT_TRUE(std::holds_alternative<EngineError::InvalidParams>(r.error().v));
    const auto& e = std::get<EngineError::InvalidParams>(r.error().v);
    EXPECT_EQ(e.command, "MOVE");
    EXPECT_FALSE(e.message.empty());
    EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `MOVE`: "));
}

TEST_F(CommandLine, NamesResolveThroughPrefixesAndAliases) {
    struct Case {
        std::string word;
        std::string echoed; // the "Command:" line, empty for none
        std::string error;  // the error's text, empty for none
    };
    const Case cases[] = {
        {"tline", "Command: TLINE", ""},
        {"_.TLINE", "Command: TLINE", ""},
        {"._tline", "Command: TLINE", ""},
        {"-tline", "Command: TLINE", ""},
        // Table rows: LINE starts its machine; a row of its own whose name
        // begins with "-" keeps the dash.
        {"_.LINE", "Command: LINE", ""},
        {"L", "Command: LINE", ""},
        {"-line", "Command: LINE", ""},
        {"-block", "Command: -BLOCK", ""},
        {"xyz", "", "unknown command `xyz`"},
        {"_XyZ", "", "unknown command `_XyZ`"},
        {"'xyz", "", "unknown command `xyz`"},
        // A prefixed word is never tried as a system variable.
        {"-osmode", "", "unknown command `-osmode`"},
        {"tlocked", "", "command `tlocked` is not available right now: locked for the test"},
        {"trefuse", "Command: TREFUSE", "the starter refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        expect_typed(c.word, c.echoed, c.error);
    }
    EXPECT_EQ(s.last_command, "trefuse");
}

TEST_F(CommandLine, NamesAtTheLongestLengthResolveAndLongerWordsAreUnknown) {
    namespace utf8 = zendral_base::utf8;
    // A word longer than every name and alias is refused before it is
    // lowered: the table's longest row, a row of the session's own and a
    // user's alias, each longer than the table's, must still be found at
    // exactly their length, in upper case, and one letter more names nothing.
    const std::span<const CommandSpec> table = command_specs();
    const CommandSpec& longest_row = *std::max_element(
        table.begin(), table.end(),
        [](const CommandSpec& a, const CommandSpec& b) { return a.name.size() < b.name.size(); });
    EXPECT_EQ(find_command(utf8::ascii_upper(longest_row.name)), &longest_row);
    EXPECT_EQ(find_command(std::string(longest_row.name) + "s"), nullptr);

    const std::size_t longest = longest_alias_word();
    const std::string own = "tlong" + std::string(longest, 'n');
    const std::string alias = "talias" + std::string(own.size(), 'a');
    s.extra_commands.push_back(json_row(own, "Long", &run_record));
    pgp::store::set(alias, "tline");
    struct Forget {
        std::string alias;
        ~Forget() { pgp::store::remove(alias); }
    } forget{alias};
    EXPECT_EQ(longest_alias_word(), alias.size());

    struct Case {
        std::string word;
        std::string echoed; // the "Command:" line, empty for none
        std::string error;  // the error's text, empty for none
    };
    const Case cases[] = {
        {"_." + utf8::ascii_upper(own), "Command: " + utf8::ascii_upper(own), ""},
        {own + "n", "", "unknown command `" + own + "n`"},
        {utf8::ascii_upper(alias), "Command: TLINE", ""},
        {"-" + alias, "Command: TLINE", ""},
        {alias + "A", "", "unknown command `" + alias + "A`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.substr(0, 12));
        expect_typed(c.word, c.echoed, c.error);
    }
    s.cancel();
    s.extra_commands.pop_back();
}

TEST_F(CommandLine, LongLinesAreTrimmedAndNamedAsTyped) {
    // A word of millions of characters between blanks is one unknown word,
    // named as typed, its case kept; its message in the history is cut with a
    // note of its whole length.
    std::string word;
    for (int i = 0; i < 1'000'000; ++i) word += "Xq\xC3\xA9";
    const auto r = s.cmdline(" \t " + word + " \t\r\n");
    ASSERT_FALSE(r);
    const std::string message = r.error().text();
    EXPECT_EQ(message, "unknown command `" + word + "`");
    EXPECT_TRUE(s.history.empty());
    EXPECT_FALSE(s.running);
    s.echo(message);
    ASSERT_EQ(s.history.size(), 1u);
    const std::string kept = "unknown command `" + word.substr(0, (kMaxHistoryChars - 17) / 3 * 4) +
                             "\xE2\x80\xA6 (cut: 3,000,018 characters)";
    EXPECT_EQ(s.history.back().size(), kept.size());
    EXPECT_TRUE(s.history.back() == kept);

    // The JSON form takes a long object whole, blanks around it dropped.
    const std::string value(3'000'000, 'v');
    ASSERT_TRUE(s.cmdline("  TJSON \t {\"a\": \"" + value + "\"}  "));
    ASSERT_EQ(runner_calls().size(), 1u);
    EXPECT_TRUE(runner_calls().back() == (nlohmann::json{{"a", value}}));

    // A line of blanks alone is no word: its first empty token is Enter,
    // which repeats the last command, and the next one ends that.
    ASSERT_TRUE(s.cmdline("tline 0,0 1,1 "));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline(" \t"));
    EXPECT_EQ(since(s, from), (Strings{"Command: TLINE"}));
    EXPECT_EQ(script<kLine>().begun, 2);
    EXPECT_EQ(script<kLine>().inputs.back(), enter());
    EXPECT_FALSE(s.running);
}

TEST_F(CommandLine, StartWithoutADrawingFailsAfterTheEcho) {
    Session bare = Session::empty();
    bare.extra_commands = s.extra_commands;
    // A row whose availability is not "always" needs a drawing for its
    // machine, even when it has no check of its own.
    for (CommandSpec& row : bare.extra_commands)
        if (row.name == "tline") row.enabled = nullptr;
    auto r = bare.cmdline("tline");
    ASSERT_FALSE(r);
    EXPECT_TRUE(std::holds_alternative<EngineError::NoDocument>(r.error().v));
    EXPECT_EQ(bare.history, Strings{"Command: TLINE"});
    EXPECT_FALSE(bare.running);

    // A row enabled without a drawing runs its machine on none, to its end.
    ASSERT_TRUE(bare.cmdline("tcircle"));
    ASSERT_TRUE(bare.running);
    EXPECT_EQ(bare.running->name, "tcircle");
    EXPECT_EQ(bare.running->before, nullptr);
    ASSERT_TRUE(bare.cmdline("1,1"));
    ASSERT_TRUE(bare.cmdline("5"));
    EXPECT_FALSE(bare.running);
    EXPECT_FALSE(bare.has_document());
}

TEST_F(CommandLine, SystemVariableStartsSetvarWithItsName) {
    s.extra_commands.push_back(probe_row<kSetvar>("setvar", "Set Variable"));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("osmode"));
    EXPECT_EQ(since(s, from).front(), "Command: SETVAR");
    EXPECT_EQ(script<kSetvar>().inputs, (std::vector<Input>{text("OSMODE")}));
    EXPECT_EQ(s.last_command, "setvar");
}

TEST_F(CommandLine, TransparentStarts) {
    ASSERT_TRUE(s.cmdline("tline 0,0"));
    std::size_t from = s.history.size();

    // A transparent command with a machine suspends the running one.
    ASSERT_TRUE(s.cmdline("'tzoom"));
    EXPECT_EQ(since(s, from), (Strings{">>TZOOM"}));
    EXPECT_EQ(running_name(), "tzoom");
    ASSERT_TRUE(s.suspended);
    EXPECT_EQ(s.suspended->name, "tline");
    EXPECT_EQ(s.last_command, "tline");

    // Only one at a time.
    from = s.history.size();
    ASSERT_TRUE(s.cmdline("'tzoom"));
    EXPECT_EQ(since(s, from), (Strings{"A transparent command is already in progress."}));
    EXPECT_EQ(script<kZoom>().begun, 1);

    // Ending it resumes the outer command.
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(running_name(), "tline");
    EXPECT_FALSE(s.suspended);

    // A transparent command without a machine runs its runner at once.
    from = s.history.size();
    ASSERT_TRUE(s.cmdline("'tortho"));
    EXPECT_EQ(since(s, from), (Strings{">>Test Ortho Mode"}));
    EXPECT_EQ(runner_calls(), (std::vector<nlohmann::json>{nullptr}));
    EXPECT_EQ(running_name(), "tline");
    EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{point(0, 0)}));

    // A table row typed transparently: its title, and its runner at once.
    from = s.history.size();
    const bool ortho = s.settings.orthomode;
    ASSERT_TRUE(s.cmdline("'ortho"));
    EXPECT_EQ(since(s, from).front(), ">>Ortho Mode");
    EXPECT_NE(s.settings.orthomode, ortho);
    EXPECT_EQ(running_name(), "tline");
}

TEST_F(CommandLine, QuoteBeforeACommandThatIsNotTransparentCancelsTheRunningOne) {
    ASSERT_TRUE(s.cmdline("tcircle 0,0"));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("'tline"));
    EXPECT_EQ(since(s, from), (Strings{"*Cancel*", "Command: TLINE"}));
    EXPECT_EQ(running_name(), "tline");
    EXPECT_FALSE(s.suspended);
}

TEST_F(CommandLine, UndoAtAPromptOfferingUndoGoesToTheCommand) {
    ASSERT_TRUE(s.cmdline("tline 0,0"));
    std::size_t from = s.history.size();
    ASSERT_TRUE(s.start("u"));
    EXPECT_EQ(since(s, from), (Strings{"Command: U"}));
    EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{point(0, 0), keyword("Undo")}));
    EXPECT_EQ(running_name(), "tline");

    from = s.history.size();
    ASSERT_TRUE(s.cmdline("'undo"));
    EXPECT_EQ(since(s, from), (Strings{"Command: UNDO"}));
    EXPECT_EQ(script<kLine>().inputs.back(), keyword("Undo"));
    EXPECT_EQ(running_name(), "tline");

    // At the first prompt, which offers no Undo, U ends the command and runs.
    ASSERT_TRUE(s.cmdline(""));
    ASSERT_TRUE(s.cmdline("tline"));
    from = s.history.size();
    auto r = s.start("u");
    EXPECT_EQ(since(s, from), (Strings{"*Cancel*", "Command: U", "Everything has been undone"}));
    EXPECT_FALSE(s.running);
    EXPECT_TRUE(r);
}

TEST_F(CommandLine, RunnerResultsAreEchoed) {
    std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("tmsg"));
    EXPECT_EQ(since(s, from), (Strings{"Command: TMSG", "first line", "second line"}));
    from = s.history.size();
    ASSERT_TRUE(s.cmdline("tplain"));
    EXPECT_EQ(since(s, from), (Strings{"Command: TPLAIN", "plain text"}));
    from = s.history.size();
    ASSERT_TRUE(s.cmdline("tjson"));
    EXPECT_EQ(since(s, from), (Strings{"Command: TJSON"}));
}

TEST_F(CommandLine, EnterAtTheIdlePromptRepeatsTheLastCommand) {
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_TRUE(s.history.empty());
    EXPECT_FALSE(s.running);

    ASSERT_TRUE(s.cmdline("tline 0,0 1,1 "));
    EXPECT_FALSE(s.running);
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline(""));
    EXPECT_EQ(since(s, from), (Strings{"Command: TLINE"}));
    EXPECT_EQ(script<kLine>().begun, 2);
    EXPECT_EQ(running_name(), "tline");
}

TEST_F(CommandLine, ScriptLines) {
    // Comments are skipped, trailing tabs and line ends go while trailing
    // blanks stay as input, and an empty line is Enter: here it repeats the
    // command that has just ended.
    ASSERT_TRUE(s.script("; a comment\n   ;another\r\ntline 1,1\t\r\n2,2 \n\n"));
    EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{point(1, 1), point(2, 2), enter()}));
    EXPECT_EQ(script<kLine>().begun, 2);
    EXPECT_EQ(running_name(), "tline");
    EXPECT_FALSE(s.script_running);

    // A command word followed by an empty line: the command and Enter.
    s.cancel();
    set_script<kLine>("TLINE", script<kLine>().prompts);
    ASSERT_TRUE(s.script("tline\n\n"));
    EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{enter()}));
    EXPECT_EQ(script<kLine>().begun, 1);
    EXPECT_FALSE(s.running);
    // A line of blanks alone is one Enter too, not one per blank (which
    // would end the command and start it again).
    for (const char* blanks : {"tline\n   \n", "tline\n \t\n"}) {
        SCOPED_TRACE(blanks);
        s.cancel();
        set_script<kLine>("TLINE", script<kLine>().prompts);
        ASSERT_TRUE(s.script(blanks));
        EXPECT_EQ(script<kLine>().inputs, (std::vector<Input>{enter()}));
        EXPECT_EQ(script<kLine>().begun, 1);
        EXPECT_FALSE(s.running);
    }
}

TEST_F(CommandLine, ScriptStopsAtItsFirstFailingLine) {
    auto r = s.script("xyz\ntline");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "unknown command `xyz`");
    EXPECT_EQ(script<kLine>().begun, 0);
    EXPECT_FALSE(s.script_running);
}

TEST_F(CommandLine, NestedScriptIsRefused) {
    auto r = s.script("tnest\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "invalid parameters for `script`: a script is already running; "
                                "nested scripts are not supported");
    EXPECT_EQ(script<kLine>().begun, 0);
    EXPECT_FALSE(s.script_running);
    // The flag is clear again: the next script runs.
    ASSERT_TRUE(s.script("tline"));
    EXPECT_EQ(running_name(), "tline");
}

// --- Lisp text at the idle prompt ---

std::vector<std::string>& evaluated() {
    static std::vector<std::string> texts;
    return texts;
}

TEST_F(CommandLine, LispWithoutTheInterpreterSaysSoAndTheLineGoesOn) {
    s.lisp.eval = nullptr;
    std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("(setq a 1) tline"));
    EXPECT_EQ(since(s, from), (Strings{std::string(kLispNotAvailable)}));
    EXPECT_EQ(script<kLine>().begun, 0);

    from = s.history.size();
    ASSERT_TRUE(s.script("!a tline"));
    EXPECT_EQ(since(s, from), (Strings{std::string(kLispNotAvailable), "Command: TLINE"}));
}

TEST_F(CommandLine, ParenthesisedExpressionIsOneToken) {
    evaluated().clear();
    s.lisp.eval = [](Session&, std::string_view program, bool print,
                     bool synchronous) -> EngineResult<LispHost::Value> {
        EXPECT_TRUE(print);
        EXPECT_FALSE(synchronous);
        evaluated().emplace_back(program);
        if (program == "(fail)") return zendral_base::fail(EngineError::message("; error: no"));
        return LispHost::Value{};
    };
    struct Case {
        std::string line;
        Strings programs;
        bool line_started;
    };
    const Case cases[] = {
        {R"((setq a (list 1 2)) tline)", {"(setq a (list 1 2))"}, true},
        // A parenthesis inside a string, and an escaped quote, do not count.
        {R"~((setq a ")\")") tline)~", {R"~((setq a ")\")"))~"}, true},
        {"!(+ 1 2)\ttline", {"(+ 1 2)"}, true},
        {"!a tline", {"a"}, true},
        // An evaluation error is echoed and the line goes on.
        {"(fail) tline", {"(fail)"}, true},
        // Never closed: the rest of the line is the expression.
        {"(princ \"x\" tline", {"(princ \"x\" tline"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.cancel();
        evaluated().clear();
        set_script<kLine>("TLINE", script<kLine>().prompts);
        ASSERT_TRUE(s.script(c.line));
        EXPECT_EQ(evaluated(), c.programs);
        EXPECT_EQ(script<kLine>().begun, c.line_started ? 1 : 0);
    }
    // Typed at the command line, nothing runs after the expression: the rest
    // is dropped.
    s.cancel();
    set_script<kLine>("TLINE", script<kLine>().prompts);
    ASSERT_TRUE(s.cmdline("(setq a (list 1 2)) tline"));
    EXPECT_EQ(script<kLine>().begun, 0);
}

TEST_F(CommandLine, EvaluationErrorIsEchoed) {
    s.lisp.eval = [](Session&, std::string_view, bool, bool) -> EngineResult<LispHost::Value> {
        return zendral_base::fail(EngineError::message("; error: bad argument type"));
    };
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.cmdline("(car 1)"));
    EXPECT_EQ(since(s, from), (Strings{"; error: bad argument type"}));
}

TEST_F(CommandLine, LispCommandFunctions) {
    evaluated().clear();
    s.lisp.has_command_function = [](const Session&, std::string_view name) {
        return name == "hello";
    };
    s.lisp.start_command_function = [](Session&, std::string_view name) -> EngineResult<bool> {
        evaluated().emplace_back(name);
        return true;
    };
    ASSERT_TRUE(s.cmdline("tline 0,0"));
    const std::size_t from = s.history.size();
    ASSERT_TRUE(s.start("HELLO"));
    EXPECT_EQ(since(s, from), (Strings{"*Cancel*", "Command: HELLO"}));
    EXPECT_EQ(evaluated(), Strings{"hello"});
    EXPECT_EQ(s.last_command, "hello");

    // Never transparently, nor while a Lisp program runs.
    auto r = s.start("'hello");
    EXPECT_EQ(r.error().text(), "unknown command `hello`");
    s.lisp.busy = [](const Session&) { return true; };
    r = s.start("hello");
    EXPECT_EQ(r.error().text(), "unknown command `hello`");
    EXPECT_EQ(evaluated().size(), 1u);
}

} // namespace

// APPLOAD and LISP called with JSON arguments and typed at the command line:
// the result objects, the queued answers, the refusals, and the typed prompt.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../lisp/lisp_session_fixture.hpp"
#include "cmd/lisp/lisp.hpp"
#include "zendral_engine/cmd/file/file.hpp"

namespace {

using lisp_session_test::LispSession;
using lisp_session_test::Lines;
using nlohmann::json;
using zendral_engine::Session;

// The command's result object, or {"failed": its error text}.
json lisp_cmd_call(Session& s, std::string_view command, const json& args) {
    auto r = s.execute(command, args);
    // A refusal is folded into the same JSON shape as a result, so one table can hold both. A
    // program that fails while running is no refusal: it comes back as a result with an `error`
    // key.
    if (!r) return json{{"failed", r.error().text()}};
    return r->get();
}

// A file in a fresh folder whose name holds a space, removed afterwards.
struct LispCmdFile {
    std::filesystem::path dir;
    std::filesystem::path path;
    // Build this inside a running test only: `current_test_info()` is null elsewhere, and the
    // folder name is made from it.
    LispCmdFile(std::string_view name, std::string_view text) {
        dir = std::filesystem::temp_directory_path() /
              ("zendral lisp cmd " + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        path = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a command reads it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~LispCmdFile() {
        std::error_code ec;
        // The overload taking an error code does not throw on a failed removal; an exception
        // leaving a destructor would end the whole test run.
        std::filesystem::remove_all(dir, ec);
    }
};

// `expected` is compared as a whole object, so a missing or an extra key fails the case. Empty
// arrays are spelled `json::array()` because empty braces do not produce one.
struct JsonCase {
    json args;
    json expected;
};

TEST(LispCommand, ResultObjectsOfPrograms) {
    // `output` holds the printed lines and `value` the last form's result, written so that it can
    // be read back: `(princ "hi")` prints hi but has the value "hi" with its quotes. In the third
    // case the newline splits the text into a and b, and `(terpri)` ends the line b without adding
    // an empty one. An error replaces `value` with `error`, and a program's own `*error*` prints
    // in place of the usual error line.
    const JsonCase cases[] = {
        {{{"code", "(+ 1 2)"}}, {{"output", json::array()}, {"value", "3"}}},
        {{{"code", "(princ \"hi\")"}}, {{"output", {"hi"}}, {"value", "\"hi\""}}},
        {{{"code", "(princ \"a\\nb\") (terpri) 7"}}, {{"output", {"a", "b"}}, {"value", "7"}}},
        {{{"code", "(setq x 2) (* x 10)"}}, {{"output", json::array()}, {"value", "20"}}},
        {{{"code", ""}}, {{"output", json::array()}, {"value", "nil"}}},
        {{{"code", "(car 5)"}},
         {{"output", {"; error: bad argument type: consp: 5"}},
          {"error", "bad argument type: consp: 5"}}},
        {{{"code", "(setq *error* (lambda (m) (princ (strcat \"caught \" m)))) (/ 1 0)"}},
         {{"output", {"caught divide by zero"}}, {"error", "divide by zero"}}},
        // What was printed before the error stays in the output.
        {{{"code", "(princ \"before\") (terpri) (exit)"}},
         {{"output", {"before", "; error: quit / exit abort"}}, {"error", "quit / exit abort"}}},
    };
    for (const JsonCase& c : cases) {
        // A new session for each case keeps variables, and above all the `*error*` handler set in
        // one of them, from reaching the next.
        LispSession f;
        EXPECT_EQ(lisp_cmd_call(f.s, "lisp", c.args), c.expected) << c.args.dump();
    }
}

TEST(LispCommand, QueuedInputsAnswerInputRequestsInOrder) {
    // A batch call never waits for the user: a request without a queued answer gives nil.
    // Conversion depends on the JSON value, not on the function asking: [1, 2] becomes the point
    // (1.0 2.0), while [1, "a"] stays a plain list with the integer 1. True and false become 1 and
    // 0, 3000000000 is beyond a 32-bit integer and becomes a real, null and the empty array become
    // nil, and an object arrives as its JSON text.
    const JsonCase cases[] = {
        {{{"code", "(list (getint) (getpoint) (getstring))"}, {"inputs", {5, {1, 2}, "yes"}}},
         {{"output", json::array()}, {"value", "(5 (1.0 2.0) \"yes\")"}}},
        {{{"code", "(list (getint) (getpoint) (getstring))"}},
         {{"output", json::array()}, {"value", "(nil nil nil)"}}},
        // Requests past the end of the queue give nil.
        {{{"code", "(list (getint) (getint))"}, {"inputs", {4}}},
         {{"output", json::array()}, {"value", "(4 nil)"}}},
        // A queue that is not an array is ignored.
        {{{"code", "(getint)"}, {"inputs", 5}}, {{"output", json::array()}, {"value", "nil"}}},
        // Answers are taken without any check of their kind.
        {{{"code", "(getint)"}, {"inputs", {"text"}}},
         {{"output", json::array()}, {"value", "\"text\""}}},
        {{{"code", "(getpoint)"}, {"inputs", {{1, 2.5, 3}}}},
         {{"output", json::array()}, {"value", "(1.0 2.5 3.0)"}}},
        // Only arrays of two or more numbers are points.
        {{{"code", "(list (getpoint) (getpoint) (getpoint))"},
          {"inputs", {json::array({1}), {1, "a"}, json::array()}}},
         {{"output", json::array()}, {"value", "((1) (1 \"a\") nil)"}}},
        {{{"code", "(list (getint) (getint) (getreal) (getint))"},
          {"inputs", {true, false, 3000000000LL, nullptr}}},
         {{"output", json::array()}, {"value", "(1 0 3.0e+009 nil)"}}},
        {{{"code", "(getstring)"}, {"inputs", {{{"a", 1}}}}},
         {{"output", json::array()}, {"value", "\"{\\\"a\\\":1}\""}}},
    };
    for (const JsonCase& c : cases) {
        LispSession f;
        EXPECT_EQ(lisp_cmd_call(f.s, "lisp", c.args), c.expected) << c.args.dump();
    }
}

TEST(LispCommand, InputValueMakesPointsOfNumberArraysOnly) {
    namespace lc = zendral_engine::cmd::lisp;
    namespace lisp = zendral_engine::lisp;
    EXPECT_EQ(lisp::to_text(lc::input_value(json{1, 2}), true), "(1.0 2.0)");
    // The outer array is no point because its first element is an array. The inner [1, 2] then
    // stays a list of integers, although the same array on its own becomes a point of reals.
    EXPECT_EQ(lisp::to_text(lc::input_value(json{{1, 2}, 3}), true), "((1 2) 3)");
    EXPECT_EQ(lisp::to_text(lc::input_value(json(7)), true), "7");
    EXPECT_EQ(lisp::to_text(lc::input_value(json(2.5)), true), "2.5");
}

TEST(LispCommand, BadArgumentsAreRefusedAndChangeNothing) {
    const JsonCase cases[] = {
        {json::object(), {{"failed", "invalid parameters for `lisp`: `code` is required"}}},
        {nullptr, {{"failed", "invalid parameters for `lisp`: `code` is required"}}},
        {{{"code", 5}}, {{"failed", "invalid parameters for `lisp`: `code` is required"}}},
        {json::array({"(+ 1 2)"}), {{"failed", "invalid parameters for `lisp`: `code` is required"}}},
        {{{"code", "(setq a"}},
         {{"failed", "invalid parameters for `lisp`: ; error: malformed list on input"}}},
    };
    for (const JsonCase& c : cases) {
        LispSession f;
        // Counted before the call, so the check below does not depend on the lines a new session
        // starts with. Source with an unclosed parenthesis is refused like a missing `code`, with
        // nothing echoed.
        const std::size_t lines = f.s.history.size();
        EXPECT_EQ(lisp_cmd_call(f.s, "lisp", c.args), c.expected) << c.args.dump();
        EXPECT_EQ(f.s.history.size(), lines) << c.args.dump();
        // A flag left set here would make later LISP and APPLOAD calls fail as already running.
        EXPECT_FALSE(f.s.lisp_state->busy);
    }
}

TEST(LispCommand, ABatchRunStopsAtTheStepLimit) {
    LispSession f;
    // Five chunks of steps: a limit the run reaches within the call.
    f.s.lisp_state->step_limit = 50'000;
    // The loop has no end of its own, so only the step limit brings this call back. Reaching it is
    // reported as an error of the program, not as a refusal of the command.
    const json r = lisp_cmd_call(f.s, "lisp", {{"code", "(setq n 0) (while t (setq n (1+ n)))"}});
    EXPECT_EQ(r, (json{{"output", {"; error: routine stopped after 50000 steps"}},
                       {"error", "routine stopped after 50000 steps"}}));
    EXPECT_FALSE(f.s.lisp_state->busy);
    // The next call runs normally.
    EXPECT_EQ(lisp_cmd_call(f.s, "lisp", {{"code", "(> n 0)"}}), (json{{"output", json::array()}, {"value", "T"}}));
}

TEST(LispCommand, AProgramThatChangesTheDrawingLeavesOneUndoStep) {
    LispSession f;
    f.with_test_builtins();
    EXPECT_EQ(lisp_cmd_call(f.s, "lisp", {{"code", "(addline) (addline)"}}),
              (json{{"output", json::array()}, {"value", "T"}}));
    EXPECT_EQ(f.count(), 2u);
    // A single undo must take back both lines. With one step per `(addline)` a line would remain
    // and the count would be 1.
    ASSERT_TRUE(f.s.cmdline("u"));
    EXPECT_EQ(f.count(), 0u);
}

TEST(LispCommands, AreRefusedWhileAnotherProgramWaits) {
    LispSession f;
    // The typed program stops at `getint` and stays busy until it is answered, which is the state
    // both commands must refuse.
    f.type({"(setq v (getint))"});
    ASSERT_TRUE(f.s.lisp_state->busy);
    EXPECT_EQ(lisp_cmd_call(f.s, "lisp", {{"code", "1"}}),
              (json{{"failed", "invalid parameters for `lisp`: a LISP routine is already running"}}));
    EXPECT_EQ(lisp_cmd_call(f.s, "appload", {{"text", "1"}}),
              (json{{"failed", "a LISP routine is already running"}}));
    // The refused calls must not use up or cancel the pending request: this answer still reaches
    // the first program.
    f.type({"9"});
    EXPECT_EQ(f.var("v"), "9");
}

TEST(LispCommands, AreRefusedWithNoDrawingOpen) {
    Session s = Session::empty();
    EXPECT_EQ(lisp_cmd_call(s, "lisp", {{"code", "1"}}),
              (json{{"failed", "command `lisp` is not available right now: no drawing open"}}));
    EXPECT_EQ(lisp_cmd_call(s, "appload", {{"text", "1"}}),
              (json{{"failed", "command `appload` is not available right now: no drawing open"}}));
}

TEST(ApploadCommand, LoadsTextOrDataUnderItsName) {
    namespace fl = zendral_engine::cmd::file;
    const std::string program = "(defun c:hello () (princ \"hello ran\") (princ))";
    struct LoadCase {
        json args;
        std::string key; // the file key the source is kept under
        json expected;
    };
    // The key is the name in lower case without its extension, so Tools.LSP is kept as tools,
    // while the loaded line repeats the name as given. Without a name it is untitled. In the third
    // case `@@` is not valid base64 and the path does not exist, so success shows that neither was
    // used once `text` was there.
    const LoadCase cases[] = {
        {{{"text", program}},
         "untitled",
         {{"output", {"untitled.lsp successfully loaded."}}, {"value", "C:HELLO"}}},
        {{{"name", "Tools.LSP"}, {"data", fl::base64_encode(program)}},
         "tools",
         {{"output", {"Tools.LSP successfully loaded."}}, {"value", "C:HELLO"}}},
        // `text` comes before `data` and `path`; a key that is not text is absent.
        {{{"name", "first.lsp"}, {"text", program}, {"data", "@@"}, {"path", "/no/such.lsp"}},
         "first",
         {{"output", {"first.lsp successfully loaded."}}, {"value", "C:HELLO"}}},
        {{{"name", "d.lsp"}, {"text", 5}, {"data", fl::base64_encode(program)}},
         "d",
         {{"output", {"d.lsp successfully loaded."}}, {"value", "C:HELLO"}}},
    };
    for (const LoadCase& c : cases) {
        LispSession f;
        EXPECT_EQ(lisp_cmd_call(f.s, "appload", c.args), c.expected) << c.args.dump();
        EXPECT_EQ(f.s.lisp_file(c.key + ".lsp"), program) << c.args.dump();
        // Typing the new command shows that the program was run and not just stored. Its closing
        // `(princ)` keeps the return value from being echoed after the printed text.
        EXPECT_EQ(f.type({"hello"}), (Lines{"Command: HELLO", "hello ran"})) << c.args.dump();
    }
}

TEST(ApploadCommand, DecodesDataAsUtf8WithInvalidBytesReplaced) {
    namespace fl = zendral_engine::cmd::file;
    LispSession f;
    // The literal is split because b is a hex digit and would otherwise join the escape. The byte
    // 0xff is never valid in UTF-8; it becomes one replacement character, so `strlen` counts a,
    // the replacement and b: 3.
    const json r = lisp_cmd_call(f.s, "appload", {{"data", fl::base64_encode("(strlen \"a\xff" "b\")")}});
    EXPECT_EQ(r, (json{{"output", {"untitled.lsp successfully loaded."}}, {"value", "3"}}));
}

TEST(ApploadCommand, LoadsAFileByItsPathLiterally) {
    LispCmdFile file("my tools.lsp", "(setq loaded 42)");
    LispSession f;
    // The path goes in without quotes despite its spaces. The loaded line names just the file, not
    // its folder.
    EXPECT_EQ(lisp_cmd_call(f.s, "appload", {{"path", file.path.string()}}),
              (json{{"output", {"my tools.lsp successfully loaded."}}, {"value", "42"}}));
    // The source is found without the extension too; other tests here ask for it with `.lsp`.
    EXPECT_EQ(f.s.lisp_file("my tools"), "(setq loaded 42)");
    EXPECT_EQ(f.var("loaded"), "42");
}

TEST(ApploadCommand, AFailingProgramReportsItsErrorWithoutTheLoadedLine) {
    LispSession f;
    // The text x has no line end of its own, yet the error message starts a new line. There is no
    // `value`, since the last form did not finish.
    EXPECT_EQ(lisp_cmd_call(f.s, "appload", {{"name", "bad.lsp"}, {"text", "(princ \"x\") (car 5)"}}),
              (json{{"output", {"x", "; error: bad argument type: consp: 5"}},
                    {"error", "bad argument type: consp: 5"}}));
}

TEST(ApploadCommand, BadArgumentsAreRefusedAndChangeNothing) {
    const JsonCase cases[] = {
        {json::object(),
         {{"failed", "invalid parameters for `appload`: `path`, or `name` with `data` (base64) or "
                     "`text`, is required"}}},
        {{{"name", "x.lsp"}},
         {{"failed", "invalid parameters for `appload`: `path`, or `name` with `data` (base64) or "
                     "`text`, is required"}}},
        {{{"data", "not*base64"}}, {{"failed", "invalid parameters for `appload`: invalid base64"}}},
        {{{"path", "/no/such/folder/x.lsp"}},
         {{"failed", "invalid parameters for `appload`: /no/such/folder/x.lsp: can't read the file"}}},
        {{{"text", "(defun f ("}}, {{"failed", "; error: malformed list on input"}}},
    };
    for (const JsonCase& c : cases) {
        LispSession f;
        const std::size_t lines = f.s.history.size();
        EXPECT_EQ(lisp_cmd_call(f.s, "appload", c.args), c.expected) << c.args.dump();
        EXPECT_EQ(f.s.history.size(), lines) << c.args.dump();
        // Nothing may be stored under the default name or under x, the names these cases would
        // have used.
        EXPECT_FALSE(f.s.lisp_file("untitled").has_value()) << c.args.dump();
        EXPECT_FALSE(f.s.lisp_file("x").has_value()) << c.args.dump();
    }
}

TEST(ApploadCommand, ASourceThatDoesNotReadKeepsTheEarlierSourceOfItsName) {
    LispSession f;
    ASSERT_TRUE(lisp_cmd_call(f.s, "appload", {{"name", "t.lsp"}, {"text", "(setq a 1)"}}).contains("value"));
    // The source has to be read completely before it replaces the stored one; storing it first
    // would lose the working program to a broken one.
    EXPECT_EQ(lisp_cmd_call(f.s, "appload", {{"name", "t.lsp"}, {"text", "(setq a"}}),
              (json{{"failed", "; error: malformed list on input"}}));
    EXPECT_EQ(f.s.lisp_file("t.lsp"), "(setq a 1)");
}

TEST(ApploadTyped, LoadsAQuotedPathWithSpacesAndRunsInteractively) {
    LispCmdFile file("asks.lsp", "(setq v (getint \"Number: \"))");
    LispSession f;
    // The blanks around the quoted path and the quotes themselves are dropped, while the space
    // inside the folder name is kept.
    const Lines typed = f.type({"appload", "  \"" + file.path.string() + "\"  "});
    // The program waits for its answer; the load itself is reported at once.
    EXPECT_EQ(typed, (Lines{"Command: APPLOAD", "asks.lsp successfully loaded."}));
    EXPECT_TRUE(f.s.lisp_state->busy);
    EXPECT_TRUE(f.s.prompting());
    f.type({"12"});
    EXPECT_FALSE(f.s.lisp_state->busy);
    EXPECT_EQ(f.var("v"), "12");
}

TEST(ApploadTyped, EndsOnEnterOrAnUnreadableFile) {
    struct TypedCase {
        std::string line;
        std::string last; // the last history line
    };
    // Enter alone and an empty pair of quotes both count as no path and cancel. An unreadable file
    // reports its path and also ends the command instead of asking again.
    const TypedCase cases[] = {
        {"", "*Cancel*"},
        {"\"\"", "*Cancel*"},
        {"/no/such dir/x.lsp", "/no/such dir/x.lsp: can't read the file"},
    };
    for (const TypedCase& c : cases) {
        LispSession f;
        const Lines typed = f.type({"ap", c.line});
        // This has to stop the test on failure, because `back()` on an empty vector is undefined.
        ASSERT_FALSE(typed.empty()) << c.line;
        EXPECT_EQ(typed.back(), c.last) << c.line;
        EXPECT_FALSE(f.s.prompting()) << c.line;
    }
}

} // namespace

// SCRIPT: scripts from files and base64 run over a session as typed lines
// (JSON lines and Lisp lines included), stop at their first failing line
// with that line's command undone, never nest, and refuse hostile files
// before any line runs.
#include "cmd/file/script.hpp"

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/lisp_state.hpp"
#include "zendral_engine/session/services.hpp"
#include "zendral_model/entity/basic.hpp"

#include "../../file_test_io.hpp"

namespace {

using namespace zendral_engine;
namespace fl = zendral_engine::cmd::file;
using file_test::TempDir;
using Harness = zendral_engine::testing::Harness;
using nlohmann::json;
using Strings = std::vector<std::string>;

std::size_t entity_count(const Harness& h) {
    std::size_t n = 0;
    for (const auto& e : h.drawing().model) n += e ? 1 : 0;
    return n;
}

std::size_t kind_count(const Harness& h, std::string_view kind) {
    std::size_t n = 0;
    for (const auto& e : h.drawing().model) n += e->kind.tag() == kind ? 1 : 0;
    return n;
}

void write(const std::string& path, std::string_view bytes) {
    ASSERT_TRUE(zendral_base::disk::replace_file(path, bytes));
}

std::string invalid(std::string_view message) {
    return "invalid parameters for `script`: " + std::string(message);
}

// A JSON-only row that adds a line and then fails, or throws: a failed run
// must leave nothing behind.
EngineResult<JsonValue> run_add_then_fail(Session& s, const json&) {
    auto added = s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}});
    if (!added) return zendral_base::fail(added.error());
    return zendral_base::fail(EngineError::invalid_params("t.half", "gave up half way"));
}
EngineResult<JsonValue> run_add_then_throw(Session& s, const json&) {
    (void)s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {2, 2, 0}}});
    throw std::runtime_error("boom");
}

CommandSpec row(std::string_view name, Runner run) {
    CommandSpec spec;
    spec.name = name;
    spec.title = name;
    spec.run = run;
    spec.enabled = &has_doc;
    spec.undoable = true;
    return spec;
}

class Script : public ::testing::Test {
  protected:
    Harness h;
    TempDir dir;

    std::string file(std::string_view name, std::string_view text) {
        const std::string path = dir.file(name);
        write(path, text);
        return path;
    }
    EngineResult<JsonValue> run(const json& args) { return h.session().execute("script", args); }
    std::string error_of(const json& args) {
        auto r = run(args);
        EXPECT_FALSE(r);
        return r ? std::string() : r.error().text();
    }
};

TEST(ScriptLines, CountsEveryLineOnce) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},         {"a\nb\n", 2},     {"a\nb", 2},        {"a\r\nb\r\n", 2},
        {"\n", 1},       {"; c\n\n", 2},    {"\n\nx", 3},       {"one", 1},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(fl::script_line_count(text), lines) << text;
}

TEST_F(Script, FileLinesRunAsTyped) {
    const std::string path =
        file("draw.scr", "; two lines and a circle\nline 0,0 10,0 \n\n0,5 10,5 \ncircle 5,5 2\n");
    auto r = run({{"path", path}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"lines", 5}}));
    // The empty line is Enter at the idle prompt: LINE again.
    EXPECT_EQ(kind_count(h, "line"), 2u);
    EXPECT_EQ(kind_count(h, "circle"), 1u);
    EXPECT_FALSE(h.session().script_running);
    EXPECT_EQ(h.prompt(), "Command:");

    // The same script with Windows line ends, as a JSON line typed at the
    // command line, and as base64 data, does the same.
    const std::string crlf =
        file("crlf.scr", "; two lines and a circle\r\nline 0,0 10,0 \r\n\r\n0,5 10,5 \r\ncircle 5,5 2\r\n");
    h.echoed();
    ASSERT_TRUE(h.type("script {\"path\": " + json(crlf).dump() + "}"));
    EXPECT_EQ(h.echoed().back(), R"({"lines":5})");
    EXPECT_EQ(kind_count(h, "line"), 4u);
    ASSERT_TRUE(run({{"data", fl::base64_encode("circle 0,0 1\ncircle 0,0 2")}}));
    EXPECT_EQ(kind_count(h, "circle"), 4u);
}

TEST_F(Script, JsonAndLispLinesAreTypedInputToo) {
    // Without an interpreter a Lisp line says so and the script goes on.
    h.session().lisp.eval = nullptr;
    h.echoed();
    ASSERT_TRUE(run({{"data", fl::base64_encode("(setq a 1)\nline {\"points\": [[0,0],[3,4]]}\n")}}));
    const Strings echoed = h.echoed();
    EXPECT_EQ(echoed.front(), std::string(kLispNotAvailable));
    EXPECT_EQ(kind_count(h, "line"), 1u);

    // With one, each Lisp line is evaluated as typed, between the commands.
    std::vector<std::string> programs;
    h.session().lisp.eval = [&](Session&, std::string_view text, bool, bool)
        -> EngineResult<LispHost::Value> {
        programs.emplace_back(text);
        return LispHost::Value{};
    };
    auto r = run({{"data", fl::base64_encode("(setq a 1)\n!a\ncircle 0,0 3\n(princ \"x\")\n")}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(programs, (Strings{"(setq a 1)", "a", "(princ \"x\")"}));
    EXPECT_EQ(kind_count(h, "circle"), 1u);
}

TEST_F(Script, StopsAtTheFailingLineWithThatCommandUndone) {
    h.add_command(row("t.half", &run_add_then_fail));
    struct Case {
        const char* failing;
        std::string error;
    };
    const Case cases[] = {
        {"nosuch", "unknown command `nosuch`"},
        {"circle {\"center\": [0, 0]}", "invalid parameters for `circle`: `radius` or `diameter` is required"},
        {"t.half", "invalid parameters for `t.half`: gave up half way"},
        {"circle {\"center\": [0, 0], ", "invalid parameters for `circle`: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        const std::size_t before = entity_count(h);
        const std::string text =
            "line 0,0 10,0 \n" + std::string(c.failing) + "\ncircle 5,5 2\n";
        const std::string error = error_of({{"data", fl::base64_encode(text)}});
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        // The first line stays done, the failing one left nothing, the third never ran.
        EXPECT_EQ(entity_count(h), before + 1);
        EXPECT_EQ(kind_count(h, "circle"), 0u);
        EXPECT_FALSE(h.session().script_running);
    }
    // Each line that ran is its own undo step.
    const std::size_t before = entity_count(h);
    ASSERT_TRUE(h.session().undo());
    EXPECT_EQ(entity_count(h), before - 1);
}

TEST_F(Script, NeverRunsInsideItself) {
    const std::string self = dir.file("self.scr");
    const std::string nested = invalid(fl::kNestedScript);
    // A script that names itself, as a JSON line and as the typed command
    // with its file name on the next line, stops there.
    for (const std::string& call : {"script {\"path\": " + json(self).dump() + "}",
                                    "script\n" + self}) {
        SCOPED_TRACE(call);
        write(self, "line 0,0 10,0 \n" + call + "\ncircle 0,0 1\n");
        const std::size_t before = entity_count(h);
        EXPECT_EQ(error_of({{"path", self}}), nested);
        EXPECT_EQ(entity_count(h), before + 1);
        EXPECT_EQ(kind_count(h, "circle"), 0u);
        EXPECT_FALSE(h.session().running);
        EXPECT_FALSE(h.session().script_running);
    }

    // Started from the typed command, an empty first line is Enter, which
    // repeats SCRIPT itself: refused too, and the command ends.
    write(self, "\nline 0,0 10,0 \n");
    h.echoed();
    ASSERT_TRUE(h.type("script"));
    ASSERT_TRUE(h.type(self));
    const Strings echoed = h.echoed();
    EXPECT_EQ(echoed.back(), std::string(fl::kNestedScript));
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_FALSE(h.session().script_running);
}

TEST_F(Script, TypedCommandAsksForTheFile) {
    const std::string path = file("one.scr", "circle 0,0 4\n");
    h.echoed();
    ASSERT_TRUE(h.type("SCR"));
    EXPECT_EQ(h.prompt(), "SCRIPT Enter name of script file:");
    // A click changes nothing and the prompt stays.
    ASSERT_TRUE(h.click({1, 1}));
    EXPECT_EQ(h.prompt(), "SCRIPT Enter name of script file:");
    // The whole line is the name, blanks around it trimmed.
    ASSERT_TRUE(h.type("  " + path + "  "));
    EXPECT_EQ(kind_count(h, "circle"), 1u);
    EXPECT_EQ(h.prompt(), "Command:");

    // Enter cancels without an error.
    h.echoed();
    ASSERT_TRUE(h.type("script"));
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(h.echoed(), (Strings{"Command: SCRIPT", "*Cancel*"}));
    EXPECT_EQ(h.prompt(), "Command:");

    // A missing file: the path, a colon and the system's text; the command ends.
    const std::string missing = dir.file("missing.scr");
    ASSERT_TRUE(h.type("script"));
    h.echoed();
    ASSERT_TRUE(h.type(missing));
    EXPECT_EQ(h.echoed(), (Strings{missing + ": No such file or directory"}));
    EXPECT_EQ(h.prompt(), "Command:");

    // A failing line inside is that line's failure, and the prompt stays.
    const std::string bad = file("bad.scr", "circle 0,0 1\nnosuch\ncircle 0,0 2\n");
    ASSERT_TRUE(h.type("script"));
    h.echoed();
    ASSERT_TRUE(h.type(bad));
    EXPECT_EQ(h.echoed().back(), "Unknown command \"nosuch\".");
    EXPECT_EQ(h.prompt(), "SCRIPT Enter name of script file:");
    EXPECT_EQ(kind_count(h, "circle"), 2u);
    h.escape();

    // A script that ends inside a command leaves it running, as typing would.
    const std::string open_end = file("open.scr", "line 0,0 10,0\n");
    ASSERT_TRUE(h.type("script"));
    ASSERT_TRUE(h.type(open_end));
    EXPECT_EQ(h.prompt(), "LINE Specify next point or [Undo]:");
    ASSERT_TRUE(h.type("10,10"));
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(kind_count(h, "line"), 2u);
}

TEST_F(Script, AFaultInsideOneLineUndoesThatLineOnly) {
    // A command that throws after changing the drawing, met by the typed
    // SCRIPT: the lines before it keep their work and their undo steps.
    h.add_command(row("t.boom", &run_add_then_throw));
    const std::string path = file("boom.scr", "line 0,0 10,0 \nt.boom\ncircle 0,0 1\n");
    ASSERT_TRUE(h.type("script"));
    h.echoed();
    ASSERT_TRUE(h.type(path));
    EXPECT_EQ(h.echoed().back(), "internal error in `t.boom` (the drawing was kept as it was): boom");
    EXPECT_EQ(entity_count(h), 1u);
    h.escape();
    ASSERT_TRUE(h.session().undo());
    EXPECT_EQ(entity_count(h), 0u);

    // A Lisp evaluator that throws: the line is undone, the flag cleared, and
    // the next script runs.
    h.session().lisp.eval = [](Session& s, std::string_view, bool, bool)
        -> EngineResult<LispHost::Value> {
        (void)s.add_entity(zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {5, 5, 0}}});
        throw std::runtime_error("evaluator fault");
    };
    EXPECT_EQ(error_of({{"data", fl::base64_encode("circle 0,0 1\n(fault)\ncircle 0,0 2\n")}}),
              "internal error in `script` (the drawing was kept as it was): evaluator fault");
    EXPECT_EQ(entity_count(h), 1u);
    EXPECT_FALSE(h.session().script_running);
    ASSERT_TRUE(run({{"data", fl::base64_encode("circle 0,0 3\n")}}));
    EXPECT_EQ(entity_count(h), 2u);
}

TEST_F(Script, BadArgumentsAndHostileFilesAreRefusedBeforeAnyLineRuns) {
    const std::string big_line = "circle 0,0 1\nline 0,0 " + std::string(1 << 20, '1') + "\n";
    std::string huge(fl::kScriptLimit + 1, ';');
    huge[0] = '\n';
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    const std::string missing = dir.file("none.scr");
    const Case cases[] = {
        {"no arguments", json::object(), invalid("`path` or `data` (base64) is required")},
        {"path not text", {{"path", 3}}, invalid("`path` or `data` (base64) is required")},
        {"bad base64", {{"data", "***"}}, invalid("invalid base64")},
        {"missing file", {{"path", missing}}, invalid(missing + ": No such file or directory")},
        {"folder", {{"path", dir.path.string()}}, invalid(dir.path.string() + ": Is a directory")},
        {"NUL in path", {{"path", std::string("a\0b", 3)}},
         invalid("`path` must not contain a NUL character")},
        {"huge file", {{"path", file("huge.scr", huge)}},
         invalid(dir.file("huge.scr") + ": larger than 8 MB")},
        {"huge data", {{"data", fl::base64_encode(huge)}}, invalid("the script is larger than 8 MB")},
        {"long line", {{"path", file("long.scr", big_line)}},
         invalid("line 2 is longer than 1 MB; nothing was run")},
        {"binary", {{"path", file("bin.scr", std::string("circle 0,0 1\n\x89PNG\r\n\x1a\n\0\0", 23))}},
         invalid("line 4 holds a NUL byte: the file is binary or UTF-16, not a script; nothing "
                 "was run")},
        {"UTF-16", {{"data", fl::base64_encode(std::string("\xff\xfe" "c\0i\0r\0", 8))}},
         invalid("line 1 holds a NUL byte: the file is binary or UTF-16, not a script; nothing "
                 "was run")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.args), c.error);
        EXPECT_EQ(entity_count(h), 0u);
        EXPECT_FALSE(h.session().script_running);
    }

    // A FIFO is refused at once, without waiting for a writer.
    const std::string fifo = dir.file("pipe.scr");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(error_of({{"path", fifo}}), invalid(fifo + ": not a regular file"));

    // Bytes that are not UTF-8 become replacement characters and the script runs.
    ASSERT_TRUE(run({{"data", fl::base64_encode("; caf\xe9\ncircle 0,0 1\n")}}));
    EXPECT_EQ(kind_count(h, "circle"), 1u);
    EXPECT_EQ(error_of({{"data", fl::base64_encode("\xff\xfe\n")}}), "unknown command `\xEF\xBF\xBD\xEF\xBF\xBD`");
}

// `n` lines that each draw a circle.
std::string circles(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += "circle " + std::to_string(i) + ",0 0.4\n";
    return text;
}

// While runs yield between frames (the window's way), a script runs a slice
// of lines within the call and a slice a frame after it; its JSON answer
// waits for its end, and Escape ends it with the lines before kept. A slice
// runs lines for a time: with none (and no shortest count), one line a slice.
TEST_F(Script, WhileRunsYieldItRunsASliceAFrameUntilItEndsOrEscape) {
    Session& s = h.session();
    s.yield_runs = true;
    zendral_engine::SlicePace& pace = s.lisp_state->pace;
    pace.min_us = pace.max_us = 0;
    pace.min_lines = 0;
    auto r = run({{"data", fl::base64_encode(circles(1000))}});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->get().is_null());
    const DeferredAnswer answer = std::exchange(s.deferred, nullptr);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_TRUE(s.script_running);
    EXPECT_EQ(kind_count(h, "circle"), 1u);
    s.script_tick();
    EXPECT_EQ(kind_count(h, "circle"), 2u);
    // A typed line would fall among the script's.
    EXPECT_EQ(h.type("circle 0,0 9").error().text(), std::string(fl::kScriptRunning));
    h.escape();
    ASSERT_TRUE(*answer);
    ASSERT_FALSE(**answer);
    EXPECT_EQ((*answer)->error().text(), "script cancelled after line 2");
    EXPECT_EQ(kind_count(h, "circle"), 2u);
    EXPECT_FALSE(s.script_running);
    EXPECT_EQ(h.prompt(), "Command:");

    // Given all the time it wants, a slice runs lines until the window says
    // that something waits for a frame (it is asked at most once a line).
    int asked = 0;
    pace.min_us = pace.max_us = std::int64_t{3'600} * 1'000'000;
    pace.look_after_us = 0;
    pace.waiting = [&asked] { return ++asked == 20; };
    ASSERT_TRUE(run({{"data", fl::base64_encode(circles(5000))}}));
    const DeferredAnswer waited = std::exchange(s.deferred, nullptr);
    EXPECT_EQ(asked, 20);
    EXPECT_GE(kind_count(h, "circle"), 2u + 20u);
    EXPECT_TRUE(s.script_running);
    h.escape();
    ASSERT_TRUE(waited && *waited);
    const std::size_t kept = kind_count(h, "circle");
    pace = zendral_engine::SlicePace{};

    // Run to its end, it answers with its lines; a line that fails in a
    // later slice is echoed and is the answer.
    ASSERT_TRUE(run({{"data", fl::base64_encode(circles(600))}}));
    const DeferredAnswer whole = std::exchange(s.deferred, nullptr);
    while (s.script_running) s.script_tick();
    ASSERT_TRUE(whole && *whole && **whole);
    EXPECT_EQ((*whole)->value().get(), (json{{"lines", 600}}));
    EXPECT_EQ(kind_count(h, "circle"), kept + 600);

    pace.min_us = pace.max_us = 0;
    pace.min_lines = 0;
    ASSERT_TRUE(run({{"data", fl::base64_encode(circles(1) + "nosuchcommand\ncircle 0,0 1\n")}}));
    const DeferredAnswer failed = std::exchange(s.deferred, nullptr);
    h.echoed();
    s.script_tick();
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ((*failed)->error().text(), "unknown command `nosuchcommand`");
    EXPECT_EQ(h.echoed().back(), "unknown command `nosuchcommand`");
    EXPECT_EQ(kind_count(h, "circle"), kept + 601);
    EXPECT_FALSE(s.script_running);
}

// A Lisp line of a script that computes for several frames holds the next
// line back until it has ended; Escape ends both.
TEST_F(Script, WhileRunsYieldALispLineIsWaitedFor) {
    Session& s = h.session();
    s.yield_runs = true;
    // One chunk of steps a slice, so that a short program computes for
    // several frames on any machine.
    zendral_engine::SlicePace& pace = s.lisp_state->pace;
    pace.min_us = pace.max_us = 0;
    pace.min_steps = 0;
    const auto tick = [&] {
        s.lisp_tick();
        s.script_tick();
    };
    ASSERT_TRUE(s.script("(setq i 0) (repeat 30000 (setq i (1+ i)))\ncircle 0,0 1\n"));
    EXPECT_EQ(kind_count(h, "circle"), 0u);
    for (int frame = 0; frame < 1'000'000 && s.script_running; ++frame) {
        EXPECT_EQ(kind_count(h, "circle"), 0u) << frame;
        tick();
    }
    EXPECT_FALSE(s.script_running);
    EXPECT_EQ(kind_count(h, "circle"), 1u);
    EXPECT_EQ(zendral_engine::lisp::to_text(s.lisp_var("I"), true), "30000");

    ASSERT_TRUE(s.script("(while t)\ncircle 0,0 1\n"));
    tick();
    tick();
    EXPECT_TRUE(s.script_running);
    EXPECT_TRUE(s.lisp_computing());
    h.echoed();
    h.escape();
    EXPECT_EQ(h.echoed(), (Strings{"*Cancel*", "; error: Function cancelled"}));
    EXPECT_FALSE(s.script_running);
    EXPECT_FALSE(s.lisp_computing());
    tick();
    EXPECT_EQ(kind_count(h, "circle"), 1u);
}

} // namespace

// Lisp programs on the session's road: typed expressions and their echo,
// C: command functions, error reports and *ERROR*, the undo step of a run,
// slices and cancelling, start-up files and loading sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "lisp_session_fixture.hpp"

namespace {

using namespace lisp_session_test;
using zendral_engine::Input;
using zendral_engine::Session;

struct TypedLispCase {
    std::vector<std::string_view> lines;
    Lines echoed;
};

TEST(LispSession, TypedExpressionsEchoTheirValueAndOutput) {
    const TypedLispCase cases[] = {
        {{"(setq a 5)"}, {"5"}},
        {{"(princ)"}, {}},
        {{"(setq x 5)", "!X"}, {"5", "5"}},
        {{"!x"}, {"nil"}},
        {{"(princ \"a\\nb\")"}, {"a", "b", "\"a\\nb\""}},
        {{"(progn (princ \"abc\") 7)"}, {"abc", "7"}},
        // Two line feeds after printed text give one empty line.
        {{"(princ \"p\\n\\nq\")"}, {"p", "", "q", "\"p\\n\\nq\""}},
        {{"(setq x"}, {"; error: malformed list on input"}},
        {{"(foo 1)"}, {"; error: no function definition: FOO"}},
        {{"(\"abc\")"}, {"; error: bad function: \"abc\""}},
    };
    for (const TypedLispCase& c : cases) {
        LispSession t;
        const std::size_t from = t.s.history.size();
        for (std::string_view line : c.lines) ASSERT_TRUE(t.s.cmdline(line).ok()) << line;
        const Lines got(t.s.history.begin() + static_cast<std::ptrdiff_t>(from), t.s.history.end());
        EXPECT_EQ(got, c.echoed) << c.lines.front();
        EXPECT_FALSE(t.s.lisp_state->busy);
    }
}

TEST(LispSession, ALeadingLineFeedAfterACommandEchoAddsNoEmptyLine) {
    LispSession t;
    t.s.echo("Command: (princ ...)");
    EXPECT_EQ(t.type({"(princ \"\\nx\")"}), (Lines{"x", "\"\\nx\""}));
}

TEST(LispSession, NoDrawingGivesNoActiveDocumentUntilOneIsOpened) {
    Session s = Session::empty();
    auto r = s.lisp_eval("(setq a 1)", true, false, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
    EXPECT_EQ(lisp::to_text(s.lisp_var("S::STARTUP"), true), "nil");
    s.new_drawing(true);
    auto again = s.lisp_eval("(setq a 1)", false, false, {});
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(again->has_value());
    EXPECT_EQ(lisp::to_text(std::get<lisp::Value>((*again)->outcome), true), "1");
}

TEST(LispSession, ACommandFunctionRunsWhenItsNameIsTyped) {
    LispSession t;
    t.type({"(defun c:xx () (setq ran 1) (princ \"hi\") 5)"});
    EXPECT_EQ(t.type({"xx"}), (Lines{"Command: XX", "hi"}));
    EXPECT_EQ(t.var("RAN"), "1");
    EXPECT_EQ(t.s.last_command, "xx");
    // Names that are no function stay unknown.
    t.type({"(setq c:yy 3)"});
    EXPECT_FALSE(t.s.cmdline("yy").ok());
}

TEST(LispSession, ErrorsRunTheErrorHandlerOrEchoTheMessage) {
    struct Case {
        const char* handler;
        Lines echoed;
        const char* result;
    };
    const Case cases[] = {
        {"(defun *error* (msg) (princ msg))", {"before", "no function definition: FOO"},
         "no function definition: FOO"},
        // A handler that fails ends the program with its own error, echoed.
        {"(defun *error* (msg) (bar))", {"before", "; error: no function definition: BAR"},
         "no function definition: BAR"},
        {"(setq *error* 5)", {"before", "; error: no function definition: FOO"},
         "no function definition: FOO"},
    };
    for (const Case& c : cases) {
        LispSession t;
        t.type({c.handler});
        t.mark = t.s.history.size();
        auto r = t.s.lisp_eval("(princ \"before\\n\") (foo)", true, false, {});
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ(std::get<std::string>((*r)->outcome), c.result) << c.handler;
        EXPECT_EQ(t.since(), c.echoed) << c.handler;
        EXPECT_FALSE(t.s.lisp_state->busy);
    }
}

TEST(LispSession, HandlerSeesTheOuterBindingsAgain) {
    LispSession t;
    t.type({"(setq a 1)", "(defun f (a) (foo))", "(defun *error* (msg) (setq seen a))"});
    t.type({"(f 2)"});
    EXPECT_EQ(t.var("SEEN"), "1");
    EXPECT_EQ(t.var("A"), "1");
}

TEST(LispSession, ARunIsOneUndoStepAndAFailedRunLeavesTheDrawing) {
    LispSession t;
    t.with_test_builtins();
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    const std::uint64_t revision = t.s.docs[t.s.current].revision;

    EXPECT_EQ(t.type({"(progn (addline) (addline))"}), (Lines{"T"}));
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps + 1);
    EXPECT_EQ(t.s.docs[t.s.current].revision, revision + 1);
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, "LISP");
    EXPECT_EQ(t.count(), 0u);

    // Nothing changed: no step.
    t.type({"(setq q 1)"});
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps);

    // A failure after a change puts the drawing back.
    EXPECT_EQ(t.type({"(progn (addline) (nofn))"}), (Lines{"; error: no function definition: NOFN"}));
    EXPECT_EQ(t.count(), 0u);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps);

    // So does a fault of the implementation, and no handler hears of it.
    t.type({"(defun *error* (m) (setq handled 1))"});
    EXPECT_EQ(t.type({"(progn (addline) (boom))"}), (Lines{"; error: internal error: boom"}));
    EXPECT_EQ(t.count(), 0u);
    EXPECT_EQ(t.var("HANDLED"), "nil");
}

TEST(LispSession, AnEndlessLoopRunsASliceAFrameUntilCancelled) {
    LispSession t;
    t.chunk_slices();
    t.type({"(setq a 1)", "(defun f (a / b) (setq b 2) (while t))"});
    EXPECT_EQ(t.type({"(f 5)"}), Lines{});
    EXPECT_TRUE(t.s.lisp_state->busy);
    EXPECT_FALSE(t.s.prompting());
    EXPECT_EQ(t.type({"(setq z 1)"}), (Lines{"a LISP routine is already running"}));
    for (int frame = 0; frame < 2; ++frame) {
        const std::uint64_t before = t.s.lisp_state->run->steps;
        t.s.lisp_tick();
        EXPECT_GT(t.s.lisp_state->run->steps, before);
    }
    EXPECT_TRUE(t.s.lisp_state->busy);

    t.mark = t.s.history.size();
    t.s.cancel();
    EXPECT_EQ(t.since(), (Lines{"*Cancel*", "; error: Function cancelled"}));
    EXPECT_FALSE(t.s.lisp_state->busy);
    // The parameter and the local are unbound from the run again.
    EXPECT_EQ(t.var("A"), "1");
    EXPECT_EQ(t.var("B"), "nil");
}

TEST(LispSession, ABatchRunStopsAfterItsStepLimitWithItsBindingsRestored) {
    LispSession t;
    // Five slices' worth: the limit holds across slices.
    t.chunk_slices();
    t.s.lisp_state->step_limit = 50'000;
    t.type({"(setq a 1)", "(defun f (a) (while t))"});
    auto r = t.s.lisp_eval("(f 2)", false, true, {});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(std::get<std::string>((*r)->outcome), "routine stopped after 50000 steps");
    EXPECT_EQ(t.s.history.back(), "; error: routine stopped after 50000 steps");
    EXPECT_EQ(t.var("A"), "1");
    EXPECT_FALSE(t.s.lisp_state->busy);
}

// While runs yield between frames (the window's way), a run that may not
// wait for the user goes on a slice a frame as a typed one does, within its
// step limit, and the JSON call that started it leaves the answer it gives
// at its end.
TEST(LispSession, WhileRunsYieldABatchRunGoesOnBetweenFrames) {
    using nlohmann::json;
    LispSession t;
    t.s.yield_runs = true;
    t.chunk_slices();
    const auto start = [&](const char* command, json args) {
        auto r = t.s.execute(command, args);
        EXPECT_TRUE(r.ok()) << (r ? "" : r.error().text());
        EXPECT_TRUE(r && r->get().is_null());
        return std::exchange(t.s.deferred, nullptr);
    };
    const auto answer_of = [](const zendral_engine::DeferredAnswer& answer) {
        if (!answer || !*answer) return json("pending");
        return **answer ? (*answer)->value().get() : json((*answer)->error().text());
    };

    // An endless loop: a slice each frame, until Escape.
    auto endless = start("lisp", {{"code", "(setq n 0) (while t (setq n (1+ n)))"}});
    EXPECT_TRUE(t.s.lisp_computing());
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint64_t before = t.s.lisp_state->run->steps;
        t.s.lisp_tick();
        EXPECT_GT(t.s.lisp_state->run->steps, before);
    }
    EXPECT_EQ(answer_of(endless), json("pending"));
    t.s.escape();
    EXPECT_EQ(answer_of(endless), (json{{"error", "Function cancelled"},
                                        {"output", {"*Cancel*", "; error: Function cancelled"}}}));
    EXPECT_FALSE(t.s.lisp_state->busy);

    // A program that ends after a few frames answers with its value; its
    // load is reported only then.
    auto counted = start("appload", {{"text", "(setq i 0) (repeat 30000 (setq i (1+ i))) i"}});
    EXPECT_NE(t.s.history.back(), "untitled.lsp successfully loaded.");
    // However slow the machine, the run ends after finitely many slices.
    while (t.s.lisp_state->busy) t.s.lisp_tick();
    EXPECT_EQ(answer_of(counted),
              (json{{"output", {"untitled.lsp successfully loaded."}}, {"value", "30000"}}));

    // The step limit still holds.
    t.s.lisp_state->step_limit = 50'000;
    auto limited = start("lisp", {{"code", "(while t)"}});
    while (t.s.lisp_state->busy) t.s.lisp_tick();
    EXPECT_EQ(answer_of(limited),
              (json{{"error", "routine stopped after 50000 steps"},
                    {"output", {"; error: routine stopped after 50000 steps"}}}));
}

// A slice of a run between frames ends by its time, not after a count of
// steps: with no time (and no shortest count) it is one chunk of steps, and
// given all the time it wants it goes on, chunk after chunk, until the
// window says that something waits for a frame; the next frame's slice goes
// on from there.
TEST(LispSession, ASliceBetweenFramesEndsByTimeOrWhenTheWindowHasSomethingWaiting) {
    LispSession t;
    t.s.yield_runs = true;
    lisp::LispState& st = *t.s.lisp_state;
    st.pace.min_us = 0;
    st.pace.max_us = 0;
    st.pace.min_steps = 0;
    auto r = t.s.execute("lisp", {{"code", "(setq n 0) (while t (setq n (1+ n)))"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const zendral_engine::DeferredAnswer answer = std::exchange(t.s.deferred, nullptr);
    const auto slice = [&] {
        const std::uint64_t before = st.run->steps;
        t.s.lisp_tick();
        return st.run->steps - before;
    };
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint64_t steps = slice();
        EXPECT_GE(steps, lisp::kChunkSteps);
        EXPECT_LT(steps, lisp::kChunkSteps + 16);
    }

    // The window is asked at most once per chunk; it answers "waiting" the
    // 50th time, far past the 400,000 steps a slice used to stop at.
    int asked = 0;
    st.pace.min_us = st.pace.max_us = std::int64_t{3'600} * 1'000'000;
    st.pace.look_after_us = 0;
    st.pace.waiting = [&asked] { return ++asked == 50; };
    EXPECT_GE(slice(), 50 * lisp::kChunkSteps);
    EXPECT_EQ(asked, 50);
    EXPECT_TRUE(st.busy);

    // Input that keeps coming still leaves the run a share of each frame.
    st.pace.waiting = [] { return true; };
    EXPECT_GE(slice(), lisp::kChunkSteps);
    t.s.escape();
    EXPECT_FALSE(st.busy);
    ASSERT_TRUE(answer && *answer);
}

// A program that prints without pause reaches the history a batch a frame,
// however much time a frame gives it: the frames keep coming while it runs,
// and every line arrives, in order.
TEST(LispSession, APrintingRunReachesTheHistoryABatchAFrame) {
    LispSession t;
    t.s.yield_runs = true;
    lisp::LispState& st = *t.s.lisp_state;
    st.pace.min_us = st.pace.max_us = st.pace.look_after_us = std::int64_t{3'600} * 1'000'000;
    st.pace.waiting = [] { return false; };
    constexpr std::uint64_t kLines = 100'000;
    const std::uint64_t start = t.s.echoes;
    auto r = t.s.execute("lisp", {{"code", "(setq i 0) (repeat 100000 (setq i (1+ i)) (princ i) "
                                           "(princ \"\\n\"))"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const zendral_engine::DeferredAnswer answer = std::exchange(t.s.deferred, nullptr);

    // A batch, and what the chunk of steps that passed it printed: a line
    // takes three steps at least.
    const std::uint64_t most = lisp::kSliceOutputLines + lisp::kChunkSteps / 3;
    std::uint64_t frames = 1;
    EXPECT_LE(t.s.echoes - start, most);
    while (st.busy) {
        const std::uint64_t before = t.s.echoes;
        t.s.lisp_tick();
        ASSERT_LE(t.s.echoes - before, most) << "frame " << frames;
        ++frames;
    }
    EXPECT_EQ(t.s.echoes - start, kLines);
    EXPECT_GE(frames, kLines / most);
    ASSERT_GE(t.s.history.size(), 1000u);
    for (std::size_t back = 0; back < 1000; ++back)
        ASSERT_EQ(t.s.history[t.s.history.size() - 1 - back], std::to_string(kLines - back));
    ASSERT_TRUE(answer && *answer && **answer);
    EXPECT_EQ((*answer)->value().get()["value"], "\"\\n\"");
}

// A step limit is reached by few steps that do much work: a bounded loop
// of reverses of a long list.
TEST(LispSession, ABoundedLoopOfCostlyCallsReachesTheStepLimit) {
    LispSession t;
    // A tenth of the list and of the limit: the reverses the limit leaves
    // room for are as few, and uncounted ones would all run.
    t.s.lisp_state->step_limit = 200'000;
    auto r = t.s.lisp_eval("(setq l nil) (repeat 10000 (setq l (cons 1 l))) "
                           "(setq n 0) (repeat 1000 (reverse l) (setq n (1+ n)))",
                           false, true, {});
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(std::get<std::string>((*r)->outcome), "routine stopped after 200000 steps");
    const lisp::Value n = t.s.lisp_var("N");
    ASSERT_NE(n.get<lisp::Int>(), nullptr);
    EXPECT_LT(n.get<lisp::Int>()->value, 10);
}

TEST(LispSession, AWaitingRunIsCancelledWithItsBindingsRestored) {
    LispSession t;
    t.type({"(setq a 1)", "(setq b 9)", "(defun f (a / b) (getpoint))"});
    t.type({"(f 2)"});
    EXPECT_TRUE(t.s.prompting());
    EXPECT_EQ(t.var("A"), "2");
    EXPECT_EQ(t.var("B"), "nil");
    t.mark = t.s.history.size();
    ASSERT_TRUE(t.s.input(Input{Input::Cancel{}}).ok());
    EXPECT_EQ(t.since(), (Lines{"*Cancel*", "; error: Function cancelled"}));
    EXPECT_EQ(t.var("A"), "1");
    EXPECT_EQ(t.var("B"), "9");
    EXPECT_FALSE(t.s.prompting());
}

TEST(LispSession, SwitchingDrawingsCancelsAWaitingRunAtItsNextAnswer) {
    LispSession t;
    t.type({"(getpoint)"});
    const std::size_t first = t.s.current;
    t.s.new_drawing(true);
    ASSERT_NE(t.s.current, first);
    EXPECT_EQ(t.type({"1,2"}), (Lines{"; error: Function cancelled"}));
    EXPECT_FALSE(t.s.lisp_state->busy);
}

TEST(LispSession, AnExpressionAtACommandPromptIsTheCommandsInput) {
    LispSession t;
    t.type({"line", "(quote (0 0))", "(quote (10 0))"});
    t.mark = t.s.history.size();
    t.type({"(quote a)"});
    EXPECT_EQ(t.since(), (Lines{"Invalid input: A"}));
    t.type({""});
    EXPECT_FALSE(t.s.running);
    EXPECT_EQ(t.count(), 1u);
    EXPECT_FALSE(t.s.lisp_state->busy);
}

struct StartupFolder {
    std::filesystem::path path;
    StartupFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "zd_lisp_XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~StartupFolder() { std::filesystem::remove_all(path); }
    void write(const char* name, const char* text) const { std::ofstream(path / name) << text; }
};

TEST(LispSession, StartupFilesRunOncePerDrawingAndAcadOnce) {
    for (const bool as_doc : {false, true}) {
        StartupFolder folder;
        folder.write("acad.lsp", "(princ \"acad\")");
        folder.write("acaddoc.lsp", "(princ \"doc\") (defun s::startup () (princ \"up\"))");
        LispSession t;
        t.s.settings.acadlspasdoc = as_doc;
        t.s.lisp_state->folder = folder.path;
        t.mark = t.s.history.size();
        t.s.lisp_tick();
        t.s.lisp_tick();
        EXPECT_EQ(t.since(), (Lines{"acad", "doc", "up"}));
        t.s.new_drawing(true);
        t.s.lisp_tick();
        const Lines expected = as_doc ? Lines{"acad", "doc", "up"} : Lines{"doc", "up"};
        EXPECT_EQ(t.since(), expected);
        EXPECT_EQ(t.s.lisp_file("ACADDOC.LSP").value_or(""),
                  "(princ \"doc\") (defun s::startup () (princ \"up\"))");
    }
}

// While runs yield, each start-up program runs once the one before has
// ended, however many frames that takes.
TEST(LispSession, WhileRunsYieldStartupFilesRunOneAfterAnother) {
    StartupFolder folder;
    folder.write("acad.lsp", "(setq i 0) (repeat 30000 (setq i (1+ i))) (princ \"acad\")");
    folder.write("acaddoc.lsp", "(princ \"doc\") (defun s::startup () (princ i))");
    LispSession t;
    t.s.yield_runs = true;
    t.chunk_slices();
    t.s.lisp_state->folder = folder.path;
    t.mark = t.s.history.size();
    t.s.lisp_tick();
    EXPECT_TRUE(t.s.lisp_state->busy);
    EXPECT_EQ(t.since(), Lines{});
    // However slow the machine, they end after finitely many slices.
    while (t.s.lisp_state->busy || !t.s.lisp_state->startup.empty()) t.s.lisp_tick();
    EXPECT_EQ(t.since(), (Lines{"acad", "doc", "30000"}));
}

TEST(LispSession, AStartupFileThatDoesNotReadIsNamedAndTheNextOneRuns) {
    StartupFolder folder;
    folder.write("acad.lsp", "(princ");
    folder.write("acaddoc.lsp", "(princ \"doc\")");
    LispSession t;
    t.s.lisp_state->folder = folder.path;
    t.mark = t.s.history.size();
    t.s.lisp_tick();
    EXPECT_EQ(t.since(), (Lines{"acad.lsp: ; error: malformed list on input", "doc"}));
    // Without a folder nothing is read.
    LispSession none;
    none.mark = none.s.history.size();
    none.s.lisp_tick();
    EXPECT_EQ(none.since(), Lines{});
}

TEST(LispSession, LoadingStoresTheSourceAndReportsTheLoad) {
    LispSession t;
    t.mark = t.s.history.size();
    ASSERT_TRUE(t.s.lisp_load("tools/mytools.lsp", "(setq z 1)", false).ok());
    EXPECT_EQ(t.since(), (Lines{"mytools.lsp successfully loaded."}));
    EXPECT_EQ(t.s.lisp_file("C:\\lisp\\MYTOOLS.LSP"), "(setq z 1)");
    EXPECT_EQ(t.var("Z"), "1");

    ASSERT_TRUE(t.s.lisp_load("bad.lsp", "(nofn)", false).ok());
    EXPECT_EQ(t.since(), (Lines{"; error: no function definition: NOFN"}));

    // A program still waiting counts as loaded.
    ASSERT_TRUE(t.s.lisp_load("ask.lsp", "(getpoint)", false).ok());
    EXPECT_EQ(t.since(), (Lines{"ask.lsp successfully loaded."}));

    auto unread = t.s.lisp_load("x.lsp", "(", false);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().text(), "; error: malformed list on input");
}

TEST(LispSession, FileKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Lisp\\Tools.LSP", "tools"}, {"tools.lsp", "tools"}, {"/x/y/tools", "tools"},
        {"tools.lsp.lsp", "tools.lsp"},   {"a/..", "a/.."},       {"", ""},
    };
    for (const auto& [path, key] : cases) EXPECT_EQ(lisp::file_key(path), key) << path;
}

TEST(LispSession, AnEndlessListEndsWithTheCellLimitAndFreesItsCells) {
    LispSession t;
    const std::uint64_t before = zendral_engine::lisp::live_cells();
    const std::uint64_t thread_limit = zendral_engine::lisp::cell_limit();
    t.s.lisp_state->cell_limit = before + 20'000;
    t.type({"(setq keep 'yes)", "(defun grow (/ l) (while t (setq l (cons 1 l))))"});
    t.mark = t.s.history.size();
    t.type({"(grow)"});
    for (int frame = 0; frame < 100 && t.s.lisp_state->busy; ++frame) t.s.lisp_tick();
    EXPECT_FALSE(t.s.lisp_state->busy);
    EXPECT_EQ(t.since(), (Lines{"; error: out of memory: too many list cells"}));
    // The list was a local: it is gone with the run, and so are its cells.
    EXPECT_EQ(t.var("L"), "nil");
    EXPECT_EQ(t.var("KEEP"), "YES");
    EXPECT_LT(zendral_engine::lisp::live_cells(), before + 1'000);
    // The next program runs normally.
    EXPECT_EQ(t.type({"(length (list 1 2 3))"}), (Lines{"3"}));
    // The session's limit held for its runs only: other Lisp on this thread
    // is held to the limit it had before.
    EXPECT_EQ(zendral_engine::lisp::cell_limit(), thread_limit);
}

} // namespace

// Files written off the interface thread while runs yield: the command
// answers later with what it would have answered at once, the file holds
// the drawing as it was when the command ran, an edit made meanwhile leaves
// the document unsaved, a cancel before the write leaves no file, and a
// script or Lisp program that saves waits for the file before going on.
//
// The worker's bytes are held at a gate the test opens, so that what the
// interface thread does "while the file is made" happens then on any
// machine.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../file_test_io.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"

namespace {

using nlohmann::json;
using zendral_engine::DeferredAnswer;
using zendral_engine::Session;
using zendral_model::Drawing;
namespace fl = zendral_engine::cmd::file;
using file_test::Routed;
using file_test::TempDir;

// Holds the worker inside the write operation until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    void pass() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    // Waits (with a deadline far past any machine's need) for the worker to
    // stand at the gate.
    bool wait_entered() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(2), [this] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The harness drawing with runs yielding, as in the window, and every plain
// write (DXF, export) and plot held at the gate.
struct Writes : ::testing::Test {
    Routed io;
    TempDir dir;
    // Before the session: a worker it joins as it goes may still say so.
    std::mutex ended_mutex;
    std::condition_variable ended_changed;
    bool ended = false;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Gate gate;

    void SetUp() override {
        s.yield_runs = true;
        // The worker says when its piece ended, as it wakes the window.
        s.writes.wake = [this] {
            std::lock_guard lock(ended_mutex);
            ended = true;
            ended_changed.notify_all();
        };
        io.route().write = [this](const Drawing& d, std::string_view path) -> fl::BytesResult {
            gate.pass();
            if (fl::is_dxf(path)) return file_test::dxf_write(d, path, {});
            return std::string("%export of ") + std::to_string(d.model.size()) + " entities";
        };
        io.route().plot = [this](const Drawing& d, const zendral_model::Space& space,
                                 const json& options) -> fl::BytesResult {
            gate.pass();
            return file_test::io_plot(d, space, options);
        };
    }
    void TearDown() override {
        gate.release();
        finish();
    }

    // Frames until no work is left, each after the worker said its piece
    // ended (the deadline, far past any machine's need, only ends a wait
    // that would fail).
    void finish() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        for (;;) {
            s.writes.tick(s);
            s.script_tick();
            if (!s.writes.busy()) break;
            std::unique_lock lock(ended_mutex);
            if (!ended_changed.wait_until(lock, end, [this] { return ended; })) break;
            ended = false;
        }
        ASSERT_FALSE(s.writes.busy()) << "waited two minutes for the work to end";
    }


    // Runs a command that must start its work: null now, the answer later.
    DeferredAnswer start(std::string_view command, const json& args) {
        s.deferred.reset();
        auto r = s.execute(command, args);
        EXPECT_TRUE(r) << command << ": " << (r ? "" : r.error().text());
        EXPECT_TRUE(r && r->get().is_null()) << command;
        DeferredAnswer answer = std::exchange(s.deferred, nullptr);
        EXPECT_TRUE(answer) << command;
        EXPECT_TRUE(s.writes.busy()) << command;
        return answer;
    }

    std::size_t circles() const {
        std::size_t n = 0;
        for (const auto& e : s.docs[s.current].drawing->model)
            n += e->kind.get<zendral_model::Circle>() != nullptr ? 1 : 0;
        return n;
    }
    bool dirty() const { return s.docs[s.current].is_dirty(); }
};

// The circles of model space in the DXF file, as the reader reads it back.
std::size_t circles_in(const std::string& path) {
    auto drawing = file_test::dxf_read(file_test::slurp(path), path);
    EXPECT_TRUE(drawing) << path << ": " << (drawing ? "" : drawing.error());
    if (!drawing) return 0;
    std::size_t n = 0;
    for (const auto& e : drawing->model) n += e->kind.get<zendral_model::Circle>() != nullptr ? 1 : 0;
    return n;
}

TEST_F(Writes, EachCommandAnswersOnceItsFilesAreWrittenAsItWouldHaveAtOnce) {
    ASSERT_TRUE(h.type("line 0,0 10,0 "));
    struct Case {
        const char* command;
        json args;
        const char* file; // the file the answer names, in the test's folder
    };
    const std::string stem = dir.file("sheets.pdf");
    const Case cases[] = {
        {"saveas", {{"path", dir.file("a.dxf")}}, "a.dxf"},
        {"qsave", json::object(), "a.dxf"},
        {"export", {{"path", dir.file("b.svg")}}, "b.svg"},
        {"plot", {{"path", dir.file("c.pdf")}}, "c.pdf"},
        {"exportpdf", {{"path", dir.file("d.pdf")}}, "d.pdf"},
        {"publish", {{"path", stem}, {"layouts", json::array({"Model"})}}, "sheets-Model.pdf"},
    };
    gate.release();
    for (const Case& c : cases) {
        // The same command within the call, as outside the window.
        std::filesystem::remove(dir.file(c.file));
        json at_once;
        {
            const zendral_engine::writes::Inline now(s);
            at_once = file_test::ok(s, c.command, c.args);
        }
        ASSERT_TRUE(std::filesystem::exists(dir.file(c.file))) << c.command;
        std::filesystem::remove(dir.file(c.file));

        const DeferredAnswer answer = start(c.command, c.args);
        finish();
        ASSERT_TRUE(answer && *answer) << c.command;
        ASSERT_TRUE(**answer) << c.command << ": " << (*answer)->error().text();
        EXPECT_EQ((*answer)->value().get(), at_once) << c.command;
        EXPECT_TRUE(std::filesystem::exists(dir.file(c.file))) << c.command;
    }
    EXPECT_FALSE(dirty());
    // What the caller would have echoed comes when the work ends.
    const std::string export_line = "Exported to " + dir.file("b.svg");
    EXPECT_EQ(std::count(s.history.begin(), s.history.end(), export_line), 1);
    EXPECT_NE(std::find(s.history.begin(), s.history.end(), "Plotted Model to " + dir.file("c.pdf")),
              s.history.end());
}

TEST_F(Writes, AnEditWhileTheFileIsMadeIsInTheNextSaveOnly) {
    const std::string path = dir.file("plan.dxf");
    const DeferredAnswer answer = start("saveas", {{"path", path}});
    ASSERT_TRUE(gate.wait_entered());
    EXPECT_EQ(s.writes.progress_text(std::chrono::steady_clock::now()).rfind("Saving plan.dxf... ", 0),
              0u);
    ASSERT_TRUE(h.type("circle 0,0 5"));
    gate.release();
    finish();
    ASSERT_TRUE(answer && *answer && **answer);
    EXPECT_EQ(circles_in(path), 0u);
    EXPECT_TRUE(dirty()) << "the circle is not in the file";
    EXPECT_EQ(s.docs[s.current].path, path);

    file_test::ok(s, "qsave", json::object());
    finish();
    EXPECT_EQ(circles_in(path), 1u);
    EXPECT_FALSE(dirty());
    // Undone back to the drawing as saved, the document is unchanged again.
    ASSERT_TRUE(h.type("circle 9,9 1"));
    EXPECT_TRUE(dirty());
    ASSERT_TRUE(s.undo());
    EXPECT_FALSE(dirty());
}

TEST_F(Writes, ACancelBeforeTheWriteLeavesNoFileAndTheWaitingWorkGoesToo) {
    const std::string pdf = dir.file("sheet.pdf");
    const std::string dxf = dir.file("after.dxf");
    const DeferredAnswer plotted = start("exportpdf", {{"path", pdf}});
    const DeferredAnswer saved = start("saveas", {{"path", dxf}});
    ASSERT_TRUE(gate.wait_entered());
    EXPECT_NE(s.writes.progress_text(std::chrono::steady_clock::now()).find(" and 1 more... "),
              std::string::npos);
    EXPECT_TRUE(s.writes.cancel(s));
    EXPECT_FALSE(s.writes.busy());
    for (const DeferredAnswer& answer : {plotted, saved}) {
        ASSERT_TRUE(answer && *answer);
        ASSERT_FALSE(**answer);
        EXPECT_NE((*answer)->error().text().find("was cancelled; nothing was written"),
                  std::string::npos)
            << (*answer)->error().text();
    }
    EXPECT_EQ(s.history.back(), "Saving after.dxf was cancelled; nothing was written.");
    // The worker makes its bytes to the end and writes none of them.
    gate.release();
    finish();
    s = Session::empty(); // joins the cancelled worker
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              0);
}

TEST_F(Writes, APlotWrittenAsItIsMadeAppearsWholeOrNotAtAll) {
    // The first bytes reach the temporary file, then the worker waits.
    io.route().plot_to = [this](const Drawing&, const zendral_model::Space&, const json&,
                                const zendral_base::disk::Put& put)
        -> zendral_base::Result<void, std::string> {
        if (!put("%PDF-1.4\n")) return {};
        gate.pass();
        (void)put(std::string(100000, ' '));
        (void)put("%%EOF\n");
        return {};
    };
    const auto names = [this] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            out.push_back(e.path().filename().string());
        return out;
    };
    // A cancel while the file is half written drops it.
    const std::string pdf = dir.file("sheet.pdf");
    const DeferredAnswer cancelled = start("exportpdf", {{"path", pdf}});
    ASSERT_TRUE(gate.wait_entered());
    EXPECT_EQ(names().size(), 1u) << "the first bytes are in a temporary file";
    EXPECT_TRUE(s.writes.cancel(s));
    gate.release();
    finish();
    s = Session::empty(); // joins the cancelled worker
    ASSERT_TRUE(cancelled && *cancelled && !**cancelled);
    EXPECT_NE((*cancelled)->error().text().find("was cancelled; nothing was written"),
              std::string::npos);
    EXPECT_TRUE(names().empty());
}

TEST_F(Writes, APlotWrittenAsItIsMadeIsWholeOrItsWriteFails) {
    std::filesystem::path vanishing;
    io.route().plot_to = [&vanishing](const Drawing&, const zendral_model::Space&, const json&,
                                      const zendral_base::disk::Put& put)
        -> zendral_base::Result<void, std::string> {
        if (!put("%PDF-1.4\n")) return {};
        // The folder goes while the file is written.
        if (!vanishing.empty()) std::filesystem::remove_all(vanishing);
        (void)put(std::string(100000, ' '));
        (void)put("%%EOF\n");
        return {};
    };
    const std::string pdf = dir.file("sheet.pdf");
    const DeferredAnswer made = start("exportpdf", {{"path", pdf}});
    finish();
    ASSERT_TRUE(made && *made && **made) << (*made)->error().text();
    EXPECT_EQ((**made)->get().at("bytes"), 9u + 100000u + 6u);
    EXPECT_EQ(file_test::slurp(pdf), "%PDF-1.4\n" + std::string(100000, ' ') + "%%EOF\n");

    vanishing = dir.path / "gone";
    std::filesystem::create_directory(vanishing);
    const std::string lost = (vanishing / "sheet.pdf").string();
    const DeferredAnswer failed = start("exportpdf", {{"path", lost}});
    finish();
    ASSERT_TRUE(failed && *failed && !**failed);
    EXPECT_NE((*failed)->error().text().find(lost + ": "), std::string::npos)
        << (*failed)->error().text();
    EXPECT_FALSE(std::filesystem::exists(vanishing));
}

TEST_F(Writes, ACancelOfOnePieceStopsThatOneAndTheOthersAreWritten) {
    // The running piece (held at the gate) or the one waiting behind it.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "the running piece" : "the waiting piece");
        {
            std::lock_guard lock(gate.mutex);
            gate.entered = false;
            gate.open = false;
        }
        const std::string pdf = dir.file(running ? "r.pdf" : "w.pdf");
        const std::string dxf = dir.file(running ? "r.dxf" : "w.dxf");
        const DeferredAnswer plotted = start("exportpdf", {{"path", pdf}});
        const DeferredAnswer saved = start("saveas", {{"path", dxf}});
        ASSERT_TRUE(gate.wait_entered());
        const DeferredAnswer& stopped = running ? plotted : saved;
        const DeferredAnswer& kept = running ? saved : plotted;
        EXPECT_TRUE(s.writes.cancel(s, stopped));
        ASSERT_TRUE(stopped && *stopped);
        ASSERT_FALSE(**stopped);
        EXPECT_NE((*stopped)->error().text().find("was cancelled; nothing was written"),
                  std::string::npos);
        EXPECT_FALSE(*kept) << "the other piece was answered with it";
        EXPECT_FALSE(s.writes.cancel(s, stopped)) << "stopped twice";
        gate.release();
        finish();
        ASSERT_TRUE(kept && *kept && **kept) << (*kept)->error().text();
        EXPECT_EQ(std::filesystem::exists(pdf), !running);
        EXPECT_EQ(std::filesystem::exists(dxf), running);
    }
}

TEST_F(Writes, AScriptAndALispProgramGoOnOnceTheFileIsWritten) {
    const std::string path = dir.file("script.dxf");
    ASSERT_TRUE(s.script("saveas {\"path\": \"" + path + "\"}\ncircle 0,0 5\n"));
    ASSERT_TRUE(gate.wait_entered());
    s.script_tick();
    EXPECT_EQ(circles(), 0u) << "the next line waits for the file";
    gate.release();
    finish();
    EXPECT_EQ(circles(), 1u);
    EXPECT_FALSE(s.script_running);
    EXPECT_EQ(circles_in(path), 0u);

    gate.open = false;
    gate.entered = false;
    ASSERT_TRUE(h.type("(progn (command \"_.qsave\") (command \"_.circle\" \"1,1\" \"2\"))"));
    ASSERT_TRUE(gate.wait_entered());
    s.lisp_tick();
    EXPECT_EQ(circles(), 1u) << "the program waits for the file";
    gate.release();
    finish();
    EXPECT_EQ(circles(), 2u);
    EXPECT_EQ(circles_in(path), 1u);
}

TEST_F(Writes, SavesStillRunningOrWaitingAsTheSessionEndsAreWrittenWhole) {
    const std::string path = dir.file("last.dxf");
    const std::string waiting = dir.file("waiting.dxf");
    ASSERT_TRUE(h.type("line 0,0 10,0 "));
    (void)start("saveas", {{"path", path}});
    ASSERT_TRUE(gate.wait_entered());
    ASSERT_TRUE(h.type("line 0,5 10,5 "));
    (void)start("export", {{"path", waiting}});
    std::thread opener([this] { gate.release(); });
    s = Session::empty();
    opener.join();
    for (const auto& [file, lines] : {std::pair{path, 1u}, std::pair{waiting, 2u}}) {
        auto reread = file_test::dxf_read(file_test::slurp(file), file);
        ASSERT_TRUE(reread) << file << ": " << reread.error();
        EXPECT_EQ(reread->model.size(), lines) << file;
    }
}

} // namespace

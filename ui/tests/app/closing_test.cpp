// The close sequence: closing one, the other or all drawings and quitting,
// the close prompt's answers for each drawing with unsaved changes, saves
// that fail or do not happen, and the prompt in a real (virtual) window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "../file_hooks_rig.hpp"
#include "../window_rig.hpp"
#include "app/closing.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

namespace fs = std::filesystem;
namespace fl = zendral_engine::cmd::file;
using zendral_engine::Session;

using test::install_file_hooks;
constexpr std::string_view kSavedBytes = test::kWrittenBytes;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zd_closing_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

void modify(zendral_engine::DocState& doc) {
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
}

// Where a drawing's file is, for the cases.
enum class File {
    None,     // untitled
    Writable, // a file in a folder that exists
    NoFolder, // a file in a folder that does not exist: saving fails
};

struct DocSpec {
    const char* name;
    bool dirty;
    File file = File::None;
};

enum class How { Quit, CloseAll, CloseCurrent, CloseIndex, CloseOthers };

struct Case {
    const char* what;
    std::vector<DocSpec> docs;
    How how;
    std::size_t index = 0; // for CloseIndex and CloseOthers
    std::vector<CloseAnswer> answers;
    // The save dialog's answer: a file name in the test's folder, or none
    // for a dialog the user cancels.
    std::optional<std::string> dialog_answer;
    bool dialog = true; // whether the executable supplies a save dialog
    // Expected: the drawings asked about, in order; those open at the end;
    // whether the application quits; the message of a save that did not
    // happen (its start and end, the error text between them).
    std::vector<std::string> asked;
    std::vector<std::string> remaining;
    bool quits = false;
    std::vector<std::string> saved_files = {}; // file names written in the folder
    std::optional<std::pair<std::string, std::string>> message = std::nullopt;
};

class CloseSequence : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

// Gives the window's frames to the files being written until `done` holds:
// the finished piece's answer, then the close sequence's next step.
void frames_until(CadApp& app, const std::function<bool()>& done) {
    while (!done()) {
        (void)app.session.writes.tick(app.session);
        app.follow_close_save();
        std::this_thread::yield();
    }
}

// Each case twice: with every file written within the call, and as the
// window writes them, off the interface thread with the answer in a later
// frame (the save dialog then waits for it, as the real one does).
TEST_P(CloseSequence, AnswersAndOutcome) {
    const auto& [c, queued] = GetParam();
    install_file_hooks();
    TempDir dir;
    CadApp app = CadApp::make(Session::empty());
    app.session.yield_runs = queued;
    std::vector<std::string> suggested;
    if (c.dialog) {
        app.services.save_dialog =
            [&](std::string_view name, const std::filesystem::path&,
                const SaveAttempt& save)
            -> std::optional<std::string> {
            suggested.emplace_back(name);
            if (!c.dialog_answer) return std::nullopt;
            const std::string path = (dir.path / *c.dialog_answer).string();
            SaveTry tried = save(path);
            std::optional<std::string> error = tried.refused;
            if (tried.progress) {
                SaveProgress now;
                frames_until(app, [&] { return (now = tried.progress()).ended; });
                error = now.error;
            }
            if (error) return std::nullopt; // the user reads the error and cancels
            return path;
        };
    }
    for (const DocSpec& d : c.docs) {
        std::optional<std::string> path;
        if (d.file == File::Writable) path = (dir.path / (std::string(d.name) + ".dxf")).string();
        if (d.file == File::NoFolder)
            path = (dir.path / "missing" / (std::string(d.name) + ".dxf")).string();
        app.session.open_drawing(zendral_model::Drawing::new_metric(), d.name, path);
        if (d.dirty) modify(app.session.docs.back());
    }
    app.session.current = 0;

    switch (c.how) {
    case How::Quit:
        app.request_quit();
        break;
    case How::CloseAll:
        app.request_close_all();
        break;
    case How::CloseCurrent:
        app.request_close(std::nullopt);
        break;
    case How::CloseIndex:
        app.request_close(c.index);
        break;
    case How::CloseOthers:
        app.request_close_others(c.index);
        break;
    }

    std::vector<std::string> asked;
    for (CloseAnswer answer : c.answers) {
        ASSERT_TRUE(app.closing && app.closing->asking) << "no question left for an answer";
        const auto& current = app.session.docs.at(app.session.current);
        // The drawing asked about is brought to the front.
        EXPECT_EQ(current.id, *app.closing->asking);
        EXPECT_FALSE(app.ui_state.startTab);
        EXPECT_EQ(app.closing->queue.front(), *app.closing->asking);
        asked.push_back(current.name);
        const std::uint64_t id = current.id;
        const bool has_file = current.path.has_value();
        app.answer_close(answer);
        if (queued && answer == CloseAnswer::Save && has_file) {
            // The drawing stays open until the save's answer says written.
            ASSERT_TRUE(app.closing && app.closing->saving) << "the save was not queued";
            EXPECT_TRUE(std::any_of(app.session.docs.begin(), app.session.docs.end(),
                                    [&](const auto& d) { return d.id == id; }));
            frames_until(app, [&] { return !app.closing || !app.closing->saving; });
        }
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_FALSE(app.closing) << "the sequence still waits for an answer";

    std::vector<std::string> remaining;
    for (const auto& d : app.session.docs) remaining.push_back(d.name);
    EXPECT_EQ(remaining, c.remaining);
    EXPECT_EQ(app.quit_requested, c.quits);
    EXPECT_EQ(app.close_allowed, c.quits);

    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path))
        if (e.is_regular_file()) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.saved_files);
    for (const std::string& f : files) {
        std::ifstream in(dir.path / f);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), kSavedBytes) << f;
    }

    if (c.message) {
        ASSERT_TRUE(app.status);
        const std::string& text = app.status->text;
        EXPECT_TRUE(text.starts_with(c.message->first) && text.ends_with(c.message->second))
            << text;
        ASSERT_FALSE(app.session.history.empty());
        EXPECT_EQ(app.session.history.back(), text);
    } else if (app.status) {
        EXPECT_EQ(app.status->text.find("was not saved"), std::string::npos) << app.status->text;
    }
}

using A = CloseAnswer;

// One case a row: what, drawings, how, index, answers, dialog answer,
// dialog, then the expected questions, remaining drawings, quit, files and
// message.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Closing, CloseSequence,
    ::testing::Combine(::testing::Values(
        Case{"quit: clean ones close, the changed one is asked, Don't Save discards it",
             {{"A", false}, {"B", true}, {"C", false}},
             How::Quit, 0, {A::DontSave}, {}, true,
             {"B"}, {}, true},
        Case{"quit: each changed drawing in turn, one saved and one discarded",
             {{"A", true, File::Writable}, {"B", false}, {"C", true, File::Writable}},
             How::Quit, 0, {A::Save, A::DontSave}, {}, true,
             {"A", "C"}, {}, true, {"A.dxf"}},
        Case{"quit: Cancel keeps the rest open and the application running",
             {{"A", false}, {"B", true}, {"C", true}},
             How::Quit, 0, {A::Cancel}, {}, true,
             {"B"}, {"B", "C"}, false},
        Case{"quit: Cancel in the middle, after a save",
             {{"A", true, File::Writable}, {"B", true}, {"C", false}},
             How::Quit, 0, {A::Save, A::Cancel}, {}, true,
             {"A", "B"}, {"B", "C"}, false, {"A.dxf"}},
        Case{"quit: a failed save ends the sequence; the drawing stays open",
             {{"A", false}, {"B", true, File::NoFolder}, {"C", true}},
             How::Quit, 0, {A::Save}, {}, true,
             {"B"}, {"B", "C"}, false, {},
             std::pair<std::string, std::string>{"B was not saved (", "); it stays open."}},
        Case{"an untitled drawing is saved through the save dialog",
             {{"Drawing1", true}},
             How::Quit, 0, {A::Save}, std::string("plan.dxf"), true,
             {"Drawing1"}, {}, true, {"plan.dxf"}},
        Case{"an untitled drawing whose save dialog is cancelled stays open",
             {{"Drawing1", true}, {"B", true}},
             How::Quit, 0, {A::Save}, std::nullopt, true,
             {"Drawing1"}, {"Drawing1", "B"}, false, {},
             std::pair<std::string, std::string>{"Drawing1 was not saved; it stays open.", ""}},
        Case{"an untitled drawing without a save dialog stays open",
             {{"Drawing1", true}},
             How::CloseCurrent, 0, {A::Save}, std::nullopt, false,
             {"Drawing1"}, {"Drawing1"}, false, {},
             std::pair<std::string, std::string>{"Drawing1 was not saved; it stays open.", ""}},
        Case{"a save the dialog refuses, then cancelled, stays open",
             {{"Drawing1", true}},
             How::CloseCurrent, 0, {A::Save}, std::string("missing/plan.dxf"), true,
             {"Drawing1"}, {"Drawing1"}, false, {},
             std::pair<std::string, std::string>{"Drawing1 was not saved; it stays open.", ""}},
        Case{"close all: the application keeps running",
             {{"A", true}, {"B", false}, {"C", true, File::Writable}},
             How::CloseAll, 0, {A::DontSave, A::Save}, {}, true,
             {"A", "C"}, {}, false, {"C.dxf"}},
        Case{"close all with none open does nothing", {}, How::CloseAll, 0, {}, {}, true,
             {}, {}, false},
        Case{"close one drawing without changes", {{"A", false}, {"B", false}},
             How::CloseIndex, 1, {}, {}, true, {}, {"A"}, false},
        Case{"close the others: the kept one is never asked",
             {{"A", true}, {"B", true}, {"C", false}},
             How::CloseOthers, 1, {A::DontSave}, {}, true,
             {"A"}, {"B"}, false},
        Case{"quit without drawings quits at once", {}, How::Quit, 0, {}, {}, true,
             {}, {}, true}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
        return "case" + std::to_string(info.index);
    });
// clang-format on

CadApp two_changed(const char* first = "A", const char* second = "B") {
    CadApp app = CadApp::make(Session::empty());
    app.session.open_drawing(zendral_model::Drawing::new_metric(), first, std::nullopt);
    app.session.open_drawing(zendral_model::Drawing::new_metric(), second, std::nullopt);
    modify(app.session.docs[0]);
    modify(app.session.docs[1]);
    return app;
}

TEST(CloseRequests, AnIndexThatNamesNoDrawingIsReportedAndStartsNothing) {
    CadApp app = two_changed();
    app.request_close(7);
    EXPECT_FALSE(app.closing);
    ASSERT_FALSE(app.session.history.empty());
    EXPECT_EQ(app.session.history.back(), "Close: no drawing to close");
    EXPECT_EQ(app.session.docs.size(), 2u);
}

TEST(CloseRequests, ARequestDuringASequenceIsIgnored) {
    CadApp app = two_changed();
    app.request_close(1);
    ASSERT_TRUE(app.closing);
    const CloseState before = *app.closing;
    app.request_close_all();
    app.request_close_others(1);
    app.request_close(0);
    app.request_quit(); // not turned into a quit either
    ASSERT_TRUE(app.closing);
    EXPECT_EQ(app.closing->queue, before.queue);
    EXPECT_EQ(app.closing->asking, before.asking);
    EXPECT_FALSE(app.closing->quit);
}

TEST(CloseRequests, DrawingsThatGoAwayMeanwhileAreSkipped) {
    // Queued and gone: the sequence passes over it.
    CadApp app = two_changed();
    app.request_quit();
    ASSERT_EQ(app.closing->asking, app.session.docs[0].id);
    ASSERT_TRUE(app.run("close", nlohmann::json{{"index", 1}})); // B, behind A in the queue
    app.answer_close(CloseAnswer::DontSave);
    EXPECT_FALSE(app.closing);
    EXPECT_TRUE(app.session.docs.empty());
    EXPECT_TRUE(app.quit_requested);

    // The drawing asked about goes: any answer but Cancel moves on to the
    // next one, Cancel ends the sequence.
    for (CloseAnswer answer : {CloseAnswer::Save, CloseAnswer::DontSave, CloseAnswer::Cancel}) {
        CadApp gone = two_changed();
        gone.request_quit();
        const std::uint64_t b = gone.session.docs[1].id;
        ASSERT_TRUE(gone.run("close", nlohmann::json{{"index", 0}}));
        gone.answer_close(answer);
        if (answer == CloseAnswer::Cancel) {
            EXPECT_FALSE(gone.closing);
        } else {
            ASSERT_TRUE(gone.closing);
            EXPECT_EQ(gone.closing->asking, b);
        }
        EXPECT_EQ(gone.session.docs.size(), 1u);
        EXPECT_FALSE(gone.quit_requested);
    }

    // The prompt moves a sequence on whose drawing went away, and shows
    // nothing.
    CadApp shown = two_changed();
    shown.request_close(0);
    ASSERT_TRUE(shown.run("close", nlohmann::json{{"index", 0}}));
    shown.answer_close(CloseAnswer::Save); // nothing asked any more: the sequence ends
    EXPECT_FALSE(shown.closing);
    EXPECT_EQ(shown.session.docs.size(), 1u);
}

TEST(CloseRequests, AnAnswerWithoutAQuestionDoesNothing) {
    CadApp app = two_changed();
    app.answer_close(CloseAnswer::DontSave);
    EXPECT_EQ(app.session.docs.size(), 2u);
    app.closing = CloseState{std::nullopt, {app.session.docs[0].id}, true, nullptr};
    app.answer_close(CloseAnswer::DontSave); // between drawings: no question stands
    EXPECT_EQ(app.session.docs.size(), 2u);
}

TEST(CloseRequests, WhileTheSaveIsWrittenOnlyCancelCountsAndItKeepsTheDrawingOpen) {
    install_file_hooks();
    TempDir dir;
    CadApp app = CadApp::make(Session::empty());
    app.session.yield_runs = true;
    for (const char* name : {"A", "B"}) {
        app.session.open_drawing(zendral_model::Drawing::new_metric(), name,
                                 (dir.path / (std::string(name) + ".dxf")).string());
        modify(app.session.docs.back());
    }
    app.session.current = 0;
    app.request_quit();
    app.answer_close(CloseAnswer::Save);
    ASSERT_TRUE(app.closing && app.closing->saving);
    // Save and Don't Save are not taken while the file is written.
    for (CloseAnswer ignored : {CloseAnswer::DontSave, CloseAnswer::Save}) {
        app.answer_close(ignored);
        ASSERT_TRUE(app.closing && app.closing->saving);
        EXPECT_EQ(app.session.docs.size(), 2u);
    }
    // Cancel ends the sequence: nothing closes and the application stays,
    // whether the save was stopped or had begun writing.
    app.answer_close(CloseAnswer::Cancel);
    EXPECT_FALSE(app.closing);
    frames_until(app, [&] { return !app.session.writes.busy(); });
    EXPECT_EQ(app.session.docs.size(), 2u);
    EXPECT_FALSE(app.quit_requested);
    EXPECT_FALSE(app.close_allowed);
}

// A stand-in for storing the block being edited into its drawing: it puts
// the editor's drawing into the host document, or fails when told to.
struct BlockStore {
    static inline int stores = 0;
    static inline bool fails = false;
    static inline std::string path; // the drawing's file, not written yet

    static zendral_engine::EngineResult<zendral_engine::JsonValue> run(Session& s,
                                                                       const nlohmann::json&) {
        ++stores;
        EXPECT_FALSE(fs::exists(path)) << "the drawing was written before its block";
        if (fails) return zendral_base::fail(zendral_engine::EngineError::message("no room"));
        zendral_engine::DocState& d = s.docs[s.current];
        d.block_edit->saved->drawing = std::make_shared<const zendral_model::Drawing>(*d.drawing);
        d.block_edit->baseline = d.drawing;
        return zendral_engine::JsonValue(nlohmann::json{{"block", "PART"}});
    }
};

TEST(CloseRequests, AChangedBlockInTheBlockEditorIsStoredBeforeTheDrawing) {
    install_file_hooks();
    struct Case {
        const char* what;
        bool block_changed;
        bool store_fails;
        int stores; // block stores expected
        bool saved; // the drawing written and closed
    };
    const Case cases[] = {
        {"changed block, stored, then the drawing saved", true, false, 1, true},
        {"changed block that cannot be stored: nothing saved", true, true, 1, false},
        {"unchanged block: only the drawing is saved", false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = (dir.path / "A.dxf").string();
        CadApp app = CadApp::make(Session::empty());
        app.session.open_drawing(zendral_model::Drawing::new_metric(), "A", path);
        zendral_engine::DocState& doc = app.session.docs[0];
        modify(doc); // the drawing itself has changes too
        doc.block_edit.emplace("PART", doc, doc.drawing);
        if (c.block_changed) modify(doc); // an edit inside the block editor
        ASSERT_TRUE(doc.is_dirty());

        // Storing the block puts the editor's drawing into the host; it must
        // come before the drawing's file is written.
        BlockStore::stores = 0;
        BlockStore::fails = c.store_fails;
        BlockStore::path = path;
        zendral_engine::CommandSpec bsave;
        bsave.name = "bsave";
        bsave.run = BlockStore::run;
        app.session.extra_commands = {bsave};

        app.request_close(std::nullopt);
        app.answer_close(CloseAnswer::Save);
        EXPECT_EQ(BlockStore::stores, c.stores);
        EXPECT_FALSE(app.closing);
        EXPECT_EQ(fs::exists(path), c.saved);
        EXPECT_EQ(app.session.docs.empty(), c.saved);
        if (c.store_fails) {
            ASSERT_TRUE(app.status);
            EXPECT_EQ(app.status->text, "A was not saved (no room); it stays open.");
        }
    }
}

// --- The prompt in a window ---

std::optional<control::Widget> widget(std::string_view label, std::string_view role = {}) {
    for (const control::Widget& w : control::widgets())
        if (w.label == label && (role.empty() || role == w.role)) return w;
    return std::nullopt;
}

void click_on(RawInput& raw, std::string_view label) {
    const auto w = widget(label, "button");
    ASSERT_TRUE(w) << "no button " << label;
    const zendral_geom::Vec2 at{w->rect[0] + w->rect[2] / 2.0, w->rect[1] + w->rect[3] / 2.0};
    raw.events.push_back(PointerMove{at});
    raw.events.push_back(PointerButton{at, Button::Primary, true, {}});
    raw.events.push_back(PointerButton{at, Button::Primary, false, {}});
}

TEST(ClosePrompt, AWindowCloseWithAChangedDrawingShowsThePromptWhoseSaveSavesIt) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    install_file_hooks();
    TempDir dir;
    const std::string path = (dir.path / "B.dxf").string();
    CadApp app = CadApp::make(Session::empty());
    app.session.open_drawing(zendral_model::Drawing::new_metric(), "A", std::nullopt);
    app.session.open_drawing(zendral_model::Drawing::new_metric(), "B", path);
    modify(app.session.docs[1]);
    app.session.current = 0;
    const std::uint64_t b = app.session.docs[1].id;

    const auto prompt_shown = [&]() {
        ASSERT_TRUE(app.closing);
        EXPECT_EQ(app.closing->asking, b);
        EXPECT_TRUE(widget(closing::question("B"), "text"));
        const auto save = widget("Save", "button");
        const auto cancel = widget("Cancel", "button");
        const auto discard = widget("Don't Save", "button");
        ASSERT_TRUE(save && cancel && discard);
        // From right to left: Save, Cancel, Don't Save, each at least 84 x 22.
        EXPECT_GT(save->rect[0], cancel->rect[0] + cancel->rect[2] - 1.0f);
        EXPECT_GT(cancel->rect[0], discard->rect[0] + discard->rect[2] - 1.0f);
        for (const auto& w : {*save, *cancel, *discard}) {
            EXPECT_GE(w.rect[2], 84.0f) << w.label;
            EXPECT_GE(w.rect[3], 22.0f) << w.label;
        }
    };
    test::drive(app, {
                         // The window is asked to close: the clean drawing goes, the changed
                         // one is asked about and the window stays.
                         {[](RawInput& raw) { raw.events.push_back(CloseRequested{}); },
                          [&](Frame&) {
                              prompt_shown();
                              EXPECT_EQ(app.session.docs.size(), 1u);
                              EXPECT_FALSE(app.quit_requested);
                              EXPECT_TRUE(app.closing->quit);
                          }},
                         // Cancel: everything stays, the prompt goes.
                         {[](RawInput& raw) { click_on(raw, "Cancel"); },
                          [&](Frame&) {
                              EXPECT_FALSE(app.closing);
                              EXPECT_FALSE(widget("Save", "button"));
                              EXPECT_EQ(app.session.docs.size(), 1u);
                              EXPECT_FALSE(app.quit_requested);
                          }},
                         // Closing the drawing asks again; Save writes it and closes it.
                         {[&](RawInput&) { app.request_close(std::nullopt); },
                          [&](Frame&) { prompt_shown(); }},
                         {[](RawInput& raw) { click_on(raw, "Save"); },
                          [&](Frame&) {
                              EXPECT_FALSE(app.closing);
                              EXPECT_TRUE(app.session.docs.empty());
                              EXPECT_TRUE(fs::exists(path));
                              EXPECT_FALSE(app.quit_requested);
                              EXPECT_FALSE(widget("Save", "button"));
                          }},
                     });
}

} // namespace
} // namespace zendral_ui

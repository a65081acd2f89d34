// Autosave from the interface: the stored preferences, enabling autosave at
// start-up, opening and discarding recovery copies, the recovery prompt in a
// window, and the immediate autosave of a GPU fault.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../env_var.hpp"
#include "../file_hooks_rig.hpp"
#include "../window_rig.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/autosave.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui {
namespace {

namespace fs = std::filesystem;
namespace eas = zendral_engine::autosave;
namespace fl = zendral_engine::cmd::file;
using zendral_engine::Session;

// The autosave settings as a test found them, put back afterwards.
struct KeepAutosaveSettings {
    // Both settings belong to the process, not to an application object, so they would otherwise
    // leak into later tests.
    std::uint32_t savetime = eas::SAVETIME.load();
    std::string folder = eas::savefilepath();
    ~KeepAutosaveSettings() {
        eas::SAVETIME = savetime;
        eas::set_savefilepath(folder);
    }
};

TEST(AutosavePrefs, StoredTextIsAppliedAsFarAsItIsUsable) {
    KeepAutosaveSettings keep;
    struct Case {
        const char* text;
        std::uint32_t savetime;
    };
    // 7 is the value set before each case and no text holds it, so 7 means that the text was
    // refused. Whole numbers above 600 are cut to 600, and 0 is accepted, but negative, fractional
    // and quoted numbers are refused.
    const Case cases[] = {
        {R"({"savetime":5})", 5},
        {R"({"savetime":600})", 600},
        {R"({"savetime":601})", 600},
        {R"({"savetime":100000})", 600},
        {R"({"savetime":0})", 0},
        {R"({"savetime":-1})", 7},
        {R"({"savetime":2.5})", 7},
        {R"({"savetime":"10"})", 7},
        {"not json", 7},
        {"[1,2]", 7},
    };
    for (const Case& c : cases) {
        eas::SAVETIME = 7;
        autosave::load_prefs(c.text);
        EXPECT_EQ(eas::SAVETIME.load(), c.savetime) << c.text;
    }
    // A folder that is not a string is ignored. A usable one loses its outer spaces, and a member
    // that is not known does no harm.
    eas::set_savefilepath("");
    autosave::load_prefs(R"({"saveFilePath":5,"savetime":true})");
    EXPECT_EQ(eas::savefilepath(), "");
    autosave::load_prefs(R"({"saveFilePath":"  /tmp/as  ","other":1})");
    EXPECT_EQ(eas::savefilepath(), "/tmp/as");

    eas::SAVETIME = 10;
    eas::set_savefilepath("");
    // Both members are written even when the folder is empty.
    EXPECT_EQ(autosave::prefs_json(), R"({"saveFilePath":"","savetime":10})");
}

TEST(AutosavePrefs, RowDetailShowsUtcTimeAndKilobytesRoundedUp) {
    // Time is cut down to the minute while size is rounded up to the next kilobyte: 59 seconds
    // still show 00:00, and 1025 bytes show 2 KB. An empty file shows 0 KB.
    EXPECT_EQ(autosave::recovery_detail({"p", "d", 0, 0}), "1970-01-01 00:00 UTC · 0 KB");
    EXPECT_EQ(autosave::recovery_detail({"p", "d", 59, 1024}), "1970-01-01 00:00 UTC · 1 KB");
    EXPECT_EQ(autosave::recovery_detail({"p", "d", 1700000000, 1025}),
              "2023-11-14 22:13 UTC · 2 KB");
}

using test::install_file_hooks;

// A configuration folder with copies of a session whose process ended.
struct Leftovers {
    // Declared first and so destroyed last: the settings are put back after the destructor has
    // removed the folder.
    KeepAutosaveSettings keep;
    fs::path root;
    fs::path folder;
    std::string tag;

    Leftovers() {
        install_file_hooks();
        // mkdtemp writes the chosen name over the X characters, so it needs a buffer that can be
        // changed.
        std::string pattern = (fs::temp_directory_path() / "zd_autosave_XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        folder = root / "config" / "autosave";
        fs::create_directories(folder);
        // The child exists only to give a process number whose process has ended. _exit leaves
        // without running exit handlers or flushing output buffers copied from the test. The wait
        // afterwards matters, since a child that has not been waited for still holds its number
        // and would look alive.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        // For a child numbered 4242 the tag is "4242-5". It goes into the file names and marks the
        // copies as those of an ended session.
        tag = std::to_string(child) + "-5";
        // An empty setting lets enable_autosave fall back to the folder it is given.
        eas::set_savefilepath("");
    }
    ~Leftovers() { fs::remove_all(root); }

    // Writes one recovery copy under the name autosave itself would use, with a fixed modification
    // time in seconds, and returns its path.
    std::string copy(const std::string& name, std::uint64_t id, const std::string& bytes,
                     std::int64_t mtime) {
        const fs::path p = folder / eas::file_name(name, tag, id);
        // The stream is a temporary and closes at the end of this statement. The time must be set
        // after that, because a later write would replace it.
        std::ofstream(p, std::ios::binary) << bytes;
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
        return p.string();
    }
};

TEST(AutosaveRecovery, EnablingListsLeftoversAndOpenAdoptsTheCopy) {
    Leftovers f;
    const std::string first = f.copy("Plan", 1, std::string(test::kWrittenBytes), 1000);
    const std::string broken = f.copy("Broken", 2, "garbage", 2000);
    const std::string third = f.copy("Site", 3, std::string(test::kWrittenBytes), 3000);
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.ui_state.startTab = true;
    app.enable_autosave(f.folder);
    // No folder was set, so the one passed in became the setting.
    EXPECT_EQ(eas::savefilepath(), f.folder.string());
    ASSERT_TRUE(app.autosaver);
    // The unreadable copy is listed too. Its contents matter only when it is opened.
    ASSERT_EQ(app.recovery.size(), 3u);
    EXPECT_EQ(app.recovery[0].path, first);
    EXPECT_EQ(app.recovery[1].drawing, "Broken");

    // The valid indexes are 0 to 2. Recovering returns an error text on failure and nullopt on
    // success.
    EXPECT_EQ(app.recover_item(3), "no such recovery file");
    const auto failed = app.recover_item(1);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("can't be read"), std::string::npos) << *failed;
    // A failed opening keeps the entry in the list and adds no drawing.
    EXPECT_EQ(app.recovery.size(), 3u);
    EXPECT_EQ(app.session.docs.size(), 1u);

    // The entry leaves the list when its copy is opened, so the others move up: the broken copy is
    // now 0 and the third is 1.
    EXPECT_EQ(app.recover_item(0), std::nullopt);
    ASSERT_EQ(app.recovery.size(), 2u);
    EXPECT_EQ(app.recovery[0].path, broken);
    ASSERT_EQ(app.session.docs.size(), 2u);
    const auto& doc = app.session.docs[1];
    EXPECT_EQ(doc.name, "Plan");
    // The recovered drawing counts as changed from the start, since its contents exist only in the
    // recovery copy.
    EXPECT_TRUE(doc.is_dirty());
    // The start tab gives way to the recovered drawing, which is to be shown whole.
    EXPECT_FALSE(app.ui_state.startTab);
    EXPECT_TRUE(app.canvas.zoom_extents_pending);
    // The opened drawing goes on being autosaved into the copy it came from.
    EXPECT_EQ(app.autosaver->tracked().at(doc.id).file, first);
    EXPECT_TRUE(fs::exists(first));

    // An index outside the list is ignored.
    app.discard_item(7);
    EXPECT_EQ(app.recovery.size(), 2u);
    // Discarding deletes the file as well as the entry.
    app.discard_item(1);
    EXPECT_FALSE(fs::exists(third));
    ASSERT_EQ(app.recovery.size(), 1u);
    EXPECT_TRUE(fs::exists(broken));

    // On exit the adopted copy goes too: the drawing is open, not lost.
    app.autosaver->shutdown();
    EXPECT_FALSE(fs::exists(first));
    // The broken copy was neither opened nor discarded, so shutdown leaves it for another start.
    EXPECT_TRUE(fs::exists(broken));
}

TEST(AutosaveRecovery, AFolderFromThePreferencesStays) {
    Leftovers f;
    const fs::path chosen = f.root / "chosen";
    fs::create_directories(chosen);
    // The folder goes in through the stored preferences, before autosave is enabled, in the order
    // a start would have.
    autosave::load_prefs(nlohmann::json{{"saveFilePath", chosen.string()}}.dump());
    f.copy("Elsewhere", 1, std::string(test::kWrittenBytes), 1000);
    CadApp app = CadApp::make(Session::empty());
    app.enable_autosave(f.folder);
    EXPECT_EQ(eas::savefilepath(), chosen.string());
    EXPECT_TRUE(app.recovery.empty()); // the copy lies in the default folder
}

TEST(AutosaveRecovery, AGpuFaultAutosavesChangedDrawingsAtOnce) {
    Leftovers f;
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.session.new_drawing(false);
    app.enable_autosave(f.folder);
    auto& doc = app.session.docs[0];
    // An equal copy behind a new pointer is enough to make the drawing count as changed. The
    // second drawing is untouched, which is why one is saved and not two.
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
    app.gpu_faults->error("device hung");
    Frame frame;
    app.gpu_fault_tick(frame);
    ASSERT_TRUE(app.gpu_notice);
    EXPECT_EQ(app.gpu_notice->saved, 1u);
    // The notice counts the copy at once, but the file is looked for only after waiting for the
    // writing to finish.
    app.autosaver->reap(true);
    EXPECT_TRUE(fs::exists(*app.autosaver->tracked().at(doc.id).file));
    app.autosaver->shutdown();
}

// A folder that can't take the copies: the user hears it once, with the
// reason, on the command line and in the status line (shown in the next
// frame), and hears once again when copies are written again.
TEST(AutosaveRecovery, FailingAndWorkingAgainAreToldOnceEach) {
    Leftovers f;
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.enable_autosave(f.folder);
    // A file where the folder should be: every copy fails, whoever runs it.
    const fs::path blocked = f.root / "blocked";
    std::ofstream(blocked) << "a file";
    eas::set_savefilepath((blocked / "autosave").string());
    // One autosave from change to message. It returns the history lines added by the tick alone,
    // together with the repaint the tick asked for.
    const auto round = [&] {
        auto& doc = app.session.docs[0];
        // Without a new change each time, save_now would have nothing to write and would not
        // return 1.
        doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
        // This counts the copies started, so it is 1 even while writing fails. The failure comes
        // to light only in the reap that follows.
        EXPECT_EQ(app.autosaver->save_now(app.session), 1u);
        app.autosaver->reap(true);
        Frame frame;
        const std::size_t mark = app.session.history.size();
        app.autosave_tick(frame);
        return std::make_pair(std::vector<std::string>(
                                  app.session.history.begin() + static_cast<std::ptrdiff_t>(mark),
                                  app.session.history.end()),
                              frame.repaint_after);
    };
    const auto [failing, repaint] = round();
    ASSERT_EQ(failing.size(), 1u);
    const std::string told = "Autosave is failing: recovery copies can't be written to " +
                             (blocked / "autosave").string() + ": ";
    // rfind with position 0 can match only at the start, so this checks the beginning of the line.
    EXPECT_EQ(failing[0].rfind(told, 0), 0u) << failing[0];
    // The reason depends on the system, so only its presence is checked.
    EXPECT_GT(failing[0].size(), told.size()) << "the reason is given";
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->text, failing[0]);
    EXPECT_EQ(repaint, 0.0);
    // The application remembers the failure it has told. The next round fails in the same way and
    // adds nothing.
    EXPECT_EQ(app.autosave_failure, app.autosaver->failure());
    // Failing on: nothing more is said.
    app.status.reset();
    EXPECT_TRUE(round().first.empty());
    EXPECT_FALSE(app.status);

    // With the file gone the folder can be created, so the next copy succeeds without a change to
    // the setting.
    fs::remove(blocked);
    const auto [working, repaint_again] = round();
    EXPECT_EQ(working, std::vector<std::string>{"Autosave works again: recovery copies are "
                                                "written to " +
                                                (blocked / "autosave").string()});
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->text, working.at(0));
    EXPECT_EQ(repaint_again, 0.0);
    // A second success in a row is not told again.
    EXPECT_TRUE(round().first.empty());
    app.autosaver->shutdown();
}

// --- The prompt in a window ---

std::optional<control::Widget> widget(std::string_view label, std::string_view role) {
    // Gives the first widget with this label and role, or nothing if it is not on screen.
    for (const control::Widget& w : control::widgets())
        if (w.label == label && role == w.role) return w;
    return std::nullopt;
}

// A click as the control channel gives it: queued, fed over the next frames.
void click_on(CadApp& app, std::string_view label, std::size_t nth = 0) {
    std::size_t seen = 0;
    for (const control::Widget& w : control::widgets()) {
        // The conditions run from left to right, so seen goes up only for buttons with the right
        // label. With nth = 1 the first match is passed over and the second is clicked.
        if (w.label != label || std::string_view(w.role) != "button" || seen++ != nth) continue;
        // The rectangle is position, then size, so the click lands in the middle: {10, 20, 80, 30}
        // gives (50, 35).
        const zendral_geom::Vec2 at{w.rect[0] + w.rect[2] / 2.0, w.rect[1] + w.rect[3] / 2.0};
        // The pointer moves there before the press, and press and release share the place, which
        // makes it a click. The assignment replaces events that are still queued.
        app.injected_events = {PointerMove{at}, PointerButton{at, Button::Primary, true, {}},
                               PointerButton{at, Button::Primary, false, {}}};
        return;
    }
    // Reached only when no button matched, as a click returns from inside the loop.
    ADD_FAILURE() << "no button " << label;
}

TEST(AutosavePrompt, DiscardOpenAndEscapeInTheWindow) {
    if (!test::have_display()) GTEST_SKIP() << "no display";
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    Leftovers f;
    const std::string a = f.copy("Alpha", 1, std::string(test::kWrittenBytes), 1000);
    const std::string b = f.copy("Beta", 2, std::string(test::kWrittenBytes), 2000);
    const std::string c = f.copy("Gamma", 3, std::string(test::kWrittenBytes), 3000);
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    app.enable_autosave(f.folder);
    ASSERT_EQ(app.recovery.size(), 3u);
    // Each step pairs an action on the input of a frame with a check on that frame, and either may
    // be null. A click gets its own step and its result is checked in the next, because its events
    // are fed over several frames.
    test::drive(app, {
                         {nullptr,
                          [&](Frame&) {
                              std::size_t opens = 0;
                              for (const control::Widget& w : control::widgets())
                                  if (w.label == "Open" && std::string_view(w.role) == "button")
                                      ++opens;
                              EXPECT_EQ(opens, 3u);
                              EXPECT_TRUE(widget("Later", "button"));
                          }},
                         {[&](RawInput&) { click_on(app, "Discard", 1); }, nullptr},
                         {nullptr,
                          [&](Frame&) {
                              // The second Discard button belongs to Beta, the second row.
                              EXPECT_FALSE(fs::exists(b));
                              EXPECT_EQ(app.recovery.size(), 2u);
                          }},
                         {[&](RawInput&) { click_on(app, "Open", 0); }, nullptr},
                         {nullptr,
                          [&](Frame&) {
                              // A failed ASSERT leaves only this lambda, and the later steps still
                              // run. The status line is printed because it may hold the reason.
                              ASSERT_EQ(app.recovery.size(), 1u)
                                  << (app.status ? app.status->text : "");
                              EXPECT_EQ(app.recovery[0].drawing, "Gamma");
                              EXPECT_EQ(app.session.docs.size(), 2u);
                              // The first Open button belongs to Alpha, which was added behind the
                              // drawing already there.
                              EXPECT_EQ(app.session.docs.back().name, "Alpha");
                          }},
                         {[&](RawInput& raw) {
                              raw.events.push_back(KeyEvent{Key::Escape, true, false, {}});
                              raw.events.push_back(KeyEvent{Key::Escape, false, false, {}});
                          },
                          [&](Frame&) {
                              // Escape acts like Later: the list is emptied and the prompt closes.
                              EXPECT_TRUE(app.recovery.empty());
                              EXPECT_FALSE(widget("Later", "button"));
                          }},
                     });
    // Later keeps the files for the next start.
    EXPECT_TRUE(fs::exists(c));
    // Alpha's copy now belongs to the open drawing and stays until shutdown.
    EXPECT_TRUE(fs::exists(a));
    app.autosaver->shutdown();
}

} // namespace
} // namespace zendral_ui

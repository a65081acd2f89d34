// The stored preference strings: the file they live in, how a broken file is
// met, and the creator and exit steps that read and store them.
#include "zendral_app/prefs_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "zendral_app/app_shell.hpp"

namespace zendral {
namespace {

namespace fs = std::filesystem;
using zendral_test::TempDir;

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the next
// open sees all the bytes. Earlier content is truncated; the parent folder must already exist.
void spill(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps only the nine permission bits. A failed stat gives 0, which cannot be mistaken for the
// 0700 or 0600 expected by the callers.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777U) : 0U;
}

TEST(PrefsStore, SetWritesAPrivateFileThatReadsBack) {
    TempDir tmp;
    const fs::path config = tmp.path() / "cfg" / "VtCAD"; // not there yet
    auto& log = zendral_test::captured();
    prefs::Store store = prefs::Store::open(config);
    EXPECT_TRUE(store.values.empty());
    EXPECT_TRUE(log.take().empty()); // a missing file is no fault

    ASSERT_TRUE(store.set("zendral.prefs", R"({"theme":"light"})"));
    // The newline and the quotes have to be escaped in the JSON file and restored on reading; the
    // value before it is JSON text that is itself stored as a plain string.
    ASSERT_TRUE(store.set("zendral.profile", "line one\nline \"two\""));
    // Neither "cfg" nor "VtCAD" existed, so the first set had to create the folders as well as the
    // file.
    EXPECT_EQ(mode_of(config), 0700U);
    EXPECT_EQ(mode_of(config / "prefs.json"), 0600U);
    // Only the file itself is left: the temporary name was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 1);

    // A second store has to take its values from the disk, so this checks the file and not the
    // memory of the first one.
    const prefs::Store again = prefs::Store::open(config);
    EXPECT_EQ(again.get("zendral.prefs"), R"({"theme":"light"})");
    EXPECT_EQ(again.get("zendral.profile"), "line one\nline \"two\"");
    EXPECT_EQ(again.get("zendral.autosave"), std::nullopt);
}

TEST(PrefsStore, ABrokenFileReadsEmptyWithOneWarningAndIsKeptUntilASet) {
    // Well-formed JSON, so its size is the only ground for refusing it: the wrapping adds 8 bytes
    // to kMaxBytes.
    const std::string oversized = "{\"k\":\"" + std::string(prefs::kMaxBytes, 'x') + "\"}";
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // In order: a missing closing brace, an array at the top, an object where a string belongs,
    // too many bytes, and 200000 open brackets. The last is below the size limit and so reaches
    // the parser, where such deep nesting must end in an error and not in an exhausted stack.
    const Case cases[] = {
        {"{\"zendral.prefs\": \"{}\"", "not valid JSON"},
        {"[\"zendral.prefs\"]", "does not hold a JSON object"},
        {"{\"zendral.prefs\": {\"theme\": \"light\"}}", "\"zendral.prefs\" is not a string"},
        {oversized, "larger than 1 MiB"},
        {std::string(200000, '['), "not valid JSON"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since the set at the end of the loop replaces the broken
        // file.
        TempDir tmp;
        const fs::path file = tmp.path() / "prefs.json";
        spill(file, c.bytes);
        auto& log = zendral_test::captured();

        prefs::Store store = prefs::Store::open(tmp.path());
        EXPECT_TRUE(store.values.empty()) << c.reason;
        const auto records = log.take();
        ASSERT_EQ(records.size(), 1U) << c.reason;
        EXPECT_TRUE(records[0].starts_with("WARN zendral: " + file.string() + ": ")) << records[0];
        EXPECT_NE(records[0].find(c.reason), std::string::npos) << records[0];
        // Opening must leave the broken bytes alone, so that the user can still repair them by
        // hand.
        EXPECT_EQ(slurp(file), c.bytes) << c.reason;

        ASSERT_TRUE(store.set("zendral.prefs", "{}"));
        EXPECT_EQ(prefs::Store::open(tmp.path()).get("zendral.prefs"), "{}") << c.reason;
    }
}

TEST(PrefsStore, AFileThatIsNotRegularIsRefusedAtOnce) {
    TempDir tmp;
    const fs::path file = tmp.path() / "prefs.json";
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here. A
    // store that opened it in the ordinary way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    auto& log = zendral_test::captured();
    prefs::Store store = prefs::Store::open(tmp.path());
    EXPECT_TRUE(store.values.empty());
    const auto records = log.take();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_NE(records[0].find(file.string() + ": stored preferences could not be read (not a "
                                              "regular file)"),
              std::string::npos)
        << records[0];
}

TEST(PrefsStore, AFailedWriteNamesTheFileAndLeavesNoTemporary) {
    TempDir tmp;
    // Opened while the folder is still empty, so that the only fault met is the one at the write.
    prefs::Store store = prefs::Store::open(tmp.path());
    // A folder where the file should be: the rename cannot replace it.
    fs::create_directories(tmp.path() / "prefs.json" / "blocker");
    auto stored = store.set("zendral.prefs", "{}");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with((tmp.path() / "prefs.json").string() + ": "))
        << stored.error();
    // The new value stays in memory although it did not reach the disk, so a later write can still
    // store it.
    EXPECT_EQ(store.get("zendral.prefs"), "{}");
    // The one entry left is the blocking folder "prefs.json" itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

Launch launch_in(const fs::path& config) {
    Launch launch;
    launch.config = config;
    return launch;
}

TEST(StoredPrefs, TheCreatorAppliesThemAndTheStoreStepWritesOnlyAChange) {
    TempDir tmp;
    // The variable and Launch::config name the same temporary folder, so whichever is consulted,
    // the user's own settings are not involved.
    zendral_test::EnvVar dir("ZENDRAL_CONFIG_DIR", tmp.path().c_str());
    const fs::path file = tmp.path() / "prefs.json";
    // Each value is a string that holds text, hence the escaped quotes inside. The profile is
    // deliberately not JSON, to show that an unusable text is carried along unchanged.
    spill(file, R"({"zendral.autosave": "{\"savetime\":10}",)"
                R"( "zendral.prefs": "{\"theme\":\"light\",\"recentFiles\":[\"/a.dxf\"]}",)"
                R"( "zendral.profile": "kept as read"})");

    {
        App app = create_app(launch_in(tmp.path()), {});
        EXPECT_EQ(app.cad.ui_state.theme, zendral_ui::ThemePref::Light);
        EXPECT_EQ(app.cad.ui_state.recentFiles, std::vector<std::string>{"/a.dxf"});
        // Read after the application is created, so the comparison covers the store step and the
        // exit step.
        const std::string before = slurp(file);
        app.save(); // nothing changed: the file is not rewritten
        app.on_exit();
        EXPECT_EQ(slurp(file), before);
    }
    {
        App app = create_app(launch_in(tmp.path()), {});
        // The newest file goes to the front: the stored ["/a.dxf"] becomes ["/b.dwg","/a.dxf"],
        // which is the order looked for below.
        app.cad.remember_recent("/b.dwg");
        app.save();
        app.on_exit();
    }
    const prefs::Store after = prefs::Store::open(tmp.path());
    EXPECT_EQ(after.get("zendral.profile"), "kept as read");
    EXPECT_EQ(after.get("zendral.autosave"), R"({"savetime":10})");
    ASSERT_TRUE(after.get("zendral.prefs"));
    EXPECT_NE(after.get("zendral.prefs")->find(R"("recentFiles":["/b.dwg","/a.dxf"])"),
              std::string::npos);
}

TEST(StoredPrefs, ABrokenFileSurvivesARunWithoutChanges) {
    TempDir tmp;
    zendral_test::EnvVar dir("ZENDRAL_CONFIG_DIR", tmp.path().c_str());
    const fs::path file = tmp.path() / "prefs.json";
    spill(file, "{ broken");
    App app = create_app(launch_in(tmp.path()), {});
    // With nothing readable stored, the theme is the dark one.
    EXPECT_EQ(app.cad.ui_state.theme, zendral_ui::ThemePref::Dark);
    app.save();
    app.on_exit();
    EXPECT_EQ(slurp(file), "{ broken");
}

TEST(StoredPrefs, TheProfileIsReadFirstAndEveryChangedTextIsStoredBack) {
    TempDir tmp;
    zendral_test::EnvVar dir("ZENDRAL_CONFIG_DIR", tmp.path().c_str());
    // Cleared so that a setting from the surrounding environment cannot disturb the
    // "systemCursor":false expected below.
    zendral_test::EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    const fs::path file = tmp.path() / "prefs.json";
    spill(file, R"({"zendral.autosave": "{\"savetime\":5}",)"
                R"( "zendral.profile": "{\"snapMarkerSize\":20,\"selectionColor\":\"#102030\",)"
                R"(\"sysvars\":{\"PICKBOX\":7}}"})");
    App app = create_app(launch_in(tmp.path()), {});
    EXPECT_EQ(app.cad.snap_marker_size, 20.0f);
    // Each pair of hex digits is one channel, and the colour is opaque: "#102030" gives 16, 32, 48
    // and alpha 255.
    EXPECT_EQ(app.cad.selection_color, (zendral_ui::Color32{0x10, 0x20, 0x30, 255}));

    // Nothing changed since start-up: no write.
    fs::remove(file);
    // With the file removed, even a rewrite of identical bytes would show, because the file would
    // be back.
    app.save();
    EXPECT_FALSE(fs::exists(file));

    // One changed setting is enough to make the profile text differ, and the profile is then
    // stored as a whole.
    app.cad.time_sensitive_right_click = false;
    app.save();
    const prefs::Store after = prefs::Store::open(tmp.path());
    // The stored variables come back as the engine's whole profile.
    ASSERT_TRUE(after.get("zendral.profile"));
    nlohmann::json stored = nlohmann::json::parse(*after.get("zendral.profile"));
    EXPECT_EQ(stored.at("sysvars").at("PICKBOX"), 7.0);
    EXPECT_EQ(stored.at("sysvars").size(), 38u);
    // Taken out so that the remaining members can be compared as one exact text; nlohmann::json
    // keeps object keys sorted, which makes the dump predictable.
    stored.erase("sysvars");
    EXPECT_EQ(stored.dump(),
              R"({"modelBackground":null,"paperBackground":null,"selectionColor":"#102030",)"
              R"("snapMarkerSize":20.0,"systemCursor":false,)"
              R"("timeSensitiveRightClick":false,"version":1})");
    // The file was deleted above, so this text can only come from the values the store held in
    // memory.
    EXPECT_EQ(after.get("zendral.autosave"), R"({"savetime":5})"); // kept as read
    EXPECT_EQ(after.get("zendral.prefs"), std::nullopt);           // unchanged since start-up

    // A failed write is tried again at the next store step.
    fs::remove(file);
    // A folder with something in it cannot be replaced by renaming a file over it, so the next
    // save fails.
    fs::create_directories(file / "blocker");
    app.cad.snap_marker_size = 9.0f;
    app.save();
    fs::remove_all(file);
    // No setting changed between the two saves. The file appears only if the failed text was not
    // counted as stored.
    app.save();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(
        prefs::Store::open(tmp.path()).get("zendral.profile")->find(R"("snapMarkerSize":9.0)"),
        std::string::npos);
}

} // namespace
} // namespace zendral

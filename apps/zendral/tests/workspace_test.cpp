/*
 * Checks where the workspace file is looked for, how it is read and refused, and when it is
 * written, using a temporary folder that each fixture test gets afresh. A load gives back a record
 * for later saves, the restored state if there was one, and a message if the file was refused. A
 * save returns nullopt both after writing and when there was nothing to write, so the tests look
 * at the disk to tell the two apart. Failures come back as text that is mostly compared word for
 * word, so rewording a message means changing it here too.
 */
#include "zendral_app/workspace.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zendral::workspace::Workspace;
using zendral_test::EnvVar;
using zendral_test::TempDir;
using zendral_ui::UiState;

// Binary mode keeps the bytes as they are on disk, which the exact comparisons rely on. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces any earlier contents. The stream is a temporary, so it is flushed and closed when the
// statement ends and a load on the next line sees the whole text.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type bits, so the result compares directly with values such as 0600.
    return st.st_mode & 0777;
}

// Counts direct children only, names with a leading dot included, so a leftover temporary file
// would show up. Throws if the folder does not exist.
size_t entries_in(const fs::path& folder) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The cursor default comes from the environment; keep it fixed for the comparisons.
class WorkspaceFile : public ::testing::Test {
  protected:
    EnvVar cursor_{"ZENDRAL_SYSTEM_CURSOR", nullptr};
    TempDir tmp_;
    // Must stay declared after tmp_, whose path its initializer reads. Nothing is created here:
    // each test starts with the file absent.
    fs::path file_ = tmp_.path() / "workspace.json";
};

TEST_F(WorkspaceFile, ItsPlaceFollowsTheConfigurationVariable) {
    struct Case {
        const char* config;
        const char* home;
        std::optional<fs::path> path;
    };
    // HOME is consulted only when the configuration variable is null. An empty value does not fall
    // back to it, as the second case shows with a usable HOME.
    const Case cases[] = {
        {"/cfg", "/home/u", fs::path("/cfg/workspace.json")},
        {"", "/home/u", std::nullopt}, // set but empty: no file this run
        {nullptr, "/home/u", fs::path("/home/u/.config/VtCAD/workspace.json")},
        {nullptr, nullptr, std::nullopt},
    };
    // Held for the whole loop, so that the third case's .config path depends on HOME alone.
    EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    for (const Case& c : cases) {
        // Built anew in each pass and destroyed at its end, so one case's settings do not outlive
        // it.
        EnvVar a("ZENDRAL_CONFIG_DIR", c.config), h("HOME", c.home);
        // The dash marks the null case in a failure text, where an empty value would print
        // nothing.
        EXPECT_EQ(zendral::workspace::file_path(), c.path) << (c.config ? c.config : "-");
    }
}

TEST_F(WorkspaceFile, WithoutAPlaceNothingIsReadOrWritten) {
    // HOME points into the temporary folder so that a wrong fallback to it would leave an entry
    // there, which the count at the end would catch.
    EnvVar a("ZENDRAL_CONFIG_DIR", ""), h("HOME", tmp_.path().c_str());
    auto loaded = Workspace::load();
    EXPECT_FALSE(loaded.record.path);
    EXPECT_FALSE(loaded.state);
    EXPECT_FALSE(loaded.message);
    UiState changed = UiState::defaults();
    changed.showToolbar = false;
    // The state differs from the defaults, so it would be written if there were a path. Having no
    // path is not reported as an error either.
    EXPECT_EQ(loaded.record.save_if_changed(changed), std::nullopt);
    EXPECT_EQ(entries_in(tmp_.path()), 0u);
}

TEST_F(WorkspaceFile, IsWrittenAtTheFirstChangeInItsOwnFormat) {
    // Neither parent folder exists yet, so the first save has to create both. A missing file is no
    // failure: the load gives neither a state nor a message.
    const fs::path nested = tmp_.path() / "a" / "b" / "workspace.json";
    auto loaded = Workspace::load_at(nested);
    EXPECT_FALSE(loaded.state);
    EXPECT_FALSE(loaded.message);
    Workspace& ws = loaded.record;

    // The defaults are what is in effect already: nothing to write.
    EXPECT_EQ(ws.save_if_changed(UiState::defaults()), std::nullopt);
    EXPECT_FALSE(fs::exists(nested));
    // Members the file does not keep do not count as a change.
    UiState state = UiState::defaults();
    state.theme = zendral_ui::ThemePref::Light;
    state.recentFiles = {"/x.dxf"};
    EXPECT_EQ(ws.save_if_changed(state), std::nullopt);
    EXPECT_FALSE(fs::exists(nested));

    // From here on kept members differ from the defaults, among them a flag, lists and optional
    // strings, so this save is the first to write.
    state.showLayerList = true;
    state.collapsedGroups = {"Draw"};
    state.lastFolder = "/home/u/plans";
    state.hiddenTools = {"ray", "xline"};
    state.dialog = "options:selection";
    EXPECT_EQ(ws.save_if_changed(state), std::nullopt);
    ASSERT_TRUE(fs::exists(nested));
    // Both new folders are checked, since a parent made on the way to the last one must be closed
    // to other users as well.
    EXPECT_EQ(mode_of(tmp_.path() / "a"), 0700u);
    EXPECT_EQ(mode_of(tmp_.path() / "a" / "b"), 0700u);
    EXPECT_EQ(mode_of(nested), 0600u);
    EXPECT_EQ(entries_in(nested.parent_path()), 1u); // no temporary file left

    // The file holds the whole kept state, not just what changed: keys in sorted order, two spaces
    // of indent, no newline at the end. The theme and the recent files set above are absent. A new
    // kept member or a different default changes this text.
    const std::string text = slurp(nested);
    EXPECT_EQ(text, R"({
  "version": 1,
  "workspace": {
    "collapsedGroups": [
      "Draw"
    ],
    "dialog": "options:selection",
    "docking": {
      "hidden": [],
      "layout": {
        "floating": [],
        "root": {
          "Split": {
            "axis": "Horizontal",
            "first": {
              "Tabs": {
                "active": 0,
                "panels": [
                  "toolSets"
                ]
              }
            },
            "second": {
              "Split": {
                "axis": "Horizontal",
                "first": {
                  "Tabs": {
                    "active": 0,
                    "panels": [
                      "canvas"
                    ]
                  }
                },
                "second": {
                  "Stack": {
                    "entries": [
                      {
                        "height": 280.0,
                        "open": true,
                        "panel": "layers"
                      },
                      {
                        "height": null,
                        "open": true,
                        "panel": "properties"
                      }
                    ]
                  }
                },
                "size": {
                  "FixedSecond": 300.0
                }
              }
            },
            "size": {
              "FixedFirst": 220.0
            }
          }
        }
      }
    },
    "hiddenTools": [
      "ray",
      "xline"
    ],
    "historyLines": 3,
    "inWindowMenu": false,
    "lastFolder": "/home/u/plans",
    "propertiesAll": true,
    "showCommandLine": true,
    "showFileTabs": true,
    "showLayerList": true,
    "showPalettes": true,
    "showStatusBar": true,
    "showToolbar": true,
    "showToolsets": true,
    "showUcsIcon": true,
    "showViewcube": true,
    "toolsetTab": "Drafting"
  }
})");

    // Read back at the next start: the kept members, and nothing to write.
    auto again = Workspace::load_at(nested);
    // Stops the test here on failure, because the lines below dereference the state.
    ASSERT_TRUE(again.state);
    EXPECT_FALSE(again.message);
    EXPECT_TRUE(again.state->showLayerList);
    EXPECT_EQ(again.state->collapsedGroups, std::vector<std::string>{"Draw"});
    EXPECT_EQ(again.state->lastFolder, "/home/u/plans");
    EXPECT_EQ(again.state->hiddenTools, (std::vector<std::string>{"ray", "xline"}));
    EXPECT_EQ(again.state->dialog, "options:selection"); // open again at the next start
    // Light was set before the save; the default coming back shows that the theme was not stored.
    EXPECT_EQ(again.state->theme, zendral_ui::ThemePref::Dark);
    // With the file removed, any write would make it appear again, so its absence afterwards
    // proves that the loaded state itself became the baseline for later saves.
    fs::remove(nested);
    EXPECT_EQ(again.record.save_if_changed(*again.state), std::nullopt);
    EXPECT_FALSE(fs::exists(nested)); // an unchanged state touches no file
}

TEST_F(WorkspaceFile, AnOpenDialogNameNoDialogCouldHaveIsDropped) {
    // The name is 300 characters long. Only this member is dropped and the load still succeeds,
    // unlike an overlong group or tool name, which makes the whole file be refused.
    write_file(file_, R"({"version": 1, "workspace": {"dialog": ")" + std::string(300, 'x') +
                          R"("}})");
    auto loaded = Workspace::load_at(file_);
    ASSERT_TRUE(loaded.state);
    EXPECT_EQ(loaded.state->dialog, std::nullopt);
}

TEST_F(WorkspaceFile, RestoresWhatItCanAndIgnoresWhatItMayNot) {
    // Mixes a repeated key, members that saving leaves out, an arrangement that is not allowed and
    // an unknown top-level key. None of them makes the load fail.
    write_file(file_, R"({"version": 1, "workspace": {
        "showToolbar": true, "showToolbar": false,
        "historyLines": 7, "dialog": "options", "startTab": true, "theme": "light",
        "docking": {"layout": {"floating": [], "root": {"Tabs": {"active": 0,
                    "panels": ["canvas", "layers"]}}}}}, "extra": 1})");
    auto loaded = Workspace::load_at(file_);
    EXPECT_FALSE(loaded.message);
    ASSERT_TRUE(loaded.state);
    EXPECT_FALSE(loaded.state->showToolbar); // the later of two equal keys
    EXPECT_EQ(loaded.state->historyLines, 7u);
    EXPECT_EQ(loaded.state->dialog, "options"); // open again at the next start
    // The file says true, but this member is not taken from it.
    EXPECT_FALSE(loaded.state->startTab);
    EXPECT_EQ(loaded.state->theme, zendral_ui::ThemePref::Light); // passes through, not written
    // The canvas may not share a tab group: the default arrangement stays.
    EXPECT_EQ(loaded.state->docking, zendral_ui::docking::Workspace::defaults());

    write_file(file_, R"({"version": 1, "workspace": {}})");
    // An empty workspace object is a successful restore: the state is present and equals the
    // defaults, whereas a missing file gives no state at all.
    auto empty = Workspace::load_at(file_);
    EXPECT_FALSE(empty.message);
    ASSERT_TRUE(empty.state);
    EXPECT_EQ(*empty.state, UiState::defaults());

    write_file(file_, R"({"version": 1, "workspace": {"docking": 7, "showStatusBar": false}})");
    // A docking value of the wrong type costs only the docking; the flag beside it still applies.
    // Other members are stricter: a null showToolbar makes the whole file be refused.
    auto bad_docking = Workspace::load_at(file_);
    EXPECT_FALSE(bad_docking.message);
    ASSERT_TRUE(bad_docking.state);
    EXPECT_FALSE(bad_docking.state->showStatusBar);
    EXPECT_EQ(bad_docking.state->docking, zendral_ui::docking::Workspace::defaults());

    write_file(file_, R"({"version": 1, "workspace": {"docking": {"hidden":
        [["veredAzuz", {"anchor": "canvas", "placement": {"Split": "Right"}}]]}}})");
    // Hidden panels are stored as pairs of a panel name and the place it returns to. The layout is
    // left out here, and the entry is restored all the same.
    auto hidden = Workspace::load_at(file_);
    ASSERT_TRUE(hidden.state);
    ASSERT_EQ(hidden.state->docking.hidden.size(), 1u);
    EXPECT_EQ(hidden.state->docking.hidden[0].first, zendral_ui::docking::Panel::VeredAzuz);
}

TEST_F(WorkspaceFile, AFileThatCannotBeRestoredIsReportedAndLeftAlone) {
    const std::string path = file_.string();
    // The version must be the integer 1, so 1.0 and "1" are refused like 2. It is checked before
    // the workspace object: {} lacks both and reports the version. The values 13 and 257 lie one
    // past their limits of 12 and 256.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version": 1.0, "workspace": {}})", ": unsupported workspace version"},
        {R"({"version": "1", "workspace": {}})", ": unsupported workspace version"},
        {R"({"version": 2, "workspace": {}})", ": unsupported workspace version"},
        {R"({"workspace": {}})", ": unsupported workspace version"},
        {R"({})", ": unsupported workspace version"},
        {R"([1])", ": unsupported workspace version"},
        {R"({"version": 1, "workspace": []})", ": missing workspace object"},
        {R"({"version": 1})", ": missing workspace object"},
        {R"({"version": 1, "workspace": {"historyLines": 13}})",
         ": historyLines must be between 0 and 12"},
        {R"({"version": 1, "workspace": {"toolsetTab": "drafting"}})",
         ": toolsetTab must be Drafting or Modeling"},
        {R"({"version": 1, "workspace": {"collapsedGroups": [")" + std::string(257, 'g') +
             R"("]}})",
         ": collapsedGroups exceeds the workspace size limit"},
        {R"({"version": 1, "workspace": {"hiddenTools": [")" + std::string(257, 't') +
             R"("]}})",
         ": hiddenTools exceeds the workspace size limit"},
        {R"({"version": 1, "workspace": {"showToolbar": null}})",
         ": invalid workspace: invalid type: null, expected a boolean"},
        {R"({"version": 1, "workspace": {"theme": "Dark"}})",
         ": invalid workspace: unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
    };
    for (const auto& [text, reason] : cases) {
        write_file(file_, text);
        auto loaded = Workspace::load_at(file_);
        EXPECT_FALSE(loaded.state) << text;
        EXPECT_EQ(loaded.message,
                  "Workspace could not be restored; its file was left unchanged. " + path + reason)
            << text;
        // This flag is what keeps later saves away from a file the user may still want to repair.
        EXPECT_TRUE(loaded.record.restore_failed);

        // Whatever changes during the run, the file keeps its contents.
        UiState changed = UiState::defaults();
        // Differs from the defaults, so an ordinary record would write it. The save returns
        // nullopt rather than repeating the load's message.
        changed.showToolbar = false;
        EXPECT_EQ(loaded.record.save_if_changed(changed), std::nullopt);
        EXPECT_EQ(slurp(file_), text);
    }

    write_file(file_, "{\"version\": 1,\n \"workspace\": {,}}");
    auto syntax = Workspace::load_at(file_);
    ASSERT_TRUE(syntax.message);
    EXPECT_TRUE(syntax.message->starts_with(
        "Workspace could not be restored; its file was left unchanged. " + path +
        ": invalid workspace JSON: "))
        << *syntax.message;
    EXPECT_NE(syntax.message->find("line 2"), std::string::npos) << *syntax.message;

    // Hostile nesting is refused before it is parsed.
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    // The brackets take 60000 bytes and the text around them a few dozen, which stays under 64
    // KiB, so it is the depth limit and not the size limit that answers.
    write_file(file_, R"({"version": 1, "workspace": {"x": )" + deep + "}}");
    auto nested = Workspace::load_at(file_);
    EXPECT_EQ(nested.message, "Workspace could not be restored; its file was left unchanged. " +
                                  path +
                                  ": invalid workspace JSON: arrays and objects nest deeper "
                                  "than 128 levels");
    // Brackets inside strings do not count.
    write_file(file_, R"({"version": 1, "workspace": {"collapsedGroups": [")" +
                          std::string(200, '[') + R"(\\"]}})");
    // 200 brackets would pass the limit of 128 if they counted. The string ends in an escaped
    // backslash right before its closing quote; a scan that took that quote for an escaped one
    // would miss the end of the string.
    auto in_string = Workspace::load_at(file_);
    // The streamed part is evaluated only when the check fails, and then the message is present,
    // so the dereference is valid.
    EXPECT_FALSE(in_string.message) << *in_string.message;
    ASSERT_TRUE(in_string.state);
    EXPECT_EQ(in_string.state->collapsedGroups[0], std::string(200, '[') + "\\");

    fs::remove(file_);
    fs::create_directory(file_);
    // The system's own error text takes the place of the reason.
    auto folder = Workspace::load_at(file_);
    EXPECT_EQ(folder.message, "Workspace could not be restored; its file was left unchanged. " +
                                  path + ": Is a directory");

    // A FIFO is refused at once rather than waited on.
    fs::remove(file_);
    // Nothing opens the writing end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    auto fifo = Workspace::load_at(file_);
    EXPECT_EQ(fifo.message, "Workspace could not be restored; its file was left unchanged. " +
                                path + ": not a regular file");
}

TEST_F(WorkspaceFile, ReadsUpTo64KiB) {
    const std::string body = R"({"version": 1, "workspace": {"showToolbar": false}})";
    // Pads the 51 bytes of JSON with spaces, which a parser skips, to exactly kMaxBytes. The limit
    // itself is still accepted; one more space below is refused, although the JSON is unchanged.
    std::string text = body + std::string(zendral::workspace::kMaxBytes - body.size(), ' ');
    write_file(file_, text);
    auto fits = Workspace::load_at(file_);
    EXPECT_FALSE(fits.message) << *fits.message;
    ASSERT_TRUE(fits.state);
    EXPECT_FALSE(fits.state->showToolbar);

    write_file(file_, text + " ");
    auto too_big = Workspace::load_at(file_);
    EXPECT_FALSE(too_big.state);
    EXPECT_EQ(too_big.message, "Workspace could not be restored; its file was left unchanged. " +
                                   file_.string() + ": workspace file exceeds 64 KiB");
}

TEST_F(WorkspaceFile, AStateThatMayNotBeStoredIsReportedOnEveryCall) {
    auto loaded = Workspace::load_at(file_);
    Workspace& ws = loaded.record;
    UiState state = UiState::defaults();
    state.showToolbar = false;
    // Puts a valid file on disk and makes this state the stored one, against which the refused
    // states are compared.
    ASSERT_EQ(ws.save_if_changed(state), std::nullopt);
    const std::string written = slurp(file_);

    // Each entry breaks one rule: 65 groups where 64 are allowed, 257 tools or a 257-character
    // tool name where 256 is the limit, a folder of 4097 characters.
    const std::pair<void (*)(UiState&), const char*> cases[] = {
        {[](UiState& s) { s.toolsetTab = "Drawing"; }, "toolsetTab must be Drafting or Modeling"},
        {[](UiState& s) { s.historyLines = 13; }, "historyLines must be between 0 and 12"},
        {[](UiState& s) { s.collapsedGroups.assign(65, "g"); },
         "collapsedGroups exceeds the workspace size limit"},
        {[](UiState& s) { s.hiddenTools.assign(257, "line"); },
         "hiddenTools exceeds the workspace size limit"},
        {[](UiState& s) { s.hiddenTools = {std::string(257, 't')}; },
         "hiddenTools exceeds the workspace size limit"},
        {[](UiState& s) { s.lastFolder.assign(4097, 'f'); },
         "lastFolder exceeds the workspace size limit"},
        {[](UiState& s) {
             using zendral_ui::docking::Node;
             using zendral_ui::docking::Panel;
             // The canvas is refused in a stack even though its entry is open, because stack
             // entries can be collapsed.
             s.docking.layout.root = Node<Panel>::stack({{Panel::Canvas, true, std::nullopt}});
         },
         "The document view cannot be collapsed"},
    };
    for (const auto& [change, message] : cases) {
        // A fresh copy for each case, so that one broken rule does not hide the next.
        UiState bad = state;
        change(bad);
        EXPECT_EQ(ws.save_if_changed(bad), message);
        EXPECT_EQ(ws.save_if_changed(bad), message);
        EXPECT_EQ(slurp(file_), written);
        // A refused state is not recorded as an error; last_error is for writes that were tried
        // and failed.
        EXPECT_FALSE(ws.last_error);
    }
    // Back to the stored state: nothing to do.
    EXPECT_EQ(ws.save_if_changed(state), std::nullopt);
}

TEST_F(WorkspaceFile, AFailedWriteKeepsTheOldFileAndIsTriedAgainOnlyWhenAsked) {
    // A folder in the file's place makes the rename fail.
    fs::create_directories(file_ / "occupied");
    // Built directly instead of loaded, so there is no snapshot to compare with. Even the defaults
    // then count as a change and are written, whereas after loading a missing file they do not.
    Workspace ws{file_, std::nullopt, std::nullopt, false};
    UiState state = UiState::defaults();
    const std::string message = file_.string() + ": could not save workspace: Is a directory";
    EXPECT_EQ(ws.save_if_changed(state), message);
    EXPECT_EQ(ws.last_error, message);
    // The one entry is the folder standing in the file's place.
    EXPECT_EQ(entries_in(tmp_.path()), 1u);        // the temporary file is gone
    EXPECT_EQ(ws.save_if_changed(state), message); // unchanged: the same message, no write

    fs::remove_all(file_);
    // The obstacle is gone and a write would succeed now, so the old message together with the
    // missing file shows that an unchanged state is not tried again.
    EXPECT_EQ(ws.save_if_changed(state), message);
    EXPECT_FALSE(fs::exists(file_));
    // The exit path clears the snapshot to try once more.
    ws.last_snapshot.reset();
    // Without a snapshot the same state counts as new. The write succeeds and clears the earlier
    // error.
    EXPECT_EQ(ws.save_if_changed(state), std::nullopt);
    EXPECT_FALSE(ws.last_error);
    EXPECT_TRUE(fs::is_regular_file(file_));

    // A path without a folder part.
    Workspace bare{fs::path("workspace.json"), std::nullopt, std::nullopt, false};
    // A bare name is refused rather than written into the current folder.
    EXPECT_EQ(bare.save_if_changed(state), "workspace path has no parent");
    // A folder that cannot be made.
    write_file(tmp_.path() / "plain", "x");
    // "plain" is a regular file, so no folder can be made below it. The message names the folder
    // that failed, not the workspace file.
    Workspace blocked{tmp_.path() / "plain" / "sub" / "workspace.json", {}, {}, false};
    EXPECT_EQ(blocked.save_if_changed(state),
              (tmp_.path() / "plain" / "sub").string() + ": Not a directory");
}

TEST_F(WorkspaceFile, RefusesToWriteMoreThan64KiB) {
    Workspace ws{file_, std::nullopt, std::nullopt, false};
    UiState state = UiState::defaults();
    // Every check passes; a thousand empty groups beside the canvas are what
    // make it too big.
    using zendral_ui::docking::Node;
    using zendral_ui::docking::Panel;
    using zendral_ui::docking::SplitAxis;
    using zendral_ui::docking::SplitSize;
    // Both numbers are the largest allowed. They give 64 * 256 = 16384 bytes of names, a quarter
    // of the limit, so the layout has to supply the rest.
    state.collapsedGroups.assign(64, std::string(256, 'g'));
    // Takes itself as a parameter because a lambda cannot call itself by name. Depth 10 gives 2^10
    // = 1024 empty tab groups under 1023 splits.
    auto empty_groups = [](auto& self, int depth) -> Node<Panel> {
        if (depth == 0) return Node<Panel>::tabs({});
        return Node<Panel>::split(SplitAxis::Vertical, SplitSize::ratio(0.5f),
                                  self(self, depth - 1), self(self, depth - 1));
    };
    // The old root is moved into the new split before the result is assigned back, so the canvas
    // stays in the layout and the arrangement remains valid.
    state.docking.layout.root =
        Node<Panel>::split(SplitAxis::Horizontal, SplitSize::ratio(0.5f),
                           std::move(*state.docking.layout.root), empty_groups(empty_groups, 10));
    // Makes sure the size check is what refuses the state below, not the layout rules.
    ASSERT_EQ(zendral_ui::docking::Workspace::validate(state.docking), std::nullopt);
    EXPECT_EQ(ws.save_if_changed(state), "workspace exceeds 64 KiB");
    EXPECT_FALSE(fs::exists(file_));
}

TEST(WorkspaceText, PrettyPrintsNestedValues) {
    // "b" comes before "a" in the input and after it in the output: object keys are sorted, while
    // array elements keep their order. The quote inside the string must be escaped again.
    const json value = json::parse(R"({"b": [1, 2.5, [], {}], "a": {"x": null, "y": "q\""}})");
    EXPECT_EQ(zendral::workspace::pretty_text(value), "{\n"
                                                      "  \"a\": {\n"
                                                      "    \"x\": null,\n"
                                                      "    \"y\": \"q\\\"\"\n"
                                                      "  },\n"
                                                      "  \"b\": [\n"
                                                      "    1,\n"
                                                      "    2.5,\n"
                                                      "    [],\n"
                                                      "    {}\n"
                                                      "  ]\n"
                                                      "}");
    // An empty object stays on one line at the top level too, as the empty array and object do
    // inside the list above.
    EXPECT_EQ(zendral::workspace::pretty_text(json::object()), "{}");
}

} // namespace

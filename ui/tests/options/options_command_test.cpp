// The interface's `options` command, its key checks, its reply and the user
// profile it feeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../env_var.hpp"
#include "options/options.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_ui/app.hpp"

namespace options_command_test {

using nlohmann::json;
using zendral_engine::Session;
using zendral_ui::CadApp;
using zendral_ui::Color32;
using zendral_ui::RunResult;
namespace options = zendral_ui::options;
namespace autosave = zendral_engine::autosave;

// The `cursor` guard is a named local, so it is still alive while `make` runs and the application
// starts under that environment setting, not the one of the machine. An unnamed temporary would be
// gone before the next line.
CadApp fresh() {
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    return CadApp::make(Session::empty());
}

// The process-wide autosave settings are put back after each test.
struct AutosaveGuard {
    // Both members copy the settings at construction, so a guard has to be declared before the
    // first command that could change them. Tests declare it ahead of the application, and the
    // reverse order of destruction then puts the values back last.
    std::uint32_t savetime = autosave::SAVETIME;
    std::string folder = autosave::savefilepath();
    ~AutosaveGuard() {
        autosave::SAVETIME = savetime;
        autosave::set_savefilepath(folder);
    }
};

// Runs `options` and expects success. A failure is recorded without stopping the test, and the
// null JSON returned makes a later `at` on the reply throw, so the test cannot go on with made-up
// values.
json ok(CadApp& app, const json& args) {
    RunResult r = app.run("options", args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? r->get() : json();
}

// The counterpart of `ok` for calls that must fail. If the call succeeds after all, the empty text
// returned also fails the caller's comparison with the expected message.
std::string error_of(CadApp& app, const json& args) {
    RunResult r = app.run("options", args);
    EXPECT_FALSE(r.ok()) << args.dump();
    return r.ok() ? std::string() : r.error();
}

// An empty result becomes null JSON, so a variable that cannot be read shows up as a failed
// comparison and the empty optional is not dereferenced.
json sysvar(const CadApp& app, std::string_view name) {
    auto v = zendral_engine::sysvars::get(app.session, name);
    return v ? *v : json();
}

TEST(OptionsCommand, NullOpensTheDialogAndEveryNameRoutes) {
    for (const char* name : {"options", "op", "preferences"}) {
        // A new application for each name, because a dialog left open by the previous name would
        // make the check below pass by itself.
        CadApp app = fresh();
        RunResult r = app.run(name, nullptr);
        ASSERT_TRUE(r.ok()) << name;
        EXPECT_TRUE(r->get().is_null());
        EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("options")) << name;
    }
    CadApp app = fresh();
    // `route` matches whole names in exact case and answers nullopt for a name that is not its
    // own. That differs from an error result, which would mean the command was found and refused.
    EXPECT_EQ(options::route(app, "Options", nullptr), std::nullopt);
    EXPECT_EQ(options::route(app, "optionsx", json::object()), std::nullopt);
    // Typed on the command line, the bare word opens it too.
    ASSERT_TRUE(app.run_cmdline("OP").ok());
    // The typed form accepts upper case, although `route` itself turned down `Options` above.
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("options"));
}

TEST(OptionsCommand, EmptyObjectReportsEverythingAndChangesNothing) {
    AutosaveGuard guard;
    CadApp app = fresh();
    // `auto` takes a copy here, so the comparison after the command is against the old state and
    // not against the same object.
    const auto before = app.session.settings;
    const json out = ok(app, json::object());
    for (const char* key : {"theme", "animations", "interfaceLanguage", "saveFormat",
                            "systemCursor", "historyLines", "modelBackground", "paperBackground",
                            "selectionColor", "snapMarkerSize", "saveVersion", "SAVETIME",
                            "SAVEFILEPATH", "timeSensitiveRightClick", "OSMODE", "MAXARRAY"})
        EXPECT_TRUE(out.contains(key)) << key;
    EXPECT_EQ(out.at("theme"), "dark");
    // A colour that is not set is reported as JSON null under its key; the key is not left out.
    // The same null is accepted as input to clear a colour.
    EXPECT_EQ(out.at("modelBackground"), nullptr);
    EXPECT_EQ(out.at("snapMarkerSize"), 11.0);
    EXPECT_EQ(out.at("saveVersion"), "2018");
    EXPECT_EQ(app.session.settings, before);
    // Upper-case names come first in the written text.
    EXPECT_LT(out.dump().find("\"OSMODE\""), out.dump().find("\"theme\""));
}

TEST(OptionsCommand, InterfaceAndEngineKeysApplyTogether) {
    AutosaveGuard guard;
    CadApp app = fresh();
    // Has to be set before the command, since `saveFormat` dwg is refused in an application
    // without a DWG writer, as the table in `KeyChecks` shows.
    app.services.dwg_writable = true;
    const json out = ok(app, {{"theme", " Dark "},
                              {"animations", "OFF"},
                              {"interfaceLanguage", "pt-BR"},
                              {"saveFormat", " ..DWG"},
                              {"saveVersion", 2013},
                              {"historyLines", 12},
                              {"systemCursor", true},
                              {"selectionColor", "##4A8fFF"},
                              {"snapMarkerSize", 31},
                              {"timeSensitiveRightClick", false},
                              {"savetime", 10.5},
                              {"SaveFilePath", "  /tmp/saves  "},
                              {"PICKBOX", 7}});
    EXPECT_EQ(app.ui_state.theme, zendral_ui::ThemePref::Dark);
    EXPECT_EQ(app.ui_state.animations, zendral_ui::AnimationPref::Off);
    EXPECT_EQ(app.ui_state.interfaceLanguage, zendral_ui::i18n::Preference::PtBr);
    // The text " ..DWG" is trimmed, loses its leading dots and is matched without regard to case,
    // which leaves dwg.
    EXPECT_EQ(app.ui_state.saveFormat, zendral_ui::SaveFormat::Dwg);
    // The version was given as the number 2013 and is kept as text. Names such as "r2013" and
    // "ac1027" are accepted as well.
    EXPECT_EQ(app.ui_state.saveVersion, "2013");
    EXPECT_EQ(app.ui_state.historyLines, 12u);
    EXPECT_TRUE(app.ui_state.systemCursor);
    // Leading hash signs are dropped however many there are, and digits may be in either case: 4A,
    // 8f and FF give 74, 143 and 255. Alpha is not part of the input and is set to 255.
    EXPECT_EQ(app.selection_color, (Color32{0x4a, 0x8f, 0xff, 255}));
    EXPECT_EQ(app.snap_marker_size, 31.0f);
    EXPECT_FALSE(app.time_sensitive_right_click);
    // Minutes are stored whole, rounded to the nearest: 10.5 becomes 11, and 0.4 becomes 0 in
    // `StoredValuesOfTheEdges`.
    EXPECT_EQ(autosave::SAVETIME.load(), 11u);
    EXPECT_EQ(autosave::savefilepath(), "/tmp/saves");
    // nlohmann compares integer and floating numbers by value, so this checks the amount and would
    // also match an integer 7.
    EXPECT_EQ(sysvar(app, "PICKBOX"), json(7.0));
    // The reply gives the stored value in its normal form, not an echo of the input: one hash sign
    // and lower-case digits for "##4A8fFF", and 11 for a SAVETIME of 10.5.
    EXPECT_EQ(out.at("selectionColor"), "#4a8fff");
    EXPECT_EQ(out.at("SAVETIME"), 11);
    EXPECT_EQ(out.at("PICKBOX"), 7.0);
    EXPECT_EQ(out.at("interfaceLanguage"), "pt-BR");
}

// Each case: one key and value, and the error text (empty: accepted).
TEST(OptionsCommand, KeyChecks) {
    // `error` is the start of the expected message, or empty when the value must be accepted.
    struct Case {
        const char* key;
        json value;
        std::string error;
    };
    // The list is spelled out in the message, so a new interface language has to be added here
    // too. The codes are matched in exact case: "pt-br" is refused while "pt-BR" is accepted.
    const std::string lang =
        "interfaceLanguage must be auto, en, uk, pt-BR, de, es, cs, ru, fr, zh, it, ko, sv or ar";
    const std::string version = "saveVersion must be 2000, 2004, 2007, 2010, 2013 or 2018";
    // 600.1 is refused although it would round to 600, so the SAVETIME range is checked before
    // rounding. `historyLines` wants a JSON integer, hence 3.0 fails where 3 would not. Interface
    // keys need exact case (`Theme` is refused), while `savetime` is accepted in lower case and
    // reported as SAVETIME. The bytes c2 85 are the UTF-8 form of a control character; that
    // literal is split because "\x85b" would read the b as another hex digit.
    const std::vector<Case> cases = {
        {"theme", "Dark", ""},
        {"theme", "blue", "theme must be system, light or dark"},
        {"theme", 1, "theme must be text"},
        {"animations", "Off", ""},
        {"animations", "maybe", "animations must be system, on or off"},
        {"animations", true, "animations must be text"},
        {"interfaceLanguage", "ar", ""},
        {"interfaceLanguage", "pt-br", lang},
        {"interfaceLanguage", nullptr, "interfaceLanguage must be text"},
        {"saveFormat", "dxf", ""},
        {"saveFormat", "pdf", "saveFormat must be dxf or dwg"},
        // This build has no DWG writer: DWG is no choice, as in the window.
        {"saveFormat", "dwg", "saveFormat dwg cannot be chosen: this build has no DWG writer"},
        {"saveFormat", 1, "saveFormat must be text"},
        {"saveVersion", "r2013", ""},
        {"saveVersion", "ac1027", ""},
        {"saveVersion", "R14", version},
        {"saveVersion", 2019, version},
        {"systemCursor", false, ""},
        {"systemCursor", 1, "systemCursor must be true or false"},
        {"historyLines", 0, ""},
        {"historyLines", 12, ""},
        {"historyLines", 13, "historyLines must be a whole number from 0 to 12"},
        {"historyLines", 3.0, "historyLines must be a whole number from 0 to 12"},
        {"historyLines", -1, "historyLines must be a whole number from 0 to 12"},
        {"SAVETIME", 600, ""},
        {"SAVETIME", 0.4, ""},
        {"SAVETIME", 600.1, "SAVETIME must be from 0 to 600 minutes"},
        {"savetime", -1, "SAVETIME must be from 0 to 600 minutes"},
        {"SAVETIME", "10", "SAVETIME must be from 0 to 600 minutes"},
        {"SAVEFILEPATH", "   ", ""},
        {"SAVEFILEPATH", std::string(1025, 'a'), "SAVEFILEPATH must be a folder path"},
        {"SAVEFILEPATH", "a\tb", "SAVEFILEPATH must be a folder path"},
        {"SAVEFILEPATH", "a\xc2\x85" "b", "SAVEFILEPATH must be a folder path"},
        {"SAVEFILEPATH", 5, "SAVEFILEPATH must be a folder path"},
        {"modelBackground", nullptr, ""},
        {"modelBackground", "#abc", R"(modelBackground must be "#rrggbb" or null)"},
        {"paperBackground", "#aabbccdd", R"(paperBackground must be "#rrggbb" or null)"},
        {"selectionColor", "#gg0000", R"(selectionColor must be "#rrggbb" or null)"},
        {"snapMarkerSize", 5, ""},
        {"snapMarkerSize", 31.5, "snapMarkerSize must be from 5 to 31"},
        {"snapMarkerSize", 4, "snapMarkerSize must be from 5 to 31"},
        {"snapMarkerSize", "12", "snapMarkerSize must be from 5 to 31"},
        {"timeSensitiveRightClick", "no", "timeSensitiveRightClick must be true or false"},
        {"Theme", "dark", "invalid parameters for `options`: Theme is not a profile setting"},
        {"PICKBOX", "big",
         "invalid parameters for `options`: invalid value for PICKBOX: invalid parameters for "
         "`setvar`: invalid value for PICKBOX"},
    };
    for (const Case& c : cases) {
        // Guard and application are made anew for each row, so an accepted value such as SAVETIME
        // 600 does not carry over into the next one.
        AutosaveGuard guard;
        CadApp app = fresh();
        // The inner braces hold a text followed by a value, which nlohmann turns into an object
        // with one member.
        RunResult r = app.run("options", json{{c.key, c.value}});
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << c.key << " " << c.value.dump() << ": "
                                << (r.ok() ? "" : r.error());
        } else {
            ASSERT_FALSE(r.ok()) << c.key << " " << c.value.dump();
            // Only the start of the message is compared, so text that follows the expected part
            // does not matter.
            EXPECT_EQ(r.error().substr(0, c.error.size()), c.error) << c.key;
        }
    }
}

TEST(OptionsCommand, StoredValuesOfTheEdges) {
    AutosaveGuard guard;
    CadApp app = fresh();
    ok(app, {{"SAVETIME", 0.4}, {"SAVEFILEPATH", "   "}});
    // 0.4 lies inside the accepted range and rounds down to 0, so zero can be reached without
    // being typed.
    EXPECT_EQ(autosave::SAVETIME.load(), 0u);
    EXPECT_EQ(autosave::savefilepath(), "");
    // 1024 characters of two bytes each are one folder text.
    std::string wide;
    // Each pass adds one character of two bytes, 2048 bytes in the end. The limit of 1024 counts
    // characters: this text is accepted, whereas 1025 letters are refused in `KeyChecks`.
    for (int i = 0; i < 1024; ++i) wide += "\xc3\xa9";
    ok(app, {{"SAVEFILEPATH", wide}});
    EXPECT_EQ(autosave::savefilepath(), wide);
    ok(app, {{"saveVersion", "ac1027"}});
    EXPECT_EQ(app.ui_state.saveVersion, "2013");
    // The colour is set first because it starts out unset; without this step the null in the next
    // call would have nothing to clear.
    ok(app, {{"selectionColor", "#010203"}});
    ok(app, {{"selectionColor", nullptr}});
    EXPECT_EQ(app.selection_color, std::nullopt);
}

TEST(OptionsCommand, AFailureChangesNothing) {
    AutosaveGuard guard;
    CadApp app = fresh();
    const auto settings = app.session.settings;
    // The bad theme is found before the engine runs.
    EXPECT_EQ(error_of(app, {{"OSMODE", 7}, {"theme", "mauve"}}),
              "theme must be system, light or dark");
    // OSMODE was valid and stood beside the bad theme, so unchanged settings show that the
    // interface keys are checked before any engine key is applied.
    EXPECT_EQ(app.session.settings, settings);
    // The engine refuses: no interface key applies either.
    EXPECT_EQ(error_of(app, {{"theme", "light"}, {"ZOOMFACTOR", 1}, {"SAVETIME", 5}}),
              "invalid parameters for `options`: ZOOMFACTOR is not a profile setting");
    // The theme "light" was valid, yet it stays at Dark. Interface values are therefore written
    // only once the engine has accepted its share of the keys.
    EXPECT_EQ(app.ui_state.theme, zendral_ui::ThemePref::Dark);
    // The guard doubles as the record of the value from before the test; the valid SAVETIME of 5
    // in the refused call must not have reached the process-wide setting.
    EXPECT_EQ(autosave::SAVETIME.load(), guard.savetime);
    // Null opens the dialog and an object is read as settings; a text is neither and is refused.
    EXPECT_EQ(error_of(app, "x"), "options: expected an object");
    EXPECT_EQ(error_of(app, {{"reset", 1}}),
              "invalid parameters for `options`: `reset` must be true or false");
    EXPECT_EQ(app.session.settings, settings);
}

TEST(OptionsCommand, ResetKeepsLanguageAndAutosaveAndLetsGivenKeysWin) {
    AutosaveGuard guard;
    CadApp app = fresh();
    app.services.dwg_writable = true;
    // Every setting checked after the reset is first moved off its default, otherwise a reset that
    // skipped it would go unnoticed.
    ok(app, {{"theme", "system"},
             {"animations", "on"},
             {"interfaceLanguage", "de"},
             {"saveFormat", "dwg"},
             {"saveVersion", "2004"},
             {"historyLines", 0},
             {"systemCursor", true},
             {"modelBackground", "#101010"},
             {"paperBackground", "#202020"},
             {"selectionColor", "#303030"},
             {"snapMarkerSize", 20},
             {"timeSensitiveRightClick", false},
             {"SAVETIME", 42},
             {"SAVEFILEPATH", "/tmp/keep"},
             {"PICKBOX", 20}});
    // Reset and a setting in the same call: the defaults go in and `theme` is applied over them.
    // The result is Light, neither the earlier System nor the default Dark.
    const json out = ok(app, {{"reset", true}, {"theme", "light"}});
    EXPECT_EQ(app.ui_state.theme, zendral_ui::ThemePref::Light);
    EXPECT_EQ(app.ui_state.animations, zendral_ui::AnimationPref::System);
    EXPECT_EQ(app.ui_state.interfaceLanguage, zendral_ui::i18n::Preference::De);
    // The default format is DXF even though this application can write DWG.
    EXPECT_EQ(app.ui_state.saveFormat, zendral_ui::SaveFormat::Dxf);
    EXPECT_EQ(app.ui_state.saveVersion, "2018");
    EXPECT_EQ(app.ui_state.historyLines, 3u);
    EXPECT_FALSE(app.ui_state.systemCursor);
    EXPECT_EQ(app.model_background_color, std::nullopt);
    EXPECT_EQ(app.paper_background_color, std::nullopt);
    EXPECT_EQ(app.selection_color, std::nullopt);
    EXPECT_EQ(app.snap_marker_size, 11.0f);
    EXPECT_TRUE(app.time_sensitive_right_click);
    // Autosave time and folder, like the language above, outlive a reset.
    EXPECT_EQ(autosave::SAVETIME.load(), 42u);
    EXPECT_EQ(autosave::savefilepath(), "/tmp/keep");
    // PICKBOX returns from 20 to 3, so the reset covers engine variables as well as interface
    // fields.
    EXPECT_EQ(sysvar(app, "PICKBOX"), json(3.0));
    EXPECT_EQ(out.at("theme"), "light");
}

TEST(OptionsCommand, HexColours) {
    // Spaces around the text and any leading hash signs are removed before the six digits are
    // read; the hash may also be missing, as in the next case.
    EXPECT_EQ(options::parse_hex(" ##A0b1C2 "), (Color32{0xa0, 0xb1, 0xc2, 255}));
    EXPECT_EQ(options::parse_hex("a0b1c2"), (Color32{0xa0, 0xb1, 0xc2, 255}));
    // The inner space in "#aab bcc" is not removed, since trimming touches the ends only. The last
    // text has exactly six bytes after the hash, two accented letters of two bytes each and "zz",
    // so a check of the length alone would let it through.
    for (const char* bad : {"", "#", "#abc", "#aabbccdd", "#aabbc", "#aab bcc", "#\xc3\xa9\xc3\xa9zz"})
        EXPECT_EQ(options::parse_hex(bad), std::nullopt) << bad;
    EXPECT_EQ(options::color_json(Color32{74, 143, 255, 255}), "#4a8fff");
    EXPECT_EQ(options::color_json(std::nullopt), nullptr);
}

// --- The user profile ---

TEST(OptionsProfile, WritesAndReadsBackTheSameProfile) {
    // The values differ from the defaults, so a key lost on the way out or back changes the text
    // compared below. 17.5 is exact in binary, which keeps its written form stable through a
    // float.
    CadApp app = fresh();
    ok(app, {{"systemCursor", true},
             {"modelBackground", "#ff007f"},
             {"selectionColor", "#010203"},
             {"snapMarkerSize", 17.5},
             {"timeSensitiveRightClick", false},
             {"OSMODE", 7},
             {"PICKBOX", 9},
             {"POLARADDANG", "45;22.5"}});
    const std::string text = app.profile_json();
    const json doc = json::parse(text);
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(doc.at("sysvars").at("OSMODE"), 7);
    // The number of engine variables in a profile. Adding a variable to the profile or taking one
    // out means changing this count.
    EXPECT_EQ(doc.at("sysvars").size(), 38u);
    // The profile is written without spaces or indentation. This holds as long as no value set
    // above contains a space itself.
    EXPECT_EQ(text.find(' '), std::string::npos);

    CadApp back = fresh();
    back.load_profile(text);
    // Equal text is stricter than equal values: it also fixes the order of the keys and the way
    // numbers are written.
    EXPECT_EQ(back.profile_json(), text);
    EXPECT_EQ(sysvar(back, "PICKBOX"), json(9.0));
    EXPECT_EQ(back.model_background_color, (Color32{0xff, 0x00, 0x7f, 255}));
    EXPECT_TRUE(back.ui_state.systemCursor);
}

TEST(OptionsProfile, BadEntriesAreSkippedOneByOne) {
    CadApp app = fresh();
    // Both colours start out set, so that a null, which clears, can be told from a bad value,
    // which leaves the colour as it was.
    app.selection_color = Color32{9, 9, 9, 255};
    app.paper_background_color = Color32{7, 7, 7, 255};
    app.load_profile(R"({"sysvars":{"osmode":3,"PICKBOX":"wide","GRIPS":9,"NOPE":1},)"
                     R"("paperBackground":null,"selectionColor":"#12345","snapMarkerSize":25})");
    // The lower-case `osmode` is accepted, and the bad entries after it in the same object do not
    // undo it.
    EXPECT_EQ(sysvar(app, "OSMODE"), json(3));
    EXPECT_EQ(sysvar(app, "PICKBOX"), json(3.0));
    // 9 is a number but not a value GRIPS takes, so the entry is skipped and the 1 stays.
    EXPECT_EQ(sysvar(app, "GRIPS"), json(1));
    EXPECT_EQ(app.paper_background_color, std::nullopt);
    // "#12345" has five digits; the entry is skipped and the colour set before loading survives.
    EXPECT_EQ(app.selection_color, (Color32{9, 9, 9, 255}));
    EXPECT_EQ(app.snap_marker_size, 25.0f);
    // A `sysvars` that is no object is passed over.
    app.load_profile(R"({"sysvars":[1],"snapMarkerSize":6})");
    EXPECT_EQ(app.snap_marker_size, 6.0f);
    // The second load did not mention OSMODE in a usable way, so the 3 from the first load
    // remains: loading changes what it finds and does not reset the rest.
    EXPECT_EQ(sysvar(app, "OSMODE"), json(3));
}


// Damaged copies of a real profile: an import takes all of one or none of
// it, and the start-up reader never fails on any.
TEST(OptionsProfile, DamagedCopiesImportWhollyOrNotAtAll) {
    CadApp source = fresh();
    source.session.new_drawing(true);
    ok(source, {{"OSMODE", 9}, {"selectionColor", "#abcdef"}, {"PICKBOX", 12}});
    const std::string text = source.profile_json();
    // The seed is fixed and the C++ standard defines the output of mt19937, so each run damages
    // the text in the same way. Plain remainders keep that true; the library's distributions may
    // differ between implementations.
    std::mt19937 random(20261228);
    // JSON punctuation, digits and the letters of true, false and null, so that some damaged
    // copies still parse. The last two are a control character and a byte that UTF-8 never
    // contains.
    const std::string bytes = "{}[]\":,0123456789.-eE#truefalsnul \\\x01\xff";
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        const int edits = 1 + static_cast<int>(random() % 4);
        // An erase can empty the text, and the remainder by a size of zero in the next line would
        // be undefined, so the loop stops there.
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            const std::size_t at = random() % damaged.size();
            switch (random() % 3) {
            case 0:
                damaged[at] = bytes[random() % bytes.size()];
                break;
            case 1:
                // Takes out one to eight bytes. `at` is inside the text, and `erase` stops at the
                // end when fewer bytes are left.
                damaged.erase(at, 1 + random() % 8);
                break;
            default:
                damaged.insert(at, 1, bytes[random() % bytes.size()]);
                break;
            }
        }
        CadApp app = fresh();
        app.session.new_drawing(true);
        const std::string before = app.profile_json();
        if (!options::import_profile(app, damaged)) {
            ++refused;
            // An import that fails late, after some entries have been read, must still leave the
            // whole profile as it was.
            EXPECT_EQ(app.profile_json(), before) << damaged;
        }
        // The start-up reader gets an application of its own. No result is checked, since it may
        // skip what it cannot use; an exception would fail the test.
        CadApp loader = fresh();
        loader.load_profile(damaged);
    }
    // Keeps the loop meaningful: if the import accepted nearly everything, the check on refused
    // copies would hardly run.
    EXPECT_GT(refused, 100);
}
} // namespace options_command_test

namespace options_command_test {

// --- Profile files ---

struct ProfileFile : ::testing::Test {
    // The test's name is part of the folder, which keeps the tests of this fixture apart. It is
    // available here because the fixture is constructed while its test is already the current one.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("zd_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ProfileFile() { std::filesystem::create_directories(dir); }
    // Runs after a fatal assertion too, so a failed test does not leave its folder behind.
    ~ProfileFile() override { std::filesystem::remove_all(dir); }
    std::string file(const char* name, const std::string& text) const {
        const std::string path = (dir / name).string();
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ProfileFile, ExportedProfileImportsIntoAnotherApplication) {
    CadApp a = fresh();
    a.session.new_drawing(true);
    ok(a, {{"OSMODE", 7}, {"SNAPUNIT", {2.0, 2.0}}, {"selectionColor", "#102030"},
           {"snapMarkerSize", 20}, {"timeSensitiveRightClick", false}});
    const std::string path = (dir / "mine.json").string();
    RunResult exported = a.run("ui.profile.export", {{"path", path}});
    ASSERT_TRUE(exported.ok()) << exported.error();
    EXPECT_EQ(exported->get().at("path"), path);

    CadApp b = fresh();
    // SNAPUNIT belongs to a drawing, so the receiving application needs one before the import for
    // the two profiles to match.
    b.session.new_drawing(true);
    RunResult imported = b.run("ui.profile.import", {{"path", path}});
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(b.profile_json(), a.profile_json());
    EXPECT_EQ(sysvar(b, "SNAPUNIT"), json({2.0, 2.0}));
    EXPECT_EQ(b.selection_color, (Color32{0x10, 0x20, 0x30, 255}));

    // Without a drawing the spacings are passed over and the rest loads.
    CadApp c = fresh();
    ASSERT_TRUE(c.run("ui.profile.import", {{"path", path}}).ok());
    EXPECT_EQ(sysvar(c, "OSMODE"), json(7));
}

TEST_F(ProfileFile, DamagedOrMisshapenFilesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    // Several rows put a valid OSMODE next to the bad entry, so an import that applied entries as
    // it went would be caught. SAVETIME is refused here although the `options` command takes it.
    // The last row is one byte over 64 KB (65536) and holds only spaces; getting the size message
    // instead of the JSON one shows that the size is checked first.
    const std::vector<Case> cases = {
        {"broken", R"({"sysvars":{"OSMODE":1)", "the file is not JSON text"},
        {"array", "[1,2]", "a profile is a JSON object"},
        {"version", R"({"version":2,"sysvars":{}})", "`version` must be 1"},
        {"sysvars", R"({"sysvars":[1]})", "`sysvars` must be an object"},
        {"unknown", R"({"sysvars":{"OSMODE":1,"ZOOMFACTOR":3}})",
         "`ZOOMFACTOR` is not a profile setting"},
        {"savetime", R"({"sysvars":{"SAVETIME":3}})", "`SAVETIME` is not a profile setting"},
        {"extra", R"({"theme":"light"})", "`theme` is not part of a profile"},
        {"value", R"({"sysvars":{"OSMODE":1,"PICKBOX":"big"}})",
         "invalid parameters for `options`: invalid value for PICKBOX"},
        {"colour", R"({"selectionColor":"#12345","sysvars":{"OSMODE":1}})",
         R"(selectionColor must be "#rrggbb" or null)"},
        {"huge", std::string(65537, ' '), "larger than 64 KB"},
    };
    for (const Case& c : cases) {
        CadApp app = fresh();
        app.selection_color = Color32{9, 9, 9, 255};
        const std::string before = app.profile_json();
        const std::string path = file(c.name, c.text);
        RunResult r = app.run("ui.profile.import", {{"path", path}});
        ASSERT_FALSE(r.ok()) << c.name;
        // `rfind` from position 0 can match only at the start, so this tests how the message
        // begins without copying its whole text.
        EXPECT_EQ(r.error().rfind("Can't import the profile from " + path + ": " + c.reason, 0),
                  0u)
            << r.error();
        EXPECT_NE(r.error().find("The current profile is kept."), std::string::npos);
        EXPECT_EQ(app.profile_json(), before) << c.name;
    }
    CadApp app = fresh();
    RunResult missing = app.run("ui.profile.import", {{"path", (dir / "none.json").string()}});
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos);
    // A folder in place of a file must fail as well; the wording is left open here.
    RunResult folder = app.run("ui.profile.import", {{"path", dir.string()}});
    ASSERT_FALSE(folder.ok());
}

TEST_F(ProfileFile, ExportFailuresAndControlCallsWithoutAPath) {
    CadApp app = fresh();
    // The parent folders do not exist and the export does not create them, so the write fails.
    RunResult r = app.run("ui.profile.export", {{"path", (dir / "no" / "such" / "p.json").string()}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Can't export the profile to ", 0), 0u) << r.error();
    // From here on the calls count as control calls: null arguments, an object without `path` and
    // a path that is not text must each give an error.
    app.control_call = true;
    EXPECT_FALSE(app.run("ui.profile.export", nullptr).ok());
    EXPECT_FALSE(app.run("ui.profile.import", json::object()).ok());
    EXPECT_FALSE(app.run("ui.profile.import", {{"path", 5}}).ok());
}

} // namespace options_command_test

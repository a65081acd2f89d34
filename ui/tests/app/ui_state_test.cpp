/*
 * Checks how the interface settings travel through JSON and what they are before any are read.
 * Reading overlays the members present on UiState::defaults() and gives either a whole state or
 * one error text; a state that is written and read back must compare equal. The defaults depend on
 * the environment variable ZENDRAL_SYSTEM_CURSOR, so tests that compare with them pin it first.
 * The rest covers names of save formats, suggested file names and the SpaceMouse settings, which
 * are read from an object or an array in the same way.
 */
#include "zendral_ui/app/ui_state.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../env_var.hpp"
#include "zendral_ui/platform/spacemouse.hpp"

namespace {

using nlohmann::json;
using zendral_ui::AnimationPref;
using zendral_ui::SaveFormat;
using zendral_ui::ThemePref;
using zendral_ui::ui_state_from_json;
using zendral_ui::UiState;

// Reads text that is expected to fit. A failure is recorded with its error and a plain UiState is
// returned, so the caller's own checks still run and no empty result is dereferenced.
UiState read_ok(const char* text) {
    auto r = ui_state_from_json(json::parse(text));
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
    return r ? *r : UiState{};
}

TEST(UiStateJson, EmptyObjectAndEmptyArrayReadAsTheDefaults) {
    // nullptr means unset. The defaults look at this variable whenever they are made, so it is
    // held at one value for the whole test.
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    EXPECT_EQ(read_ok("{}"), UiState::defaults());
    EXPECT_EQ(read_ok("[]"), UiState::defaults());
}

TEST(UiStateJson, WritesEveryMemberWithEnumerationsByName) {
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    const json j = zendral_ui::to_json(UiState::defaults());
    // A new member changes this count, and also the array case further down that fails because it
    // gives 27 values for 26 members.
    EXPECT_EQ(j.size(), 26u);
    EXPECT_EQ(j["lastFolder"], "");
    EXPECT_TRUE(j["dialog"].is_null());
    EXPECT_EQ(j["historyLines"], 3);
    // The JSON library compares 3 and 3.0 as equal, so the kind of number is checked apart; the
    // reader would refuse 3.0.
    EXPECT_TRUE(j["historyLines"].is_number_integer());
    EXPECT_EQ(j["theme"], "dark");
    EXPECT_EQ(j["animations"], "system");
    EXPECT_EQ(j["saveFormat"], "dxf");
    EXPECT_EQ(j["saveVersion"], "2018");
    EXPECT_EQ(j["interfaceLanguage"], "auto");
    EXPECT_EQ(j["toolsetTab"], "Drafting");
    EXPECT_EQ(j["showLayerList"], false);
    EXPECT_EQ(j["propertiesAll"], true);
    EXPECT_EQ(j["collapsedGroups"], json::array());
    EXPECT_EQ(j["docking"],
              zendral_ui::docking::to_json(zendral_ui::docking::Workspace::defaults()));
    // Keys come out in byte order.
    EXPECT_EQ(j.begin().key(), "animations");
}

TEST(UiStateJson, RoundTripsAChangedState) {
    UiState s = UiState::defaults();
    s.interfaceLanguage = zendral_ui::i18n::Preference::PtBr;
    s.showToolbar = false;
    s.systemCursor = true;
    s.toolsetTab = "Modeling";
    s.collapsedGroups = {"Draw", "Modify"};
    s.hiddenTools = {"line"};
    s.startTab = true;
    s.dialog = "options";
    s.historyLines = 12;
    s.theme = ThemePref::Light;
    s.animations = AnimationPref::Off;
    s.saveFormat = SaveFormat::Dwg;
    s.saveVersion = "2010";
    s.recentFiles = {"/tmp/a.dxf", "/tmp/b.dwg"};
    s.lastFolder = "/tmp/plans";
    auto docking = zendral_ui::docking::workspace_from_json(json::parse(
        R"({"hidden": [["veredAzuz", {"anchor": "canvas", "placement": {"Split": "Right"}}]]})"));
    ASSERT_TRUE(docking) << docking.error();
    s.docking = *docking;
    // A member that the writer or the reader forgot would come back as its default and differ from
    // s, for instance 3 history lines instead of 12.
    auto back = ui_state_from_json(zendral_ui::to_json(s));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);
}

TEST(UiStateJson, ReadsMembersByTheirOwnRules) {
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    EXPECT_FALSE(read_ok(R"({"showToolbar": false})").showToolbar);
    EXPECT_EQ(read_ok(R"({"dialog": null})").dialog, std::nullopt);
    EXPECT_EQ(read_ok(R"({"dialog": "x"})").dialog, "x");
    EXPECT_EQ(read_ok(R"({"historyLines": 40})").historyLines, 40u); // limits are the file's
    EXPECT_EQ(read_ok(R"({"toolsetTab": "anything"})").toolsetTab, "anything");
    // An enumeration is read from its name or from an object whose one key is that name and whose
    // value is null.
    EXPECT_EQ(read_ok(R"({"theme": {"dark": null}})").theme, ThemePref::Dark);
    EXPECT_EQ(read_ok(R"({"theme": "light"})").theme, ThemePref::Light);
    EXPECT_EQ(read_ok(R"({"interfaceLanguage": "pt-BR"})").interfaceLanguage,
              zendral_ui::i18n::Preference::PtBr);
    EXPECT_EQ(read_ok(R"({"saveFormat": {"dwg": null}})").saveFormat, SaveFormat::Dwg);
    // Keys that are not members, misspelt ones included, are skipped.
    EXPECT_EQ(read_ok(R"({"spacemouse": 1, "ShowToolbar": false})"), UiState::defaults());
    // The array form: values in declaration order, the rest from the defaults.
    UiState two = read_ok(R"([{}, "de"])");
    // Element 0 is the docking and element 1 the language, so reordering the members of UiState
    // changes what a saved array means.
    EXPECT_EQ(two.interfaceLanguage, zendral_ui::i18n::Preference::De);
    EXPECT_EQ(two.docking, zendral_ui::docking::Workspace::defaults());
    EXPECT_TRUE(two.showToolbar);
}

TEST(UiStateJson, AMemberThatDoesNotFitFailsTheWholeReading) {
    // The second column is the exact error, and nullptr asks only that the reading fails. One bad
    // member spoils the object even beside a good one, as showStatusBar does beside showToolbar. A
    // negative count is the right type with an invalid value, while 3.0 is already the wrong type.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"showToolbar": null})", "invalid type: null, expected a boolean"},
        {R"({"showToolbar": "false"})", "invalid type: string \"false\", expected a boolean"},
        {R"({"toolsetTab": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"collapsedGroups": "x"})", "invalid type: string \"x\", expected a sequence"},
        {R"({"recentFiles": ["a", 1]})", "invalid type: integer `1`, expected a string"},
        {R"({"dialog": 1})", "invalid type: integer `1`, expected a string"},
        {R"({"historyLines": 3.0})", "invalid type: floating point `3.0`, expected u64"},
        {R"({"historyLines": 3.5})", "invalid type: floating point `3.5`, expected u64"},
        {R"({"historyLines": -1})", "invalid value: integer `-1`, expected u64"},
        {R"({"theme": "Dark"})",
         "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
        {R"({"theme": {"dark": 1}})", "invalid type: integer `1`, expected unit variant"},
        {R"({"theme": {"dark": null, "light": null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"theme": {}})", "invalid value: map, expected map with a single key"},
        {R"({"theme": 2})", "invalid type: integer `2`, expected string or map"},
        {R"({"interfaceLanguage": "pt-br"})", nullptr},
        {R"({"animations": "OFF"})", nullptr},
        {R"({"docking": 5})", "invalid type: integer `5`, expected struct Workspace"},
        {R"({"showToolbar": false, "showStatusBar": 1})", nullptr},
        {"[{},\"auto\",true,true,true,true,true,true,true,true,false,false,\"Drafting\",[],[],"
         "true,false,false,null,3,\"dark\",\"system\",\"dxf\",\"2018\",[],\"\",true]",
         "invalid length 27, expected fewer elements in array"},
        {R"({"lastFolder": ["/tmp"]})", "invalid type: sequence, expected a string"},
        {"5", "invalid type: integer `5`, expected struct UiState"},
        {"null", "invalid type: null, expected struct UiState"},
    };
    for (const auto& [text, message] : cases) {
        auto r = ui_state_from_json(json::parse(text));
        ASSERT_FALSE(r) << text;
        if (message) {
            EXPECT_EQ(r.error(), message) << text;
        }
    }
}

TEST(UiStateDefaults, SystemCursorFollowsTheEnvironment) {
    // Unset, blank, "0", "false" and "off" give false. Blanks around the word are ignored but case
    // counts, so " off " is false while "OFF" and "False" are true. The lone byte 0xFF, which is
    // not valid UTF-8, gives false too.
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"", false},     {"  ", false},   {"0", false}, {" off ", false},
        {"false", false}, {"OFF", true},   {"no", true},    {"1", true},  {"true", true},
        {"yes", true},    {"\xFF", false}, {"False", true},
    };
    for (const auto& [value, expected] : cases) {
        EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", value);
        EXPECT_EQ(UiState::defaults().systemCursor, expected) << (value ? value : "(unset)");
        // A missing member reads from a default made at the time of the reading.
        EXPECT_EQ(read_ok("{}").systemCursor, expected) << (value ? value : "(unset)");
    }
}

TEST(SaveFormat, ParsesLooseNames) {
    // Outer blanks go first, then leading dots, and the rest is matched without regard to case. In
    // ". dxf" a blank is left after the dot is gone, so nothing matches.
    const std::pair<const char*, std::optional<SaveFormat>> cases[] = {
        {"dxf", SaveFormat::Dxf}, {".dwg", SaveFormat::Dwg},  {"  dwg  ", SaveFormat::Dwg},
        {"DWG", SaveFormat::Dwg}, {"..DwG", SaveFormat::Dwg}, {"dwgx", std::nullopt},
        {"d wg", std::nullopt},   {"", std::nullopt},         {". dxf", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(zendral_ui::parse_save_format(text), expected) << text;
}

TEST(SaveFormat, SuggestsAFileName) {
    using zendral_ui::suggested_name;
    // The format's extension is added only where the name has none. The dot of ".hidden" begins a
    // stem, and the final dot of "plan." counts as an extension, though an empty one. ".." has no
    // extension, so ".dxf" follows its two dots.
    const std::pair<std::optional<std::string_view>, const char*> cases[] = {
        {std::nullopt, "Drawing.dxf"},
        {"   ", "Drawing.dxf"},
        {"  plan  ", "plan.dxf"},
        {"plan.dwg", "plan.dwg"}, // an extension is kept, even another format's
        {".hidden", ".hidden.dxf"},
        {"my.folder/plan", "my.folder/plan.dxf"},
        {"plan.", "plan."},
        {"/work/site/..", "/work/site/...dxf"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(suggested_name(SaveFormat::Dxf, name), expected) << name.value_or("(none)");
    EXPECT_EQ(suggested_name(SaveFormat::Dwg, std::nullopt), "Drawing.dwg");
}

TEST(SaveFormat, ProposesDxfWhereDwgCantBeWritten) {
    using zendral_ui::writable_name;
    // Only the last extension counts, so "plan.dwg.pdf" stays, and ".dwg" alone is a stem without
    // an extension. With true as second argument DWG can be written and the name comes back as it
    // was.
    const std::pair<const char*, const char*> cases[] = {
        {"plan.dwg", "plan.dxf"},
        {"Plan.DWG", "Plan.dxf"},
        {"/plans/site v2.Dwg", "/plans/site v2.dxf"},
        {"plan.dxf", "plan.dxf"},
        {"plan.dwt", "plan.dwt"},
        {"plan.dwg.pdf", "plan.dwg.pdf"},
        {"dwg", "dwg"},
        {".dwg", ".dwg"},
        {"/plans/.dwg", "/plans/.dwg"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(writable_name(name, false), expected) << name;
        EXPECT_EQ(writable_name(name, true), name) << name;
    }
}

TEST(SpaceMouseSettings, ReadsWithDefaultsAndWritesAllFour) {
    namespace sm = zendral_ui::spacemouse;
    auto empty = sm::settings_from_json(json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (sm::Settings{true, 0.8, 1.6, false}));

    auto pan = sm::settings_from_json(json::parse(R"({"panSpeed": 2, "other": "x"})"));
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->panSpeed, 2.0);
    // The array fills the members in order: false and 1.5 replace the first two, while 1.6 and
    // false stay from the defaults.
    auto arr = sm::settings_from_json(json::parse("[false, 1.5]"));
    ASSERT_TRUE(arr);
    EXPECT_EQ(*arr, (sm::Settings{false, 1.5, 1.6, false}));

    // Numbers are not converted from strings, null does not mean the default, and five values are
    // too many for four members.
    for (const char* bad : {R"({"enabled": 1})", R"({"zoomSpeed": "2"})",
                            R"({"reverseZoom": null})", "[true, 1, 1, false, 5]", "\"x\""})
        EXPECT_FALSE(sm::settings_from_json(json::parse(bad))) << bad;

    sm::Settings s{false, 0.5, 2.0, true};
    auto back = sm::settings_from_json(sm::to_json(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_EQ(sm::to_json(sm::Status::OpenFailed), "openFailed");
    EXPECT_EQ(sm::to_json(sm::Status::Error), "error");
}

} // namespace

// The stored preference text: what it writes, and how a stored text is applied
// member by member.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app.hpp"

namespace {

using namespace zendral_ui;

// A new application on an empty session. Settings held by the process, such as MEASUREINIT, are
// not reset by it.
CadApp fresh() {
    return CadApp::make(zendral_engine::Session::empty());
}

// Compared byte for byte, so the order of members counts. Recent files, mouse settings and drawing
// units are missing because at their starting values they are not written.
constexpr const char* kDefaults =
    R"({"animations":"system","interfaceLanguage":"auto","saveFormat":"dxf","saveVersion":"2018","theme":"dark"})";

TEST(AppPrefs, DefaultsWriteFiveSortedMembersAndReadBackAsNoChange) {
    CadApp app = fresh();
    EXPECT_EQ(app.prefs_json(), kDefaults);
    const UiState before = app.ui_state;
    app.load_prefs(kDefaults);
    EXPECT_EQ(app.ui_state, before);
    EXPECT_EQ(app.spacemouse.settings, spacemouse::Settings{});
}

TEST(AppPrefs, ChangedValuesRoundTripThroughTheText) {
    CadApp app = fresh();
    app.ui_state.theme = ThemePref::Light;
    app.ui_state.animations = AnimationPref::Off;
    app.ui_state.interfaceLanguage = i18n::Preference::PtBr;
    app.ui_state.saveFormat = SaveFormat::Dwg;
    app.ui_state.saveVersion = "2010";
    app.ui_state.recentFiles = {"/b/two.dxf", "/a/one.dwg"};
    app.spacemouse.settings.panSpeed = 0.9;
    // recentFiles and spacemouse appear now that they differ from the defaults. The mouse settings
    // are written whole, although only panSpeed was changed.
    EXPECT_EQ(app.prefs_json(),
              R"({"animations":"off","interfaceLanguage":"pt-BR","recentFiles":["/b/two.dxf",)"
              R"("/a/one.dwg"],"saveFormat":"dwg","saveVersion":"2010","spacemouse":)"
              R"({"enabled":true,"panSpeed":0.9,"reverseZoom":false,"zoomSpeed":1.6},)"
              R"("theme":"light"})");

    CadApp other = fresh();
    other.load_prefs(app.prefs_json());
    EXPECT_EQ(other.ui_state, app.ui_state);
    EXPECT_EQ(other.spacemouse.settings, app.spacemouse.settings);
}

TEST(AppPrefs, TextsThatAreNotAUsableObjectChangeNothing) {
    // The last two texts hold a usable theme, but one has text after the object and the other
    // lacks the closing brace. Neither may be applied in part, so the theme stays as it was.
    for (const char* text :
         {"", "not json", "[1,2]", "{}", "null", R"({"theme":"light"} x)", R"({"theme":"light")"}) {
        CadApp app = fresh();
        const UiState before = app.ui_state;
        app.load_prefs(text);
        EXPECT_EQ(app.ui_state, before) << text;
    }
}

TEST(AppPrefs, EachMemberIsReadOnItsOwnTerms) {
    struct Case {
        const char* text;
        ThemePref theme;
        AnimationPref animations;
        i18n::Preference language;
        SaveFormat format;
        const char* version;
    };
    // Short names for the defaults, so that in each row of the table the value that changes stands
    // out.
    const auto D = ThemePref::Dark;
    const auto S = AnimationPref::System;
    const auto A = i18n::Preference::Auto;
    const auto X = SaveFormat::Dxf;
    // Theme, animations, format and version ignore case or outer spaces where the rows show it,
    // and the format may carry a leading dot. The language must match exactly: "pt-br", "pt_BR"
    // and "de " are all refused. A version may be given as a year, a release name or a file code,
    // so AC1027 becomes 2013, while 2019 and AC1009 leave 2018 in place.
    const Case cases[] = {
        {R"({"theme":" LIGHT "})", ThemePref::Light, S, A, X, "2018"},
        {R"({"theme":"blue"})", D, S, A, X, "2018"},
        {R"({"theme":3})", D, S, A, X, "2018"},
        {R"({"animations":"OFF"})", D, AnimationPref::Off, A, X, "2018"},
        {R"({"animations":true})", D, S, A, X, "2018"},
        {R"({"interfaceLanguage":"pt-BR"})", D, S, i18n::Preference::PtBr, X, "2018"},
        {R"({"interfaceLanguage":"pt-br"})", D, S, A, X, "2018"},
        {R"({"interfaceLanguage":"pt_BR"})", D, S, A, X, "2018"},
        {R"({"interfaceLanguage":"de "})", D, S, A, X, "2018"},
        {R"({"saveFormat":".DWG"})", D, S, A, SaveFormat::Dwg, "2018"},
        {R"({"saveFormat":"dwgx"})", D, S, A, X, "2018"},
        {R"({"saveVersion":"AC1027"})", D, S, A, X, "2013"},
        {R"({"saveVersion":" R2004 "})", D, S, A, X, "2004"},
        {R"({"saveVersion":"2019"})", D, S, A, X, "2018"},
        {R"({"saveVersion":"AC1009"})", D, S, A, X, "2018"},
        // An unusable member does not stop the usable ones.
        {R"({"theme":"blue","saveFormat":"dwg"})", D, S, A, SaveFormat::Dwg, "2018"},
    };
    for (const Case& c : cases) {
        CadApp app = fresh();
        app.load_prefs(c.text);
        EXPECT_EQ(app.ui_state.theme, c.theme) << c.text;
        EXPECT_EQ(app.ui_state.animations, c.animations) << c.text;
        EXPECT_EQ(app.ui_state.interfaceLanguage, c.language) << c.text;
        EXPECT_EQ(app.ui_state.saveFormat, c.format) << c.text;
        EXPECT_EQ(app.ui_state.saveVersion, c.version) << c.text;
    }
}

TEST(AppPrefs, RecentFilesTakeNonEmptyStringsUpToNine) {
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // A list that is not empty to begin with tells a replaced list from one left alone.
    const std::vector<std::string> before = {"/kept.dxf"};
    // The limit of nine counts the entries taken, not the places in the array: the leading empty
    // string is skipped, "9" still gets in and "10" does not. An array without a usable entry
    // clears the list, whereas a value that is no array, or no such member, keeps it.
    const Case cases[] = {
        {R"({"recentFiles":["/a.dxf","",7,"/b.dwg"]})", {"/a.dxf", "/b.dwg"}},
        {R"({"recentFiles":["","1","2","3","4","5","6","7","8","9","10","11"]})",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {R"({"recentFiles":[]})", {}},
        {R"({"recentFiles":[null,""]})", {}},
        {R"({"recentFiles":"/a.dxf"})", before},
        {R"({"theme":"dark"})", before},
    };
    for (const Case& c : cases) {
        CadApp app = fresh();
        app.ui_state.recentFiles = before;
        app.load_prefs(c.text);
        EXPECT_EQ(app.ui_state.recentFiles, c.expected) << c.text;
    }
}

TEST(AppPrefs, RefusedMouseSettingsStayWhileOtherMembersApply) {
    CadApp app = fresh();
    // 9.0 has the right type, so it is its size that gets it refused. The theme after it must
    // still be applied.
    app.load_prefs(R"({"spacemouse":{"panSpeed":9.0},"theme":"light"})");
    EXPECT_EQ(app.spacemouse.settings, spacemouse::Settings{});
    EXPECT_EQ(app.ui_state.theme, ThemePref::Light);

    // Here the type is wrong, which settings_from_json reports as an error.
    app.load_prefs(R"({"spacemouse":{"enabled":"yes"}})");
    EXPECT_EQ(app.spacemouse.settings, spacemouse::Settings{});

    // panSpeed is not in the text and comes out as its default, 0.8.
    app.load_prefs(R"({"spacemouse":{"enabled":false,"zoomSpeed":2.5}})");
    EXPECT_FALSE(app.spacemouse.settings.enabled);
    EXPECT_EQ(app.spacemouse.settings.zoomSpeed, 2.5);
    EXPECT_EQ(app.spacemouse.settings.panSpeed, 0.8);
}

TEST(AppPrefs, PathsThatAreNotUtf8AreWrittenReplaced) {
    CadApp app = fresh();
    // The byte 0xff never occurs in UTF-8, and a JSON text must be valid UTF-8. Instead of failing
    // the whole write, it is expected to become U+FFFD, which is the three bytes EF BF BD. The dot
    // ends the hex escape here and in the expected text, so no following letter is taken as a
    // digit.
    app.ui_state.recentFiles = {"/bad\xff.dxf"};
    const std::string text = app.prefs_json();
    EXPECT_NE(text.find("\"recentFiles\":[\"/bad\xEF\xBF\xBD.dxf\"]"), std::string::npos) << text;
}

} // namespace

namespace {

// The units of new drawings are the process's; each test puts them back.
struct Units {
    // Read when the object is made, so a test must declare it before its first write to
    // MEASUREINIT. The destructor puts the value back however the test ends.
    std::uint8_t before = zendral_engine::MEASUREINIT.load();
    ~Units() { zendral_engine::MEASUREINIT = before; }
};

TEST(AppPrefs, TheUnitsOfNewDrawingsAreKeptWhenMetric) {
    const Units units;
    zendral_engine::MEASUREINIT = 1;
    const std::string text = CadApp::make(zendral_engine::Session::empty()).prefs_json();
    EXPECT_NE(text.find(R"("measureinit":1)"), std::string::npos) << text;

    zendral_engine::MEASUREINIT = 0;
    EXPECT_EQ(fresh().prefs_json(), kDefaults) << "imperial, where a run starts, is not written";
    // The application is a temporary and gone after this line. The value outlives it because it
    // belongs to the process.
    fresh().load_prefs(text);
    EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 1);
    // A stored 0 is obeyed when read, although 0 is not written.
    fresh().load_prefs(R"({"measureinit":0})");
    EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 0);

    // The units are 0 at this point, so wrongly taking "1", 1.0 or true would show up as 1. Only
    // the integers 0 and 1 count as usable.
    for (const char* refused : {R"({"measureinit":2})", R"({"measureinit":"1"})",
                                R"({"measureinit":1.0})", R"({"measureinit":true})"}) {
        fresh().load_prefs(refused);
        EXPECT_EQ(zendral_engine::MEASUREINIT.load(), 0) << refused;
    }
}

} // namespace

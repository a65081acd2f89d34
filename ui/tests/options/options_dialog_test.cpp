// The Options window drawn through the dialog host in a headless context:
// which tab a name opens, the change set applied through `options` at the
// end of the frame, and the tabs' controls.
#include "options/options_dialog.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../dialog_rig.hpp"
#include "../env_var.hpp"
#include "i18n/rtl.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace options_dialog_test {

using nlohmann::json;
using zendral_engine::Session;
using zendral_ui::CadApp;
using zendral_ui::Color32;
namespace dlg = zendral_ui::options::dialog;
namespace autosave = zendral_engine::autosave;

// Draws the window in headless ImGui frames and checks it from three sides: the vertices its text
// helpers emit, the results of tab_of and Changes, and the state left by clicks on widgets found
// by label. The fixture joins a rig to an application from fresh_app; a test opens a tab by
// writing its name to ui_state.dialog, acts through the rig and reads the application back.
// Changes land at the end of a frame, so a test that looks at a redrawn row runs another frame
// first. fresh_app keeps its EnvVar alive until CadApp::make has built the application.
CadApp fresh_app() {
    EnvVar cursor("ZENDRAL_SYSTEM_CURSOR", nullptr);
    return CadApp::make(Session::empty());
}

// The positions and glyphs the window's draw list got from one body.
std::vector<std::array<float, 4>> drawn(void (*body)()) {
    // The window has the same place and size on each call, so the positions from two calls can be
    // compared for exact equality.
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 100));
    ImGui::Begin("rtl", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Begin may already have added vertices for the window itself; those from this index on belong
    // to the body.
    const int before = dl->VtxBuffer.Size;
    body();
    std::vector<std::array<float, 4>> out;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = dl->VtxBuffer[i];
        // The texture coordinates tell which glyph a vertex shows. Colour is left out, so two
        // bodies that differ only in text colour compare equal.
        out.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y});
    }
    ImGui::End();
    // The vertices are copied by now, so the frame is closed without rendering, which is enough
    // for the next NewFrame.
    ImGui::EndFrame();
    return out;
}

// "حول Vantor CAD": an Arabic word and a Latin name.
const char* const kAboutName = "\u062D\u0648\u0644 Vantor CAD";

TEST(OptionsRightToLeft, AHeadingReachesTheToolkitInTheOrderItReads) {
    zendral_ui::test::HeadlessContext ctx(ImVec2(400, 200));
    zendral_ui::i18n::set_current("ar");
    const auto heading = drawn([] { dlg::heading(kAboutName); });
    const auto visual = drawn([] {
        ImGui::TextUnformatted(zendral_ui::i18n::visual_for_toolkit(kAboutName).c_str());
    });
    const auto logical = drawn([] { ImGui::TextUnformatted(kAboutName); });
    // The language outlives the test, so English is put back for the tests that follow as well as
    // for the last heading.
    zendral_ui::i18n::set_current("en");
    const auto english = drawn([] { dlg::heading(kAboutName); });
    // Two empty draws would compare equal, so the heading must have drawn something before the
    // comparisons count.
    ASSERT_FALSE(heading.empty());
    // The Latin name at the left end, the Arabic word after it.
    EXPECT_EQ(heading, visual);
    // Shows that the two orders really differ for this text; otherwise the equality above would
    // hold without any reordering.
    EXPECT_NE(heading, logical);
    EXPECT_EQ(english, logical);
}

TEST(OptionsRightToLeft, AWrappedHintReadsFromItsTopLineRightToLeft) {
    zendral_ui::test::HeadlessContext ctx(ImVec2(400, 200));
    zendral_ui::i18n::set_current("ar");
    // Latin names at both ends of an Arabic sentence too long for one line:
    // "Abc" starts it, "Xyz" ends it.
    static std::string sentence;
    // The string is static because drawn takes a plain function pointer, and a lambda converts to
    // one only when it captures nothing.
    sentence = "Abc";
    // Each round adds a space and four letters, so the sentence has 3 + 12 * 5 + 4 = 67 characters
    // for a window 400 wide.
    for (int i = 0; i < 12; ++i) sentence += " \u0643\u0644\u0645\u0629";
    sentence += " Xyz";
    const auto drawn_hint = drawn([] { dlg::hint(sentence); });
    zendral_ui::i18n::set_current("en");
    // Where the glyph's picture was put: the top left corner of its quad.
    const auto where = [&](char32_t c) {
        const ImFontGlyph* g = ImGui::GetFont()->FindGlyph(static_cast<ImWchar>(c));
        // A and X occur once each in the sentence, so the first vertex with the glyph's upper left
        // texture coordinates is the one wanted.
        for (std::size_t i = 0; i < drawn_hint.size(); ++i)
            if (drawn_hint[i][2] == g->U0 && drawn_hint[i][3] == g->V0)
                return ImVec2(drawn_hint[i][0], drawn_hint[i][1]);
        // A glyph that was not drawn gives -1, which the two assertions below turn into a failure.
        return ImVec2(-1, -1);
    };
    const ImVec2 start = where(U'A');
    const ImVec2 finish = where(U'X');
    ASSERT_GE(start.x, 0.0f);
    ASSERT_GE(finish.x, 0.0f);
    // The sentence starts on the top line, at its right end, and ends lower.
    EXPECT_LT(start.y, finish.y);
    float top_line_right = 0.0f;
    // y grows downwards, so the band of one point keeps the upper corners on the top line and
    // drops the lower corners and the later lines.
    for (const auto& v : drawn_hint)
        if (v[1] <= start.y + 1.0f) top_line_right = std::max(top_line_right, v[0]);
    // The right corner of A lies in the band too, so start.x is always left of top_line_right; the
    // 40 points leave room for "Abc".
    EXPECT_GT(start.x, top_line_right - 40.0f);
}

struct OptionsWindow : ::testing::Test {
    // The autosave interval and folder live outside the application. They are read here before a
    // test runs and written back by the destructor, so a test may change them freely.
    zendral_ui::test::DialogRig rig;
    CadApp app = fresh_app();
    std::uint32_t savetime = autosave::SAVETIME;
    std::string folder = autosave::savefilepath();
    ~OptionsWindow() override {
        autosave::SAVETIME = savetime;
        autosave::set_savefilepath(folder);
    }
    // Writing the name is what opens the window. Several frames follow because the window takes a
    // tab's height one frame after the tab changes.
    void open(const char* name) {
        app.ui_state.dialog = name;
        rig.frames(app, 3);
    }
    bool shows(std::string_view label) const { return rig.widget(label).has_value(); }
};

TEST(OptionsTabs, NamesSelectTheirTab) {
    EXPECT_EQ(dlg::tab_of("options"), dlg::Tab::Display);
    EXPECT_EQ(dlg::tab_of("options:profiles"), dlg::Tab::Profiles);
    EXPECT_EQ(dlg::tab_of("options:selection"), dlg::Tab::Selection);
    // The part after the colon is matched with its case, and a name that matches nothing falls
    // back to Display instead of failing.
    EXPECT_EQ(dlg::tab_of("options:Selection"), dlg::Tab::Display);
    EXPECT_EQ(dlg::tab_of("options:nothing"), dlg::Tab::Display);
}

TEST(OptionsTabs, AKeyPutAgainReplacesItsValue) {
    dlg::Changes changes;
    EXPECT_TRUE(changes.empty());
    changes.put("PICKBOX", 3);
    changes.put("APERTURE", 4);
    changes.put("PICKBOX", 5);
    // JSON objects compare by key and value, not by the order of the puts: PICKBOX went in as 3
    // and must come out as 5.
    EXPECT_EQ(changes.set.get(), (json{{"APERTURE", 4}, {"PICKBOX", 5}}));
}

TEST_F(OptionsWindow, OpensOnTheTabItsNameNames) {
    open("options:profiles");
    EXPECT_TRUE(shows("Reset to Defaults"));
    EXPECT_FALSE(shows("Interface theme"));
    // The window is still open on Profiles here, so a new name has to switch the tab and not just
    // open a window.
    for (const char* name : {"options", "options:nothing"}) {
        open(name);
        EXPECT_TRUE(shows("Interface theme")) << name;
        EXPECT_FALSE(shows("Reset to Defaults")) << name;
    }
}

TEST_F(OptionsWindow, ATabClickRenamesTheDialogAndCloseClosesIt) {
    open("options");
    rig.click(app, "Selection", "tab");
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("options:selection"));
    EXPECT_TRUE(shows("Show grips"));
    // The window takes the new tab's height one frame later.
    rig.frame(app);
    rig.click(app, "Close", "button");
    EXPECT_FALSE(app.ui_state.dialog);
}

TEST_F(OptionsWindow, TheCloseRowStaysPutBetweenShortTabs) {
    open("options:profiles");
    // rect[1] is the top edge. It is compared exactly, so a shift of a fraction of a point between
    // the two tabs fails.
    const float profiles_y = rig.widget("Close", "button")->rect[1];
    open("options:drafting");
    EXPECT_EQ(rig.widget("Close", "button")->rect[1], profiles_y);
}

TEST_F(OptionsWindow, SystemCursorToggleIsApplied) {
    open("options");
    // The click toggles, so the expected true depends on starting from false.
    ASSERT_FALSE(app.ui_state.systemCursor);
    rig.click(app, "Keep the system cursor visible over the drawing area", "checkbox");
    EXPECT_TRUE(app.ui_state.systemCursor);
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("options"));
}

TEST_F(OptionsWindow, ColourRowSetsAndClearsACustomColour) {
    open("options");
    // The label carries the colour in use. With no custom colour it shows the default, and the
    // Default button has nothing to clear.
    EXPECT_TRUE(rig.widget("modelBackground #22282f", "text"));
    ASSERT_TRUE(rig.widget("Default modelBackground", "button"));
    EXPECT_FALSE(rig.widget("Default modelBackground", "button")->enabled);
    ASSERT_TRUE(app.run("options", {{"modelBackground", "#102030"}}).ok());
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("modelBackground #102030", "text"));
    EXPECT_TRUE(rig.widget("Default modelBackground", "button")->enabled);
    rig.click(app, "Default modelBackground", "button");
    // Clearing stores no colour at all rather than a copy of #22282f.
    EXPECT_EQ(app.model_background_color, std::nullopt);
}

TEST_F(OptionsWindow, DisplayDropDownsWriteOnlyAChange) {
    open("options");
    rig.choose(app, "Interface theme", "Light");
    EXPECT_EQ(app.ui_state.theme, zendral_ui::ThemePref::Light);
    rig.choose(app, "Animation effects", "Off");
    EXPECT_EQ(app.ui_state.animations, zendral_ui::AnimationPref::Off);
}

TEST_F(OptionsWindow, OpenAndSaveRows) {
    open("options:files");
    rig.click(app, "DXF", "radio");
    EXPECT_EQ(app.ui_state.saveFormat, zendral_ui::SaveFormat::Dxf);
    // DWG is offered only by a build that writes it.
    ASSERT_FALSE(app.services.dwg_writable);
    ASSERT_TRUE(rig.widget("DWG", "radio"));
    EXPECT_FALSE(rig.widget("DWG", "radio")->enabled);
    // A click on the disabled radio must leave Dxf in place.
    rig.click(app, "DWG", "radio");
    EXPECT_EQ(app.ui_state.saveFormat, zendral_ui::SaveFormat::Dxf);
    // The flag is read as the row is drawn, so the radio becomes usable without reopening the
    // window.
    app.services.dwg_writable = true;
    rig.frames(app, 2);
    EXPECT_TRUE(rig.widget("DWG", "radio")->enabled);
    rig.click(app, "DWG", "radio");
    EXPECT_EQ(app.ui_state.saveFormat, zendral_ui::SaveFormat::Dwg);
    // A stored version that names no release shows 2018; choosing it keeps
    // the stored text, choosing another year writes it.
    app.ui_state.saveVersion = "2019";
    rig.choose(app, "Default save version", "2018");
    EXPECT_EQ(app.ui_state.saveVersion, "2019");
    rig.choose(app, "Default save version", "2004");
    EXPECT_EQ(app.ui_state.saveVersion, "2004");

    // The folder is written when the box loses the focus, trimmed.
    rig.type(app, "Automatic save file location", "  /tmp/zd_autosave  ");
    // The box still has the focus after typing, so the folder is the one the fixture saved.
    EXPECT_EQ(autosave::savefilepath(), folder);
    // A click in the window's far corner takes the focus away from the box.
    rig.click_at(app, ImVec2(2, 2));
    EXPECT_EQ(autosave::savefilepath(), "/tmp/zd_autosave");
}

TEST_F(OptionsWindow, LanguageListWritesTheCode) {
    open("options:preferences");
    rig.choose(app, "Interface language", "Deutsch");
    EXPECT_EQ(app.ui_state.interfaceLanguage, zendral_ui::i18n::Preference::De);
    rig.choose(app, "Interface language", "Auto (system language)");
    EXPECT_EQ(app.ui_state.interfaceLanguage, zendral_ui::i18n::Preference::Auto);
    rig.click(app, "Time-sensitive right-click: a quick click is Enter, holding opens the menu",
              "checkbox");
    // One click ends in false, so the setting has to start out on.
    EXPECT_FALSE(app.time_sensitive_right_click);
}

TEST_F(OptionsWindow, SelectionCheckBoxesKeepTheOtherBits) {
    // 3 sets bits 1 and 2 in both settings. Object grouping clears bit 1 of pickstyle and leaves
    // 2; "When a command is active" clears bit 2 of selectionpreview and leaves 1.
    app.session.settings.pickstyle = 3;
    app.session.settings.selectionpreview = 3;
    open("options:selection");
    rig.click(app, "Hold Shift to add to the selection", "checkbox");
    EXPECT_FALSE(app.session.settings.pickadd);
    rig.click(app, "Hold Shift to add to the selection", "checkbox");
    EXPECT_TRUE(app.session.settings.pickadd);
    rig.click(app, "Object grouping", "checkbox");
    EXPECT_EQ(app.session.settings.pickstyle, 2);
    rig.click(app, "When a command is active", "checkbox");
    EXPECT_EQ(app.session.settings.selectionpreview, 1);
    rig.click(app, "Show grips", "checkbox");
    EXPECT_EQ(app.session.settings.grips, 0);
    // The limit's field is dimmed only when it is drawn again with grips at 0.
    rig.frame(app);
    EXPECT_FALSE(rig.widget("Object selection limit for display of grips", "field")->enabled);
}

TEST_F(OptionsWindow, VisualEffectSettingsFollowTheSelectionTab) {
    app.session.settings.previewfilter = 0;
    open("options:selection");
    EXPECT_FALSE(shows("Groups"));
    rig.click(app, "Visual Effect Settings...", "button");
    ASSERT_TRUE(shows("Groups"));
    rig.click(app, "Groups", "checkbox");
    // Groups is bit 32 of the filter.
    EXPECT_EQ(app.session.settings.previewfilter, 32);
    // 33 is 32 + 1. Locked layers clears bit 1, and the 32 that remains shows that the rest of the
    // filter is kept.
    app.session.settings.previewfilter = 33;
    // The filter was written directly, so a frame draws the check boxes from the new value before
    // the click.
    rig.frame(app);
    rig.click(app, "Objects on locked layers", "checkbox");
    EXPECT_EQ(app.session.settings.previewfilter, 32);

    // With the selection area off its rows are dimmed.
    rig.click(app, "Indicate selection area", "checkbox");
    EXPECT_FALSE(app.session.settings.selectionarea);
    rig.frame(app);
    EXPECT_FALSE(rig.widget("WINDOWAREACOLOR", "field")->enabled);

    // Another tab hides it; back on Selection it shows again.
    rig.click(app, "Display", "tab");
    rig.frame(app);
    EXPECT_FALSE(shows("Groups"));
    rig.click(app, "Selection", "tab");
    rig.frame(app);
    EXPECT_TRUE(shows("Groups"));
}

TEST_F(OptionsWindow, DraftingSettingsButtonStartsTheCommandAfterTheFrame) {
    open("options:drafting");
    // The whole settings are copied, so a change to any of them by the button would show.
    const auto before = app.session.settings;
    rig.click(app, "Drafting Settings...", "button");
    EXPECT_EQ(app.ui_state.dialog, std::optional<std::string>("dsettings"));
    EXPECT_EQ(app.session.settings, before);
}

TEST_F(OptionsWindow, ProfilesResetAndCopy) {
    app.session.settings.pickbox = 20;
    ASSERT_TRUE(app.run("options", {{"interfaceLanguage", "fr"},
                                    {"theme", "light"},
                                    {"SAVETIME", 33}})
                    .ok());
    open("options:profiles");
    rig.click(app, "Copy as JSON", "button");
    // Copied into a string because the returned pointer belongs to ImGui.
    const std::string copied = ImGui::GetClipboardText();
    const json doc = json::parse(copied);
    EXPECT_EQ(doc.at("PICKBOX"), 20.0);
    EXPECT_EQ(doc.at("theme"), "light");
    // A line break, two spaces and a quote show that the text is indented by two and not written
    // on one line.
    EXPECT_NE(copied.find("\n  \""), std::string::npos);
    // Keys sorted by byte value put capitals first, so APERTURE comes before theme.
    EXPECT_LT(copied.find("\"APERTURE\""), copied.find("\"theme\""));

    rig.click(app, "Reset to Defaults", "button");
    EXPECT_EQ(app.session.settings.pickbox, 3.0);
    EXPECT_EQ(app.ui_state.theme, zendral_ui::ThemePref::Dark);
    // The reset restores the pick box and the theme but leaves the language and the autosave
    // interval as the user set them.
    EXPECT_EQ(app.ui_state.interfaceLanguage, zendral_ui::i18n::Preference::Fr);
    EXPECT_EQ(autosave::SAVETIME.load(), 33u);
}

} // namespace options_dialog_test

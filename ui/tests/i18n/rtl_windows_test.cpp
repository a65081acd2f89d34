// Right-to-left labels in the windows that hand their texts to the toolkit
// themselves: in Arabic each phrase reaches the toolkit in the order it
// reads (the words from right to left), in English as it is written. Each
// window is drawn in a toolkit context without a window whose font has the
// Arabic letters of the system's Arabic font, and the frame's draw lists are
// searched for the glyphs of the phrase.
#include <imgui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../block_dialogs_fixture.hpp"
#include "../cmdline_rig.hpp"
#include "../dialog_rig.hpp"
#include "../docking_frame.hpp"
#include "../drawn_text.hpp"
#include "../headless_context.hpp"
#include "../palette_rig.hpp"
#include "chrome/theme_fonts.hpp"
#include "i18n/rtl.hpp"
#include "palettes/tool_palettes.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::rtl_windows_test {
namespace {

struct Current {
    explicit Current(std::string_view code) { i18n::set_current(code); }
    ~Current() { i18n::set_current("en"); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
};

// What the last frame drew of an interface text in the current language:
// its visual form, and the text in its logical order.
struct Seen {
    bool visual = false;
    bool logical = false;
};

// Gives the current context the glyphs of the Arabic letters.
void arabic_glyphs() {
    const std::optional<std::filesystem::path>& font = theme::found_font_files().arabic;
    ASSERT_TRUE(font) << "no Arabic font in the system's font folders";
    ASSERT_TRUE(test::add_arabic_glyphs(*font)) << font->string();
}

Seen seen(std::string_view english) {
    const std::string text(i18n::t(english));
    return {test::drawn(i18n::visual_for_toolkit(text)), test::drawn(text)};
}

// A new hatch's dialog, its origin drop-down showing the default origin.
Seen hatch_dialog_origin(std::string_view english) {
    test::DialogRig rig;
    arabic_glyphs();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(true);
    app.start("hatch");
    EXPECT_EQ(app.ui_state.dialog, "hatch");
    rig.frames(app, 2);
    return seen(english);
}

Seen block_dialog_prompt(std::string_view english) {
    test::DialogRig rig;
    arabic_glyphs();
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    test::define(d, "DOOR", {test::line(0, 0, 2, 1)});
    CadApp app = test::app_with(std::move(d));
    EXPECT_TRUE(app.run("bedit", nullptr));
    rig.frames(app, 2);
    return seen(english);
}

struct ToolSets {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    test::Toolkit toolkit;
    ToolSets() {
        arabic_glyphs();
        app.session.new_drawing(false);
        toolkit.content = [this] { palettes::toolsets(app); };
        toolkit.frames(2);
    }
};

Seen tool_sets_popup_heading(std::string_view english) {
    ToolSets p;
    p.toolkit.open("Draw options");
    p.toolkit.frame();
    return seen(english);
}

Seen tool_sets_tooltip(std::string_view english) {
    ToolSets p;
    const std::optional<control::Widget> button = p.toolkit.widget(i18n::t(english));
    EXPECT_TRUE(button) << "no control " << english;
    if (!button) return {};
    ImGui::GetIO().MousePos =
        ImVec2(button->rect[0] + button->rect[2] / 2, button->rect[1] + button->rect[3] / 2);
    p.toolkit.frames(2);
    return seen(english);
}

// Two frames of the command line over a 1000 × 700 canvas, in a toolkit
// context of that size.
Seen command_line(CadApp& app, std::string_view english) {
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
        cmdline::show(app, cmdline::Rect{0, 0, 1000, 700});
        ImGui::End();
        ImGui::Render();
    }
    return seen(english);
}

Seen command_line_placeholder(std::string_view english) {
    test::HeadlessContext toolkit(ImVec2(1000, 700));
    arabic_glyphs();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    return command_line(app, english);
}

// A command whose prompt is an interface text, with options.
Seen command_line_prompt(std::string_view english) {
    test::HeadlessContext toolkit(ImVec2(1000, 700));
    arabic_glyphs();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.session.extra_commands.push_back(cmdline::test::probe_row());
    cmdline::test::probe_log() = cmdline::test::ProbeLog{
        zendral_engine::Prompt::make(std::string(english), {.point = true}).kw({"Undo"}), {}};
    EXPECT_TRUE(app.session.start("probe"));
    return command_line(app, english);
}

// A message in the interface language among the history lines.
Seen command_line_history(std::string_view english) {
    test::HeadlessContext toolkit(ImVec2(1000, 700));
    arabic_glyphs();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    app.session.echo(std::string(i18n::t(english)));
    return command_line(app, english);
}

// A docked panel's tab in the window's default arrangement, which the
// control channel lists by its title as written.
Seen docked_panel_title(std::string_view english) {
    test::HeadlessContext toolkit(ImVec2(1280, 900));
    arabic_glyphs();
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.new_drawing(false);
    for (int i = 0; i < 2; ++i) test::docking_frame(app);
    const std::string text(i18n::t(english));
    bool listed = false;
    for (const control::Widget& w : control::widgets())
        listed = listed || (w.label == text && std::string_view(w.role) == "tab");
    EXPECT_TRUE(listed) << "no tab listed as " << text;
    return seen(english);
}

TEST(RightToLeftWindows, EveryPhraseReachesTheToolkitInTheOrderItReads) {
    struct Case {
        const char* where;
        const char* english;
        Seen (*frame)(std::string_view english);
    };
    const Case cases[] = {
        {"hatch dialog drop-down", "Bottom left", hatch_dialog_origin},
        {"block dialog prompt", "Block to create or edit", block_dialog_prompt},
        {"tool sets popup heading", "Show in Tool Sets", tool_sets_popup_heading},
        {"tool sets tooltip", "Collapse Tool Sets", tool_sets_tooltip},
        {"command line placeholder", "Type a command", command_line_placeholder},
        {"command line prompt", "Show and hide the tools of this category", command_line_prompt},
        {"command line history", "Select objects first, then choose a command",
         command_line_history},
        {"docked panel tab", "Tool Sets", docked_panel_title},
    };
    for (const Case& c : cases) {
        {
            const Current ar("ar");
            const std::string text(i18n::t(c.english));
            ASSERT_NE(i18n::visual_for_toolkit(text), text) << c.where << ": a phrase to reorder";
            const Seen s = c.frame(c.english);
            EXPECT_TRUE(s.visual) << c.where << ": drawn from right to left";
            EXPECT_FALSE(s.logical) << c.where << ": not in logical order";
        }
        const Seen s = c.frame(c.english);
        EXPECT_TRUE(s.logical) << c.where << ": English as written";
    }
}

} // namespace
} // namespace zendral_ui::rtl_windows_test

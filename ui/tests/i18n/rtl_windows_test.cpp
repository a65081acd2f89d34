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
#include <utility>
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
#include "zendral_fonts/bidi.hpp"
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

// The canvas the command line is drawn over, the size of the toolkit
// context.
constexpr cmdline::Rect kCanvas{0, 0, 1000, 700};

// Two frames of the command line over kCanvas, in a toolkit context of that
// size.
void command_line_frames(CadApp& app) {
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        control::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
        cmdline::show(app, kCanvas);
        ImGui::End();
        ImGui::Render();
    }
}

Seen command_line(CadApp& app, std::string_view english) {
    command_line_frames(app);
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

// --- Where the command line lays its history rows ---

// The command line over kCanvas with these history lines, drawn: the inline
// lines above the bar, as many as it shows, or the history window.
struct History {
    test::HeadlessContext toolkit{ImVec2(1000, 700)};
    CadApp app = CadApp::make(zendral_engine::Session::empty());

    History(const std::vector<std::string>& lines, bool window) {
        arabic_glyphs();
        app.session.new_drawing(false);
        app.session.history.clear();
        for (const std::string& line : lines) app.session.echo(line);
        app.ui_state.historyLines = cmdline::kMaxInlineLines;
        app.cmdline.history_expanded = window;
        command_line_frames(app);
    }

    // The left and right edges of the rows: inside the bar's sides, and in
    // the window also clear of the room its scroll bar keeps.
    std::pair<double, double> room() {
        const cmdline::Rect bar = cmdline::bar_rect(kCanvas);
        const cmdline::Zones z =
            cmdline::zones(cmdline::env(app), bar, kCanvas.top, kCanvas.bottom);
        if (!z.window) return {bar.left + 8.0, bar.right - 8.0};
        return {z.window->left + 8.0, z.window->right - 8.0 - ImGui::GetStyle().ScrollbarSize};
    }
};

// A text drawn from the left edge starts there; one drawn from the right
// ends there (the toolkit puts a text's start on a whole point).
enum class Edge { Left, Right };

void expect_at(std::string_view drawn, Edge edge, std::pair<double, double> room,
               const std::string& what) {
    const std::optional<test::Span> at = test::drawn_at(drawn);
    ASSERT_TRUE(at) << what << ": not drawn";
    if (edge == Edge::Left) {
        EXPECT_NEAR(at->left, room.first, 1.0) << what << ": from the left edge";
    } else {
        EXPECT_NEAR(at->right, room.second, 1.0) << what << ": to the right edge";
    }
}

// Translated sentences of the Arabic catalog, none of which the command line
// shows elsewhere.
std::vector<std::string> arabic_sentences() {
    const Current ar("ar");
    std::vector<std::string> out;
    for (const char* english :
         {"Select objects first, then choose a command", "Show and hide the tools of this category",
          "Block to create or edit", "Collapse Tool Sets"}) {
        out.emplace_back(i18n::t(english));
        EXPECT_TRUE(zendral_fonts::bidi::has_rtl(out.back())) << english << " is translated";
    }
    return out;
}

TEST(RightToLeftHistory, ARowStartsAtTheEdgeItsTextReadsFrom) {
    const std::string arabic = arabic_sentences().front();
    const std::string command = "Command: LINE";
    struct Case {
        const char* language;
        bool window;
    };
    for (const Case c :
         {Case{"ar", false}, Case{"ar", true}, Case{"en", false}, Case{"en", true}}) {
        const Current language(c.language);
        const std::string where = std::string(c.language) + (c.window ? " window" : " inline");
        History h({command, arabic}, c.window);
        const bool rtl = std::string_view(c.language) == "ar";
        // An untranslated line reads left to right in any interface; an
        // Arabic one from the right in the Arabic interface, in the order it
        // reads there, and as written in the English one.
        expect_at(command, Edge::Left, h.room(), where + " command");
        expect_at(rtl ? i18n::visual_for_toolkit(arabic) : arabic, rtl ? Edge::Right : Edge::Left,
                  h.room(), where + " Arabic");
    }
}

// A long Arabic line wraps in its reading order, the first words on the top
// row, and each of its rows ends at the right edge.
TEST(RightToLeftHistory, AWrappedArabicLineStartsEachRowAtTheRight) {
    // The sentences three times over, numbered, so that no two rows are alike.
    std::string line;
    for (int round = 1; round <= 3; ++round)
        for (const std::string& sentence : arabic_sentences())
            line += (line.empty() ? "" : " ") + sentence + " " + std::to_string(round);
    const Current ar("ar");
    for (const bool window : {false, true}) {
        History h({line}, window);
        const std::pair<double, double> room = h.room();
        // The rows as the history wraps them, at its 11.5-point text size.
        const ImFont* font = ImGui::GetFont();
        const std::vector<std::string_view> rows =
            cmdline::wrap_rows(line, room.second - room.first, [font](char32_t c) {
                return font->GetCharAdvance(static_cast<ImWchar>(c)) * 11.5 / font->FontSize;
            });
        ASSERT_GE(rows.size(), 2u) << "a line too short to wrap";
        std::optional<float> above;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string what = (window ? "window row " : "inline row ") + std::to_string(i);
            const std::string drawn = i18n::visual_for_toolkit(rows[i]);
            expect_at(drawn, Edge::Right, room, what);
            const std::optional<test::Span> at = test::drawn_at(drawn);
            if (!at) continue;
            if (above) {
                EXPECT_NEAR(at->top - *above, 16.0f, 0.01f) << what << ": the next row down";
            }
            above = at->top;
        }
    }
}

// The note of a line the history cut ends its row in reading order: at the
// left edge after Arabic text, at the right edge after English text, and
// listed where it is drawn. The inline rows show the line's last rows.
TEST(RightToLeftHistory, TheNoteOfACutLineEndsItsRowInReadingOrder) {
    const std::string word = arabic_sentences().back();
    struct Case {
        std::string word;
        Edge edge;
    };
    const Case cases[] = {{word, Edge::Left}, {"Kind", Edge::Right}};
    const Current ar("ar");
    for (const Case& c : cases) {
        std::string line;
        while (line.size() < 3 * zendral_engine::kMaxHistoryChars) line += c.word + " ";
        History h({line}, false);
        const std::string& kept = h.app.session.history.back();
        const std::optional<std::size_t> cut = zendral_engine::history_cut_note(kept);
        ASSERT_TRUE(cut) << "the history cut the line";
        const std::string note = kept.substr(*cut);
        const std::pair<double, double> room = h.room();
        expect_at(note, c.edge, room, c.word + " note");
        std::optional<control::Widget> listed;
        for (const control::Widget& w : control::widgets())
            if (w.label == note) listed = w;
        ASSERT_TRUE(listed) << c.word << ": the note is listed";
        EXPECT_FALSE(listed->clipped) << c.word;
        const double left = listed->rect[0];
        const double right = left + listed->rect[2];
        if (c.edge == Edge::Left) {
            EXPECT_NEAR(left, room.first, 0.01) << c.word;
        } else {
            EXPECT_NEAR(right, room.second, 0.01) << c.word;
        }
    }
}

} // namespace
} // namespace zendral_ui::rtl_windows_test

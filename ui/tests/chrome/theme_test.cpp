/*
 * Checks how a theme preference is read and written, how colour tokens follow the theme and the
 * canvas choices, and how both ImGui styles are filled. Tokens::get() takes no arguments and
 * answers from ACTIVE and CANVAS, so tests assign those cells first and then read the table. A
 * value left in a cell would reach the next test on the same thread, which is why the tests that
 * write them hold a CellsReset. Expected colours are written as literals, so a changed table entry
 * or a changed mixing rule shows up here as a failure.
 */
#include "zendral_ui/chrome/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <nlohmann/json.hpp>
#include <string>

namespace zendral_ui::theme {
namespace {

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32{r, g, b, 255};
}

// Leaves the thread's cells as a fresh interface thread has them.
struct CellsReset {
    // Being a destructor, this runs however the test's scope is left, including the early return
    // of a failed ASSERT.
    ~CellsReset() {
        ACTIVE = Theme::Dark;
        CANVAS = Canvas{};
    }
};

TEST(ThemePref, ParseTrimsAndIgnoresAsciiCase) {
    struct Case {
        std::string text;
        std::optional<ThemePref> want;
    };
    const Case cases[] = {
        {" Dark ", ThemePref::Dark},   {"LIGHT", ThemePref::Light},
        {"system", ThemePref::System}, {"\tSyStEm\n", ThemePref::System},
        {"darkish", std::nullopt},     {"", std::nullopt},
        {"sys", std::nullopt},         {"dark mode", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ThemePref::parse(c.text), c.want) << '"' << c.text << '"';
}

TEST(ThemePref, DefaultsToDarkAndWritesItsName) {
    EXPECT_EQ(ThemePref{}, ThemePref::Dark);
    nlohmann::json j;
    to_json(j, ThemePref::System);
    EXPECT_EQ(j.dump(), "\"system\"");
    // The same json value is written twice, so to_json has to replace what it held and not add to
    // it.
    to_json(j, ThemePref::Light);
    EXPECT_EQ(j.dump(), "\"light\"");
}

TEST(ThemePref, ReadsTheNameOrASingleKeyObject) {
    struct Case {
        const char* json;
        std::optional<ThemePref> want;
        const char* error;
    };
    // Unlike parse, the JSON reader is exact about case: "Dark" is refused here although " Dark "
    // parses above. The error texts are compared whole, so rewording one breaks this table.
    const Case cases[] = {
        {R"("dark")", ThemePref::Dark, ""},
        {R"({"light":null})", ThemePref::Light, ""},
        {R"("Dark")", std::nullopt,
         "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
        {"5", std::nullopt, "invalid type: integer `5`, expected string or map"},
        {"null", std::nullopt, "invalid type: null, expected string or map"},
        {"[\"dark\"]", std::nullopt, "invalid type: sequence, expected string or map"},
        {R"({"dark":null,"light":null})", std::nullopt,
         "invalid value: map, expected map with a single key"},
    };
    for (const Case& c : cases) {
        const auto r = theme_pref_from_json(nlohmann::json::parse(c.json));
        if (c.want) {
            // The streamed message is evaluated only when the assertion fails, which is just when
            // r holds an error to read.
            ASSERT_TRUE(r) << c.json << ": " << r.error();
            EXPECT_EQ(*r, *c.want) << c.json;
        } else {
            ASSERT_FALSE(r) << c.json;
            EXPECT_EQ(r.error(), c.error) << c.json;
        }
    }
}

TEST(Tokens, TablesFollowTheThemeInForce) {
    CellsReset reset;
    // The reset acts at the end of the scope, so this first expectation relies on the cells still
    // being fresh or having been restored by an earlier test.
    EXPECT_EQ(Tokens::get(), dark_tokens());
    EXPECT_EQ(Tokens::get().chrome_bg, rgb(59, 68, 83));
    EXPECT_EQ(Tokens::get().overlay_bg, (Color32{52, 60, 74, 240}));
    EXPECT_EQ(Tokens::get().paper_bg, rgb(255, 255, 255));
    ACTIVE = Theme::Light;
    EXPECT_EQ(Tokens::get(), light_tokens());
    EXPECT_EQ(Tokens::get().chrome_bg, rgb(228, 231, 235));
    EXPECT_EQ(Tokens::get().backdrop, (Color32{207, 209, 211, 220}));
    EXPECT_EQ(Tokens::get().warning, rgb(138, 83, 0));
    // The canvas colours are the same in both tables.
    EXPECT_EQ(light_tokens().model_bg, dark_tokens().model_bg);
    EXPECT_EQ(light_tokens().canvas_ink, rgb(232, 232, 232));
}

TEST(Tokens, WhiteModelBackgroundDerivesDarkMarks) {
    const Tokens t = dark_tokens().with_model_background(rgb(255, 255, 255));
    EXPECT_EQ(t.model_bg, rgb(255, 255, 255));
    // The minor grid agrees with a 5 % step from white towards black: 255 × 0.95 = 242.25, which
    // rounds to 242.
    EXPECT_EQ(t.grid_minor, rgb(242, 242, 242));
    EXPECT_EQ(t.grid_major, rgb(227, 227, 227));
    EXPECT_EQ(t.axis_x, rgb(241, 193, 193));
    EXPECT_EQ(t.axis_y, rgb(193, 231, 198));
    EXPECT_EQ(t.canvas_text_dim, rgb(71, 80, 92));
    EXPECT_EQ(t.canvas_ink, rgb(32, 32, 32));
    // Everything else is copied.
    Tokens rest = t;
    const Tokens& d = dark_tokens();
    // Putting the seven derived tokens back lets one comparison of the whole struct cover the
    // others. A token newly derived from the background must be restored here too, or the
    // comparison fails.
    rest.model_bg = d.model_bg;
    rest.grid_minor = d.grid_minor;
    rest.grid_major = d.grid_major;
    rest.axis_x = d.axis_x;
    rest.axis_y = d.axis_y;
    rest.canvas_text_dim = d.canvas_text_dim;
    rest.canvas_ink = d.canvas_ink;
    EXPECT_EQ(rest, d);
}

TEST(Tokens, BackgroundOfLuminanceExactlyHalfCountsAsDark) {
    // 0.299·1 + 0.587·173 + 0.114·225 = 127.5
    const Tokens t = dark_tokens().with_model_background(Color32{1, 173, 225, 17});
    EXPECT_EQ(t.model_bg, rgb(1, 173, 225)); // alpha ignored
    EXPECT_EQ(t.canvas_ink, rgb(232, 232, 232));
    EXPECT_EQ(t.grid_minor, rgb(14, 177, 227)); // towards white, 226.5 rounds up
    // One more step of red adds 0.299, giving 127.799. That is past half, so the ink flips to
    // dark, and the two colours together pin the comparison as strict.
    const Tokens lighter = dark_tokens().with_model_background(rgb(2, 173, 225));
    EXPECT_EQ(lighter.canvas_ink, rgb(32, 32, 32));
}

TEST(Tokens, CanvasChoicesReplaceOnlyTheirTokensInBothThemes) {
    CellsReset reset;
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        ACTIVE = theme;
        const Tokens base = theme == Theme::Dark ? dark_tokens() : light_tokens();
        // The previous round leaves a selection colour and a model background set, so the choices
        // are cleared before each theme's first check.
        CANVAS = Canvas{};
        CANVAS.paper_background = rgb(250, 240, 200);
        Tokens want = base;
        want.paper_bg = rgb(250, 240, 200);
        EXPECT_EQ(Tokens::get(), want);
        CANVAS = Canvas{};
        CANVAS.selection_color = rgb(1, 2, 3);
        want = base;
        want.selection = rgb(1, 2, 3);
        EXPECT_EQ(Tokens::get(), want);
        // The selection colour from the step above stays set, so this checks both choices in force
        // together.
        CANVAS.model_background = rgb(255, 255, 255);
        want = base.with_model_background(rgb(255, 255, 255));
        want.selection = rgb(1, 2, 3);
        EXPECT_EQ(Tokens::get(), want);
    }
}

TEST(Theme, ResolveFollowsTheSystemAndFallsBackToDark) {
    EXPECT_EQ(resolve(ThemePref{}, true), Theme::Dark); // a fresh preference ignores the system
    EXPECT_EQ(resolve(ThemePref::Light, false), Theme::Light);
    EXPECT_EQ(resolve(ThemePref::System, true), Theme::Light);
    EXPECT_EQ(resolve(ThemePref::System, false), Theme::Dark);
    EXPECT_EQ(resolve(ThemePref::System, std::nullopt), Theme::Dark);
}

// ImGui keeps channels as floats from 0 to 1, so they are scaled by 255 and rounded before
// comparing; a tiny float error in 29/255 still gives 29. Alpha is not compared.
bool same(const ImVec4& a, Color32 c) {
    return std::lround(a.x * 255) == c.r && std::lround(a.y * 255) == c.g &&
           std::lround(a.z * 255) == c.b;
}

TEST(Theme, ApplyWritesBothStylesAndFollowingTheSystemSwitches) {
    CellsReset reset;
    ImGuiContext* ctx = ImGui::CreateContext();
    // A null name keeps ImGui from loading or saving its settings file, so the test neither
    // depends on the working directory nor writes to it.
    ImGui::GetIO().IniFilename = nullptr;
    apply(ctx, Theme::Light, true);
    EXPECT_EQ(ACTIVE, Theme::Light);
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_TRUE(same(s.Colors[ImGuiCol_Text], rgb(29, 35, 43)));
    // This is the light table's chrome_bg, the same literal the token test expects.
    EXPECT_TRUE(same(s.Colors[ImGuiCol_WindowBg], rgb(228, 231, 235)));
    EXPECT_TRUE(same(s.Colors[ImGuiCol_FrameBg], rgb(255, 255, 255)));
    EXPECT_FLOAT_EQ(s.WindowRounding, 6.0f);
    EXPECT_FLOAT_EQ(s.PopupRounding, 5.0f);
    EXPECT_FLOAT_EQ(s.ItemSpacing.x, 6.0f);
    EXPECT_FLOAT_EQ(s.FramePadding.y, 3.0f);

    // The system turns dark: the stored dark style takes over without apply.
    follow_system(ctx, false);
    EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_Text], rgb(215, 219, 224)));
    EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_ButtonActive], rgb(61, 139, 253)));
    // Going back to light shows that the switch to dark did not overwrite the stored light style.
    follow_system(ctx, true);
    EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_Text], rgb(29, 35, 43)));

    // Not following: the system's report changes nothing.
    apply(ctx, Theme::Dark, false);
    follow_system(ctx, true);
    EXPECT_TRUE(same(ImGui::GetStyle().Colors[ImGuiCol_Text], rgb(215, 219, 224)));
    EXPECT_EQ(ACTIVE, Theme::Dark);
    ImGui::DestroyContext(ctx);
}

} // namespace
} // namespace zendral_ui::theme

// The Layer Properties Manager's table as it is seen: the columns the band
// scrolls to are drawn like the first ones, and the status marks stand out
// from the rows in both themes.
#include "zendral_ui/layers/layers.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "../layers_rig.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::layers {
namespace {

// A manager on layer 0 (current), Walls (a line on it, a description) and
// Doors (empty).
struct Table {
    test::Toolkit tk;
    CadApp app = test::manager_app();

    explicit Table(ImVec2 size) {
        ImGui::GetIO().MousePos = ImVec2(-100, -100);
        zendral_model::Drawing& d = test::drawing(app);
        zendral_model::Layer walls = zendral_model::Layer::make("Walls");
        walls.description = "Outer walls";
        d.layers.push_back(walls);
        d.layers.push_back(zendral_model::Layer::make("Doors"));
        test::add_line(d, "Walls");
        tk.frame(app);
        ImGui::SetWindowPos("###lpm_window", ImVec2(0, 0));
        ImGui::SetWindowSize("###lpm_window", size);
        tk.frames(app, 3);
    }

    static ImGuiWindow* band() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string_view(w->Name).find("/lpm_table") != std::string_view::npos) return w;
        return nullptr;
    }
};

double channel(float c) {
    return c <= 0.03928f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(ImVec4 c) {
    return 0.2126 * channel(c.x) + 0.7152 * channel(c.y) + 0.0722 * channel(c.z);
}

double contrast(ImVec4 a, ImVec4 b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

ImVec4 over(ImVec4 top, ImVec4 ground) {
    const auto mix = [&](float t, float g) { return t * top.w + g * (1.0f - top.w); };
    return ImVec4(mix(top.x, ground.x), mix(top.y, ground.y), mix(top.z, ground.z), 1.0f);
}

// The opaque colours drawn strictly inside a rectangle: the marks a cell
// draws, not the row behind it (which reaches past the cell).
std::vector<ImVec4> inks_inside(const std::array<float, 4>& rect) {
    std::vector<ImVec4> out;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.pos.x <= rect[0] + 1.0f || v.pos.x >= rect[0] + rect[2] - 1.0f ||
                v.pos.y <= rect[1] + 1.0f || v.pos.y >= rect[1] + rect[3] - 1.0f)
                continue;
            const ImVec4 c = ImGui::ColorConvertU32ToFloat4(v.col);
            if (c.w < 1.0f) continue;
            out.push_back(c);
        }
    }
    return out;
}

TEST(LayerTableView, TheColumnsScrolledToAreDrawn) {
    // Narrower than the columns: the band scrolls across to the last ones.
    Table t(ImVec2(700, 440));
    ImGuiWindow* band = Table::band();
    ASSERT_NE(band, nullptr);
    ASSERT_GT(band->ScrollMax.x, 100.0f) << "the band does not scroll across";
    ImGui::SetScrollX(band, band->ScrollMax.x);
    t.tk.frames(t.app, 3);
    ASSERT_FLOAT_EQ(band->Scroll.x, band->ScrollMax.x);
    const ImRect view = band->InnerClipRect;
    for (const char* label : {"Description of Walls", "Description of Doors", "Description"}) {
        const auto w = t.tk.widget(label);
        ASSERT_TRUE(w) << label << " is not drawn once the band is scrolled to its end";
        EXPECT_TRUE(w->visible) << label;
        EXPECT_FALSE(w->clipped) << label;
        EXPECT_GE(w->rect[0], view.Min.x - 1.0f) << label;
        EXPECT_LE(w->rect[0] + w->rect[2], view.Max.x + 1.0f) << label;
    }
    EXPECT_FALSE(inks_inside(t.tk.widget("Description of Walls")->rect).empty())
        << "the description's text is not drawn";
    // Scrolled back, the first columns show again.
    ImGui::SetScrollX(band, 0.0f);
    t.tk.frames(t.app, 3);
    const auto name = t.tk.widget("Walls");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->visible);
    EXPECT_FALSE(name->clipped);
}

TEST(LayerTableView, StatusMarksStandOutAtThreeToOneInBothThemes) {
    for (const theme::Theme which : {theme::Theme::Light, theme::Theme::Dark}) {
        const char* named = which == theme::Theme::Light ? "light" : "dark";
        Table t(ImVec2(1400, 600));
        theme::ACTIVE = which;
        theme::apply(ImGui::GetCurrentContext(), which, false);
        t.tk.frames(t.app, 2);
        // What the band paints behind a row: its own ground and the
        // toolkit's plain and alternate row colours over it.
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec4 band = over(style.Colors[ImGuiCol_ChildBg], style.Colors[ImGuiCol_WindowBg]);
        const std::vector<std::pair<const char*, ImVec4>> grounds = {
            {"band", band},
            {"row", over(style.Colors[ImGuiCol_TableRowBg], band)},
            {"alternate row", over(style.Colors[ImGuiCol_TableRowBgAlt], band)}};
        // The tick of the current layer, the diamonds of a used and of an
        // empty layer.
        for (const char* cell : {"Status of 0", "Status of Walls", "Status of Doors"}) {
            const auto w = t.tk.widget(cell);
            ASSERT_TRUE(w) << cell;
            const std::vector<ImVec4> inks = inks_inside(w->rect);
            ASSERT_FALSE(inks.empty()) << named << ": " << cell << " draws no mark";
            for (const ImVec4& ink : inks)
                for (const auto& [ground, c] : grounds)
                    EXPECT_GE(contrast(ink, c), 3.0)
                        << named << ": " << cell << " ink " << std::lround(ink.x * 255) << ","
                        << std::lround(ink.y * 255) << "," << std::lround(ink.z * 255) << " on the "
                        << ground;
        }
    }
    theme::ACTIVE = theme::Theme::Dark;
}

} // namespace
} // namespace zendral_ui::layers

// The icon button: its size, the look of each state, the outline inside its
// edge, the focus outline, clicks by pointer and keyboard, and how it
// describes itself.
#include "loom_ui/buttons.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "widget_frames.hpp"

namespace loom_ui::buttons {
namespace {

using test::extent;
using test::in_colour;
using test::vertices_of;
using test::WidgetFrames;

// Opaque colours, so that each look's fill is its own vertex colour.
constexpr Color32 kNormal{10, 20, 30, 255};
constexpr Color32 kHovered{40, 50, 60, 255};
constexpr Color32 kPressed{70, 80, 90, 255};
constexpr Color32 kSelected{100, 110, 120, 255};
constexpr Color32 kOutline{200, 0, 0, 255};
constexpr Color32 kFocus{0, 200, 0, 255};
constexpr Color32 kIcon{0, 0, 200, 255};

ImU32 u32(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

IconButtonStyle filled_style() {
    IconButtonStyle s;
    s.use_pressed = true;
    s.normal.fill = kNormal;
    s.hovered.fill = kHovered;
    s.pressed.fill = kPressed;
    s.selected.fill = kSelected;
    s.focus_width = 1.0f;
    s.focus_color = kFocus;
    return s;
}

// The button at the top left of the window (8, 8), with an icon that fills
// the rectangle it is given; what it answered and what it drew.
struct Shown {
    Response response;
    std::vector<ImDrawVert> drawn;
    std::optional<ScreenRect> painted_at;
    int paints = 0;
};

Shown show(const IconButton& button) {
    Shown out;
    out.drawn = vertices_of([&] {
        out.response = button.show([&](ImDrawList* dl, const ScreenRect& r) {
            ++out.paints;
            out.painted_at = r;
            dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), u32(kIcon));
        });
    });
    return out;
}

TEST(IconButtonLook, EachStatePaintsItsLookUnderTheIcon) {
    struct Case {
        const char* what;
        bool selected;
        bool use_pressed;
        bool pointer_on;
        bool held;
        Color32 fill;
    };
    const std::vector<Case> cases = {
        {"at rest", false, true, false, false, kNormal},
        {"hovered", false, true, true, false, kHovered},
        {"held down on it", false, true, true, true, kPressed},
        {"held down without a pressed look", false, false, true, true, kHovered},
        {"selected at rest", true, true, false, false, kSelected},
        {"selected, hovered and pressed", true, true, true, true, kSelected},
    };
    for (const Case& c : cases) {
        WidgetFrames tk;
        IconButtonStyle style = filled_style();
        style.use_pressed = c.use_pressed;
        const IconButton button{"Grid", 24, 24, style, c.selected};
        tk.pointer = c.pointer_on ? ImVec2(20, 20) : ImVec2(-100, -100);
        Shown shown;
        tk.frame([&] { show(button); }); // the window is known to be under the pointer from now
        tk.down = c.held;
        tk.frame([&] { shown = show(button); });
        ASSERT_FALSE(shown.drawn.empty()) << c.what;
        EXPECT_EQ(shown.drawn.front().col, u32(c.fill)) << c.what;
        // One look only, and the icon over it.
        for (const Color32 other : {kNormal, kHovered, kPressed, kSelected}) {
            if (other == c.fill) continue;
            EXPECT_TRUE(in_colour(shown.drawn, u32(other)).empty()) << c.what;
        }
        EXPECT_EQ(shown.drawn.back().col, u32(kIcon)) << c.what;
        EXPECT_EQ(shown.response.hovered, c.pointer_on) << c.what;
    }
}

TEST(IconButtonLook, TheOutlineLiesInsideTheEdgeAndIsAtMostHalfTheShorterSide) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width;
        Color32 colour;
        std::optional<float> drawn; // none: no outline
    };
    const std::vector<Case> cases = {
        {20, kOutline, 12},
        {3, kOutline, 3},
        {inf, kOutline, 12},
        {0, kOutline, std::nullopt},
        {-2, kOutline, std::nullopt},
        {nan, kOutline, std::nullopt},
        {3, Color32{0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        WidgetFrames tk;
        IconButtonStyle style; // no fills
        style.normal.outline_width = c.width;
        style.normal.outline_color = c.colour;
        const IconButton button{"Grid", 24, 24, style, false};
        Shown shown;
        tk.frame([&] { shown = show(button); });
        const ScreenRect r = shown.response.rect;
        const auto outline = in_colour(shown.drawn, u32(kOutline));
        if (!c.drawn) {
            EXPECT_TRUE(outline.empty()) << c.width;
            EXPECT_EQ(shown.drawn.size(), 4u) << c.width; // the icon alone
            continue;
        }
        ASSERT_FALSE(outline.empty()) << c.width;
        // Its outer edge is the button's edge; the first quad, along the top,
        // is as thick as the outline.
        // The toolkit scales stroke normals with the processor's approximate
        // reciprocal square root (relative error up to 1.5 * 2^-12, and not
        // the same on every processor), so an edge may lie off by that much
        // of the half width.
        const float near = 1e-3f + 0.5f * static_cast<float>(*c.drawn) * 3.7e-4f;
        const ImRect box = extent(outline);
        EXPECT_NEAR(box.Min.x, r.min_x, near) << c.width;
        EXPECT_NEAR(box.Min.y, r.min_y, near) << c.width;
        EXPECT_NEAR(box.Max.x, r.max_x, near) << c.width;
        EXPECT_NEAR(box.Max.y, r.max_y, near) << c.width;
        ASSERT_GE(outline.size(), 4u);
        EXPECT_NEAR(extent({outline.begin(), outline.begin() + 4}).GetHeight(), *c.drawn, 2 * near)
            << c.width;
    }
}

// Whether a vertex lies at (x, y), within rounding.
bool has_vertex(const std::vector<ImDrawVert>& vs, float x, float y) {
    for (const ImDrawVert& v : vs)
        if (std::abs(v.pos.x - x) < 1e-3f && std::abs(v.pos.y - y) < 1e-3f) return true;
    return false;
}

TEST(IconButtonLook, EachCornerRoundsByItsOwnRadius) {
    WidgetFrames tk;
    IconButtonStyle style;
    style.normal.fill = kNormal;
    style.corner_radius = {6, 0, 0, 0}; // the top left only
    const IconButton button{"Grid", 24, 24, style, false};
    Shown shown;
    tk.frame([&] { shown = show(button); });
    const ScreenRect r = shown.response.rect;
    std::vector<ImDrawVert> fill = in_colour(shown.drawn, u32(kNormal));
    EXPECT_FALSE(has_vertex(fill, r.min_x, r.min_y));
    EXPECT_TRUE(has_vertex(fill, r.max_x, r.min_y));
    EXPECT_TRUE(has_vertex(fill, r.max_x, r.max_y));
    EXPECT_TRUE(has_vertex(fill, r.min_x, r.max_y));
    // The rounded corner is an arc from the left edge to the top edge.
    EXPECT_TRUE(has_vertex(fill, r.min_x, r.min_y + 6));
    EXPECT_TRUE(has_vertex(fill, r.min_x + 6, r.min_y));

    // Radii beyond half the side round by half the side: a disc.
    style.corner_radius = {255, 255, 255, 255};
    tk.frame([&] { shown = show(button); });
    fill = in_colour(shown.drawn, u32(kNormal));
    EXPECT_FALSE(has_vertex(fill, r.min_x, r.min_y));
    EXPECT_TRUE(has_vertex(fill, r.min_x, r.min_y + 12));
    EXPECT_TRUE(has_vertex(fill, r.min_x + 12, r.min_y));
    const ImRect box = extent(fill);
    EXPECT_NEAR(box.GetWidth(), 24.0f, 1e-3f);
    EXPECT_NEAR(box.GetHeight(), 24.0f, 1e-3f);
}

TEST(IconButtonSize, AnUnusableSizeTakesNoRoomAndDoesNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float width;
        float height;
    };
    const IconButtonStyle style = filled_style();
    for (const Case c : std::vector<Case>{
             {0, 24}, {24, 0}, {5000, 24}, {24, 4097}, {-1, 24}, {nan, 24}, {24, inf}}) {
        WidgetFrames tk;
        const IconButton button{"Grid", c.width, c.height, style, false};
        Shown shown;
        ImVec2 size(-1, -1);
        const auto draw = [&] {
            shown = show(button);
            size = ImGui::GetItemRectSize();
        };
        tk.frame(draw);
        tk.click(ImVec2(12, 12), draw);
        EXPECT_EQ(size.x, 0.0f) << c.width << " x " << c.height;
        EXPECT_EQ(size.y, 0.0f) << c.width << " x " << c.height;
        EXPECT_TRUE(shown.drawn.empty()) << c.width << " x " << c.height;
        EXPECT_EQ(shown.paints, 0) << c.width << " x " << c.height;
        EXPECT_FALSE(shown.response.clicked) << c.width << " x " << c.height;
        EXPECT_EQ(shown.response.rect, ScreenRect{}) << c.width << " x " << c.height;
        EXPECT_TRUE(access_log::widgets().empty()) << c.width << " x " << c.height;
    }
    // The largest usable size takes exactly that room.
    WidgetFrames tk;
    ImVec2 size;
    tk.frame([&] {
        IconButton{"Wide", 4096, 30, style, false}.show(nullptr);
        size = ImGui::GetItemRectSize();
    });
    EXPECT_EQ(size.x, 4096.0f);
    EXPECT_EQ(size.y, 30.0f);
}

TEST(IconButtonInput, APointerClickAndTheSpaceKeyClickAndTheFocusIsOutlined) {
    WidgetFrames tk;
    const IconButtonStyle style = filled_style();
    const IconButton button{"Grid", 26, 30, style, true};
    Shown shown;
    int clicks = 0;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos(ImVec2(50, 40));
        shown = show(button);
        clicks += shown.response.clicked ? 1 : 0;
    };
    tk.frame(draw);
    EXPECT_EQ(shown.response.rect, (ScreenRect{50, 40, 76, 70}));
    EXPECT_EQ(shown.painted_at, shown.response.rect);
    EXPECT_EQ(shown.paints, 1);

    // Listed as a selected button under its label.
    const std::vector<access_log::Widget> listed = access_log::widgets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].label, "Grid");
    EXPECT_EQ(std::string_view(listed[0].role), "button");
    EXPECT_EQ(listed[0].selected, true);
    EXPECT_TRUE(listed[0].enabled);
    EXPECT_EQ(listed[0].rect, (std::array<float, 4>{50, 40, 26, 30}));

    // The press alone does not click; the release over the button does.
    tk.pointer = ImVec2(60, 50);
    tk.frame(draw);
    tk.down = true;
    tk.frame(draw);
    EXPECT_EQ(clicks, 0);
    tk.down = false;
    tk.frame(draw);
    EXPECT_EQ(clicks, 1);

    // The pointer's click leaves the focus unshown; once shown it is outlined
    // 2 inside the edge with the style's width, and the space key clicks.
    EXPECT_TRUE(in_colour(shown.drawn, u32(kFocus)).empty());
    tk.pointer = ImVec2(-100, -100);
    tk.focus = static_cast<ImGuiID>(listed[0].id);
    tk.frame(draw);
    EXPECT_TRUE(shown.response.focused);
    const auto ring = in_colour(shown.drawn, u32(kFocus));
    ASSERT_FALSE(ring.empty());
    const ImRect box = extent(ring);
    EXPECT_NEAR(box.Min.x, 52.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(box.Min.y, 42.0f - 0.5f, 1e-3f);
    EXPECT_NEAR(box.Max.x, 74.0f + 0.5f, 1e-3f);
    EXPECT_NEAR(box.Max.y, 68.0f + 0.5f, 1e-3f);
    tk.space = true;
    tk.frame(draw);
    tk.space = false;
    tk.frame(draw);
    EXPECT_EQ(clicks, 2);
}

TEST(IconButtonInput, TheFocusOutlineNeedsRoomAndAVisibleColour) {
    struct Case {
        float side;
        float focus_width;
        Color32 colour;
        std::optional<float> width; // none: no outline
    };
    const std::vector<Case> cases = {
        {4, 1, kFocus, std::nullopt}, // not wider than 4
        {5, 1, kFocus, 0.5f},         // the inset square is 1 wide
        {24, 3, kFocus, 3.0f},
        {24, 0, kFocus, std::nullopt},
        {24, 1, Color32{0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        WidgetFrames tk;
        IconButtonStyle style;
        style.focus_width = c.focus_width;
        style.focus_color = c.colour;
        const IconButton button{"Grid", c.side, c.side, style, false};
        Shown shown;
        const auto draw = [&] { shown = show(button); };
        tk.frame(draw);
        tk.focus =
            static_cast<ImGuiID>(ImHashStr("Grid", 0, ImGui::FindWindowByName("zd_widgets")->ID));
        tk.frame(draw);
        EXPECT_TRUE(shown.response.focused) << c.side;
        // The icon's quad, then the outline when there is one.
        if (!c.width) {
            EXPECT_EQ(shown.drawn.size(), 4u) << c.side;
            continue;
        }
        ASSERT_GT(shown.drawn.size(), 4u) << c.side;
        const std::vector<ImDrawVert> ring(shown.drawn.begin() + 4, shown.drawn.end());
        EXPECT_NEAR(extent({ring.begin(), ring.begin() + 4}).GetHeight(), *c.width, 1e-3f)
            << c.side;
    }
}

TEST(IconButtonInput, ADisabledRegionPaintsTheButtonButItDoesNotReact) {
    WidgetFrames tk;
    tk.disabled = true;
    const IconButtonStyle style = filled_style();
    const IconButton button{"Grid", 24, 24, style, false};
    Shown shown;
    const auto draw = [&] { shown = show(button); };
    tk.pointer = ImVec2(12, 12);
    tk.frame(draw);
    tk.click(ImVec2(12, 12), draw);
    EXPECT_FALSE(shown.response.clicked);
    EXPECT_FALSE(shown.response.hovered);
    EXPECT_EQ(shown.paints, 1);
    ASSERT_FALSE(shown.drawn.empty());
    EXPECT_EQ(shown.drawn.front().col, u32(kNormal));
    const std::vector<access_log::Widget> listed = access_log::widgets();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].enabled);
}

} // namespace
} // namespace loom_ui::buttons

/*
 * Lays out, senses and paints one icon button in the current toolkit window. A call reserves room
 * in the layout, registers the widget under an id hashed from its label, and lets the toolkit work
 * out hover and clicks; the look is chosen only after that, because it depends on this frame's
 * hover and press. Fill, outline, the caller's icon and the focus ring are then drawn in that
 * order, each over the last. The drawing helpers share the draw list's current path, so a path
 * built by corner_path must be filled or stroked before the next one starts.
 */
#include "loom_ui/buttons.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "loom_ui/access.hpp"

namespace loom_ui::buttons {

namespace {

constexpr float kMaxButtonSide = 4096.0f;

bool usable_side(float v) {
    return std::isfinite(v) && v > 0.0f && v <= kMaxButtonSide;
}

bool fully_transparent(Color32 c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0;
}

// The outline of the rectangle a … b with the corner radii, each less
// `shrink` and at most half the shorter side, clockwise from the top left.
void corner_path(ImDrawList* dl, ImVec2 a, ImVec2 b, const CornerRadius& c, float shrink) {
    // A 20 by 10 rectangle limits each radius to 5, so neighbouring arcs meet at most and never
    // cross. The outer max keeps the clamp range valid when the rectangle is inverted.
    const float limit = std::max(0.0f, 0.5f * std::min(b.x - a.x, b.y - a.y));
    const auto radius = [&](std::uint8_t r) {
        // A radius of 6 shrunk by 1 gives 5, while a radius of 0 stays 0 and takes the square
        // corner below.
        return std::clamp(static_cast<float>(r) - shrink, 0.0f, limit);
    };
    const float tl = radius(c.top_left);
    const float tr = radius(c.top_right);
    const float br = radius(c.bottom_right);
    const float bl = radius(c.bottom_left);
    // With y growing downwards, angles from pi to 1.5 pi run from the left edge up to the top
    // edge. The path itself joins one corner to the next with a straight line.
    if (tl > 0.0f)
        dl->PathArcTo(ImVec2(a.x + tl, a.y + tl), tl, IM_PI, IM_PI * 1.5f);
    else
        dl->PathLineTo(a);
    if (tr > 0.0f)
        dl->PathArcTo(ImVec2(b.x - tr, a.y + tr), tr, IM_PI * 1.5f, IM_PI * 2.0f);
    else
        dl->PathLineTo(ImVec2(b.x, a.y));
    if (br > 0.0f)
        dl->PathArcTo(ImVec2(b.x - br, b.y - br), br, 0.0f, IM_PI * 0.5f);
    else
        dl->PathLineTo(b);
    if (bl > 0.0f)
        dl->PathArcTo(ImVec2(a.x + bl, b.y - bl), bl, IM_PI * 0.5f, IM_PI);
    else
        dl->PathLineTo(ImVec2(a.x, b.y));
}

// A stroke of that width whose outer edge is the rectangle a … b.
void stroke_inside(ImDrawList* dl, ImVec2 a, ImVec2 b, const CornerRadius& c, float width,
                   Color32 color) {
    // The toolkit centres a stroke on its path, so the path moves in by half the width: width 2 on
    // 0 to 20 runs along 1 to 19 and covers 0 to 2 at the near edge.
    const float h = width / 2.0f;
    corner_path(dl, ImVec2(a.x + h, a.y + h), ImVec2(b.x - h, b.y - h), c, h);
    dl->PathStroke(toolkit_colour(color), ImDrawFlags_Closed, width);
}

} // namespace

Response IconButton::show(const PaintIcon& paint) const {
    Response out;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return out;
    ImGuiWindow* window = g->CurrentWindow;
    const bool usable = usable_side(width) && usable_side(height);
    const bool region_enabled = (g->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;

    const ImVec2 size = usable ? ImVec2(width, height) : ImVec2(0.0f, 0.0f);
    // Read before ItemSize, which moves the cursor past the button.
    const ImVec2 at = window->DC.CursorPos;
    const ImRect bb(at, ImVec2(at.x + size.x, at.y + size.y));
    ImGui::ItemSize(size);
    if (!usable) {
        // Takes its place in the layout and nothing else.
        ImGui::ItemAdd(bb, 0);
        return out;
    }
    // Filled in before the clipping test, so the caller learns the rectangle even when the button
    // is scrolled out of view.
    out.rect = {bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
    // The label is the identity: two buttons with equal labels in the same id scope would share
    // one id.
    const ImGuiID id = window->GetID(label.data(), label.data() + label.size());
    const bool present = ImGui::ItemAdd(bb, id);
    // Must directly follow ItemAdd, since it speaks of the last item; a clipped button is
    // described too.
    access::describe_last_item(label, "button", selected);
    if (!present) return out;

    bool held = false;
    if (region_enabled) out.clicked = ImGui::ButtonBehavior(bb, id, &out.hovered, &held, 0);
    out.focused = g->NavId == id && g->NavWindow == window;

    // Selected wins over the rest. Pressed needs the pointer still over the button, so dragging
    // off it with the button held shows the normal look.
    const Look& look = selected                                   ? style.selected
                       : style.use_pressed && held && out.hovered ? style.pressed
                       : out.hovered                              ? style.hovered
                                                                  : style.normal;
    ImDrawList* dl = window->DrawList;
    if (!fully_transparent(look.fill)) {
        corner_path(dl, bb.Min, bb.Max, style.corner_radius, 0.0f);
        dl->PathFillConvex(toolkit_colour(look.fill));
    }
    // Half the shorter side is the most an inner outline can fill. A NaN width survives std::min
    // as its first argument and is caught by the finite test below.
    const float outline = std::min(look.outline_width, 0.5f * std::min(width, height));
    if (std::isfinite(outline) && outline > 0.0f && !fully_transparent(look.outline_color))
        stroke_inside(dl, bb.Min, bb.Max, style.corner_radius, outline, look.outline_color);

    if (paint) paint(dl, out.rect);

    // The outline shows only while keyboard focus is shown; after the pointer
    // took it the toolkit hides it until the keyboard moves again.
    if (out.focused && !g->NavDisableHighlight && width > 4.0f && height > 4.0f) {
        // The ring's path sits 2 points in from each edge; the test for sides above 4 keeps this
        // inner rectangle from being empty.
        const ImVec2 a(bb.Min.x + 2.0f, bb.Min.y + 2.0f);
        const ImVec2 b(bb.Max.x - 2.0f, bb.Max.y - 2.0f);
        const float ring = std::min(style.focus_width, 0.5f * std::min(b.x - a.x, b.y - a.y));
        if (std::isfinite(ring) && ring > 0.0f && !fully_transparent(style.focus_color)) {
            corner_path(dl, a, b, style.corner_radius, 0.0f);
            dl->PathStroke(toolkit_colour(style.focus_color), ImDrawFlags_Closed, ring);
        }
    }
    return out;
}

} // namespace loom_ui::buttons

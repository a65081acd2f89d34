// The view cube and the UCS icon over the canvas.
#include "canvas/viewcube.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::viewcube {

using namespace chrome::detail;
using nlohmann::json;

namespace {

constexpr float kRadius = 58.0f;
// Half the width of the ring's band that counts as the ring.
constexpr double kBand = 10.0;
// Popup ids depend on the id scope, so the same name under the WCS button and under the UCS icon
// gives two separate menus. Each must be opened and drawn within one scope.
constexpr const char* kUcsPopup = "ucs_menu";
constexpr const char* kRingMessage =
    "ViewCube: rotating the view needs a view twist, which the 2D plan view doesn't support yet.";

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32{r, g, b, 255};
}

Rect around(float cx, float cy, float half_w, float half_h) {
    return {cx - half_w, cy - half_h, cx + half_w, cy + half_h};
}

// The part of `r` inside `clip`; empty (zero or negative size) when none.
Rect intersect(const Rect& r, const Rect& clip) {
    return {std::max(r.min_x, clip.min_x), std::max(r.min_y, clip.min_y),
            std::min(r.max_x, clip.max_x), std::min(r.max_y, clip.max_y)};
}

bool has_area(const Rect& r) {
    return r.width() > 0.0f && r.height() > 0.0f;
}

// The clip rectangle of the window's current painter: the panel's.
Rect panel_clip(ImDrawList* dl) {
    const ImVec2 a = dl->GetClipRectMin();
    const ImVec2 b = dl->GetClipRectMax();
    return {a.x, a.y, b.x, b.y};
}

// An invisible widget over the part of `r` inside the panel, sensing the
// primary button (and the secondary one with `secondary`); false without
// one when nothing of it is inside. True when pressed.
bool widget(const char* id, const Rect& r, const Rect& clip, bool secondary, bool& submitted) {
    const Rect in = intersect(r, clip);
    // Callers need this flag before they ask ImGui about the last item: when no button was made,
    // those queries would answer for some earlier widget.
    submitted = has_area(in);
    // InvisibleButton asserts on a zero size, so a rectangle without area must not reach it.
    if (!submitted) return false;
    ImGui::SetCursorScreenPos(iv(in.min_x, in.min_y));
    ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
    if (secondary) flags |= ImGuiButtonFlags_MouseButtonRight;
    return ImGui::InvisibleButton(id, ImVec2(in.width(), in.height()), flags);
}

// Whether a press of the item drawn last came from the pointer with the
// primary button and did not move into a drag: a keyboard activation
// carries no pointer position.
bool pointer_click() {
    const ImGuiIO& io = ImGui::GetIO();
    // ImGui keeps the greatest drag distance squared, so the threshold is squared to match: a
    // threshold of 6 is compared as 36.
    const float threshold = io.MouseDragThreshold * io.MouseDragThreshold;
    return ImGui::IsMouseReleased(ImGuiMouseButton_Left) && ImGui::IsMousePosValid() &&
           io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < threshold;
}

Vec2 pointer() {
    const ImVec2 p = ImGui::GetIO().MousePos;
    return {p.x, p.y};
}

Vec2 press_position() {
    // ImGui keeps the place of the last press, which stays the same while the pointer moves; show
    // uses it to decide which part a click or drag belongs to.
    const ImVec2 p = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return {p.x, p.y};
}

// The UCS icon's two widget strips around its axes.
std::pair<Rect, Rect> ucs_strips(Vec2 o) {
    const auto x = static_cast<float>(o.x);
    const auto y = static_cast<float>(o.y);
    // Each strip reaches 8 units to either side of its axis and past its far end, taking in the
    // letter too. The strips overlap in a 16 by 16 square at the origin.
    return {Rect{x - 8, y - 8, x + 80, y + 8}, Rect{x - 8, y - 82, x + 8, y + 8}};
}

// The UCS icon's axes from its origin.
void ucs_axes(ImDrawList* dl, Vec2 o, ImU32 c, float width) {
    const ImVec2 at(static_cast<float>(o.x), static_cast<float>(o.y));
    dl->AddLine(at, ImVec2(at.x + 60, at.y), c, width);
    dl->AddLine(at, ImVec2(at.x, at.y - 60), c, width);
}

bool cube_shown(const CadApp& app) {
    // The order of the tests matters: docs is indexed only once a document is known to exist. A
    // document showing a layout has no cube.
    return app.ui_state.showViewcube && app.session.has_document() &&
           !app.session.docs[app.session.current].layout;
}

void paint_house(ImDrawList* dl, const Rect& home, ImU32 c) {
    const float hx = (home.min_x + home.max_x) / 2.0f;
    const float hy = (home.min_y + home.max_y) / 2.0f;
    // All points of the house are offsets from the centre of the home square, so the icon moves
    // with it but does not scale.
    const auto at = [&](float dx, float dy) { return ImVec2(hx + dx, hy + dy); };
    constexpr float kWidth = 1.3f;
    const ImVec2 roof[] = {at(-6.5f, 0.5f), at(0, -6), at(6.5f, 0.5f)};
    dl->AddPolyline(roof, 3, c, 0, kWidth);
    const ImVec2 walls[] = {at(-4.5f, -1), at(-4.5f, 6), at(4.5f, 6), at(4.5f, -1)};
    dl->AddPolyline(walls, 4, c, 0, kWidth);
    dl->AddLine(at(-1.2f, 6), at(-1.2f, 2.5f), c, kWidth);
    dl->AddLine(at(1.2f, 6), at(1.2f, 2.5f), c, kWidth);
    dl->AddLine(at(-1.2f, 2.5f), at(1.2f, 2.5f), c, kWidth);
}

void paint_cube(ImDrawList* dl, const CubeGeometry& g, CubeRegion hover) {
    const theme::Tokens t = theme::Tokens::get();
    const ImVec2 c(g.centre.x, g.centre.y);
    // The stroke is 9 wide and centred on the radius, covering 53.5 to 62.5 for a radius of 58;
    // the thin circle below lies on its outer edge. The sensitive band in hit is wider, from 48 to
    // 68.
    dl->AddCircle(c, g.radius, col(hover == CubeRegion::Ring ? rgb(92, 103, 124) : rgb(72, 80, 92)),
                  0, 9.0f);
    dl->AddCircle(c, g.radius + 4.5f, col(rgb(92, 101, 114)), 0, 1.0f);
    const ImU32 letters = col(rgb(200, 204, 210));
    // The compass letters are centred one unit outside the ring's middle line, so they sit on the
    // band and must be drawn after it.
    const float d = g.radius + 1.0f;
    text_centred(dl, tr("N"), 17.0f, c.x, c.y - d, letters);
    text_centred(dl, tr("S"), 17.0f, c.x, c.y + d, letters);
    text_centred(dl, tr("E"), 17.0f, c.x + d, c.y, letters);
    text_centred(dl, tr("W"), 17.0f, c.x - d, c.y, letters);
    const Rect& f = g.face;
    dl->AddRectFilled(iv(f.min_x, f.min_y), iv(f.max_x, f.max_y),
                      col(hover == CubeRegion::Face ? rgb(184, 188, 194) : rgb(154, 158, 164)),
                      2.0f);
    // The toolkit strokes a rectangle's outline half a point inside it.
    dl->AddRect(iv(f.min_x, f.min_y), iv(f.max_x, f.max_y), col(rgb(108, 112, 118)), 2.0f, 0,
                1.0f);
    text_centred(dl, tr("TOP"), 13.0f, c.x, c.y, col(rgb(80, 84, 90)));
    const bool home_hover = hover == CubeRegion::Home;
    if (home_hover) {
        dl->AddRectFilled(iv(g.home.min_x, g.home.min_y), iv(g.home.max_x, g.home.max_y),
                          col(t.hover_bg), 3.0f);
    }
    paint_house(dl, g.home, col(home_hover ? t.text : t.text_dim));
}

void paint_wcs_button(ImDrawList* dl, const Rect& r) {
    dl->AddRectFilled(iv(r.min_x, r.min_y), iv(r.max_x, r.max_y), col(rgb(72, 80, 92)), 8.0f);
    text_centred(dl, tr("WCS \xE2\x8C\x84"), 11.5f, (r.min_x + r.max_x) / 2.0f,
                 (r.min_y + r.max_y) / 2.0f, col(rgb(163, 170, 180)));
}

// The drag of the cube widget under way in the frame before, kept under the
// widget's id in the toolkit's storage.
bool drag_started(bool dragging) {
    ImGuiStorage* store = ImGui::GetStateStorage();
    // The key depends on the current id scope, so the caller has to push the same id each frame or
    // the earlier flag is not found.
    const ImGuiID key = ImGui::GetID("##dragging");
    const bool was = store->GetBool(key);
    // The flag is written on every call, including when no drag is under way; that is what lets
    // the next drag be reported as a new one.
    store->SetBool(key, dragging);
    return dragging && !was;
}

} // namespace

// All places follow from the canvas's top right corner. For a canvas from 0,0 to 800,600 the
// centre is 708,82, the face spans 686 to 730 across and 60 to 104 down, and the home square
// starts at 642,16.
CubeGeometry layout(const Rect& canvas) {
    CubeGeometry g;
    const float cx = canvas.max_x - 92.0f;
    const float cy = canvas.min_y + 82.0f;
    g.centre = {cx, cy};
    g.radius = kRadius;
    g.face = around(cx, cy, 22, 22);
    g.home = {cx - 66, cy - 66, cx - 46, cy - 46};
    g.wcs = around(cx, cy + 84, 28, 8);
    // The half size of 68 is the ring radius 58 plus the band of 10, so the widget covers the
    // whole band that hit accepts. A change to either constant must be followed here.
    g.widget = around(cx, cy, 68, 68);
    return g;
}

CubeRegion hit(const CubeGeometry& g, Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return CubeRegion::None;
    // Home is tested before the ring because they overlap: its corner nearest the centre lies
    // about 65 away, which is within 10 of the radius 58.
    if (g.home.contains(p)) return CubeRegion::Home;
    if (g.face.contains(p)) return CubeRegion::Face;
    const double d = std::hypot(p.x - g.centre.x, p.y - g.centre.y);
    if (std::abs(d - g.radius) <= kBand) return CubeRegion::Ring;
    // The gap between face and ring, and the widget's outer corners apart from Home, are no
    // region, although the widget still covers them.
    return CubeRegion::None;
}

Vec2 ucs_origin(const Rect& canvas) {
    return {canvas.min_x + 36.0, canvas.max_y - 34.0};
}

// Uses the same rectangles as the widgets in show and ucs_icon, so the two agree on who owns the
// pointer. The cube's whole square counts, including places where hit finds no region.
bool takes_pointer(const CadApp& app, const Rect& canvas, Vec2 p) {
    if (!app.session.has_document()) return false;
    if (cube_shown(app)) {
        const CubeGeometry g = layout(canvas);
        if (intersect(g.widget, canvas).contains(p) || intersect(g.wcs, canvas).contains(p))
            return true;
    }
    if (app.ui_state.showUcsIcon) {
        const auto [x, y] = ucs_strips(ucs_origin(canvas));
        if (intersect(x, canvas).contains(p) || intersect(y, canvas).contains(p)) return true;
    }
    return false;
}

void show(CadApp& app, const CubeGeometry& g) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect clip = panel_clip(dl);

    bool submitted = false;
    const bool pressed = widget("viewcube", g.widget, clip, false, submitted);
    // Hover is asked for straight after the button is made, since ImGui answers for the last item
    // and a later widget would take its place.
    const bool hovered = submitted && ImGui::IsItemHovered();
    const CubeRegion hover = hovered ? hit(g, pointer()) : CubeRegion::None;
    if (hover != CubeRegion::None) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        switch (hover) {
        case CubeRegion::Face:
            // The translated text is passed as an argument to "%s", so a percent sign in it is not
            // read as a format.
            ImGui::SetTooltip(
                "%s", i18n::shown(tr("Top: plan view of the drawing (zoom extents)")).c_str());
            break;
        case CubeRegion::Home:
            ImGui::SetTooltip("%s", i18n::shown(tr("Home: zoom to the drawing extents")).c_str());
            break;
        case CubeRegion::Ring:
            ImGui::SetTooltip(
                "%s",
                i18n::shown(tr("Compass: view rotation isn't available in the 2D plan view yet"))
                    .c_str());
            break;
        case CubeRegion::None:
            break;
        }
    }

    // The press position decides what a click or drag does; a keyboard
    // activation has none.
    const bool by_pointer = pressed && pointer_click();
    const bool active = submitted && ImGui::IsItemActive();
    // The press position is looked up both while the button is held and on release, because on the
    // release frame the item is no longer active and only by_pointer is true.
    const CubeRegion press =
        (by_pointer || active) ? hit(g, press_position()) : CubeRegion::None;
    const bool dragging = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    // Holds at most one command, which runs at the very end: a command may change the document or
    // hide the cube while this function is still drawing.
    std::optional<std::pair<std::string, json>> pending;
    if (by_pointer && (press == CubeRegion::Face || press == CubeRegion::Home)) {
        pending.emplace("zoom.extents", json::object());
    }
    if (submitted) {
        ImGui::PushID("viewcube");
        // Called before the test below so that it runs in every frame the widget exists; inside
        // the condition, short-circuiting could skip it and leave the stored flag stale.
        const bool drag_begins = drag_started(dragging);
        ImGui::PopID();
        // A press on the ring gives one message, for a click or for the start of a drag. Releasing
        // after a drag adds none, because pointer_click rejects movement beyond the threshold.
        if ((by_pointer || drag_begins) && press == CubeRegion::Ring) app.session.echo(kRingMessage);
    }

    // The context menu records its choice; it runs once the menu is drawn.
    if (submitted && ImGui::BeginPopupContextItem("viewcube_menu")) {
        const std::string home = tr("Home");
        const std::string hide = tr("Hide ViewCube");
        // ImGui takes the id from the part after "###", so the entry keeps its identity when the
        // label is translated.
        if (ImGui::Selectable((i18n::shown(home) + "###viewcube_home").c_str()))
            pending.emplace("zoom.extents", json::object());
        control::record_last_item(home, "selectable", std::nullopt);
        if (ImGui::Selectable((i18n::shown(hide) + "###viewcube_hide").c_str()))
            pending.emplace("ui.toggle.viewcube", json{{"on", false}});
        control::record_last_item(hide, "selectable", std::nullopt);
        ImGui::EndPopup();
    }

    paint_cube(dl, g, hover);

    // The WCS button's widget; the canvas paints the button itself.
    const bool wcs_pressed = widget("viewcube_wcs", g.wcs, clip, false, submitted);
    if (submitted) {
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            ImGui::SetTooltip("%s", i18n::shown(tr("Coordinate system")).c_str());
        }
        ImGui::PushID("viewcube_wcs");
        // The toggle and the menu share this id scope; with the menu outside it, the popup opened
        // here would not be the one drawn. The toggle handles opening, so open_now is false.
        toggle_popup(kUcsPopup, wcs_pressed);
        ucs_menu(app, g.wcs, false);
        ImGui::PopID();
    }

    if (pending) (void)app.run(pending->first, pending->second);
}

void ucs_menu(CadApp& app, const Rect& anchor, bool open_now) {
    if (open_now) ImGui::OpenPopup(kUcsPopup);
    // Below the anchor where the window has room for it, else above it.
    const float display_h = ImGui::GetIO().DisplaySize.y;
    // The menu is allowed 80 units of height. In a window 600 high, an anchor ending at 174 leaves
    // room below, while one ending at 574 would need 654 and so opens upwards.
    const bool below = anchor.max_y + 80.0f <= display_h;
    // The pivot's y of 1 places the menu's bottom edge on the anchor's top edge. The position is
    // set only as the menu appears.
    ImGui::SetNextWindowPos(iv(anchor.min_x, below ? anchor.max_y : anchor.min_y),
                            ImGuiCond_Appearing, ImVec2(0.0f, below ? 0.0f : 1.0f));
    const bool open = ImGui::BeginPopup(kUcsPopup);
    note_popup(open);
    bool hide = false;
    if (open) {
        // The world system is the only one, so the choice changes nothing.
        const std::string world = tr("World (WCS)");
        ImGui::RadioButton((i18n::shown(world) + "###ucs_world").c_str(), true);
        control::record_last_item(world, "radio", true);
        if (ImGui::IsItemHovered()) {
            const std::string tip = tr(
                "Vantor CAD draws in the World Coordinate System; user coordinate systems aren't available yet.");
            ImGui::SetTooltip("%s", i18n::shown(tip).c_str());
        }
        ImGui::Separator();
        const std::string hide_icon = tr("Hide UCS Icon");
        const bool hide_clicked =
            ImGui::Selectable((i18n::shown(hide_icon) + "###ucs_hide").c_str());
        control::record_last_item(hide_icon, "selectable", std::nullopt);
        if (hide_clicked) {
            // The choice is only noted here and the command runs after EndPopup, so the popup is
            // closed properly before the icon's state changes.
            hide = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    if (hide) (void)app.run("ui.toggle.ucsicon", json{{"on", false}});
}

void ucs_icon(CadApp& app, const Rect& canvas) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect clip = panel_clip(dl);
    const Vec2 o = ucs_origin(canvas);
    const auto [x_strip, y_strip] = ucs_strips(o);

    ImGui::PushID("ucs_icon");
    bool x_in = false;
    bool y_in = false;
    // Two strips stand in for the L shape of the axes, leaving the area between them to the
    // canvas. Either mouse button opens the menu.
    bool clicked = widget("ucs_x", x_strip, clip, true, x_in);
    bool hovered = x_in && ImGui::IsItemHovered();
    // The widget call stands before "|| clicked" on purpose: the other way round, a click on the x
    // strip would skip the y strip for that frame.
    clicked = widget("ucs_y", y_strip, clip, true, y_in) || clicked;
    hovered = hovered || (y_in && ImGui::IsItemHovered());
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("%s", i18n::shown(tr("UCS icon: World Coordinate System")).c_str());
        // The highlight is clipped to the canvas and to the clip already in force, so on a small
        // canvas the axes do not spill over its edge.
        dl->PushClipRect(iv(canvas.min_x, canvas.min_y), iv(canvas.max_x, canvas.max_y), true);
        ucs_axes(dl, o, col(theme::Tokens::get().ucs_icon), 2.0f);
        dl->PopClipRect();
    }
    // The bounding box of both strips, so the menu opens clear of the whole icon and not just of
    // the strip that was clicked.
    const Rect anchor{x_strip.min_x, y_strip.min_y, x_strip.max_x, x_strip.max_y};
    ucs_menu(app, anchor, clicked);
    ImGui::PopID();
}

void overlay(CadApp& app, const Rect& canvas) {
    if (!app.session.has_document()) return;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The widgets are placed by moving the window's cursor; later content
    // finds it where it was.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    // The plain icon is drawn first and ucs_icon afterwards, so the thicker hover axes land on top
    // of it.
    if (app.ui_state.showUcsIcon) {
        const ImU32 c = col(theme::Tokens::get().canvas_text_dim);
        const Vec2 o = ucs_origin(canvas);
        const ImVec2 at(static_cast<float>(o.x), static_cast<float>(o.y));
        ucs_axes(dl, o, c, 1.0f);
        // The outline centred on the square's edge.
        const ImVec2 square[] = {ImVec2(at.x - 4.5f, at.y - 4.5f), ImVec2(at.x + 4.5f, at.y - 4.5f),
                                 ImVec2(at.x + 4.5f, at.y + 4.5f), ImVec2(at.x - 4.5f, at.y + 4.5f)};
        dl->AddPolyline(square, 4, c, ImDrawFlags_Closed, 1.0f);
        text_left(dl, tr("X"), 13.0f, at.x + 70, at.y, c);
        const std::string y = tr("Y");
        // AddText places text by its top left corner, so half the width is taken off to centre the
        // letter on the axis, and the font size to put its lower edge 70 above the origin.
        dl->AddText(ImGui::GetFont(), 13.0f,
                    ImVec2(at.x - text_width(y, 13.0f) / 2.0f, at.y - 70 - 13.0f), c, y.c_str());
        ucs_icon(app, canvas);
    }
    if (cube_shown(app)) {
        const CubeGeometry g = layout(canvas);
        // The WCS button is narrower than the cube's widget and lies below it, so the widget's
        // sides and the button's lower edge bound them both.
        const Rect area{g.widget.min_x, g.widget.min_y, g.widget.max_x, g.wcs.max_y};
        // The clip must be set before show, which reads it back through panel_clip and cuts its
        // widgets to it; the nested clip also keeps them inside the panel.
        dl->PushClipRect(iv(area.min_x, area.min_y), iv(area.max_x, area.max_y), true);
        show(app, g);
        paint_wcs_button(dl, g.wcs);
        dl->PopClipRect();
    }
    ImGui::SetCursorScreenPos(cursor);
}

} // namespace zendral_ui::viewcube

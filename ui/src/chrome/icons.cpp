/*
 * Draws the interface's icons as vector artwork on a grid 24 units wide and turns them into
 * painted images and clickable buttons. A Pen scales grid units to the target rectangle and
 * appends to two lists it borrows, one of shapes and one of texts; a switch over the icon chooses
 * the strokes. Painting goes through a cache held per thread and keyed by rectangle, state and
 * theme colours, so an icon that hasn't moved reuses its earlier result. The helper that describes
 * a control works on ImGui's last item and therefore has to follow that item directly.
 */
#include "chrome/icons.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>

#include "../canvas/canvas_paint.hpp"
#include "chrome_paint.hpp"
#include "i18n/rtl.hpp"
#include "icons_art.hpp"
#include "loom_ui/buttons.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::icons {

namespace buttons = loom_ui::buttons;
using zendral_geom::Vec2;

namespace {

using art::faded;
using art::kDegree;

// Alpha 0 means that nothing is to be drawn; the Pen methods test this first and add no shape at
// all.
bool visible(Color32 c) {
    return c.a != 0;
}

} // namespace

// Grid y grows downwards, like the screen's. In a rectangle 48 wide that starts at x 100, grid x
// 12 lands on 100 + 12 * 2 = 124.
Vec2 Pen::at(double x, double y) const {
    const double s = scale();
    return {rect.min_x + x * s, rect.min_y + y * s};
}

// Taken from the width alone, for both axes: 36 wide gives 1.5. In a rectangle that isn't square
// the artwork keeps its proportions and starts from the top left corner, without being centred in
// the height.
double Pen::scale() const {
    return static_cast<double>(rect.width()) / 24.0;
}

// The radius is in grid units and gets scaled, while the stroke width is already in screen units
// and is passed on as it is.
void Pen::c(Color32 color, double cx, double cy, double r) const {
    if (!visible(color) || width <= 0.0f) return;
    painter->push_back(canvas::Circle{at(cx, cy), static_cast<float>(r * scale()), width, color});
}

// Draws in the ink colour; la is the same line in the accent colour.
void Pen::l(double x1, double y1, double x2, double y2) const {
    if (!visible(ink) || width <= 0.0f) return;
    painter->push_back(canvas::Segment{at(x1, y1), at(x2, y2), width, ink});
}

void Pen::la(double x1, double y1, double x2, double y2) const {
    if (!visible(accent) || width <= 0.0f) return;
    painter->push_back(canvas::Segment{at(x1, y1), at(x2, y2), width, accent});
}

// Angles are in degrees and run anticlockwise on the screen from the direction of positive x.
// Swapped ends are allowed, as the step count uses the absolute difference.
void Pen::arc(Color32 color, double cx, double cy, double r, double a0, double a1) const {
    if (!visible(color) || width <= 0.0f) return;
    // One straight piece for each 10 degrees begun, and at least two: 45 degrees gives 5 pieces,
    // 90 gives 9.
    const int n = std::max(2, static_cast<int>(std::ceil(std::abs(a1 - a0) / 10.0)));
    canvas::Path path;
    path.width = width;
    path.color = color;
    // Runs to n inclusive, since n pieces need n + 1 points and the last must fall exactly on a1.
    for (int i = 0; i <= n; ++i) {
        const double t = (a0 + (a1 - a0) * i / n) * kDegree;
        // The sine is subtracted because y grows downwards. With centre (4, 20) and radius 9, the
        // arc from 0 to 45 degrees goes from (13, 20) to about (10.4, 13.6).
        path.points.push_back(at(cx + r * std::cos(t), cy - r * std::sin(t)));
    }
    painter->push_back(std::move(path));
}

// The radius of 1.6 is in grid units, so dots grow with the icon. Being filled, they don't depend
// on the stroke width.
void Pen::dot(double x, double y) const {
    disc(dot_color, x, y, 1.6);
}

// The check for an empty list also protects the front() below, which needs at least one point.
void Pen::poly(const std::vector<Vec2>& pts, bool closed, Color32 color) const {
    if (!visible(color) || width <= 0.0f || pts.empty()) return;
    canvas::Path path;
    path.width = width;
    path.color = color;
    for (const Vec2& p : pts) path.points.push_back(at(p.x, p.y));
    // Closing repeats the first point at the end, so a closed square is stored as five points.
    if (closed) path.points.push_back(path.points.front());
    painter->push_back(std::move(path));
}

// Texts go to a list of their own because paint draws them with the font, after the shapes.
// Without such a list they are dropped. The position is the middle of the text, and the characters
// are copied, so the caller's view may end.
void Pen::text(std::string_view text, Color32 color, double x, double y, double size) const {
    if (glyphs == nullptr || !visible(color) || text.empty()) return;
    glyphs->push_back(
        Glyph{at(x, y), static_cast<float>(size * scale()), color, std::string(text)});
}

// (x, y) is the tip and (dx, dy) the direction it points in, of whatever length. The triangle is 3
// units long and 2.8 wide: direction (0, 5) puts the base corners at (x - 1.4, y - 3) and (x +
// 1.4, y - 3).
void Pen::arrow_tip(Color32 color, double x, double y, double dx, double dy) const {
    if (!visible(color)) return;
    // The lower bound avoids a division by zero; a zero direction then gives three equal corners
    // and so nothing visible.
    const double len = std::max(std::hypot(dx, dy), 0.001);
    const double ux = dx / len;
    const double uy = dy / len;
    const double nx = -uy * 1.4;
    const double ny = ux * 1.4;
    canvas::Mesh m;
    m.vertices = {at(x, y), at(x - 3 * ux + nx, y - 3 * uy + ny),
                  at(x - 3 * ux - nx, y - 3 * uy - ny)};
    m.colors = {color, color, color};
    m.indices = {0, 1, 2};
    painter->push_back(std::move(m));
}

// Both corners go through the grid mapping, so width and height scale too. The stroke width plays
// no part.
void Pen::fill_rect(Color32 color, double x, double y, double w, double h) const {
    if (!visible(color)) return;
    painter->push_back(canvas::FilledRect{at(x, y), at(x + w, y + h), color});
}

void Pen::disc(Color32 color, double cx, double cy, double r) const {
    if (!visible(color)) return;
    // A fan of 12 triangles is round enough at icon sizes.
    constexpr int kSides = 12;
    canvas::Mesh m;
    // Vertex 0 is the centre, shared by all the triangles; the rim takes vertices 1 to 12.
    m.vertices.push_back(at(cx, cy));
    for (int i = 0; i < kSides; ++i) {
        const double t = 2.0 * std::numbers::pi * i / kSides;
        m.vertices.push_back(at(cx + r * std::cos(t), cy + r * std::sin(t)));
    }
    // The mesh carries a colour for each vertex, so the count has to follow the vertices.
    m.colors.assign(m.vertices.size(), color);
    for (std::uint32_t i = 0; i < kSides; ++i) {
        m.indices.push_back(0);
        m.indices.push_back(1 + i);
        // The remainder closes the fan: the last triangle, i = 11, uses vertices 0, 12 and 1.
        m.indices.push_back(1 + (i + 1) % kSides);
    }
    painter->push_back(std::move(m));
}

// Icons up to 16 wide get a stroke of 1, one 20 wide gets 1.25, and from 25.6 on it stays at 1.6.
float stroke_width(float icon_width) {
    return std::clamp(icon_width / 16.0f, 1.0f, 1.6f);
}

namespace {

// Expects a pen whose colours are already dimmed for a disabled icon. The simpler icons are drawn
// here and the two large groups are passed on. Without a default label, a new icon has to be added
// to one of the lists by hand.
void draw(const Pen& p, Icon icon, bool disabled) {
    // Every variant is listed, so that the compiler names an icon without
    // artwork.
    switch (icon) {
    case Icon::New:
    case Icon::Open:
    case Icon::Save:
    case Icon::SaveAs:
    case Icon::Undo:
    case Icon::Redo:
    case Icon::Plot:
    case Icon::Publish:
    case Icon::PageSetup:
    case Icon::Preview:
    case Icon::Import:
    case Icon::Export:
    case Icon::Attach:
    case Icon::Share:
    case Icon::ZoomWindow:
    case Icon::Pan:
    case Icon::Orbit:
    case Icon::ZoomExtents:
    case Icon::Properties:
    case Icon::Blocks:
    case Icon::Layers:
    case Icon::Help:
    case Icon::Line:
    case Icon::Polyline:
    case Icon::Circle:
    case Icon::Arc:
    case Icon::Rectangle:
    case Icon::Polygon:
    case Icon::Ellipse:
    case Icon::Spline:
    case Icon::Point:
    case Icon::ConstructionLine:
    case Icon::Ray:
    case Icon::Donut:
    case Icon::RevisionCloud:
    case Icon::Hatch:
    case Icon::Gradient:
    case Icon::Boundary:
    case Icon::Region:
    case Icon::Wipeout:
    case Icon::Table:
    case Icon::Text:
    case Icon::MText:
        art::files_and_drawing(p, icon);
        return;
    case Icon::Move:
    case Icon::Copy:
    case Icon::Rotate:
    case Icon::Scale:
    case Icon::Mirror:
    case Icon::Offset:
    case Icon::Trim:
    case Icon::Extend:
    case Icon::Fillet:
    case Icon::Chamfer:
    case Icon::Explode:
    case Icon::Erase:
    case Icon::Stretch:
    case Icon::ArrayRect:
    case Icon::ArrayPolar:
    case Icon::Break:
    case Icon::Join:
    case Icon::Lengthen:
    case Icon::MatchProp:
    case Icon::DimLinear:
    case Icon::DimAligned:
    case Icon::DimRadius:
    case Icon::DimDiameter:
    case Icon::DimAngular:
    case Icon::DimArc:
    case Icon::DimOrdinate:
    case Icon::DimBaseline:
    case Icon::DimContinue:
    case Icon::QuickDim:
    case Icon::Multileader:
    case Icon::AddLeader:
    case Icon::RemoveLeader:
    case Icon::AlignLeaders:
    case Icon::CreateBlock:
    case Icon::InsertBlock:
    case Icon::BlockEditor:
    case Icon::DefineAttributes:
    case Icon::LayerProperties:
    case Icon::LayerOff:
    case Icon::LayerIsolate:
    case Icon::LayerFreeze:
    case Icon::LayerLock:
    case Icon::LayerMatch:
    case Icon::LayerMakeCurrent:
    case Icon::LayerPrevious:
    case Icon::LightOn:
    case Icon::LightOff:
    case Icon::Locked:
    case Icon::Unlocked:
    case Icon::Thawed:
    case Icon::Frozen:
    case Icon::AutoConstrain:
    case Icon::Coincident:
    case Icon::Parallel:
    case Icon::Perpendicular:
    case Icon::Horizontal:
    case Icon::Vertical:
    case Icon::Tangent:
    case Icon::Concentric:
    case Icon::Equal:
    case Icon::Padlock:
    case Icon::MeasureDistance:
    case Icon::Ruler:
    case Icon::Area:
    case Icon::List:
    case Icon::PickAdd:
    case Icon::SelectObjects:
    case Icon::QuickSelect:
    case Icon::NewLayer:
    case Icon::DeleteLayer:
    case Icon::SetCurrentLayer:
        // This group also receives the disabled flag itself, besides the dimmed pen.
        art::editing(p, icon, disabled);
        return;
    case Icon::Grid:
        for (int k = 0; k < 4; ++k) {
            // Four lines at 4, 9.33, 14.67 and 20, evenly spaced; each runs from 3 to 21 and so
            // sticks out one unit past the outer ones.
            const double v = 4.0 + k * 16.0 / 3.0;
            p.l(v, 3, v, 21);
            p.l(3, v, 21, v);
        }
        return;
    case Icon::Snap:
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                p.disc(p.ink, 4.0 + i * 16.0 / 3.0, 4.0 + j * 16.0 / 3.0, 1.0);
        return;
    case Icon::Ortho:
        // A right angle with its square mark.
        p.poly({{5, 4}, {5, 19}, {20, 19}}, false, p.ink);
        p.poly({{5, 14}, {10, 14}, {10, 19}}, false, p.accent);
        p.dot(5, 19);
        return;
    case Icon::Polar:
        p.l(4, 20, 21, 20);
        p.la(4, 20, 17, 7);
        // The arc ends on the accent line, which rises 13 units over 13 and so stands at 45
        // degrees.
        p.arc(p.ink, 4, 20, 9, 0, 45);
        p.dot(4, 20);
        return;
    case Icon::ObjectSnap:
        p.poly({{7, 7}, {17, 7}, {17, 17}, {7, 17}}, true, p.ink);
        p.l(12, 2, 12, 7);
        p.l(12, 17, 12, 22);
        p.l(2, 12, 7, 12);
        p.l(17, 12, 22, 12);
        return;
    case Icon::ObjectTracking:
        // A snap marker with the two tracking paths through it.
        p.la(2, 12, 22, 12);
        p.la(12, 2, 12, 22);
        p.poly({{8, 8}, {16, 8}, {16, 16}, {8, 16}}, true, p.ink);
        p.dot(12, 12);
        return;
    case Icon::Lineweight:
        // Bars 1, 2 and 3.5 units thick are filled rectangles, as lines would all take the pen's
        // single width.
        p.fill_rect(p.ink, 4, 5, 16, 1);
        p.fill_rect(p.ink, 4, 10, 16, 2);
        p.fill_rect(p.ink, 4, 16, 16, 3.5);
        return;
    case Icon::Transparency:
        // The faded square from 9 to 15 is exactly where the two outlines overlap. It comes first
        // so that the outlines stay on top.
        p.fill_rect(faded(p.accent, 0.45), 9, 9, 6, 6);
        p.poly({{3, 3}, {15, 3}, {15, 15}, {3, 15}}, true, p.ink);
        p.poly({{9, 9}, {21, 9}, {21, 21}, {9, 21}}, true, p.accent);
        return;
    case Icon::Isometric:
        p.poly({{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}}, true, p.ink);
        p.la(12, 12, 12, 21);
        p.la(12, 12, 4, 7.5);
        p.la(12, 12, 20, 7.5);
        return;
    case Icon::DynamicInput:
        // An input box at the cursor, with its caret.
        p.poly({{3, 7}, {21, 7}, {21, 17}, {3, 17}}, true, p.ink);
        p.la(7, 9.5, 7, 14.5);
        p.l(10, 12, 18, 12);
        return;
    case Icon::QuickProperties:
        p.poly({{4, 4}, {20, 4}, {20, 20}, {4, 20}}, true, p.ink);
        p.l(7, 9, 17, 9);
        p.l(7, 13, 17, 13);
        p.la(7, 17, 13, 17);
        return;
    case Icon::Settings:
        // A gear: a ring with eight teeth round an accent hub.
        p.c(p.ink, 12, 12, 6);
        // Teeth stand 45 degrees apart and reach from the ring at radius 6 out to 9.
        for (int k = 0; k < 8; ++k) {
            const double t = k * 45.0 * kDegree;
            p.l(12 + 6 * std::cos(t), 12 - 6 * std::sin(t), 12 + 9 * std::cos(t),
                12 - 9 * std::sin(t));
        }
        p.c(p.accent, 12, 12, 2.5);
        return;
    case Icon::AnnotationVisibility:
        // An eye.
        p.arc(p.ink, 12, 21, 12, 40, 140);
        // The lower lid mirrors the upper one about y 12. The upper peaks at y 9, the lower
        // bottoms out at y 15, and they cross near x 4 and x 20.
        p.arc(p.ink, 12, 3, 12, 220, 320);
        p.c(p.accent, 12, 12, 3);
        p.dot(12, 12);
        return;
    case Icon::Workspace:
        p.poly({{3, 4}, {21, 4}, {21, 20}, {3, 20}}, true, p.ink);
        p.l(9, 4, 9, 20);
        p.la(9, 10, 21, 10);
        return;
    case Icon::ChevronDown:
        p.poly({{6, 9}, {12, 15}, {18, 9}}, false, p.ink);
        return;
    case Icon::ChevronUp:
        p.poly({{6, 15}, {12, 9}, {18, 15}}, false, p.ink);
        return;
    case Icon::ChevronLeft:
        p.poly({{15, 6}, {9, 12}, {15, 18}}, false, p.ink);
        return;
    case Icon::ChevronRight:
        p.poly({{9, 6}, {15, 12}, {9, 18}}, false, p.ink);
        return;
    case Icon::Plus:
        p.l(12, 4, 12, 20);
        p.l(4, 12, 20, 12);
        return;
    case Icon::Tiles:
        p.poly({{4, 4}, {11, 4}, {11, 11}, {4, 11}}, true, p.ink);
        p.poly({{13, 4}, {20, 4}, {20, 11}, {13, 11}}, true, p.ink);
        p.poly({{4, 13}, {11, 13}, {11, 20}, {4, 20}}, true, p.ink);
        p.poly({{13, 13}, {20, 13}, {20, 20}, {13, 20}}, true, p.accent);
        return;
    case Icon::Close:
        p.l(6, 6, 18, 18);
        p.l(18, 6, 6, 18);
        return;
    case Icon::Find:
        // A magnifier.
        p.c(p.ink, 10, 10, 6);
        p.l(14.5, 14.5, 20, 20);
        return;
    case Icon::Menu:
        p.l(4, 7, 20, 7);
        p.l(4, 12, 20, 12);
        p.l(4, 17, 20, 17);
        return;
    }
}

} // namespace

// The pen holds pointers into the local result, so it must not outlive this call.
Artwork artwork(const canvas::Rect& rect, Icon icon, bool disabled) {
    const theme::Tokens t = theme::Tokens::get();
    Artwork out;
    Pen p;
    p.painter = &out.shapes;
    p.glyphs = &out.glyphs;
    p.rect = rect;
    p.width = stroke_width(rect.width());
    p.ink = t.icon_ink;
    p.accent = t.icon_accent;
    p.dot_color = t.icon_dot;
    // Dimming has to happen before draw, because shapes copy their colour from the pen as they are
    // added.
    if (disabled) {
        p.ink = faded(p.ink, 0.4);
        p.accent = faded(p.accent, 0.4);
        p.dot_color = faded(p.dot_color, 0.4);
    }
    draw(p, icon, disabled);
    return out;
}

// Any texts of the icon are lost here; a caller that needs them has to use artwork.
canvas::Shapes shapes(const canvas::Rect& rect, Icon icon, bool disabled) {
    return artwork(rect, icon, disabled).shapes;
}

namespace {

// What an icon's artwork is made from: the icon, its rectangle to the bit,
// and the colours of the theme it takes.
struct ArtKey {
    Icon icon = Icon::New;
    bool disabled = false;
    // Kept as bit patterns because floats have no total order: a NaN would break the ordering that
    // std::map relies on. The price is that 0 and -0 count as different.
    std::array<std::uint32_t, 4> rect{};
    theme::Theme theme = theme::Theme::Dark;
    std::array<std::uint32_t, 4> colours{};
    // Gives std::map its ordering and compares the members in turn, so a field added here becomes
    // part of the key by itself.
    auto operator<=>(const ArtKey&) const = default;
};

// Packs the four channels without loss, red lowest: r 1, g 2, b 3, a 4 gives 0x04030201. Different
// colours therefore never share a key.
std::uint32_t bits(Color32 c) {
    return std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16 |
           std::uint32_t{c.a} << 24;
}

// Reads the theme at the time of the call, so a change of theme or colour leads to new entries.
// Anything else the artwork comes to depend on must be added here, or paint would go on showing
// stale icons.
ArtKey art_key(const canvas::Rect& rect, Icon icon, bool disabled) {
    const theme::Tokens t = theme::Tokens::get();
    return ArtKey{icon,
                  disabled,
                  {std::bit_cast<std::uint32_t>(rect.min_x), std::bit_cast<std::uint32_t>(rect.min_y),
                   std::bit_cast<std::uint32_t>(rect.max_x), std::bit_cast<std::uint32_t>(rect.max_y)},
                  theme::ACTIVE,
                  {bits(t.icon_ink), bits(t.icon_accent), bits(t.icon_dot), bits(t.chrome_bg)}};
}

// An icon as painted lately: its texts, and the toolkit's output of its
// shapes.
struct KeptIcon {
    std::vector<Glyph> glyphs;
    // Starts empty and is handed to canvas::paint_kept together with a callback that makes the
    // shapes.
    canvas::ListPaint painted;
};

// The icons painted lately: the toolbars and palettes put the same icons in
// the same places frame after frame, and each is made and tessellated once
// rather than in every frame. Kept small, as a window being resized or a
// palette scrolled moves them all.
KeptIcon& kept_icon(const canvas::Rect& rect, Icon icon, bool disabled) {
    constexpr std::size_t kMostKept = 1024;
    // One map for each thread, so no lock is needed, but nothing is shared between threads either.
    thread_local std::map<ArtKey, KeptIcon> kept;
    const ArtKey key = art_key(rect, icon, disabled);
    // The reference stays valid while other icons are added, since map nodes don't move, but not
    // past a clear. Use it before asking for another icon.
    if (const auto it = kept.find(key); it != kept.end()) return it->second;
    // A full cache is emptied at once instead of dropping single entries; icons still in use are
    // made again as they are next painted. Clearing comes before the insertion, so the entry
    // returned survives.
    if (kept.size() >= kMostKept) kept.clear();
    // Just the texts are kept from this artwork; the shapes come from the callback in paint.
    return kept.emplace(key, KeptIcon{artwork(rect, icon, disabled).glyphs, {}}).first->second;
}

} // namespace

// Shapes first, texts over them. The texts are measured and added in each call with the font
// current at that time, so a change of font needs no new cache entry.
void paint(ImDrawList* painter, const canvas::Rect& rect, Icon icon, bool disabled) {
    KeptIcon& kept = kept_icon(rect, icon, disabled);
    canvas::paint_kept(painter, kept.painted, 0,
                       [&] { return artwork(rect, icon, disabled).shapes; });
    const std::vector<Glyph>& glyphs = kept.glyphs;
    ImFont* font = ImGui::GetFont();
    for (const Glyph& g : glyphs) {
        const char* b = g.text.data();
        const char* e = b + g.text.size();
        // The huge width limit and the wrap width of 0 keep the text on one line at its full
        // length.
        const ImVec2 size = font->CalcTextSizeA(g.size, 1e9f, 0.0f, b, e);
        // AddText wants the top left corner, so half the size is taken off: a text 10 by 12
        // centred on (50, 50) starts at (45, 44).
        painter->AddText(font, g.size,
                         ImVec2(static_cast<float>(g.at.x) - size.x / 2.0f,
                                static_cast<float>(g.at.y) - size.y / 2.0f),
                         chrome::detail::col(g.color), b, e);
    }
}

namespace {

// No pressed look, no fill or outline at rest, hover and selected fills,
// corners rounded by 3 and a focus outline 1 wide in the accent colour.
buttons::IconButtonStyle icon_button_style(const theme::Tokens& t) {
    buttons::IconButtonStyle style;
    style.hovered.fill = faded(t.hover_bg, 0.6);
    style.selected.fill = t.selected_bg;
    style.corner_radius = {3, 3, 3, 3};
    style.focus_width = 1.0f;
    style.focus_color = t.accent;
    return style;
}

} // namespace

// Needs a current ImGui window; without one it adds no item and returns an untouched response. The
// label is passed in English and translated here.
ButtonResponse button(Icon icon, std::string_view label, bool selected, float size) {
    ButtonResponse out;
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return out;
    const std::string shown = chrome::detail::tr(label);
    // The surrounding interface is disabled: the icon dims with it.
    const bool disabled = (g->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
    const buttons::IconButtonStyle style = icon_button_style(theme::Tokens::get());
    const buttons::Response r = buttons::IconButton{shown, size, size, style, selected}.show(
        [&](ImDrawList* dl, const loom_ui::ScreenRect& rect) {
            // Leaves 8 percent free on each side: a button of 24 has margins of 1.92 and an icon
            // 20.16 wide.
            const float in = 0.08f * size;
            paint(dl, {rect.min_x + in, rect.min_y + in, rect.max_x - in, rect.max_y - in}, icon,
                  disabled);
        });
    out.clicked = r.clicked;
    out.hovered = r.hovered;
    // Listed under the English label whatever the interface language.
    control::record_last_item(label, "button", selected);
    if (out.hovered) ImGui::SetTooltip("%s", i18n::shown(shown).c_str());
    return out;
}

// Call it straight after the item it describes: the ID and rectangle come from ImGui's last item.
// It may move the focus, draws the focus outline and records the control.
void describe_control(std::string_view label, std::optional<bool> selected, bool tab) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == nullptr || g->CurrentWindow == nullptr) return;
    const ImGuiID id = g->LastItemData.ID;
    const ImRect r = g->LastItemData.Rect;
    // A clicked tab takes the keyboard focus, as a focused tab strip does.
    if (tab && id != 0 && ImGui::IsItemClicked(ImGuiMouseButton_Left))
        ImGui::SetFocusID(id, g->CurrentWindow);
    // An ID of 0 marks an item that can't take the focus. The size check is there because the
    // outline is inset by 2 on each side, which would leave nothing of an item 4 wide or high.
    if (id != 0 && g->NavId == id && g->NavDisableHighlight == false && r.GetWidth() > 4.0f &&
        r.GetHeight() > 4.0f) {
        const Color32 a = theme::Tokens::get().accent;
        g->CurrentWindow->DrawList->AddRect(ImVec2(r.Min.x + 2, r.Min.y + 2),
                                            ImVec2(r.Max.x - 2, r.Max.y - 2),
                                            IM_COL32(a.r, a.g, a.b, a.a), 2.0f, 0, 1.0f);
    }
    // Recorded whether or not the item has the focus, under the label exactly as the caller passed
    // it.
    control::record_last_item(label, tab ? "tab" : "button", selected);
}

} // namespace zendral_ui::icons

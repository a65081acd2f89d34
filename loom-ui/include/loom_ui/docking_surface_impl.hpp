// The definitions of the dock surface's templates (docking_surface.hpp), for
// the code that shows a surface with its panel type. It brings in the
// toolkit's internals.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstddef>
#include <limits>

#include "loom_ui/access.hpp"
#include "loom_ui/docking_model_impl.hpp"
#include "loom_ui/docking_surface.hpp"
#include "loom_ui/docking_targets.hpp"
#include "loom_ui/layout_geometry.hpp"
#include "loom_ui/layout_resize.hpp"
#include "loom_ui/tabs.hpp"

namespace loom_ui::docking::surface {

namespace detail {

// --- Memory kept between frames, per toolkit context ---

// The value stored under `key`, or null.
std::any* memory_find(ImGuiContext* context, ImGuiID key);
// The store keeps std::any values, so a later read has to name exactly the type that was written
// here.
void memory_set(ImGuiContext* context, ImGuiID key, std::any value);
void memory_erase(ImGuiContext* context, ImGuiID key);

// --- Identifiers ---

ImGuiID derive(ImGuiID base, const char* text);
ImGuiID derive_bytes(ImGuiID base, const char* text, const void* data, std::size_t size);
ImGuiID derive_path(ImGuiID base, const char* text, const std::vector<bool>& path);

// Hashes the panel with std::hash, so P needs a specialisation of it, and equal panels get the
// same identifier wherever they are drawn. That is what lets a widget keep its identity while its
// panel changes place in the layout.
template <class P>
ImGuiID derive(ImGuiID base, const char* text, const P& panel) {
    const std::size_t h = std::hash<P>{}(panel);
    return derive_bytes(base, text, &h, sizeof h);
}

// The name of the toolkit window of a floating window with that identifier.
std::string floating_window_name(ImGuiID layer);

// --- Small helpers, compiled once in the library ---

ImU32 col(Color32 c);
// The two rectangle forms differ: a layout Rect holds x, y, width and height, a ScreenRect holds
// two corners. A Rect of 10, 20, 300, 200 covers the screen corners 10, 20 and 310, 220.
ScreenRect to_screen(const Rect& r);
Rect to_layout(const ScreenRect& r);
bool usable(const ScreenRect& r);
// The work area of the main viewport.
ScreenRect screen_rect();
// The style is usable: every size finite, from 0 to 4096, the tab height and
// font size above 0.
bool usable_style(const DockStyle& style);
PanelLimits sanitised(const PanelLimits& limits);
// A press of that toolkit key this frame, hidden from every later reader.
bool take_key_press(ImGuiKey key, bool repeat);
bool key_pressed(ImGuiKey key);
bool in_blocked(std::span<const ScreenRect> blocked, ScreenPoint p);
// Keyboard focus is somewhere in the toolkit.
bool has_focus();
// Shows a handle that senses over the child areas of the current window too:
// the toolkit hovers only the top-most window, and a handle's grab zone
// reaches over the bodies beside it. A popup or another window on top still
// keeps the pointer. Shown before the bodies, the handle also claims the
// pointer ahead of their widgets within its zone, and only there.
layout::resize::Moved show_over_children(const layout::resize::ResizeHandle& handle);
Size2 text_size(const DockStyle& style, std::string_view text);
void draw_text_centred(ImDrawList* dl, const DockStyle& style, const ScreenRect& r,
                       std::string_view text, Color32 colour);

// The area's identifier and a fixed text make the key, so the three stored values of one area stay
// apart, and areas with different identifiers do not share a drag.
inline ImGuiID key_drag(ImGuiID id) {
    return derive(id, "drag");
}
inline ImGuiID key_group_drag(ImGuiID id) {
    return derive(id, "group-drag");
}
inline ImGuiID key_owned(ImGuiID id) {
    return derive(id, "owned-interactions");
}

// Callers use the result without testing it for null, so a list has to be there even for an area
// that has stored none yet.
std::vector<ImGuiID>* owned_list(ImGuiContext* context, ImGuiID id);

// Null when nothing is stored, and also when the stored value has another type, because the
// pointer form of any_cast does not throw. The result points into the store: copy the value before
// erasing the key.
template <class T>
T* stored(ImGuiContext* context, ImGuiID key) {
    std::any* v = memory_find(context, key);
    return v == nullptr ? nullptr : std::any_cast<T>(v);
}

} // namespace detail

// Called by tab() in the frame the drag starts, by which time the pointer may already have left
// the press point. The offset is therefore taken from the press, so that a floated panel stays
// under the point where it was grabbed.
template <class P>
void begin_drag(ImGuiContext* context, std::uint32_t id, const P& panel, const ScreenRect& rect) {
    if (context == nullptr || !detail::usable(rect)) return;
    const ImVec2 press = context->IO.MouseClickedPos[0];
    // The toolkit marks an unknown mouse position with -FLT_MAX, which is finite, so it needs its
    // own test beside isfinite.
    if (!std::isfinite(press.x) || !std::isfinite(press.y) || press.x <= -FLT_MAX ||
        press.y <= -FLT_MAX)
        return;
    const ScreenPoint origin{press.x, press.y};
    // With a rectangle from x 100 to 300, a press at 130 gives an offset of 30, and a press at 90
    // gives 0. The clamp needs a width and height that are not negative, hence the check of the
    // rectangle first.
    const ScreenPoint offset{std::clamp<double>(origin.x - rect.min_x, 0.0, rect.width()),
                             std::clamp<double>(origin.y - rect.min_y, 0.0, rect.height())};
    detail::memory_set(context, detail::key_drag(id), Drag<P>{origin, rect, offset, panel});
}

// The working state of one call of DockArea::show_with_limits.
template <class P>
struct Renderer {
    using N = Node<P>;

    // show_with_limits fills this struct by position, so the order of the fields is part of its
    // use: a field added or moved here must be added or moved in that initialiser too. The
    // references and the span point at the caller's arguments and the DockArea, which outlive the
    // call.
    ImGuiContext* context;
    std::span<const ScreenRect> blocked;
    // Grows while groups and stack entries are drawn, docked ones first and then floating windows
    // from back to front. finish_drag reads it, so it has to run after both.
    std::vector<targets::DropTarget<P>> drop_targets;
    // The widgets of this frame alone. The list in the store may still hold those of the frame
    // before, and is replaced by this one at the end of the call.
    std::vector<ImGuiID> owned;
    DockOutput<P> out;
    ImGuiID id;
    const DockStyle& style;
    const Layout<P>& layout;
    const std::function<std::string(const P&)>& label_of;
    const std::function<Permissions(const P&)>& permissions;
    const std::function<PanelLimits(const P&)>& limits_of;
    DockContent<P>& content;
    std::optional<P> raise;

    // Without a function each panel gets Permissions{}, which no_permission() accepts, so a lone
    // panel is then drawn bare, without a tab strip.
    Permissions perms(const P& panel) const {
        return permissions ? permissions(panel) : Permissions{};
    }
    PanelLimits limits(const P& panel) const {
        return detail::sanitised(limits_of ? limits_of(panel) : PanelLimits{});
    }
    std::string plain_label(const P& panel) const {
        return label_of ? label_of(panel) : std::string();
    }
    // The content may change both text and colour here. Accessibility text for the collapse button
    // uses plain_label instead, which bypasses the content.
    DockText label(const P& panel, Color32 colour) {
        return content.label(panel, plain_label(panel), style, colour);
    }
    std::string drawn(std::string_view text) const {
        return style.drawn_text ? style.drawn_text(text) : std::string(text);
    }
    // A menu text for the toolkit: what is drawn, with an identifier made
    // from the text itself when the two differ.
    std::string menu_text(std::string_view text) const {
        // The toolkit hides a label from the marker on and restarts its identifier hash there, so
        // the drawn words do not enter the identifier. A text "Close" drawn as "esolC" becomes
        // "esolC###Close".
        std::string shown = drawn(text);
        if (shown == text) return shown;
        return shown + "###" + std::string(text);
    }
    static bool no_permission(const Permissions& p) { return p == Permissions{}; }

    // Called before a widget's size or clipping is tested, so that a widget which is out of sight
    // still counts as the area's. It is written to the stored list at once, not just at the end of
    // the frame, because cancel_drag may need to recognise it earlier. Duplicates are skipped, and
    // widgets past the cap are left out of the list.
    void register_interaction(ImGuiID widget) {
        if (std::find(owned.begin(), owned.end(), widget) == owned.end() &&
            owned.size() < kMaxInteractions)
            owned.push_back(widget);
        std::vector<ImGuiID>* list = detail::owned_list(context, id);
        if (std::find(list->begin(), list->end(), widget) == list->end() &&
            list->size() < kMaxInteractions)
            list->push_back(widget);
    }

    template <class A>
    void act(A a) {
        out.actions.push_back(Action<P>{std::move(a)});
    }

    // --- Limits ---

    PanelLimits group_limits(std::span<const P> panels) const {
        constexpr float M = kMaxExtent;
        PanelLimits l{{0.0f, 0.0f}, {M, M}};
        // Tabs share one body area, so the group takes the largest minimum and the smallest
        // maximum. Widths of 100 to 400 and 150 to 300 together give 150 to 300.
        for (const P& p : panels) {
            const PanelLimits pl = limits(p);
            l.min.width = std::max(l.min.width, pl.min.width);
            l.min.height = std::max(l.min.height, pl.min.height);
            l.max.width = std::min(l.max.width, pl.max.width);
            l.max.height = std::min(l.max.height, pl.max.height);
        }
        // Where the ranges do not meet, the minimum wins: a minimum of 200 from one panel and a
        // maximum of 150 from another give 200 for both. Later clamps rely on the minimum not
        // exceeding the maximum.
        if (!panels.empty()) {
            l.min.width = std::max(l.min.width, style.min_extent);
            l.min.height = std::max(l.min.height, style.min_extent);
            l.max.width = std::max(l.max.width, l.min.width);
            l.max.height = std::max(l.max.height, l.min.height);
        }
        // The tab strip adds its height unless group() draws the panel bare. The condition must
        // stay the same as the one there, or the limits would be off by a tab height. With the
        // default style a body minimum of 40 becomes 66.
        if (!(panels.size() == 1 && no_permission(perms(panels[0])))) {
            l.min.height = std::min(l.min.height + style.tab_height, M);
            l.max.height = std::min(l.max.height + style.tab_height, M);
        }
        return l;
    }

    PanelLimits node_limits(const N& node) const {
        constexpr float M = kMaxExtent;
        if (const auto* t = std::get_if<typename N::Tabs>(&node.kind))
            return group_limits(t->panels);
        if (const auto* s = std::get_if<typename N::Stack>(&node.kind)) {
            // Entries lie on top of one another, so widths combine as in a tab group while heights
            // add up: a header for each entry and a body for each open one. Three entries with
            // headers of 26 and one open body of 40 need 118. The maximum height stays at
            // kMaxExtent, and an empty stack is unrestricted.
            PanelLimits l{{0.0f, 0.0f}, {M, M}};
            if (s->entries.empty()) return l;
            double min_h = 0.0;
            l.min.width = style.min_extent;
            for (const StackEntry<P>& e : s->entries) {
                const PanelLimits pl = limits(e.panel);
                l.min.width = std::max(l.min.width, pl.min.width);
                l.max.width = std::min(l.max.width, pl.max.width);
                min_h += style.tab_height;
                if (e.open) min_h += std::max(pl.min.height, style.min_extent);
            }
            l.max.width = std::max(l.max.width, l.min.width);
            l.min.width = std::min(l.min.width, M);
            l.max.width = std::min(l.max.width, M);
            l.min.height = static_cast<float>(std::min(min_h, static_cast<double>(M)));
            return l;
        }
        const auto& sp = std::get<typename N::Split>(node.kind);
        const PanelLimits a = node_limits(*sp.first);
        const PanelLimits b = node_limits(*sp.second);
        PanelLimits l;
        // Along the axis the two sides and the gap add up; across it both share one extent, so the
        // larger minimum and smaller maximum count. Side by side, minimums of 100 by 80 and 150 by
        // 60 with a gap of 4 give 254 by 80. The sum is made in double and capped before it is
        // narrowed.
        auto along = [&](float x, float y) {
            return static_cast<float>(
                std::min(static_cast<double>(x) + y + style.gap, static_cast<double>(M)));
        };
        if (sp.axis == SplitAxis::Horizontal) {
            l.min = {along(a.min.width, b.min.width), std::max(a.min.height, b.min.height)};
            l.max = {along(a.max.width, b.max.width), std::min(a.max.height, b.max.height)};
        } else {
            l.min = {std::max(a.min.width, b.min.width), along(a.min.height, b.min.height)};
            l.max = {std::min(a.max.width, b.max.width), along(a.max.height, b.max.height)};
        }
        // Raises a maximum that fell below the minimum, then caps both at kMaxExtent, so a parent
        // split gets a range that is in order.
        l.max.width = std::min(std::max(l.max.width, l.min.width), M);
        l.max.height = std::min(std::max(l.max.height, l.min.height), M);
        l.min.width = std::min(l.min.width, M);
        l.min.height = std::min(l.min.height, M);
        return l;
    }

    // --- The docked tree ---

    void node(const N& n, const ScreenRect& rect, std::vector<bool>& path) {
        // A subtree without usable room is skipped whole: it draws nothing, registers no widgets
        // and offers no drop target.
        if (!detail::usable(rect)) return;
        if (const auto* t = std::get_if<typename N::Tabs>(&n.kind)) {
            group(t->panels, t->active, rect, false);
        } else if (const auto* s = std::get_if<typename N::Stack>(&n.kind)) {
            stack(s->entries, rect);
        } else {
            split(std::get<typename N::Split>(n.kind), rect, path);
        }
    }

    void split(const typename N::Split& sp, const ScreenRect& rect, std::vector<bool>& path) {
        namespace geo = layout::geometry;
        // The first call turns the stored size into points and yields the length both sides share.
        // The second, further down, places the sides again once the limits have been applied to
        // that size.
        const auto parts = geo::split_rect(rect, sp.axis, sp.size, style.gap, 0.0f);
        if (!parts) return;
        const bool horizontal = sp.axis == SplitAxis::Horizontal;
        const PanelLimits la = node_limits(*sp.first);
        const PanelLimits lb = node_limits(*sp.second);
        const double a_min = horizontal ? la.min.width : la.min.height;
        const double a_max = horizontal ? la.max.width : la.max.height;
        const double b_min = horizontal ? lb.min.width : lb.min.height;
        const double b_max = horizontal ? lb.max.width : lb.max.height;
        const double s = parts->available;
        // When the two minimums do not fit, both shrink by the same factor. With 300 points for
        // minimums of 200 and 200, w is 0.75 and both ends of the range become 150. When they fit,
        // as 40 and 40 do, the range is 40 to 260. The inner max avoids a division by zero.
        const double w = a_min + b_min > s ? s / std::max(a_min + b_min, 1.0) : 1.0;
        const double first_low = std::min(a_min * w, s);
        const double hi_free = std::min(std::max(s - b_min * w, first_low), s);
        // The first side must be large enough that the second stays within its maximum, and must
        // itself stay within its own.
        double lo = std::max(first_low, s - b_max);
        double hi = std::min(hi_free, a_max);
        // Both maximums together may be too small to fill the space: 100 and 100 in 300 points
        // give a low of 200 and a high of 100. The maximums are then dropped and the range from
        // the minimums is used, since the clamps below need low not above high.
        if (lo > hi) {
            lo = first_low;
            hi = hi_free;
        }
        // Limits bend what is drawn, not the stored size. The layout keeps its value until the
        // user moves the handle and the caller applies the action.
        const double extent = std::clamp(static_cast<double>(parts->first_size), lo, hi);
        const auto placed = geo::split_rect(
            rect, sp.axis, SplitSize::fixed_first(static_cast<float>(extent)), style.gap, 0.0f);
        if (!placed) return;

        // The handle before the two sides, so that it, not their bodies'
        // widgets, takes the pointer where its grab zone covers them.
        const ImGuiID handle_id = detail::derive_path(id, "split", path);
        const layout::resize::ResizeHandle handle{layout::resize::Range{placed->first_size,
                                                                        static_cast<float>(lo),
                                                                        static_cast<float>(hi)},
                                                  handle_id,
                                                  style.resize_label,
                                                  placed->handle,
                                                  style.accent,
                                                  style.accent,
                                                  style.accent,
                                                  3.0f,
                                                  8.0f,
                                                  sp.axis};
        // The identifier comes from the path of turns from the root, so a handle keeps its
        // identity while the tree above it keeps its shape.
        register_interaction(handle_id);
        const layout::resize::Moved moved = detail::show_over_children(handle);

        // One vector serves the whole recursion: false stands for the first side, true for the
        // second. It must be popped afterwards so that it names this split again, because the
        // resize action below copies it.
        path.push_back(false);
        node(*sp.first, placed->first, path);
        path.back() = true;
        node(*sp.second, placed->second, path);
        path.pop_back();

        // Its highlight again over whatever the sides painted there.
        const layout::resize::Response& r = moved.response;
        if (r.hovered || r.dragged || r.focused)
            ImGui::GetWindowDrawList()->AddRectFilled(
                ImVec2(placed->handle.min_x, placed->handle.min_y),
                ImVec2(placed->handle.max_x, placed->handle.max_y), detail::col(style.accent));
        if (moved.distance == 0.0f) return;
        // The distance counts from the extent drawn this frame. With an extent of 120, a range of
        // 40 to 260 and a distance of 200, the result is held at 260 and 140 is passed on when the
        // placed size is 120. No action follows if no size can be made from it.
        const double wanted = std::clamp(extent + moved.distance, lo, hi);
        const auto size =
            placed->resized(sp.size, static_cast<float>(wanted - placed->first_size), 0.0f);
        if (size) act(typename Action<P>::ResizeSplit{path, *size});
    }

    void stack(const std::vector<StackEntry<P>>& entries, const ScreenRect& rect) {
        const std::size_t n = entries.size();
        const double h = rect.height();
        // Headers shrink evenly when the stack is too low for them: three headers of 26 in 60
        // points become 20 each, and f, the height left for bodies, is 0. The inner max keeps an
        // empty stack from dividing by zero.
        const double header_h = std::min<double>(
            style.tab_height, h / static_cast<double>(std::max<std::size_t>(n, 1)));
        const double headers = std::min(static_cast<double>(n) * style.tab_height, h);
        const double f = std::max(h - headers, 0.0);
        // Stored heights act as weights, not as points, so the open bodies fill the free height
        // whatever the stack's size. Weights of 40 and 80 in 300 free points give bodies of 100
        // and 200. An entry without a height weighs min_extent, and the floor of 1 keeps the total
        // above 0 once an entry is open.
        std::vector<double> weight(n, 0.0);
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries[i].open) continue;
            weight[i] =
                std::max(static_cast<double>(entries[i].height.value_or(style.min_extent)), 1.0);
            total += weight[i];
        }
        // Each entry's rectangle, then its header and body.
        std::vector<ScreenRect> entry_rect(n), header(n), body(n);
        // Each entry starts where the one before it ended, and its bottom is held at the stack's
        // edge so that rounding cannot push it out.
        double y = rect.min_y;
        for (std::size_t i = 0; i < n; ++i) {
            const double body_h = entries[i].open && total > 0.0 ? weight[i] * f / total : 0.0;
            const double bottom = std::min(y + header_h + body_h, static_cast<double>(rect.max_y));
            entry_rect[i] = {rect.min_x, static_cast<float>(y), rect.max_x,
                             static_cast<float>(bottom)};
            const float header_bottom = static_cast<float>(std::min(y + header_h, bottom));
            header[i] = {rect.min_x, static_cast<float>(y), rect.max_x, header_bottom};
            body[i] = {rect.min_x, header_bottom, rect.max_x, static_cast<float>(bottom)};
            y = bottom;
        }

        // The dividers go first so that they, not the headers below them,
        // take the pointer where both reach; their highlight is painted again
        // once the entries are drawn.
        struct Shown {
            ScreenRect rect;
            bool lit;
        };
        std::vector<Shown> lit;
        if (f > 0.0) {
            // A divider joins an open entry to the next open one and skips closed entries between
            // them. For open, closed, open there is one divider, at the bottom of the first entry,
            // and it resizes the first and third. The last open entry has none.
            for (std::size_t i = 0; i < n; ++i) {
                if (!entries[i].open) continue;
                std::size_t j = i + 1;
                while (j < n && !entries[j].open) ++j;
                if (j == n) break;
                // The slot is added first because divider() fills it through references. Nothing
                // may be added to the vector during that call, as growth would leave the
                // references dangling.
                lit.push_back({{}, false});
                divider(entries[i].panel, entries[j].panel, weight[i], weight[j],
                        total > 0.0 ? f / total : 0.0, entry_rect[i].max_y, rect, lit.back().rect,
                        lit.back().lit);
            }
        }

        for (std::size_t i = 0; i < n; ++i) {
            const StackEntry<P>& e = entries[i];
            if (!detail::usable(entry_rect[i])) continue;
            // The collapse button before the header under it, so that it
            // takes the pointer there; its sign is painted over the header.
            const ScreenRect button{std::max(header[i].max_x - 18.0f, header[i].min_x),
                                    header[i].min_y, header[i].max_x, header[i].max_y};
            const bool toggled = collapse_button(e.panel, e.open, button);
            tab(e.panel, header[i], e.open, entry_rect[i]);
            detail::draw_text_centred(ImGui::GetWindowDrawList(), style, button,
                                      e.open ? "\xE2\x88\x92" : "+", style.text_color);
            if (toggled) act(typename Action<P>::SetStackOpen{e.panel, !e.open});
            if (e.open) contents(e.panel, body[i]);
            // The header serves both as the entry's one tab and as its strip. The fourth value is
            // true because stacks come from the docked tree; group() passes !floating in the same
            // place.
            drop_targets.push_back(targets::DropTarget<P>{{{e.panel, header[i]}},
                                                          entry_rect[i],
                                                          header[i],
                                                          true,
                                                          perms(e.panel).accepts_tabs,
                                                          e.panel});
        }
        for (const Shown& s : lit)
            if (s.lit)
                ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(s.rect.min_x, s.rect.min_y),
                                                          ImVec2(s.rect.max_x, s.rect.max_y),
                                                          detail::col(style.accent));
    }

    bool collapse_button(const P& panel, bool open, const ScreenRect& r) {
        const ImGuiID bid = detail::derive(id, "collapse", panel);
        register_interaction(bid);
        if (!detail::usable(r)) return false;
        const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
        // The toolkit releases an active widget that is not kept alive in a frame. Doing it before
        // ItemAdd keeps a held button active even when it has been clipped away and the function
        // returns early.
        ImGui::KeepAliveID(bid);
        if (!ImGui::ItemAdd(bb, bid)) return false;
        access::describe_last_item(plain_label(panel), "button", open);
        bool hovered = false;
        bool held = false;
        return ImGui::ButtonBehavior(bb, bid, &hovered, &held);
    }

    void divider(const P& upper, const P& lower, double wu, double wl, double k, float edge,
                 const ScreenRect& rect, ScreenRect& strip, bool& shown) {
        // Two points high around the edge between the entries and cut to the stack: an edge at 200
        // gives 199 to 201.
        strip = {rect.min_x, std::max(edge - 1.0f, rect.min_y), rect.max_x,
                 std::min(edge + 1.0f, rect.max_y)};
        // k is points per unit of weight, so P2 is the height the two bodies share. The drag moves
        // height between these two and leaves their sum alone, which keeps the other entries in
        // place.
        const double S = wu + wl;
        const double P2 = k * S;
        const PanelLimits lu = limits(upper);
        const PanelLimits ll = limits(lower);
        const double mu = std::max(lu.min.height, style.min_extent);
        const double Mu = std::max<double>(lu.max.height, mu);
        const double ml = std::max(ll.min.height, style.min_extent);
        const double Ml = std::max<double>(ll.max.height, ml);
        // The same balancing as in split(), with the two bodies as the sides: minimums shrink
        // together when they do not fit, and maximums give way when they would cross.
        const double s = mu + ml > P2 ? P2 / std::max(mu + ml, 1.0) : 1.0;
        const double first_low = std::min(mu * s, P2);
        const double hi_free = std::min(std::max(P2 - ml * s, first_low), P2);
        double lo = std::max(first_low, P2 - Ml);
        double hi = std::min(hi_free, Mu);
        if (lo > hi) {
            lo = first_low;
            hi = hi_free;
        }
        const ImGuiID hid = detail::derive(id, "stack-resize", upper);
        register_interaction(hid);
        const layout::resize::ResizeHandle handle{layout::resize::Range{static_cast<float>(k * wu),
                                                                        static_cast<float>(lo),
                                                                        static_cast<float>(hi)},
                                                  hid,
                                                  style.resize_label,
                                                  strip,
                                                  style.accent,
                                                  style.accent,
                                                  style.accent,
                                                  3.0f,
                                                  8.0f,
                                                  SplitAxis::Vertical};
        const layout::resize::Moved moved = detail::show_over_children(handle);
        shown = moved.response.hovered || moved.response.dragged || moved.response.focused;
        // The test of k guards the division below, which turns points back into weight.
        if (moved.distance == 0.0f || !(k > 0.0)) return;
        const double now = k * wu;
        // With k at 2.5 and weights of 40 and 80, the upper body is 100 points high. Moving the
        // divider by 50 gives it 40 + 50 / 2.5 = 60, and the lower entry gets the remaining 60.
        double upper_w = wu + (std::clamp(now + moved.distance, lo, hi) - now) / k;
        // These bounds keep both weights from 1 to kMaxExtent: the lower one is S less the upper,
        // so the limits of one side follow from those of the other.
        upper_w = std::min(std::max(upper_w, std::max(S - kMaxExtent, 1.0)),
                           std::min(S - 1.0, static_cast<double>(kMaxExtent)));
        const double lower_w = S - upper_w;
        // The two actions belong together. Applying one alone would change the total weight and so
        // shift the other open entries of the stack.
        act(typename Action<P>::ResizeStack{upper, static_cast<float>(upper_w)});
        act(typename Action<P>::ResizeStack{lower, static_cast<float>(lower_w)});
    }

    // --- Groups, tabs and bodies ---

    void group(std::span<const P> panels, std::size_t active, const ScreenRect& r, bool floating) {
        // The index check also turns away an empty group, so the code below and move_grip() may
        // use the first panel freely.
        if (active >= panels.size() || !detail::usable(r)) return;
        const P& shown = panels[active];
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // A lone panel without permissions fills the whole rectangle: no strip, tab, menu or move
        // grip. It still enters the drop targets, but without tabs or a strip and marked as not
        // accepting tabs.
        if (panels.size() == 1 && no_permission(perms(shown))) {
            contents(shown, r);
            drop_targets.push_back(
                targets::DropTarget<P>{{}, r, std::nullopt, !floating, false, shown});
            return;
        }
        const ScreenRect strip{r.min_x, r.min_y, r.max_x,
                               std::min(r.min_y + style.tab_height, r.max_y)};
        dl->AddRectFilled(ImVec2(strip.min_x, strip.min_y), ImVec2(strip.max_x, strip.max_y),
                          detail::col(style.header_fill));
        float start = r.min_x;
        if (floating) {
            // The grip takes the first 12 points of the strip in a floating window, and tabs start
            // after it.
            const ScreenRect grip{r.min_x, strip.min_y, std::min(r.min_x + 12.0f, r.max_x),
                                  strip.max_y};
            move_grip(panels, r, grip);
            start = grip.max_x;
        }
        const float room = std::max(strip.max_x - start, 0.0f);
        float header_w = content.group_header_width(panels, shown, floating, start);
        // The finite test comes before the clamp because a NaN would pass through std::clamp
        // unchanged.
        header_w = std::isfinite(header_w) ? std::clamp(header_w, 0.0f, room) : 0.0f;
        if (header_w > 0.0f) {
            const ScreenRect hr{strip.max_x - header_w, strip.min_y, strip.max_x, strip.max_y};
            // Saved and put back so that the child area does not move the position where the
            // surrounding window places its next item.
            const ImVec2 cursor = ImGui::GetCursorScreenPos();
            ImGui::SetCursorScreenPos(ImVec2(hr.min_x, hr.min_y));
            if (ImGui::BeginChild(detail::derive(id, "header", shown),
                                  ImVec2(hr.width(), hr.height()), false,
                                  ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoScrollWithMouse))
                content.group_header(hr, panels, shown, floating);
            // The toolkit wants EndChild after BeginChild even when that returned false, so it
            // stays outside the condition.
            ImGui::EndChild();
            ImGui::SetCursorScreenPos(cursor);
        }

        std::vector<float> widths;
        widths.reserve(panels.size());
        // Measures the text as it will be drawn, since reordered words may have another width, and
        // adds 24 points of padding.
        for (const P& p : panels)
            widths.push_back(
                detail::text_size(style, drawn(label(p, style.text_color).text)).width + 24.0f);
        const tabs::TabFit fit =
            tabs::fit(widths, active, std::max(room - header_w, 0.0f), 40.0f, 22.0f);

        std::vector<std::pair<P, ScreenRect>> tab_rects;
        // From here on this name hides the method drawn(), which is why the titles are measured
        // before it is declared.
        std::vector<bool> drawn(panels.size(), false);
        float x = start;
        for (const auto& [index, width] : fit.visible) {
            if (index >= panels.size()) continue;
            const ScreenRect t{x, strip.min_y, x + width, strip.max_y};
            tab(panels[index], t, index == active, r);
            tab_rects.emplace_back(panels[index], t);
            drawn[index] = true;
            x += width;
        }
        if (!fit.hidden.empty() && fit.overflow_width > 0.0f)
            overflow(panels, fit.hidden, shown,
                     {x, strip.min_y, x + fit.overflow_width, strip.max_y});
        // Tabs that did not fit are listed with an empty rectangle, so the target still names the
        // whole group although those tabs have no place on screen.
        for (std::size_t i = 0; i < panels.size(); ++i)
            if (!drawn[i]) tab_rects.emplace_back(panels[i], ScreenRect{});
        // The strip handed over begins at the first tab, so a floating window's move grip lies
        // outside it. Whether tabs are accepted is decided by the active panel alone.
        drop_targets.push_back(targets::DropTarget<P>{
            std::move(tab_rects), r, ScreenRect{start, strip.min_y, strip.max_x, strip.max_y},
            !floating, perms(shown).accepts_tabs, shown});
        contents(shown, {r.min_x, strip.max_y, r.max_x, r.max_y});
        outline(r);
    }

    void outline(const ScreenRect& r) {
        const float w = style.separator.width;
        if (!(w > 0.0f)) return;
        ImGui::GetWindowDrawList()->AddRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y),
                                            detail::col(style.separator.color), 0.0f, 0, w);
    }

    void overflow(std::span<const P> panels, const std::vector<std::size_t>& hidden, const P& shown,
                  const ScreenRect& r) {
        const ImGuiID oid = detail::derive(id, "overflow", shown);
        register_interaction(oid);
        if (!detail::usable(r)) return;
        const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
        ImGui::KeepAliveID(oid);
        if (!ImGui::ItemAdd(bb, oid)) return;
        access::describe_last_item(style.panels_label, "button", std::nullopt);
        bool hovered = false;
        bool held = false;
        // Button and popup share one identifier: OpenPopupEx marks it open here, and BeginPopupEx
        // below must be reached in later frames with the same value for the popup to stay. It
        // depends on the active panel, so it changes when another tab becomes active.
        if (ImGui::ButtonBehavior(bb, oid, &hovered, &held)) ImGui::OpenPopupEx(oid);
        if (hovered)
            ImGui::GetWindowDrawList()->AddRectFilled(bb.Min, bb.Max,
                                                      detail::col(style.selected_fill));
        detail::draw_text_centred(ImGui::GetWindowDrawList(), style, r, "\xE2\x80\xA6",
                                  style.text_color);
        ImGui::SetNextWindowPos(ImVec2(r.min_x, r.max_y));
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, 360.0f));
        if (ImGui::BeginPopupEx(oid, ImGuiWindowFlags_AlwaysAutoResize |
                                         ImGuiWindowFlags_NoTitleBar |
                                         ImGuiWindowFlags_NoSavedSettings)) {
            // The popup offers just the tabs that were left out of the strip. A choice is reported
            // both as an action for the layout and in out.activated.
            for (const std::size_t i : hidden) {
                if (i >= panels.size()) continue;
                if (menu_label(panels[i])) {
                    act(typename Action<P>::Activate{panels[i]});
                    out.activated = panels[i];
                    ImGui::CloseCurrentPopup();
                }
            }
            ImGui::EndPopup();
        }
    }

    tabs::Response tab(const P& panel, const ScreenRect& t, bool active, const ScreenRect& g) {
        // Draws the tabs of a group as well as the headers of a stack. t is where the tab itself
        // goes; g is the whole group or entry, which gives a dragged or floated panel its size.
        const Permissions p = perms(panel);
        const DockText text = label(panel, active ? style.text_color : style.weak_text_color);
        const ImGuiID tid = detail::derive(id, "tab", panel);
        const tabs::Tab widget{tid,
                               text.text,
                               tabs::Stroke{1.0f, style.accent},
                               active,
                               {.click = true, .drag = p.movable, .focusable = true}};
        register_interaction(tid);
        const std::string drawn_title = drawn(text.text);
        const tabs::Response r = widget.show_at(t, [&](ImDrawList* dl, const tabs::Response& resp) {
            const Color32 fill = resp.hovered || active ? style.selected_fill : style.header_fill;
            dl->AddRectFilled(ImVec2(t.min_x, t.min_y), ImVec2(t.max_x, t.max_y),
                              detail::col(fill));
            detail::draw_text_centred(dl, style, t, drawn_title, text.color);
        });
        if (r.clicked) {
            // A click counts even on the tab that is already active, so the caller may receive an
            // Activate that changes nothing in the layout.
            act(typename Action<P>::Activate{panel});
            out.activated = panel;
        }
        if (p.movable && r.drag_started) begin_drag(context, id, panel, g);
        // The context popup attaches to the item submitted last, so no other item may come between
        // the tab widget and this call.
        tab_menu(panel, p, g);
        return r;
    }

    void tab_menu(const P& panel, const Permissions& p, const ScreenRect& g) {
        if (!ImGui::BeginPopupContextItem()) return;
        content.panel_menu(panel);
        if (p.movable) {
            if (p.floatable) {
                const DockText t = content.action_label(style.float_label, style, style.text_color);
                if (menu_item(t)) {
                    // The new window keeps the group's size and is shifted so that it does not
                    // hide it exactly: a group at 100, 50 opens at 124, 74, before it is held
                    // inside the screen.
                    const Rect moved{g.min_x + 24.0f, g.min_y + 24.0f, g.width(), g.height()};
                    act(typename Action<P>::Float{panel,
                                                  clamp_float(moved, detail::screen_rect())});
                    ImGui::CloseCurrentPopup();
                }
            }
            const DockText m = content.action_label(style.move_label, style, style.text_color);
            ImGui::PushStyleColor(ImGuiCol_Text, detail::col(m.color));
            ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, 360.0f));
            const bool open = ImGui::BeginMenu(menu_text(m.text).c_str());
            // Popped straight after BeginMenu, whether or not it opened, so that the colour
            // applies to this entry and not to the submenu's contents.
            ImGui::PopStyleColor();
            if (open) {
                for (const P& q : layout.panels()) {
                    // Leaves out the panel itself and those that do not accept tabs, so the
                    // submenu can turn out empty.
                    if (q == panel || !perms(q).accepts_tabs) continue;
                    if (menu_label(q)) {
                        act(typename Action<P>::Move{panel, q, Placement<P>::tab()});
                        ImGui::CloseCurrentPopup();
                    }
                }
                ImGui::EndMenu();
            }
            // Only once the submenu is closed again is its button the last item.
            access::describe_last_item(m.text, "menu", std::nullopt);
        }
        if (p.closable) {
            const DockText t = content.action_label(style.close_label, style, style.text_color);
            if (menu_item(t)) {
                act(typename Action<P>::Close{panel});
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }

    bool menu_item(const DockText& t) {
        ImGui::PushStyleColor(ImGuiCol_Text, detail::col(t.color));
        const bool chosen = ImGui::MenuItem(menu_text(t.text).c_str());
        ImGui::PopStyleColor();
        access::describe_last_item(t.text, "menuitem", std::nullopt);
        return chosen;
    }

    bool menu_label(const P& panel) {
        const DockText t = label(panel, style.text_color);
        const std::size_t h = std::hash<P>{}(panel);
        // Two panels may carry the same label, and the toolkit makes identifiers from labels. The
        // panel's hash, folded to an int, keeps such entries apart.
        ImGui::PushID(static_cast<int>(h ^ (h >> 32)));
        const bool chosen = menu_item(t);
        ImGui::PopID();
        return chosen;
    }

    void contents(const P& panel, const ScreenRect& b) {
        if (!detail::usable(b)) return;
        ImGui::GetWindowDrawList()->AddRectFilled(
            ImVec2(b.min_x, b.min_y), ImVec2(b.max_x, b.max_y), detail::col(style.body_fill));
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        ImGui::SetCursorScreenPos(ImVec2(b.min_x, b.min_y));
        // Read before BeginChild, because after it the current window is the child. The
        // intersection leaves the part of the body that can be seen, and clicks are tested against
        // that.
        const ImRect parent_clip = ImGui::GetCurrentWindow()->ClipRect;
        ImRect clip(b.min_x, b.min_y, b.max_x, b.max_y);
        clip.ClipWithFull(parent_clip);
        if (ImGui::BeginChild(detail::derive(id, "body", panel), ImVec2(b.width(), b.height()),
                              false, ImGuiWindowFlags_NoBackground))
            content.body(panel, b);
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(cursor);
        const ImGuiIO& io = ImGui::GetIO();
        // Reads the raw button rather than an item, so a press on a widget inside the body
        // activates the panel too. It sets just the output and adds no action; a panel drawn later
        // in the frame can replace the value.
        if (io.MouseClicked[0] && clip.GetWidth() > 0.0f && clip.GetHeight() > 0.0f &&
            clip.Contains(io.MousePos))
            out.activated = panel;
    }

    // --- Floating windows and drags ---

    void move_grip(std::span<const P> panels, const ScreenRect& r, const ScreenRect& grip);
    void floating();
    // Senses the window's resize grip and resizes the window; whether it is
    // to be shown lit.
    bool resize_grip(const Floating<P>& window, const ScreenRect& r, const PanelLimits& lim,
                     const ScreenRect& screen);
    // Shared by resize_grip() and floating(), so the zone that senses the pointer and the sign
    // painted on top agree. In a window smaller than 12 points it shrinks to the window.
    static ScreenRect grip_rect(const ScreenRect& r) {
        return {std::max(r.max_x - 12.0f, r.min_x), std::max(r.max_y - 12.0f, r.min_y), r.max_x,
                r.max_y};
    }
    void finish_group_drag();
    void finish_drag();
    void paint_preview(const ScreenRect& rect, const std::optional<ScreenRect>& bar);
    bool applies(const Action<P>& action) const {
        // Tries the action on a copy, as the layout of the caller must stay as it is. This copies
        // the whole layout, so it is used for a finished drop and not while the pointer moves.
        Layout<P> copy = layout;
        return static_cast<bool>(copy.apply_with_permissions(action, permissions));
    }
    bool all_movable(std::span<const P> panels) const {
        return std::all_of(panels.begin(), panels.end(),
                           [&](const P& p) { return perms(p).movable; });
    }
};

// Senses the press and emits the moves; finish_group_drag() ends them. The two share the stored
// GroupDrag, which is made in the frame of the press and marks the move as running.
template <class P>
void Renderer<P>::move_grip(std::span<const P> panels, const ScreenRect& r,
                            const ScreenRect& grip) {
    const ImGuiID gid = detail::derive(id, "move-group", panels[0]);
    register_interaction(gid);
    if (!detail::usable(grip)) return;
    const ImRect bb(grip.min_x, grip.min_y, grip.max_x, grip.max_y);
    ImGui::KeepAliveID(gid);
    if (!ImGui::ItemAdd(bb, gid, nullptr, ImGuiItemFlags_NoNavDefaultFocus)) return;
    access::describe_last_item(style.move_label, "button", std::nullopt);
    bool hovered = false;
    bool held = false;
    ImGui::ButtonBehavior(bb, gid, &hovered, &held);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float cx = (grip.min_x + grip.max_x) * 0.5f;
    const float cy = (grip.min_y + grip.max_y) * 0.5f;
    if (style.separator.width > 0.0f)
        ImGui::GetWindowDrawList()->AddLine(ImVec2(cx, cy - 5.0f), ImVec2(cx, cy + 5.0f),
                                            detail::col(style.separator.color),
                                            style.separator.width);
    const bool dragged =
        held && context->ActiveId == gid && context->ActiveIdSource == ImGuiInputSource_Mouse;
    if (!dragged || !all_movable(panels)) return;
    // The press frame records where the window stood, so that Escape or a loss of focus can put it
    // back. Movement starts with the next frame.
    if (context->ActiveIdIsJustActivated) {
        detail::memory_set(context, detail::key_group_drag(id),
                           GroupDrag<P>{detail::to_layout(r), panels[0]});
        return;
    }
    // The button may still be held after Escape has erased the record. Without this test the
    // window would go on following the pointer.
    if (detail::stored<GroupDrag<P>>(context, detail::key_group_drag(id)) == nullptr) return;
    if (detail::key_pressed(ImGuiKey_Escape) || !detail::has_focus()) return;
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    if (d.x == 0.0f && d.y == 0.0f) return;
    // Adds this frame's pointer movement to the rectangle just drawn, so the window follows only
    // if the caller applies the action before the next frame. A delta of 5, 3 moves a window at
    // 100, 50 to 105, 53.
    const Rect moved{r.min_x + d.x, r.min_y + d.y, r.width(), r.height()};
    act(typename Action<P>::MoveFloating{panels[0], clamp_float(moved, detail::screen_rect())});
}

template <class P>
void Renderer<P>::floating() {
    const ScreenRect screen = detail::screen_rect();
    if (!detail::usable(screen)) return;
    // Back to front as the toolkit last stacked them; new windows last.
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<std::size_t, std::size_t>> order; // (position, window index)
    for (std::size_t i = 0; i < layout.floating.size(); ++i) {
        std::size_t pos = none;
        const Floating<P>& w = layout.floating[i];
        if (!w.panels.empty()) {
            // The toolkit uses the hash of a window's name as its identifier, so a window from an
            // earlier frame is found without being begun.
            const ImGuiID layer = ImHashStr(
                detail::floating_window_name(detail::derive(id, "floating", w.panels[0])).c_str());
            for (int k = 0; k < context->Windows.Size; ++k)
                if (context->Windows[k]->ID == layer) {
                    pos = static_cast<std::size_t>(k);
                    break;
                }
        }
        order.emplace_back(pos, i);
    }
    // The toolkit's list runs from back to front. Windows not found there have the largest
    // position and go last, and the stable sort keeps them in layout order. Drop targets are added
    // in this order too.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [pos, index] : order) {
        const Floating<P>& w = layout.floating[index];
        if (w.panels.empty()) continue;
        const PanelLimits lim = group_limits(w.panels);
        Rect rect = w.rect;
        // Elements 2 and 3 are width and height. group_limits() returns a range in order for a
        // group with panels, as std::clamp requires. clamp_float comes after it, so the screen has
        // the last word over a minimum that is larger.
        rect[2] = std::clamp(rect[2], lim.min.width, lim.max.width);
        rect[3] = std::clamp(rect[3], lim.min.height, lim.max.height);
        rect = clamp_float(rect, screen);
        const ScreenRect r = detail::to_screen(rect);
        const bool raising = raise && docking::detail::holds(w.panels, *raise);

        const std::string name =
            detail::floating_window_name(detail::derive(id, "floating", w.panels[0]));
        // Position and size are set in each frame from the layout, and the flags forbid moving, so
        // the toolkit cannot drift from what the caller holds.
        ImGui::SetNextWindowPos(ImVec2(r.min_x, r.min_y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(r.width(), r.height()), ImGuiCond_Always);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        // Lets a small rectangle through, as the toolkit's own minimum window size could otherwise
        // enlarge it.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                         ImGuiWindowFlags_NoBackground);
        // Begin has read the values by now. Popping them before the contents keeps bodies and
        // menus from inheriting them, and the count must match the pushes above.
        ImGui::PopStyleVar(4);
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        if (raising) ImGui::FocusWindow(window);
        // The grip before the group, so that it, not the body's widgets
        // there, takes the pointer in the corner; its sign goes on top.
        const bool grip_lit = resize_grip(w, r, lim, screen);
        group(w.panels, w.active, r, true);
        if (grip_lit) {
            const ScreenRect grip = grip_rect(r);
            ImGui::GetWindowDrawList()->AddLine(ImVec2(grip.min_x, grip.max_y),
                                                ImVec2(grip.max_x, grip.min_y),
                                                detail::col(style.accent), 2.0f);
        }
        if (raising) {
            // The identifier is derived just as in tab(), with the same text and panel. Changing
            // it in one place would send the focus to a widget that does not exist.
            ImGui::SetFocusID(detail::derive(id, "tab", *raise), window);
            out.activated = *raise;
        }
        // The whole window is one inert item, so nothing scrolls it.
        ImGui::SetCursorScreenPos(ImVec2(r.min_x, r.min_y));
        ImGui::Dummy(ImVec2(r.width(), r.height()));
        ImGui::End();
    }
}

// Takes the pointer and, when focused, the arrow keys, and emits one MoveFloating with the corner
// at the top left unchanged. The result tells the caller to paint the sign, which has to wait
// until the group is drawn.
template <class P>
bool Renderer<P>::resize_grip(const Floating<P>& w, const ScreenRect& r, const PanelLimits& lim,
                              const ScreenRect& screen) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Derived from the toolkit window, not the area, so each floating window has a grip of its
    // own.
    const ImGuiID rid = detail::derive(window->ID, "resize");
    register_interaction(rid);
    const ScreenRect grip = grip_rect(r);
    if (!detail::usable(grip)) return false;
    const ImRect bb(grip.min_x, grip.min_y, grip.max_x, grip.max_y);
    ImGui::KeepAliveID(rid);
    if (!ImGui::ItemAdd(bb, rid, nullptr, ImGuiItemFlags_NoNavDefaultFocus)) return false;
    access::describe_last_item(style.resize_window_label, "splitter", std::nullopt);
    bool hovered = false;
    bool held = false;
    // The body's child area lies over the corner; the grip still takes it.
    ImGui::ButtonBehavior(bb, rid, &hovered, &held, ImGuiButtonFlags_FlattenChildren);
    const bool dragged =
        held && context->ActiveId == rid && context->ActiveIdSource == ImGuiInputSource_Mouse;
    if (hovered || dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
    double dx = 0.0;
    double dy = 0.0;
    // Gives the grip keyboard focus on the press, so the arrow keys can go on resizing after the
    // mouse is released.
    if (dragged && context->ActiveIdIsJustActivated) ImGui::SetFocusID(rid, window);
    // The delta of the press frame belongs to movement before the press, so it is left out.
    if (dragged && !context->ActiveIdIsJustActivated) {
        dx += ImGui::GetIO().MouseDelta.x;
        dy += ImGui::GetIO().MouseDelta.y;
    }
    const bool focused = context->NavWindow == window && context->NavId == rid;
    if (focused) {
        // Arrow keys normally move the focus. The pending move is cancelled, and each press is
        // taken, so that the window resizes and the focus stays. A press or repeat counts 8
        // points.
        if (context->NavMoveSubmitted) ImGui::NavMoveRequestCancel();
        if (detail::take_key_press(ImGuiKey_LeftArrow, true)) dx -= 8.0;
        if (detail::take_key_press(ImGuiKey_RightArrow, true)) dx += 8.0;
        if (detail::take_key_press(ImGuiKey_UpArrow, true)) dy -= 8.0;
        if (detail::take_key_press(ImGuiKey_DownArrow, true)) dy += 8.0;
    }
    const bool lit = hovered || dragged || focused;
    if (dx == 0.0 && dy == 0.0) return lit;
    auto sized = [&](double now, double d, float low, float floor, float high, float room) {
        // Lower bounds first, upper bounds after, so the upper ones win. A width of 300 moved by
        // -280 with a minimum of 100 gives 100; a minimum of 500 on a screen 400 wide gives 400.
        double v = std::max({now + d, static_cast<double>(low), static_cast<double>(floor)});
        v = std::min({v, static_cast<double>(high), static_cast<double>(room)});
        return static_cast<float>(v);
    };
    const float width = sized(r.width(), dx, lim.min.width, 40.0f, lim.max.width, screen.width());
    const float height = sized(r.height(), dy, lim.min.height, style.tab_height + 20.0f,
                               lim.max.height, screen.height());
    act(typename Action<P>::MoveFloating{w.panels[0], Rect{r.min_x, r.min_y, width, height}});
    return lit;
}

template <class P>
void Renderer<P>::finish_group_drag() {
    const GroupDrag<P>* stored = detail::stored<GroupDrag<P>>(context, detail::key_group_drag(id));
    if (stored == nullptr) return;
    // A copy, because the stored value is destroyed by the erase calls below.
    const GroupDrag<P> move = *stored;
    // The window is looked up again in the current layout. If its panel has gone from the floating
    // windows, or one of its panels may no longer move, the record is dropped without an action.
    const auto holder =
        std::find_if(layout.floating.begin(), layout.floating.end(), [&](const Floating<P>& w) {
            return docking::detail::holds(w.panels, move.panel) && all_movable(w.panels);
        });
    if (holder == layout.floating.end()) {
        detail::memory_erase(context, detail::key_group_drag(id));
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const bool escape = detail::key_pressed(ImGuiKey_Escape);
    const bool focus = detail::has_focus();
    const ScreenPoint p{io.MousePos.x, io.MousePos.y};
    const bool known = ImGui::IsMousePosValid() && std::isfinite(p.x) && std::isfinite(p.y);
    // The window returns to where the press found it. move_grip() emits no move in a frame with
    // Escape, so this action is not undone by another one from the grip.
    if (escape) {
        detail::memory_erase(context, detail::key_group_drag(id));
        act(typename Action<P>::MoveFloating{move.panel, move.rect});
        return;
    }
    if (io.MouseDown[0] && focus) {
        // Over a blocked area the window still moves, but it is not reported as moving.
        if (known && !detail::in_blocked(blocked, p)) out.moving = move.panel;
        return;
    }
    detail::memory_erase(context, detail::key_group_drag(id));
    // The button is up or the focus is gone. Lost focus puts the window back like Escape. A
    // release leaves it where it is and reports a drop, unless the pointer is unknown or over a
    // blocked area.
    if (!focus) {
        act(typename Action<P>::MoveFloating{move.panel, move.rect});
    } else if (io.MouseReleased[0] && known && !detail::in_blocked(blocked, p)) {
        out.dropped_window = std::pair<P, ScreenPoint>{move.panel, p};
    }
}

template <class P>
void Renderer<P>::paint_preview(const ScreenRect& rect, const std::optional<ScreenRect>& bar) {
    // The foreground list lies above the windows, so the preview is visible over floating windows
    // and bodies alike.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    Color32 faint = style.accent;
    const double a = style.accent.a / 255.0;
    auto scaled = [&](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(c * a * 0.15), 0L, 255L));
    };
    // Premultiplied channels scaled by 0.15, handed back straight.
    const std::uint8_t alpha = scaled(255);
    faint.a = alpha;
    if (alpha > 0) {
        faint.r = static_cast<std::uint8_t>(
            std::min(255.0, std::round(scaled(style.accent.r) * 255.0 / alpha)));
        faint.g = static_cast<std::uint8_t>(
            std::min(255.0, std::round(scaled(style.accent.g) * 255.0 / alpha)));
        faint.b = static_cast<std::uint8_t>(
            std::min(255.0, std::round(scaled(style.accent.b) * 255.0 / alpha)));
    }
    // Inset by half the border's width of 2, so that the border stays inside the rectangle.
    const ImVec2 a0(rect.min_x + 1.0f, rect.min_y + 1.0f);
    const ImVec2 a1(rect.max_x - 1.0f, rect.max_y - 1.0f);
    dl->AddRectFilled(a0, a1, detail::col(faint));
    dl->AddRect(a0, a1, detail::col(style.accent), 0.0f, 0, 2.0f);
    if (bar)
        dl->AddRectFilled(ImVec2(bar->min_x, bar->min_y), ImVec2(bar->max_x, bar->max_y),
                          detail::col(style.accent));
}

// Runs once the frame's drop targets are complete. While the button is down it paints a preview
// and leaves the layout alone; the release yields at most one action. The stored Drag is what
// carries the gesture from frame to frame.
template <class P>
void Renderer<P>::finish_drag() {
    const Drag<P>* stored = detail::stored<Drag<P>>(context, detail::key_drag(id));
    if (stored == nullptr) return;
    const Drag<P> drag = *stored;
    const ImGuiIO& io = ImGui::GetIO();
    // Taken rather than just read, so that the Escape which ends the drag does not also close
    // something else further on.
    const bool escape = detail::take_key_press(ImGuiKey_Escape, false);
    const bool down = io.MouseDown[0];
    const bool released = io.MouseReleased[0];
    // Neither down nor released means that the release was missed, for example in a frame in which
    // the surface was not shown. The drag then ends without an action, as it does when its panel
    // has left the layout.
    if (escape || !detail::has_focus() || !layout.contains(drag.panel) || (!down && !released)) {
        cancel_drag(context, id);
        return;
    }
    const ScreenPoint p{io.MousePos.x, io.MousePos.y};
    const bool known = ImGui::IsMousePosValid() && std::isfinite(p.x) && std::isfinite(p.y);
    // Over a blocked area the drag pauses: no preview, but it goes on when the pointer leaves. A
    // release there drops nothing.
    if (!known || detail::in_blocked(blocked, p)) {
        if (released) cancel_drag(context, id);
        return;
    }
    const auto drop = targets::resolve_drop<P>(drop_targets, p, drag.panel);
    const Permissions pd = perms(drag.panel);
    // Subtracting the offset keeps the grabbed point under the pointer: with an offset of 30 and
    // the pointer at 500, the left edge is at 470. The preview and the Float action use the same
    // rectangle.
    const Rect float_rect = clamp_float(Rect{static_cast<float>(p.x - drag.offset.x),
                                             static_cast<float>(p.y - drag.offset.y),
                                             drag.rect.width(), drag.rect.height()},
                                        detail::screen_rect());
    if (down && !released) {
        if (drop) {
            paint_preview(drop->preview, drop->insertion_bar);
        } else if (pd.floatable) {
            const ScreenRect r = detail::to_screen(float_rect);
            ImGui::GetForegroundDrawList()->AddRect(ImVec2(r.min_x, r.min_y),
                                                    ImVec2(r.max_x, r.max_y),
                                                    detail::col(style.accent), 0.0f, 0, 2.0f);
        }
        return;
    }
    // Forgotten before the outcome is decided, so the returns below leave no drag behind. The code
    // after it works on the copy.
    cancel_drag(context, id);
    // Less than 2 points from the press to the release counts as a click: a shift of 1, 1 is about
    // 1.4 and is ignored, while 2, 0 is a drop.
    if (std::hypot(p.x - drag.origin.x, p.y - drag.origin.y) < 2.0) return;
    std::optional<Action<P>> produced;
    if (drop) {
        produced = targets::drop_action(*drop, drag.panel);
    } else if (pd.floatable) {
        // Without a drop target, a docked panel floats only when released outside its own group,
        // so a short drag within the group has no effect. A panel that is already in a floating
        // window may float from anywhere.
        const bool in_window =
            std::any_of(layout.floating.begin(), layout.floating.end(), [&](const Floating<P>& w) {
                return docking::detail::holds(w.panels, drag.panel);
            });
        if (!targets::inside(drag.rect, p) || in_window)
            produced = Action<P>{typename Action<P>::Float{drag.panel, float_rect}};
    }
    // The action is tested against the layout and permissions first, so a drop that the layout
    // refuses yields neither an action nor an activation.
    if (produced && applies(*produced)) {
        out.actions.push_back(*produced);
        out.activated = drag.panel;
    }
}

template <class P>
DockOutput<P> DockArea<P>::show_with_limits(const Layout<P>& layout, const DockStyle& style,
                                            const std::function<std::string(const P&)>& label,
                                            const std::function<Permissions(const P&)>& permissions,
                                            const std::function<PanelLimits(const P&)>& limits,
                                            DockContent<P>& content) && {
    DockOutput<P> out;
    ImGuiContext* context = ImGui::GetCurrentContext();
    // No drag can be cancelled here, as there may be no context to hold it. The later failures do
    // cancel it, so that an old drag does not resume once the layout can be drawn again.
    if (context == nullptr || context->CurrentWindow == nullptr) {
        out.error = DockError::InvalidGeometry;
        return out;
    }
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ScreenRect area{start.x, start.y, start.x + avail.x, start.y + avail.y};
    if (DockResult valid = layout.validate(); !valid) {
        cancel_drag(context, id);
        out.error = valid.error();
        return out;
    }
    if (!detail::usable_style(style) || !detail::usable(area)) {
        cancel_drag(context, id);
        out.error = DockError::InvalidGeometry;
        return out;
    }
    Renderer<P> r{context, blocked, {},          {},     {},      id,   style,
                  layout,  label,   permissions, limits, content, raise};
    // The tree draws at absolute positions, so the Dummy afterwards claims the area as one item
    // and moves the cursor past it. Without a root nothing is claimed, and floating windows are
    // still shown.
    if (layout.root) {
        std::vector<bool> path;
        r.node(*layout.root, area, path);
        ImGui::SetCursorScreenPos(start);
        ImGui::Dummy(avail);
    }
    if (detail::usable(detail::screen_rect())) r.floating();
    // The window move comes first because it reads Escape without taking it, while finish_drag()
    // hides the key from later readers. Both need the widgets and drop targets of the finished
    // frame.
    r.finish_group_drag();
    r.finish_drag();
    // A cancelled drag forgot the stored list; this frame's widgets remain.
    *detail::owned_list(context, id) = r.owned;
    r.out.error.reset();
    return std::move(r.out);
}

} // namespace loom_ui::docking::surface

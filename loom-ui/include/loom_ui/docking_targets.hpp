// Where a dragged tab would land on the dock surface. While the surface
// draws, every group and stack entry registers a `DropTarget`; after drawing,
// `resolve_drop` picks the frontmost target under the pointer and says how
// the panel would go there and what to highlight. Plain values in and out:
// nothing here paints or reads input.
//
//   std::vector<targets::DropTarget<Panel>> found;   // filled while drawing
//   if (auto drop = targets::resolve_drop<Panel>(found, pointer, dragged)) {
//       paint_preview(drop->preview, drop->insertion_bar);
//       if (released) try_move(targets::drop_action(*drop, dragged));
//   }
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "loom_ui/docking_model.hpp"
#include "loom_ui/screen.hpp"

namespace loom_ui::docking::targets {

// More targets, or more tabs in the one under the pointer, offer nothing.
inline constexpr std::size_t kMaxTargets = 4096;
inline constexpr std::size_t kMaxTabs = 4096;

// Finite corners, width and height above 0 and at most 1,000,000.
bool usable(const ScreenRect& rect);
// The edges count as inside.
bool inside(const ScreenRect& rect, ScreenPoint p);

// A group or stack entry as it was drawn this frame.
template <class P>
struct DropTarget {
    // The members with the rectangles of their tabs: the drawn tabs left to
    // right, then the members without a visible tab with empty rectangles.
    std::vector<std::pair<P, ScreenRect>> tabs;
    // The whole area of the group or entry.
    ScreenRect bounds;
    // The tab strip or stack header; none for a group drawn without one.
    std::optional<ScreenRect> strip;
    // A drop beside the target splits its group.
    bool allow_sides = false;
    // A drop on the strip or in the centre joins its group.
    bool allow_tabs = false;
    // The panel the resulting move is placed beside.
    P anchor;
};

template <class P>
struct ResolvedDrop {
    Placement<P> placement;
    P anchor;
    // What to highlight: the whole target, or the half a side stands for.
    ScreenRect preview;
    // Where the tab would go, for a drop on a strip.
    std::optional<ScreenRect> insertion_bar;
};

// The side of `rect` that `p` is nearest, when within a quarter of the
// rectangle's extent of it (exactly a quarter counts), else Center; the top
// band `header` high counts as Center. Ties go to Left, Right, Top, Bottom in
// that order. None when the rectangle is unusable, `p` is not finite or not
// inside it, or `header` is negative or not finite.
std::optional<Zone> drop_zone(const ScreenRect& rect, float header, ScreenPoint p);

// Center: the whole rectangle; a side: the half next to it. None for an
// unusable rectangle.
std::optional<ScreenRect> zone_rect(const ScreenRect& rect, Zone zone);

// The drop the pointer at `p` offers for the dragged panel: the last
// registered target whose bounds hold `p` decides alone, even when it offers
// nothing. None when no target takes it, when there are no or too many
// targets, or when the drop would mean nothing (the panel onto the group it
// fills alone, or into the centre of its own group).
template <class P>
std::optional<ResolvedDrop<P>> resolve_drop(std::span<const DropTarget<P>> found, ScreenPoint p,
                                            const P& dragged) {
    if (found.empty() || found.size() > kMaxTargets) return std::nullopt;
    const DropTarget<P>* target = nullptr;
    for (std::size_t i = found.size(); i-- > 0;) {
        if (usable(found[i].bounds) && inside(found[i].bounds, p)) {
            target = &found[i];
            break;
        }
    }
    if (target == nullptr || target->tabs.size() > kMaxTabs) return std::nullopt;

    bool holds_dragged = false;
    bool only_dragged = true;
    for (const auto& [panel, rect] : target->tabs) {
        if (panel == dragged)
            holds_dragged = true;
        else
            only_dragged = false;
    }
    if (target->anchor == dragged && only_dragged) return std::nullopt;

    if (target->strip && usable(*target->strip) && inside(*target->strip, p)) {
        if (!target->allow_tabs) return std::nullopt;
        const ScreenRect& strip = *target->strip;
        std::optional<P> before;
        std::optional<float> bar_x;
        std::optional<float> right_end;
        for (const auto& [panel, rect] : target->tabs) {
            if (!usable(rect)) continue;
            right_end = right_end ? std::max(*right_end, rect.max_x) : rect.max_x;
            const double centre = (static_cast<double>(rect.min_x) + rect.max_x) / 2.0;
            if (!bar_x && centre > p.x) {
                before = panel;
                bar_x = rect.min_x;
            }
        }
        const float x =
            bar_x ? *bar_x : std::clamp(right_end.value_or(strip.min_x), strip.min_x, strip.max_x);
        const ScreenRect bar{std::max(x - 1.0f, strip.min_x), strip.min_y,
                       std::min(x + 1.0f, strip.max_x), strip.max_y};
        return ResolvedDrop<P>{Placement<P>::tab(before), target->anchor, target->bounds, bar};
    }

    Zone zone = Zone::Center;
    if (target->allow_sides) {
        const std::optional<Zone> z = drop_zone(target->bounds, 0.0f, p);
        if (!z) return std::nullopt;
        zone = *z;
    }
    if (zone == Zone::Center && (!target->allow_tabs || holds_dragged)) return std::nullopt;
    const std::optional<ScreenRect> preview = zone_rect(target->bounds, zone);
    if (!preview) return std::nullopt;
    return ResolvedDrop<P>{Placement<P>::split(zone), target->anchor, *preview, std::nullopt};
}

// The move a release makes of the drop: the dragged panel beside the anchor.
template <class P>
Action<P> drop_action(const ResolvedDrop<P>& drop, const P& dragged) {
    return Action<P>{typename Action<P>::Move{dragged, drop.anchor, drop.placement}};
}

} // namespace loom_ui::docking::targets

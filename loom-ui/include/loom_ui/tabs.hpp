// The tabs of a tab strip: which tabs fit in a strip of a given width and how
// wide each one is drawn (`fit`, `squeeze`), and the widget that makes one
// tab interactive and accessible while its caller paints it (`Tab`).
//
//   const tabs::TabFit fit = tabs::fit(natural_widths, active, strip_width, 40.0f, 22.0f);
//   for (const auto& [index, width] : fit.visible) {
//       const tabs::Tab tab{ImGui::GetID(name), name, std::nullopt, index == active,
//                           {.click = true, .drag = true, .focusable = true}};
//       const tabs::Response r = tab.show_at({x, top, x + width, bottom}, paint);
//       x += width;
//   }
//
// Widths are sanitised before use: a width that is not finite counts as 0,
// any other is clamped to 0 … 1,000,000. Sums are taken in double precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loom_ui/colour.hpp"
#include "loom_ui/screen.hpp"

struct ImDrawList;

namespace loom_ui::tabs {

// --- Fitting tabs into a strip ---

struct TabFit {
    // The tabs to draw, in increasing index order, with their widths.
    std::vector<std::pair<std::size_t, float>> visible;
    // The tabs that go into the overflow menu, in increasing index order.
    std::vector<std::size_t> hidden;
    // The room kept for the overflow button; 0 when no tab is hidden.
    float overflow_width = 0.0f;
};

// Every tab at its natural width when they all fit; else every tab squeezed
// toward `min_width` when that fits; else the active tab (an index past the
// end means the last one) and, in index order, every other tab whose
// squeezed width still fits beside the overflow button, the rest hidden.
// Every index lands in exactly one of `visible` and `hidden`, and the visible
// widths add up to at most `available` less `overflow_width`. A single tab
// that does not fit takes the whole width and never overflows.
TabFit fit(std::span<const float> widths, std::size_t active, float available, float min_width,
           float overflow_width);

// The tabs of `indices`, in that order, under one common cap found by
// bisection, so that the widest shrink first and none shrinks below
// `min_width` unless it was narrower to begin with. Laid out against a
// running remainder of `available`, so the widths never add up to more than
// it; when even the minimums do not fit, the last tabs get less, down to 0.
// An index past the end of `widths` is a tab of width 0.
std::vector<std::pair<std::size_t, float>> squeeze(std::span<const float> widths,
                                                   std::span<const std::size_t> indices,
                                                   float available, float min_width);

// --- The tab widget ---

// An outline: its width in points and colour.
struct Stroke {
    float width = 1.0f;
    Color32 color;
};

// What a tab reacts to.
struct Sense {
    bool click = false;     // primary clicks and keyboard activation
    bool drag = false;      // the primary button held and moved
    bool focusable = false; // keyboard focus, by click or by navigation
};

// What the tab did this frame.
struct Response {
    // The rectangle the tab was shown at: all zeros when the given one was
    // unusable.
    ScreenRect rect;
    // The region is enabled and the rectangle usable.
    bool enabled = false;
    bool hovered = false;
    // Pressed and released over the tab without a drag, or activated by
    // keyboard.
    bool clicked = false;
    // The primary button went down on the tab and the pointer moved past the
    // toolkit's drag threshold: `dragged` every frame of the drag,
    // `drag_started` in its first.
    bool dragged = false;
    bool drag_started = false;
    // The tab holds the keyboard focus of its window.
    bool focused = false;
};

// Draws the tab's face into the region's draw list, given its response.
using PaintTab = std::function<void(ImDrawList* painter, const Response& response)>;

struct Tab {
    // The toolkit identifier of the tab's widget and accessible node; 0 is no
    // identity, and such a tab senses nothing.
    std::uint32_t id = 0;
    // The accessible label.
    std::string label;
    // The outline while the tab has keyboard focus; none takes the toolkit
    // style's navigation highlight, 1 point wide.
    std::optional<Stroke> focus_stroke;
    // The shown member of its group; exposed to accessibility.
    bool selected = false;
    Sense sense;

    // Makes the tab interactive over `rect` in the current window, which it
    // senses within the window's clip rectangle, and describes it as a "tab"
    // (access.hpp). A rectangle is usable when its
    // corners are finite and its width and height are above 0 and at most
    // 1,000,000; an unusable one becomes the empty rectangle at the origin:
    // the tab is still created, so its identity persists, but senses nothing
    // and is not painted. A usable tab is painted by `paint` (once), then
    // given its focus outline while its keyboard focus is shown.
    Response show_at(const ScreenRect& rect, const PaintTab& paint) const;
};

} // namespace loom_ui::tabs

// A row of toolbar items that may not all fit: which items a horizontal
// toolbar shows in the width it has, and which go behind its overflow button.
//
//   const auto fit = layout::toolbar::fit_toolbar(widths, row_width, 24.0f, 30.0f);
//   if (!fit) { /* not even the overflow button fits */ }
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace loom_ui::layout::toolbar {

// Which items of a horizontal toolbar are shown and which go behind the
// overflow button.
struct ToolbarFit {
    std::vector<std::pair<std::size_t, float>> visible; // a prefix: (index, width)
    std::vector<std::size_t> hidden;                    // the rest, in order
    float overflow_width = 0.0f;                        // 0 when nothing is hidden
};

// Every item when the widths with a gap between each two fit in `available`;
// else the longest prefix whose widths, each plus one gap, fit in `available`
// less the overflow button, the rest hidden. None when even the button does
// not fit, or when an argument is unusable: more than 4096 items, a width,
// gap or available width that is negative, not finite or over 1,000,000, an
// item or button width that is not above 0.
std::optional<ToolbarFit> fit_toolbar(std::span<const float> widths, float available, float gap,
                                      float overflow_width);

} // namespace loom_ui::layout::toolbar

// The geometry of one split of the docking tree: where its two children and
// the handle strip between them go in a rectangle, and the new size of the
// same kind after the handle was dragged by some distance.
//
//   const auto parts = layout::geometry::split_rect(rect, axis, size, 4.0f, 40.0f);
//   if (parts) { show(first, parts->first); show(second, parts->second); }
//   ...
//   const auto size2 = parts->resized(size, moved, 40.0f);
#pragma once

#include <optional>

#include "loom_ui/docking_model.hpp"
#include "loom_ui/screen.hpp"

namespace loom_ui::layout::geometry {

using docking::SplitAxis;
using docking::SplitSize;

struct SplitLayout {
    ScreenRect first;
    // As wide as the gap along the axis, the whole rectangle across it.
    ScreenRect handle;
    ScreenRect second;
    // The first child's extent along the axis, after clamping.
    float first_size = 0.0f;
    // The extent along the axis less the gap: what the children share.
    float available = 0.0f;

    // The size of the same rule that puts the first child `distance` further
    // along the axis than this layout did, clamped as split_rect clamps. None
    // when the current value, the distance or `min_child` is unusable, or
    // nothing is available to share.
    std::optional<SplitSize> resized(SplitSize current, float distance, float min_child) const;

    friend bool operator==(const SplitLayout&, const SplitLayout&) = default;
};

// Splits `rect` along the axis (Horizontal: first on the left; Vertical:
// first on top). The gap is cut to the extent; the first size the rule asks
// for is kept from min(min_child, available / 2) of either edge, so with
// little room each child gets half. None when a corner, the size value, the
// gap or `min_child` is not finite, the rectangle is inverted, or the gap or
// `min_child` is below zero.
std::optional<SplitLayout> split_rect(const ScreenRect& rect, SplitAxis axis, SplitSize size,
                                      float gap, float min_child);

} // namespace loom_ui::layout::geometry

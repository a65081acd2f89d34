/*
 * Divides a rectangle along one axis into two children with a handle strip between them, and
 * converts a movement of that handle back into a split size. The layout carries the first child's
 * length and the room shared by both children, which is all the reverse step needs from it. Both
 * directions apply the same clamps, and the new size keeps the rule of the old one, so it can go
 * into the next split.
 */
#include "loom_ui/layout_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace loom_ui::layout::geometry {

namespace {

struct Clamps {
    double lo = 0.0;
    double hi = 0.0;
};

// Neither child is squeezed below `min_child` while there is room for both;
// with less, both get half.
Clamps clamps_of(double available, double min_child) {
    // Capping at half keeps lo no greater than hi, which std::clamp requires. With 100 available,
    // a minimum of 30 gives 30 to 70, and a minimum of 80 gives 50 to 50.
    const double lo = std::min(min_child, available * 0.5);
    return {lo, available - lo};
}

} // namespace

std::optional<SplitLayout> split_rect(const ScreenRect& rect, SplitAxis axis, SplitSize size,
                                      float gap, float min_child) {
    if (!std::isfinite(rect.min_x) || !std::isfinite(rect.min_y) || !std::isfinite(rect.max_x) ||
        !std::isfinite(rect.max_y))
        return std::nullopt;
    const float width = rect.width();
    const float height = rect.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.0f || height < 0.0f)
        return std::nullopt;
    if (!std::isfinite(gap) || gap < 0.0f || !std::isfinite(min_child) || min_child < 0.0f ||
        !std::isfinite(size.value))
        return std::nullopt;

    const bool horizontal = axis == SplitAxis::Horizontal;
    const float extent = horizontal ? width : height;
    // An extent of 5 with a gap of 8 gives a handle of 5 and empty children, not negative ones.
    const float used_gap = std::min(gap, extent);
    const float available = extent - used_gap;

    double wanted = 0.0;
    switch (size.rule) {
    case SplitSize::Rule::Ratio:
        wanted = static_cast<double>(size.value) * available;
        break;
    case SplitSize::Rule::FixedFirst:
        wanted = size.value;
        break;
    case SplitSize::Rule::FixedSecond:
        wanted = static_cast<double>(available) - size.value;
        break;
    }
    const Clamps c = clamps_of(available, min_child);
    // Oversized or negative requests end here: with 200 available, FixedSecond 50 wants 150, but a
    // minimum of 60 limits it to 140.
    const float first_size = static_cast<float>(std::clamp(wanted, c.lo, c.hi));

    const float low = horizontal ? rect.min_x : rect.min_y;
    const float high = horizontal ? rect.max_x : rect.max_y;
    // Float rounding of the sum could pass the far edge, so both cuts are held to it.
    const float first_end = std::min(low + first_size, high);
    const float handle_end = std::min(first_end + used_gap, high);

    SplitLayout out{rect, rect, rect, first_size, available};
    if (horizontal) {
        out.first.max_x = first_end;
        out.handle.min_x = first_end;
        out.handle.max_x = handle_end;
        out.second.min_x = handle_end;
    } else {
        out.first.max_y = first_end;
        out.handle.min_y = first_end;
        out.handle.max_y = handle_end;
        out.second.min_y = handle_end;
    }
    return out;
}

std::optional<SplitSize> SplitLayout::resized(SplitSize current, float distance,
                                              float min_child) const {
    // The negated comparison also catches NaN, and a positive room keeps the ratio's division
    // valid.
    if (!std::isfinite(current.value) || !std::isfinite(distance) || !std::isfinite(min_child) ||
        min_child < 0.0f || !(available > 0.0f) || !std::isfinite(available) ||
        !std::isfinite(first_size))
        return std::nullopt;
    const double room = available;
    const Clamps c = clamps_of(room, min_child);
    // Movement starts from the length actually laid out, not from current.value, which may lie
    // beyond the clamps. A first child of 140 in 200, moved by 10 with a minimum of 20, becomes
    // 150: ratio 0.75, or FixedSecond 50.
    const double first = std::clamp(static_cast<double>(first_size) + distance, c.lo, c.hi);
    switch (current.rule) {
    case SplitSize::Rule::Ratio:
        return SplitSize::ratio(static_cast<float>(first / room));
    case SplitSize::Rule::FixedFirst:
        return SplitSize::fixed_first(static_cast<float>(first));
    case SplitSize::Rule::FixedSecond:
        return SplitSize::fixed_second(static_cast<float>(room - first));
    }
    return std::nullopt;
}

} // namespace loom_ui::layout::geometry

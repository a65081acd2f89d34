#include "loom_ui/layout_toolbar.hpp"

#include <cmath>

namespace loom_ui::layout::toolbar {

namespace {

constexpr double kMaxToolbarLength = 1'000'000.0;
constexpr std::size_t kMaxToolbarItems = 4096;

// A finite length from 0 to the limit (negative zero passes).
bool usable_toolbar_length(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= kMaxToolbarLength;
}

} // namespace

std::optional<ToolbarFit> fit_toolbar(std::span<const float> widths, float available, float gap,
                                      float overflow_width) {
    if (widths.size() > kMaxToolbarItems || !usable_toolbar_length(available) ||
        !usable_toolbar_length(gap) || !usable_toolbar_length(overflow_width) ||
        overflow_width <= 0.0f)
        return std::nullopt;
    double needed = 0.0;
    for (const float w : widths) {
        if (!usable_toolbar_length(w) || w <= 0.0f) return std::nullopt;
        needed += w;
    }
    if (widths.size() > 1)
        needed += static_cast<double>(gap) * static_cast<double>(widths.size() - 1);

    ToolbarFit fit;
    if (static_cast<double>(available) >= needed) {
        for (std::size_t i = 0; i < widths.size(); ++i) fit.visible.emplace_back(i, widths[i]);
        return fit;
    }
    if (overflow_width > available) return std::nullopt;
    // Each shown item also pays the gap that separates it from the next one,
    // the last from the overflow button. The walk stops at the first item
    // that does not fit, so a narrower one after it stays hidden too.
    const double budget = static_cast<double>(available) - overflow_width;
    double used = 0.0;
    std::size_t shown = 0;
    while (shown < widths.size()) {
        const double next = used + widths[shown] + gap;
        if (next > budget) break;
        used = next;
        fit.visible.emplace_back(shown, widths[shown]);
        ++shown;
    }
    for (std::size_t i = shown; i < widths.size(); ++i) fit.hidden.push_back(i);
    fit.overflow_width = overflow_width;
    return fit;
}

} // namespace loom_ui::layout::toolbar

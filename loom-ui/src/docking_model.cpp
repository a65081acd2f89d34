/*
 * Gives each docking error its message and decides which sizes, heights and rectangles a layout
 * may hold. The checks refuse NaN and infinities, and they only answer yes or no without altering
 * a value.
 */
#include "loom_ui/docking_model.hpp"

#include <cmath>

namespace loom_ui::docking {

std::string_view message_of(DockError error) {
    switch (error) {
    case DockError::TooLarge:
        return "docking layout exceeds its size or depth limit";
    case DockError::DuplicatePanel:
        return "panel occurs in more than one docking location";
    case DockError::MissingPanel:
        return "source panel is not present in the docking layout";
    case DockError::MissingDestination:
        return "docking destination is no longer present";
    case DockError::ActiveOutOfBounds:
        return "active docking tab is out of bounds";
    case DockError::InvalidGeometry:
        return "docking geometry is not finite and bounded";
    case DockError::UnsupportedPlacement:
        return "docking destination does not support this placement";
    case DockError::NotAllowed:
        return "this panel does not allow the requested docking operation";
    }
    // Reached only by a value that matches no enumerator.
    return "docking operation failed";
}

namespace {

// Finite and from 0 to `limit`; negative zero passes.
bool within(float v, float limit) {
    return std::isfinite(v) && v >= 0.0f && v <= limit;
}

bool bounded(float v) {
    // Tests the magnitude, so coordinates left of or above the origin pass.
    return std::isfinite(v) && std::fabs(v) <= kMaxExtent;
}

} // namespace

bool usable_size(SplitSize size) {
    // The rule sets the limit: 1.5 is refused as a ratio but is fine as a fixed extent.
    return within(size.value, size.rule == SplitSize::Rule::Ratio ? 1.0f : kMaxExtent);
}

bool usable_height(std::optional<float> height) {
    // No height at all is valid; zero is too.
    return !height || within(*height, kMaxExtent);
}

bool usable_rect(const Rect& rect) {
    // The array holds x, y, width and height, not two corners. Unlike a height alone, an extent of
    // zero is refused here.
    const auto [x, y, width, height] = rect;
    return bounded(x) && bounded(y) && bounded(width) && bounded(height) && width > 0.0f &&
           height > 0.0f;
}

} // namespace loom_ui::docking

/*
 * Maps a pointer position over a rectangle to a drop zone, and a zone to the part of that
 * rectangle it covers. Both directions first reject a rectangle that is not finite, is empty or is
 * too large, so the later divisions never meet a zero side. Nothing is remembered between calls.
 */
#include "loom_ui/docking_targets.hpp"

#include <cmath>

namespace loom_ui::docking::targets {

namespace {

constexpr float kMaxRectSide = 1'000'000.0f;

// The part of a rectangle next to a side that chooses that side.
constexpr double kSideBand = 0.25;

} // namespace

bool usable(const ScreenRect& rect) {
    if (!std::isfinite(rect.min_x) || !std::isfinite(rect.min_y) || !std::isfinite(rect.max_x) ||
        !std::isfinite(rect.max_y))
        return false;
    const float w = rect.width();
    const float h = rect.height();
    // The upper bound also rejects a side that overflowed to infinity between two finite edges.
    return w > 0.0f && h > 0.0f && w <= kMaxRectSide && h <= kMaxRectSide;
}

bool inside(const ScreenRect& rect, ScreenPoint p) {
    return rect.min_x <= p.x && p.x <= rect.max_x && rect.min_y <= p.y && p.y <= rect.max_y;
}

std::optional<Zone> drop_zone(const ScreenRect& rect, float header, ScreenPoint p) {
    if (!usable(rect) || !std::isfinite(p.x) || !std::isfinite(p.y) || !inside(rect, p) ||
        !std::isfinite(header) || header < 0.0f)
        return std::nullopt;
    const double width = rect.width();
    const double height = rect.height();
    // Tested before the sides, so the header wins over them. Fractions below still count from the
    // rectangle's top: with height 100 and header 20, only offsets 20 to 25 can give Top.
    if (p.y < rect.min_y + std::min(static_cast<double>(header), height)) return Zone::Center;

    const double fx = (p.x - rect.min_x) / width;
    const double fy = (p.y - rect.min_y) / height;
    Zone zone = Zone::Left;
    double nearest = fx;
    // Strict comparisons let the earlier side keep a tie: fx and fy both 0.1 give Left.
    if (1.0 - fx < nearest) {
        zone = Zone::Right;
        nearest = 1.0 - fx;
    }
    if (fy < nearest) {
        zone = Zone::Top;
        nearest = fy;
    }
    if (1.0 - fy < nearest) {
        zone = Zone::Bottom;
        nearest = 1.0 - fy;
    }
    return nearest > kSideBand ? Zone::Center : zone;
}

std::optional<ScreenRect> zone_rect(const ScreenRect& rect, Zone zone) {
    if (!usable(rect)) return std::nullopt;
    // Summed as double because two large finite edges could overflow a float before the halving.
    const float cx = static_cast<float>((static_cast<double>(rect.min_x) + rect.max_x) / 2.0);
    const float cy = static_cast<float>((static_cast<double>(rect.min_y) + rect.max_y) / 2.0);
    ScreenRect out = rect;
    switch (zone) {
    case Zone::Center:
        break;
    case Zone::Left:
        out.max_x = cx;
        break;
    case Zone::Right:
        out.min_x = cx;
        break;
    case Zone::Top:
        out.max_y = cy;
        break;
    case Zone::Bottom:
        out.min_y = cy;
        break;
    }
    return out;
}

} // namespace loom_ui::docking::targets

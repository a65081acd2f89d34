// The zoom and scroll of a frame's wheel and pinch input, unsmoothed, and the
// smoothing that stands in for a toolkit's own when animations are on.
#include "zendral_ui/canvas/animation.hpp"

#include <cmath>

#include "zendral_base/utf8.hpp"

namespace zendral_ui::animation {

std::optional<AnimationPref> parse(std::string_view text) {
    const std::string_view t = zendral_base::utf8::trim(text);
    for (AnimationPref p : {AnimationPref::System, AnimationPref::On, AnimationPref::Off}) {
        if (zendral_base::utf8::ascii_iequal(t, name_of(p))) return p;
    }
    return std::nullopt;
}

// The system's answer counts only for the System preference, where any nonzero byte means on.
bool enabled(AnimationPref pref, std::uint8_t system_animations) {
    switch (pref) {
    case AnimationPref::On:
        return true;
    case AnimationPref::Off:
        return false;
    case AnimationPref::System:
        return system_animations != 0;
    }
    return true;
}

// One shared modifier is enough, and a pattern with none set matches nothing. A pattern's command
// also accepts ctrl or mac_cmd from the event.
bool matches(const Modifiers& e, const Modifiers& p) {
    return (p.alt && e.alt) || (p.shift && e.shift) || (p.ctrl && e.ctrl) ||
           (p.mac_cmd && e.mac_cmd) || (p.command && (e.mac_cmd || e.command || e.ctrl));
}

Wheel wheel(std::span<const Event> events, const InputOptions& options, float screen_height) {
    float zoom_sum = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;
    for (const Event& ev : events) {
        const auto* w = std::get_if<WheelEvent>(&ev);
        if (w == nullptr || w->phase != WheelPhase::Move) continue;
        float by = 1.0f;
        if (w->unit == WheelUnit::Lines) by = options.line_scroll_points;
        if (w->unit == WheelUnit::Pages) by = screen_height;
        float x = w->dx * by;
        float y = w->dy * by;
        // Zoom input is taken out before scrolling, so one event never does both.
        if (matches(w->mods, options.zoom_modifier)) {
            zoom_sum += x + y;
            continue;
        }
        const bool h = matches(w->mods, options.horizontal_modifier);
        const bool v = matches(w->mods, options.vertical_modifier);
        // With the horizontal modifier alone, (0, 120) becomes (120, 0); with both modifiers or
        // neither, the axes stay as they are.
        if (h && !v) {
            x = x + y;
            y = 0.0f;
        } else if (v && !h) {
            y = x + y;
            x = 0.0f;
        }
        sx += x;
        sy += y;
    }
    Wheel out;
    if (std::isfinite(sx) && std::isfinite(sy)) {
        out.dx = sx;
        out.dy = sy;
    }
    // The exponential makes equal and opposite turns cancel: exponents 0.5 and -0.5 multiply to 1.
    // Overflow to infinity or underflow to zero falls back to 1, no zoom.
    const float z = std::exp(zoom_sum * options.scroll_zoom_speed);
    out.zoom = std::isfinite(z) && z > 0.0f ? z : 1.0f;
    return out;
}

// The first touch zoom present wins, then the smoothed value; only without either are pinch
// factors and wheel zoom multiplied.
float zoom_delta(const FrameInput& input, const InputOptions& options, bool smoothing) {
    for (const std::optional<float>& touch : input.touch_zoom) {
        if (touch) return *touch;
    }
    if (smoothing) return input.smoothed_zoom;
    float product = 1.0f;
    for (const Event& ev : input.events) {
        if (const auto* p = std::get_if<PinchEvent>(&ev)) product *= p->factor;
    }
    product *= wheel(input.events, options, input.screen_height).zoom;
    return std::isfinite(product) && product > 0.0f ? product : 1.0f;
}

// Works in logarithms, so the factors returned over several frames multiply to the whole zoom
// asked for.
float ZoomSmoother::step(float raw, const View& view) {
    // Zoom still owed to a different view is dropped rather than applied to this one.
    if (left_view && *left_view != view) remaining = 0.0;
    left_view.reset();
    if (std::isfinite(raw) && raw > 0.0f) remaining += std::log(static_cast<double>(raw));
    if (!std::isfinite(remaining)) remaining = 0.0;
    double now = remaining * kShare;
    // A remainder below kRest is paid at once, so the smoothing ends instead of shrinking forever.
    if (std::abs(remaining - now) < kRest) now = remaining;
    remaining -= now;
    return static_cast<float>(std::exp(now));
}

} // namespace zendral_ui::animation

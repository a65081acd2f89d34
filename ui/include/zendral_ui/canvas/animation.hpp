// Whether the interface animates, and the zoom of each frame's wheel and
// pinch input with and without smoothing.
//
// With animations on, a zoom gesture is spread over a few frames
// (`ZoomSmoother`); with animations off every frame takes the full zoom of
// its own input at once. Commands never go through here: a zoom run as a
// command sets its view at once, and a smoothed zoom still under way is
// dropped when the view changes under it.
//
//   const bool smooth = animation::enabled(ui_state.animations, system_animations);
//   float f = animation::zoom_delta(input, options, smooth);   // 1: no zoom
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "zendral_ui/app/ui_state.hpp"

namespace zendral_ui::animation {

// "system", "on" or "off", blanks around and ASCII letter case ignored;
// nothing for any other text.
std::optional<AnimationPref> parse(std::string_view text);

// Whether animations are in effect: `On`, or `System` unless the system asks
// to reduce motion (`system_animations` 0; any other value, not yet read
// included, counts as on).
bool enabled(AnimationPref pref, std::uint8_t system_animations);

// Modifier keys of an event, or a pattern of them. `mac_cmd` is the command
// key of a Mac keyboard; `command` the logical command key (the command key
// on macOS, Ctrl elsewhere).
struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool mac_cmd = false;
    bool command = false;
};

// Whether an event's keys match a pattern; a pattern without keys matches
// nothing.
bool matches(const Modifiers& event, const Modifiers& pattern);

enum class WheelUnit : std::uint8_t { Points, Lines, Pages };
enum class WheelPhase : std::uint8_t { Start, Move, End, Cancel };

struct WheelEvent {
    WheelUnit unit = WheelUnit::Points;
    float dx = 0.0f;
    float dy = 0.0f;
    WheelPhase phase = WheelPhase::Move;
    Modifiers mods;
};
struct PinchEvent {
    float factor = 1.0f;
};
// Every other input event of the frame.
struct OtherEvent {};
using Event = std::variant<WheelEvent, PinchEvent, OtherEvent>;

struct InputOptions {
    float line_scroll_points = 50.0f; // points per line
    float scroll_zoom_speed = 1.0f / 200.0f;
    Modifiers zoom_modifier{.command = true};
    Modifiers horizontal_modifier{.shift = true};
    Modifiers vertical_modifier{.alt = true};
};

// The unsmoothed scroll (points) and zoom factor of a list of events.
struct Wheel {
    float dx = 0.0f;
    float dy = 0.0f;
    float zoom = 1.0f;
};
Wheel wheel(std::span<const Event> events, const InputOptions& options, float screen_height);

// What the zoom of one frame is worked out from.
struct FrameInput {
    std::vector<Event> events;
    // The zoom factor of each touch device's multi-touch gesture in progress,
    // in device order; none for a device without one.
    std::vector<std::optional<float>> touch_zoom;
    float smoothed_zoom = 1.0f; // the frame's smoothed zoom factor
    float screen_height = 0.0f;
};

// The zoom factor of this frame, 1 for none: a multi-touch gesture's own
// factor; else, with `smoothing`, the smoothed factor; else the product of
// the frame's pinch factors and its wheel zoom, 1 when that is not a
// positive finite number.
float zoom_delta(const FrameInput& input, const InputOptions& options, bool smoothing);

// The smoothed zoom: each frame takes in the full zoom of its input and
// hands out part of what it holds, so that one wheel step zooms over a few
// frames. It keeps the view it left the last frame at; a view changed
// since by anything else (a zoom command, a pan) drops what is left, so
// that what a command set stays.
struct ZoomSmoother {
    // A view as centre x, centre y and height.
    using View = std::array<double, 3>;
    double remaining = 0.0; // log of the zoom still to give
    std::optional<View> left_view;
    // The fraction of what it holds that each frame hands out; below
    // kRest (as a log) the rest is handed out at once.
    static constexpr double kShare = 0.35;
    static constexpr double kRest = 1e-3;

    // Takes in `raw` (this frame's unsmoothed factor) and returns the factor
    // to apply now; `view` is the view at the start of the frame.
    float step(float raw, const View& view);
    // Records the view the frame left.
    void left(const View& view) { left_view = view; }
    // More is to come in later frames.
    bool busy() const { return remaining != 0.0; }
};

} // namespace zendral_ui::animation

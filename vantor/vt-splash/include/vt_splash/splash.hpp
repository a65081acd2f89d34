// The start-up splash: the product's mark and name, version, stage and
// tagline over the application's window, held for a moment and faded out
// while the application already runs and draws underneath.
//
// `WithSplash` wraps the application the window shell drives: every member
// of the application is passed on unchanged, except the drawing step, which
// paints the splash on top of the application's own drawing until the splash
// is over.
//
//   vt_splash::WithSplash w{app, vt_splash::Splash::make(text)};
//   w.with_art(painter, reduce_motion);
//   shell::run(options, [&](auto&) { return vt_splash::shell_app(std::move(w)); });
#pragma once

#include <chrono>
#include <optional>

#include "vt_splash/art_paint.hpp"
#include "zendral_ui/shell.hpp"

namespace vt_splash {

using Clock = std::chrono::steady_clock;

// Seconds the splash stays fully opaque from its first painted frame, and
// seconds its fade takes.
inline constexpr double kHold = 1.4;
inline constexpr double kFade = 0.35;

// Seconds between two frames of the splash's animation: the pace of a
// common display.
inline constexpr double kFrameSeconds = 1.0 / 60.0;
// The fixed brand line near the bottom of the splash.
inline constexpr const char* kProductLine = "A Vantor product";

// The variable that switches the splash off.
inline constexpr const char* kNoSplashVariable = "VT_NO_SPLASH";

// Whether a value of `VT_NO_SPLASH` switches the splash off: unset, empty and
// "0" leave it on, anything else (also "false" or "00") turns it off.
bool no_splash_value(const char* value);

struct Splash {
    std::optional<Clock::time_point> start;      // the first painted frame
    std::optional<Clock::time_point> fade_start; // unset: start + kHold
    ArtPainter art;                              // none: the built-in monogram tile
    bool reduce_motion = false;
    SplashText text;
    bool done = false; // over (or switched off); never painted again

    // A splash not started yet; already done when `VT_NO_SPLASH` says so.
    static Splash make(SplashText text);

    // The opacity of the frame at `now`, starting the clock on the first call;
    // none once the splash is over (which marks it done).
    std::optional<float> advance(Clock::time_point now);

    // Seconds from `now` to the frame the splash needs next: its
    // animation's pace, or the start of the fade while it holds still.
    double next_frame_in(Clock::time_point now) const;
    // A click or a key press at `now`: during the hold the fade begins at
    // once; later it changes nothing.
    void skip(Clock::time_point now);

    // Paints one frame over whatever the frame drew so far, takes the
    // frame's clicks and key presses as a skip, and asks for the next frame
    // (`next_frame_in`) while it animates. Needs a toolkit frame in progress. Returns whether
    // it painted.
    bool paint_at(zendral_ui::Frame& frame, Clock::time_point now);
};

struct WithSplash {
    zendral_ui::ShellApp app;
    Splash splash;

    // Sets the art painter and the reduce-motion flag, replacing earlier ones.
    WithSplash& with_art(ArtPainter painter, bool reduce_motion);
};

// The application the shell drives: a copy of the wrapped one whose drawing
// step also paints the splash (with the current monotonic time) until the
// splash is done; every other member is the wrapped application's own.
zendral_ui::ShellApp shell_app(WithSplash wrapper);

} // namespace vt_splash

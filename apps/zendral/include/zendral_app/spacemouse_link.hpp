// The link to a 3D mouse through the spacenav daemon: started once at
// start-up, polled once per frame. It keeps the interface's 3D-mouse state
// (status, device name, detail) up to date, turns the cap's motion into
// navigation frames run through "ui.spacemouse.navigate", and the device's
// buttons into zoom extents (left) and a calibration request (right).
//
// Without a running daemon the status is "searching"; the link tries again
// every few seconds, so a daemon started later is found.
//
//   SpaceMouseLink link = SpaceMouseLink::start();
//   link.poll(app, frame.input.focused);   // every frame
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "zendral_ui/app.hpp"
#include "zendral_ui/platform/spacemouse.hpp"
#include "zendral_ui/shell_watch.hpp"

namespace zendral {

// The cap's displacement as the daemon reports it: translation x, y, z and
// rotation x, y, z (y up, z toward the user).
using Motion = std::array<int, 6>;

// A navigation frame: pan as fractions of the visible width and height, and
// a zoom factor (above 1 zooms in).
struct NavFrame {
    double pan_x = 0.0;
    double pan_y = 0.0;
    double zoom = 1.0;
};

// The frame one motion sample gives with the settings, the resting offset
// taken off; none when the cap is at rest (within the dead zone). Sideways
// motion pans by panSpeed, pushing, pulling and twisting zoom by zoomSpeed,
// reversed by reverseZoom; the frame is always within the navigation limits.
std::optional<NavFrame> nav_frame(const Motion& motion, const Motion& rest,
                                  const zendral_ui::spacemouse::Settings& settings);

// Whether a press of the left button may zoom to the extents now: navigation
// enabled, the window focused, no start page, dialog, close prompt or popup,
// and a canvas laid out.
bool extents_allowed(const zendral_ui::CadApp& app, bool window_focused, bool popup_open);

class SpaceMouseLink {
  public:
    // Tries to reach the daemon.
    static SpaceMouseLink start();
    SpaceMouseLink(SpaceMouseLink&& other) noexcept;
    SpaceMouseLink& operator=(SpaceMouseLink&& other) noexcept;
    SpaceMouseLink(const SpaceMouseLink&) = delete;
    SpaceMouseLink& operator=(const SpaceMouseLink&) = delete;
    ~SpaceMouseLink();

    zendral_ui::spacemouse::Status status() const { return status_; }

    // On the interface thread, inside a frame: reads what the daemon sent.
    // While the cap is held (or calibrating) the next frame must come soon;
    // the seconds until it, none otherwise.
    std::optional<double> poll(zendral_ui::CadApp& app, bool window_focused);
    // On the interface thread, between frames: the daemon's messages do not
    // wake the window, so the socket is looked at a little while a device is
    // connected, and the daemon tried again every few seconds while
    // searching. A frame is asked for when a message waits or a device was
    // reached.
    zendral_ui::shell::Watch watch();

  private:
    SpaceMouseLink() = default;
    void try_open();
    void close_link(zendral_ui::spacemouse::Status status);

    bool open_ = false;
    zendral_ui::spacemouse::Status status_ = zendral_ui::spacemouse::Status::Unavailable;
    std::optional<std::string> device_;
    std::optional<std::string> detail_;
    std::chrono::steady_clock::time_point next_try_{};
    // Calibration: the cap's resting position is the last sample seen while
    // the user keeps it released.
    Motion rest_{};
    Motion last_{};
    // The cap's position as last reported: it keeps navigating while held.
    Motion held_{};
    std::optional<std::chrono::steady_clock::time_point> calibrate_until_;
    bool left_pressed_ = false;
};

} // namespace zendral

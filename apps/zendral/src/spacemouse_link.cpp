#include "zendral_app/spacemouse_link.hpp"

#include <poll.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

// The library's header brings in Xlib, whose macros (Status, Bool, None...)
// clash with our names; included last, and the clashing ones taken back.
#include <spnav.h>
#undef Status
#undef Bool
#undef None
#undef True
#undef False
#undef Success
#undef Always

namespace zendral {

namespace sm = zendral_ui::spacemouse;
using nlohmann::json;

namespace {

// The daemon reports displacements of about ±350 at full deflection.
constexpr double kFullScale = 350.0;
// Below this much displacement the cap counts as at rest.
constexpr int kDeadZone = 12;
// At full deflection and speed 1: the share of the view panned per frame,
// and the logarithm of the zoom factor per frame.
constexpr double kPanPerFrame = 0.02;
constexpr double kZoomPerFrame = 0.03;
constexpr auto kRetry = std::chrono::seconds(3);
constexpr const char* kDaemonSocket = "/var/run/spnav.sock";
constexpr auto kCalibration = std::chrono::milliseconds(800);

double axis(const Motion& m, const Motion& rest, std::size_t i) {
    const int v = m[i] - rest[i];
    if (std::abs(v) < kDeadZone) return 0.0;
    return std::clamp(v / kFullScale, -1.0, 1.0);
}

} // namespace

std::optional<NavFrame> nav_frame(const Motion& motion, const Motion& rest,
                                  const sm::Settings& settings) {
    // Sideways (x and z) pans; pushing down (y) and twisting about the
    // vertical axis (ry) zoom in.
    const double tx = axis(motion, rest, 0);
    const double ty = axis(motion, rest, 1);
    const double tz = axis(motion, rest, 2);
    const double ry = axis(motion, rest, 4);
    if (tx == 0.0 && ty == 0.0 && tz == 0.0 && ry == 0.0) return std::nullopt;
    // Speeds outside their range never reach the settings; clamped anyway so
    // the frame stays within the navigation limits.
    const double pan_speed = std::clamp(settings.panSpeed, 0.1, 3.0);
    const double zoom_speed = std::clamp(settings.zoomSpeed, 0.1, 3.0);
    NavFrame f;
    // The drawing follows the cap: right moves it right, away moves it up.
    f.pan_x = std::clamp(tx * kPanPerFrame * pan_speed, -0.25, 0.25);
    f.pan_y = std::clamp(-tz * kPanPerFrame * pan_speed, -0.25, 0.25);
    double amount = std::clamp(-ty - ry, -1.0, 1.0);
    if (settings.reverseZoom) amount = -amount;
    f.zoom = std::clamp(std::exp(amount * kZoomPerFrame * zoom_speed), 0.5, 2.0);
    return f;
}

bool extents_allowed(const zendral_ui::CadApp& app, bool window_focused, bool popup_open) {
    const bool start_page = app.ui_state.startTab || !app.session.has_document();
    return app.spacemouse.settings.enabled && window_focused && !start_page &&
           !app.ui_state.dialog && !app.closing && app.canvas.shown && !popup_open;
}

SpaceMouseLink SpaceMouseLink::start() {
    SpaceMouseLink link;
    link.try_open();
    return link;
}

SpaceMouseLink::SpaceMouseLink(SpaceMouseLink&& other) noexcept {
    *this = std::move(other);
}

SpaceMouseLink& SpaceMouseLink::operator=(SpaceMouseLink&& other) noexcept {
    if (this == &other) return *this;
    if (open_) spnav_close();
    open_ = std::exchange(other.open_, false);
    status_ = other.status_;
    device_ = std::move(other.device_);
    detail_ = std::move(other.detail_);
    next_try_ = other.next_try_;
    rest_ = other.rest_;
    last_ = other.last_;
    held_ = other.held_;
    calibrate_until_ = other.calibrate_until_;
    left_pressed_ = other.left_pressed_;
    return *this;
}

SpaceMouseLink::~SpaceMouseLink() {
    if (open_) spnav_close();
}

void SpaceMouseLink::try_open() {
    next_try_ = std::chrono::steady_clock::now() + kRetry;
    // The daemon listens on this socket. Without it there is nothing to
    // reach, and a failed open leaves a small allocation of the library's
    // behind, so it is not tried every few seconds in vain.
    std::error_code ec;
    const bool listening =
        std::filesystem::is_socket(std::filesystem::status(kDaemonSocket, ec));
    if (!listening || spnav_open() == -1) {
        // No daemon to talk to; keep looking.
        if (status_ != sm::Status::Disconnected) status_ = sm::Status::Searching;
        return;
    }
    open_ = true;
    status_ = sm::Status::Connected;
    char name[128] = {};
    // Older daemons do not name the device.
    if (spnav_dev_name(name, static_cast<int>(sizeof name)) > 0 && name[0] != '\0')
        device_ = std::string(name);
    detail_.reset();
}

void SpaceMouseLink::close_link(sm::Status status) {
    if (open_) spnav_close();
    open_ = false;
    status_ = status;
    device_.reset();
    calibrate_until_.reset();
    held_ = {};
    next_try_ = std::chrono::steady_clock::now() + kRetry;
}

zendral_ui::shell::Watch SpaceMouseLink::watch() {
    const auto now = std::chrono::steady_clock::now();
    zendral_ui::shell::Watch look;
    if (!open_ && now >= next_try_) {
        try_open();
        look.frame = open_; // the interface tells of the device
    }
    if (open_) {
        pollfd pfd{spnav_fd(), POLLIN, 0};
        if (pfd.fd < 0 || ::poll(&pfd, 1, 0) > 0) look.frame = true; // a message or a hang-up
        look.again = 0.05;
    } else {
        look.again = std::max(std::chrono::duration<double>(next_try_ - now).count(), 0.05);
    }
    return look;
}

std::optional<double> SpaceMouseLink::poll(zendral_ui::CadApp& app, bool window_focused) {
    const auto now = std::chrono::steady_clock::now();
    sm::State& state = app.spacemouse;

    // A calibration request from the interface.
    if (state.calibration_requested) {
        state.calibration_requested = false;
        if (open_) {
            calibrate_until_ = now + kCalibration;
            last_ = {};
            held_ = {};
            status_ = sm::Status::Calibrating;
        }
    }

    if (!open_ && now >= next_try_) try_open();

    std::optional<Motion> motion;
    bool left = false;
    bool right = false;
    if (open_) {
        // A daemon that went away hangs up the socket.
        pollfd pfd{spnav_fd(), POLLIN, 0};
        if (pfd.fd < 0 || (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0)) {
            close_link(sm::Status::Disconnected);
        } else {
            spnav_event ev{};
            while (spnav_poll_event(&ev) > 0) {
                if (ev.type == SPNAV_EVENT_MOTION) {
                    motion = Motion{ev.motion.x,  ev.motion.y,  ev.motion.z,
                                    ev.motion.rx, ev.motion.ry, ev.motion.rz};
                } else if (ev.type == SPNAV_EVENT_BUTTON && ev.button.press != 0) {
                    if (ev.button.bnum == 0) left = true;
                    if (ev.button.bnum == 1) right = true;
                }
            }
        }
    }

    if (calibrate_until_) {
        if (motion) last_ = *motion;
        motion.reset();
        if (now >= *calibrate_until_) {
            rest_ = last_;
            calibrate_until_.reset();
            status_ = sm::Status::Connected;
        }
    }
    if (right && open_) state.calibration_requested = true;
    if (left) left_pressed_ = true;

    // What the link knows goes to the interface; a change worth telling is
    // shown in the status line.
    const bool changed =
        state.status != status_ || state.device != device_ || state.detail != detail_;
    state.status = status_;
    state.device = device_;
    state.detail = detail_;
    if (changed && status_ != sm::Status::Unavailable && status_ != sm::Status::Searching)
        app.set_status(std::string(sm::status_text(status_)));

    if (std::exchange(left_pressed_, false)) {
        const bool popup = ImGui::GetCurrentContext() != nullptr &&
                           ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
        if (extents_allowed(app, window_focused, popup))
            (void)app.run("zoom", json{{"mode", "extents"}});
    }

    if (motion) held_ = *motion;
    std::optional<NavFrame> f;
    if (status_ == sm::Status::Connected && state.settings.enabled)
        f = nav_frame(held_, rest_, state.settings);
    if (f)
        (void)app.run("ui.spacemouse.navigate",
                      json{{"pan", json::array({f->pan_x, f->pan_y})}, {"zoom", f->zoom}});

    if (f || calibrate_until_) return 1.0 / 60.0;
    return std::nullopt;
}

} // namespace zendral

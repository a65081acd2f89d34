// The 3D-mouse settings kept with the stored preferences, and the link's
// status as the interface reports it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "zendral_base/json_box.hpp"
#include "zendral_base/result.hpp"

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::spacemouse {

struct Settings {
    bool enabled = true;    // the 3D mouse moves the view
    double panSpeed = 0.8;  // factor on the panning speed
    double zoomSpeed = 1.6; // factor on the zooming speed
    bool reverseZoom = false;

    bool operator==(const Settings&) const = default;
};

// The state of the link to the device, in declaration order.
enum class Status {
    Unavailable,
    Searching,
    Calibrating,
    Connected,
    OpenFailed,
    Disconnected,
    Error
};

// {"enabled", "panSpeed", "zoomSpeed", "reverseZoom"}.
nlohmann::json to_json(const Settings& settings);

// An object (unknown keys skipped) or an array of up to four values in
// declaration order; missing members take the defaults. The flags take only
// booleans, the speeds any number.
zendral_base::Result<Settings> settings_from_json(const nlohmann::json& value);

// "unavailable", "searching", "calibrating", "connected", "openFailed",
// "disconnected", "error".
std::string_view status_name(Status status);
nlohmann::json to_json(Status status);
// The sentence the interface shows for a status ("3D mouse connected").
std::string_view status_text(Status status);

// What the application keeps of the device: what the link last reported,
// the user's settings, and a calibration request on its way to the device
// (kept for at most one frame).
struct State {
    std::optional<std::string> device;
    std::optional<std::string> detail;
    Settings settings;
    bool calibration_requested = false;
    Status status = Status::Unavailable;

    // Replaces all four settings with those the value gives (see
    // settings_from_json), both speeds within 0.1 to 3.0; on an error the
    // settings stay as they were.
    zendral_base::Result<void, std::string> load_settings(const nlohmann::json& value);
};

// The interface commands "ui.spacemouse" (the state; null opens the dialog,
// {"settings": ...} replaces the settings), "ui.spacemouse.calibrate" and
// "ui.spacemouse.navigate" ({"pan": [x, y], "zoom": factor}: pans by
// fractions of the visible width and height, zooms in by the factor, without
// a step of the zoom-previous history). None for any other id.
std::optional<zendral_base::Result<zendral_base::JsonBox, std::string>>
route(CadApp& app, std::string_view id, const nlohmann::json& args);

// The "3D Mouse" settings window; its close button clears `open`.
void dialog(CadApp& app, bool& open);

} // namespace zendral_ui::spacemouse

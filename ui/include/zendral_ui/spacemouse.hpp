// The 3D-mouse settings kept with the stored preferences, and the link's
// status as the interface reports it.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "zendral_base/result.hpp"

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

} // namespace zendral_ui::spacemouse

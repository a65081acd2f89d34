/*
 * Turns the 3D mouse settings into JSON and back, and gives each device status its name. Reading
 * an object or an array ends in read_member, which picks the field and the type it demands by
 * position in kKeys. Members left out keep the defaults of Settings, and the first wrong type ends
 * the read with an error, so a caller never gets half-read settings.
 */
#include "zendral_ui/spacemouse.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "zendral_base/json_error.hpp"

namespace zendral_ui::spacemouse {

namespace je = zendral_base::json_error;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

json to_json(const Settings& s) {
    return json{{"enabled", s.enabled},
                {"panSpeed", s.panSpeed},
                {"zoomSpeed", s.zoomSpeed},
                {"reverseZoom", s.reverseZoom}};
}

namespace {

// The order is tied to the indexes in read_member: 0 and 3 are booleans, 1 and 2 numbers. It is
// also the element order of the array form.
constexpr std::array<std::string_view, 4> kKeys{"enabled", "panSpeed", "zoomSpeed", "reverseZoom"};

Result<void> read_member(Settings& s, size_t index, const json& v) {
    if (index == 0 || index == 3) {
        if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
        (index == 0 ? s.enabled : s.reverseZoom) = v.get<bool>();
    } else {
        // Integers pass too, so 2 is read as 2.0.
        if (!v.is_number()) return fail(je::invalid_type(v, "f64"));
        (index == 1 ? s.panSpeed : s.zoomSpeed) = v.get<double>();
    }
    return {};
}

} // namespace

Result<Settings> settings_from_json(const json& value) {
    Settings s;
    if (value.is_object()) {
        for (size_t i = 0; i < kKeys.size(); ++i) {
            auto it = value.find(kKeys[i]);
            if (it == value.end()) continue;
            Result<void> r = read_member(s, i, *it);
            if (!r) return fail(r.error());
        }
        return s;
    }
    if (value.is_array()) {
        // A shorter array is fine: [true, 0.5] sets enabled and panSpeed only.
        if (value.size() > kKeys.size())
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        for (size_t i = 0; i < value.size(); ++i) {
            Result<void> r = read_member(s, i, value[i]);
            if (!r) return fail(r.error());
        }
        return s;
    }
    return fail(je::invalid_type(value, "struct Settings"));
}

std::string_view status_name(Status status) {
    static constexpr std::array<std::string_view, 7> kNames{
        "unavailable", "searching",    "calibrating", "connected",
        "openFailed",  "disconnected", "error"};
    // The number of the status picks the name, and at() throws for one beyond the table.
    return kNames.at(static_cast<size_t>(status));
}

json to_json(Status status) {
    return std::string(status_name(status));
}

} // namespace zendral_ui::spacemouse

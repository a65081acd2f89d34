// The user profile: the settings that follow the user from run to run beside
// the preference text: the system cursor, the canvas colours, the snap
// marker size, the right-click behaviour, and the profile's system variables.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {

namespace {

using nlohmann::json;
namespace utf8 = zendral_base::utf8;

// A stored profile longer than this is not read at all.
constexpr std::size_t kMaxProfileBytes = 65536;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb" in either letter case; white space around and any number of
// leading "#" are tolerated.
std::optional<Color32> parse_hex(std::string_view text) {
    text = utf8::trim(text);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint8_t channel[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color32{channel[0], channel[1], channel[2], 255};
}

json color_json(const std::optional<Color32>& color) {
    if (!color) return nullptr;
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color->r, color->g, color->b);
    return text;
}

// A colour member: null clears the colour, a "#rrggbb" text sets it, and
// anything else leaves it as it was.
void load_color(const json& doc, const char* key, std::optional<Color32>& field) {
    const auto it = doc.find(key);
    if (it == doc.end()) return;
    if (it->is_null()) {
        field.reset();
    } else if (it->is_string()) {
        if (auto color = parse_hex(it->get_ref<const std::string&>())) field = color;
    }
}

} // namespace

void CadApp::load_profile(std::string_view text) {
    if (text.size() > kMaxProfileBytes) return;
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;

    // The engine keeps no list of profile variables yet, so the stored ones
    // are held as they were read and written back unchanged.
    if (const auto it = doc.find("sysvars"); it != doc.end() && it->is_object())
        profile_sysvars = zendral_base::JsonBox(*it);

    // A stored false leaves a system cursor that the environment asked for.
    if (const auto it = doc.find("systemCursor"); it != doc.end() && it->is_boolean())
        if (it->get<bool>()) ui_state.systemCursor = true;
    load_color(doc, "modelBackground", model_background_color);
    load_color(doc, "paperBackground", paper_background_color);
    load_color(doc, "selectionColor", selection_color);
    if (const auto it = doc.find("snapMarkerSize"); it != doc.end() && it->is_number()) {
        const double value = it->get<double>();
        const auto size = static_cast<float>(value);
        if (std::isfinite(value) && size >= 5.0f && size <= 31.0f) snap_marker_size = size;
    }
    if (const auto it = doc.find("timeSensitiveRightClick"); it != doc.end() && it->is_boolean())
        time_sensitive_right_click = it->get<bool>();
}

std::string CadApp::profile_json() const {
    json doc = json::object();
    doc["version"] = 1;
    doc["sysvars"] = profile_sysvars && profile_sysvars->get().is_object() ? profile_sysvars->get()
                                                                           : json::object();
    doc["systemCursor"] = ui_state.systemCursor;
    doc["modelBackground"] = color_json(model_background_color);
    doc["paperBackground"] = color_json(paper_background_color);
    doc["selectionColor"] = color_json(selection_color);
    if (std::isfinite(snap_marker_size)) {
        doc["snapMarkerSize"] = static_cast<double>(snap_marker_size);
    } else {
        doc["snapMarkerSize"] = nullptr;
    }
    doc["timeSensitiveRightClick"] = time_sensitive_right_click;
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

theme::Canvas CadApp::canvas_settings() const {
    return theme::Canvas{model_background_color, paper_background_color, selection_color,
                         snap_marker_size};
}

} // namespace zendral_ui

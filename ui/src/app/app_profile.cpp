// The user profile: the settings that follow the user from run to run beside
// the preference text: the system cursor, the canvas colours, the snap
// marker size, the right-click behaviour, and the profile's system variables.
#include <cmath>
#include <nlohmann/json.hpp>

#include "options/options.hpp"
#include "zendral_engine/cmd/settings/options.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {

namespace {

using nlohmann::json;

// A stored profile longer than this is not read at all.
constexpr std::size_t kMaxProfileBytes = 65536;

// The interface keys the profile holds; the others are kept elsewhere.
constexpr const char* kProfileUiKeys[] = {"systemCursor",    "modelBackground",
                                          "paperBackground", "selectionColor",
                                          "snapMarkerSize",  "timeSensitiveRightClick"};

} // namespace

void CadApp::load_profile(std::string_view text) {
    if (text.size() > kMaxProfileBytes) return;
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return;

    if (const auto it = doc.find("sysvars"); it != doc.end())
        zendral_engine::cmd::options::restore(session, *it);

    // A refused value is skipped; the other keys still load.
    options::UiPatch patch;
    for (const char* key : kProfileUiKeys)
        if (const auto it = doc.find(key); it != doc.end())
            (void)options::parse_ui(key, *it, patch);
    // A stored false leaves a system cursor that the environment asked for.
    if (patch.systemCursor && !*patch.systemCursor) patch.systemCursor.reset();
    options::apply_patch(*this, patch);
}

std::string CadApp::profile_json() const {
    json doc = json::object();
    doc["version"] = 1;
    doc["sysvars"] = zendral_engine::cmd::options::profile(session);
    doc["systemCursor"] = ui_state.systemCursor;
    doc["modelBackground"] = options::color_json(model_background_color);
    doc["paperBackground"] = options::color_json(paper_background_color);
    doc["selectionColor"] = options::color_json(selection_color);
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

// The stored preference text of the application object: the few choices that
// outlive a run but not the workspace file (theme, animations, language, save
// format and release, recent files, 3D mouse, the units of new drawings).
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui {

namespace {

using nlohmann::json;
namespace utf8 = zendral_base::utf8;

constexpr std::size_t kMaxRecent = 9;

// The enumeration value whose name equals the trimmed text in any ASCII case.
template <typename E, std::size_t N>
std::optional<E> parse_loose(const std::array<E, N>& values, std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    for (E value : values)
        if (utf8::ascii_iequal(trimmed, name_of(value))) return value;
    return std::nullopt;
}

const json* string_member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? &*it : nullptr;
}

} // namespace

void CadApp::load_prefs(std::string_view text) {
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.empty()) return;
    UiState& ui = ui_state;

    // A refused value keeps the settings; its error is not reported.
    if (const auto it = doc.find("spacemouse"); it != doc.end())
        (void)spacemouse.load_settings(*it);
    if (const json* v = string_member(doc, "theme"))
        if (auto theme =
                parse_loose(std::array{ThemePref::System, ThemePref::Light, ThemePref::Dark},
                            v->get_ref<const std::string&>()))
            ui.theme = *theme;
    if (const json* v = string_member(doc, "animations"))
        if (auto anim = parse_loose(
                std::array{AnimationPref::System, AnimationPref::On, AnimationPref::Off},
                v->get_ref<const std::string&>()))
            ui.animations = *anim;
    if (const json* v = string_member(doc, "interfaceLanguage")) {
        // The language codes are matched exactly: "pt-br" is no language.
        if (auto lang = preference_from_json(*v)) ui.interfaceLanguage = *lang;
    }
    if (const json* v = string_member(doc, "saveFormat"))
        if (auto format = parse_save_format(v->get_ref<const std::string&>()))
            ui.saveFormat = *format;
    if (const json* v = string_member(doc, "saveVersion"))
        if (auto version = zendral_dxf::Version::parse(v->get_ref<const std::string&>()))
            ui.saveVersion = std::string(zendral_dxf::to_string(*version));
    // The units of new drawings (MEASUREINIT): 1 metric, 0 imperial.
    if (const auto it = doc.find("measureinit"); it != doc.end() && it->is_number_integer()) {
        const auto units = it->get<std::int64_t>();
        if (units == 0 || units == 1)
            zendral_engine::MEASUREINIT = static_cast<std::uint8_t>(units);
    }
    if (const auto it = doc.find("recentFiles"); it != doc.end() && it->is_array()) {
        std::vector<std::string> recent;
        for (const json& entry : *it) {
            if (recent.size() == kMaxRecent) break;
            if (entry.is_string() && !entry.get_ref<const std::string&>().empty())
                recent.push_back(entry.get<std::string>());
        }
        ui.recentFiles = std::move(recent);
    }
}

std::string CadApp::prefs_json() const {
    json doc = json::object();
    doc["theme"] = name_of(ui_state.theme);
    doc["animations"] = name_of(ui_state.animations);
    doc["interfaceLanguage"] = name_of(ui_state.interfaceLanguage);
    doc["saveFormat"] = name_of(ui_state.saveFormat);
    doc["saveVersion"] = ui_state.saveVersion;
    // A speed that is not a number differs from the default too, since NaN
    // compares unequal to everything.
    if (!(spacemouse.settings == spacemouse::Settings{}))
        doc["spacemouse"] = spacemouse::to_json(spacemouse.settings);
    if (!ui_state.recentFiles.empty()) doc["recentFiles"] = ui_state.recentFiles;
    // Imperial, the units a run starts with, is not written.
    if (zendral_engine::MEASUREINIT == 1) doc["measureinit"] = 1;
    // Objects keep their keys sorted; text that is not UTF-8 is replaced so
    // that writing cannot fail.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace zendral_ui

// The interface preferences and the interface's `options` command.
//
// `options` (also `op`, `preferences`) run through CadApp::run reaches
// `route` before the engine: the interface keys (theme, colours, save
// format, autosave interval ...) are checked and kept here, every other key
// goes on to the engine's OPTIONS, and either everything applies or nothing
// does. The reply is `report`: the interface keys and the profile variables.
//
//   options::route(app, "options", {{"theme", "light"}, {"PICKBOX", 5}});
//   options::route(app, "op", nullptr);   // opens the Options dialog
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/result.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/ui_state.hpp"

namespace zendral_ui::options {

// The interface languages in the order of their codes' list: the error
// text of `interfaceLanguage` and the Options window's drop-down.
inline constexpr std::array<i18n::Preference, 14> LANGUAGES = {
    i18n::Preference::Auto, i18n::Preference::En, i18n::Preference::Uk, i18n::Preference::PtBr,
    i18n::Preference::De,   i18n::Preference::Es, i18n::Preference::Cs, i18n::Preference::Ru,
    i18n::Preference::Fr,   i18n::Preference::Zh, i18n::Preference::It, i18n::Preference::Ko,
    i18n::Preference::Sv,   i18n::Preference::Ar,
};

// The interface changes parsed from one call, a field per key; the colours
// are absent (not given), none (null: clear the custom colour) or a colour.
struct UiPatch {
    std::optional<ThemePref> theme;
    std::optional<AnimationPref> animations;
    std::optional<i18n::Preference> interfaceLanguage;
    std::optional<SaveFormat> saveFormat;
    std::optional<std::string> saveVersion; // the four-digit year
    std::optional<std::uint64_t> historyLines;
    std::optional<bool> systemCursor;
    std::optional<std::optional<Color32>> modelBackground;
    std::optional<std::optional<Color32>> paperBackground;
    std::optional<std::optional<Color32>> selectionColor;
    std::optional<float> snapMarkerSize;
    std::optional<bool> timeSensitiveRightClick;
    std::optional<std::uint32_t> savetime; // minutes, 0 to 600
    std::optional<std::string> savefilepath; // trimmed
};

// The command with `name` if it is "options", "op" or "preferences"
// (exactly); none for every other name. Null opens the Options dialog and
// answers null.
std::optional<RunResult> route(CadApp& app, std::string_view name, const nlohmann::json& args);

// true: the key is an interface key and its value went into the patch;
// false: no interface key, the patch is unchanged; else the error text.
zendral_base::Result<bool, std::string> parse_ui(std::string_view key, const nlohmann::json& value,
                                                 UiPatch& patch);

// Puts the patch's fields into the application and the process-wide
// autosave settings.
void apply_patch(CadApp& app, const UiPatch& patch);

// The interface keys and the engine's profile variables as one object.
nlohmann::json report(const CadApp& app);

// The user profile as a file of its own. `ui.profile.export` writes
// CadApp::profile_json to {"path"}; `ui.profile.import` reads such a file and
// applies all of it or, when anything in it is damaged or out of shape,
// nothing, with a message that says why. Without a path the file dialogs
// ask. None for every other name.
std::optional<RunResult> profile_route(CadApp& app, std::string_view name,
                                       const nlohmann::json& args);
// Applies a profile text as one `options` call: everything or nothing.
zendral_base::Result<nlohmann::json, std::string> import_profile(CadApp& app,
                                                                 std::string_view text);

// "#rrggbb" in either case; blanks around and leading "#" signs tolerated.
std::optional<Color32> parse_hex(std::string_view text);
// "#rrggbb" in lower case, or null for none.
nlohmann::json color_json(const std::optional<Color32>& color);

} // namespace zendral_ui::options

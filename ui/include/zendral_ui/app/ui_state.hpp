// The interface choices that outlast a frame (panel arrangement, shown bars,
// tool-set palette state, theme, language, save format, recent files, the
// file dialogs' last folder, the open dialog) and their JSON form, shared by the workspace file, the stored
// preferences and the control channel.
//
// Enumerations are written as their names; a reader takes the name, or an
// object whose one member is the name and holds null. Names match exactly.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_ui/docking/docking.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui {

enum class ThemePref { System, Light, Dark };
enum class AnimationPref { System, On, Off };

// The file type new drawings are saved in; its name is also the extension.
enum class SaveFormat { Dxf, Dwg };

std::string_view name_of(i18n::Preference value); // "auto", "en", ... "pt-BR", ...
std::string_view name_of(ThemePref value);        // "system", "light", "dark"
std::string_view name_of(AnimationPref value);    // "system", "on", "off"
std::string_view name_of(SaveFormat value);       // "dxf", "dwg"

nlohmann::json to_json(i18n::Preference value);
nlohmann::json to_json(ThemePref value);
nlohmann::json to_json(AnimationPref value);
nlohmann::json to_json(SaveFormat value);

zendral_base::Result<i18n::Preference> preference_from_json(const nlohmann::json& value);
zendral_base::Result<ThemePref> theme_from_json(const nlohmann::json& value);
zendral_base::Result<AnimationPref> animations_from_json(const nlohmann::json& value);
zendral_base::Result<SaveFormat> save_format_from_json(const nlohmann::json& value);

// A format named loosely: blanks around and leading dots dropped, letter case
// ignored (" ..DWG" is Dwg); nothing for any other text.
std::optional<SaveFormat> parse_save_format(std::string_view text);

// The file name to propose when saving: "Drawing.<ext>" without a usable
// name; the trimmed name as it is when its file part already has an extension
// (a dot after its first character); else the trimmed name, ".", <ext>.
std::string suggested_name(SaveFormat format, std::optional<std::string_view> name);

// The name a save proposes where DWG can't be written: a name ending in
// ".dwg" (any letter case) ends in ".dxf" instead, the rest kept; any other
// name, and every name where DWG can be written, stays as it is.
std::string writable_name(std::string name, bool dwg_writable);

// ZENDRAL_SYSTEM_CURSOR, trimmed: unset, not UTF-8, "", "0", "off" and "false"
// give false (exact comparison); anything else true.
bool system_cursor_default();

struct UiState {
    docking::Workspace docking = docking::Workspace::defaults();
    i18n::Preference interfaceLanguage = i18n::Preference::Auto;
    bool showToolsets = true;
    bool showPalettes = true;
    bool showToolbar = true;
    bool showFileTabs = true;
    bool showStatusBar = true;
    bool showCommandLine = true;
    bool showViewcube = true;
    bool showUcsIcon = true;
    bool showLayerList = false;
    bool systemCursor = false;
    std::string toolsetTab = "Drafting";
    std::vector<std::string> collapsedGroups;
    std::vector<std::string> hiddenTools;
    bool propertiesAll = true;
    bool inWindowMenu = false;
    bool startTab = false;
    std::optional<std::string> dialog;
    std::uint64_t historyLines = 3;
    ThemePref theme = ThemePref::Dark;
    AnimationPref animations = AnimationPref::System;
    SaveFormat saveFormat = SaveFormat::Dxf;
    std::string saveVersion = "2018";
    std::vector<std::string> recentFiles;
    // The folder the file dialogs were last used in; empty before that.
    std::string lastFolder;

    // The defaults above with systemCursor taken from the environment now.
    static UiState defaults();

    bool operator==(const UiState&) const = default;
};

// All 26 members under their names.
nlohmann::json to_json(const UiState& state);

// An object (members with other keys skipped) or an array of up to 26 values
// in declaration order; missing members take the defaults. The first member
// that does not fit fails the whole reading with its message.
zendral_base::Result<UiState> ui_state_from_json(const nlohmann::json& value);

} // namespace zendral_ui

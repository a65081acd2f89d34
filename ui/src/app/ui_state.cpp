/*
 * Turns the interface state and its preference enumerations into JSON and back, and works out save
 * formats and file names. Writing an enumeration and reading it use the same name list, so both
 * directions agree on the spelling. A stored state is read member by member over a fresh set of
 * defaults, by key from an object or by position from an array, and the first bad member fails the
 * whole read. Two orders have to be kept: the name lists follow their enumerations, and the key
 * table follows the switch that reads the members.
 */
#include "zendral_ui/app/ui_state.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_ui {

namespace je = zendral_base::json_error;
namespace utf8 = zendral_base::utf8;
using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

namespace {

// Names in declaration order; the lists also feed the unknown-name message.
const std::initializer_list<std::string_view> kLanguageNames = {
    "auto", "en", "uk", "pt-BR", "de", "es", "cs", "ru", "fr", "zh", "it", "ko", "sv", "ar"};
// A name's position is the numeric value of its enumerator, so a new theme goes in the same place
// here as in the enumeration. Changing one side alone would make names stand for other values.
const std::initializer_list<std::string_view> kThemeNames = {"system", "light", "dark"};
const std::initializer_list<std::string_view> kAnimationNames = {"system", "on", "off"};
// These names also serve as file extensions in suggested_name, hence lower case and no dot.
const std::initializer_list<std::string_view> kSaveFormatNames = {"dxf", "dwg"};

// The index must be below the size of the list. The view returned refers to a string literal, so
// it outlives the call.
std::string_view nth(std::initializer_list<std::string_view> names, size_t i) {
    return *(names.begin() + static_cast<std::ptrdiff_t>(i));
}

// The enumeration rule: a name, or {"name": null}.
template <class E>
Result<E> enum_from_json(const json& value, std::initializer_list<std::string_view> names) {
    // The cast needs enumerators numbered from 0 without gaps: "dark" is third among the themes,
    // so i is 2 and the result is the enumerator of value 2.
    auto lookup = [&](const std::string& name) -> std::optional<E> {
        size_t i = 0;
        for (std::string_view n : names) {
            if (n == name) return static_cast<E>(i);
            ++i;
        }
        return std::nullopt;
    };
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (auto e = lookup(name)) return *e;
        return fail(je::unknown_variant(name, names));
    }
    if (value.is_object()) {
        // This refuses an empty object as well as one with several keys, so begin() below refers
        // to a real member.
        if (value.size() != 1) return fail(je::invalid_value(value, "map with a single key"));
        const auto first_member = value.begin();
        const std::string& name = first_member.key();
        const json& content = first_member.value();
        auto e = lookup(name);
        // The name is judged before its content: {"pink": 1} is reported as an unknown name,
        // {"dark": 1} as content of the wrong type.
        if (!e) return fail(je::unknown_variant(name, names));
        if (!content.is_null()) return fail(je::invalid_type(content, "unit variant"));
        return *e;
    }
    return fail(je::invalid_type(value, "string or map"));
}

} // namespace

std::string_view name_of(i18n::Preference v) {
    return nth(kLanguageNames, size_t(v));
}
std::string_view name_of(ThemePref v) {
    return nth(kThemeNames, size_t(v));
}
std::string_view name_of(AnimationPref v) {
    return nth(kAnimationNames, size_t(v));
}
std::string_view name_of(SaveFormat v) {
    return nth(kSaveFormatNames, size_t(v));
}

json to_json(i18n::Preference v) {
    return std::string(name_of(v));
}
json to_json(ThemePref v) {
    return std::string(name_of(v));
}
json to_json(AnimationPref v) {
    return std::string(name_of(v));
}
json to_json(SaveFormat v) {
    return std::string(name_of(v));
}

Result<i18n::Preference> preference_from_json(const json& value) {
    return enum_from_json<i18n::Preference>(value, kLanguageNames);
}
Result<ThemePref> theme_from_json(const json& value) {
    return enum_from_json<ThemePref>(value, kThemeNames);
}
Result<AnimationPref> animations_from_json(const json& value) {
    return enum_from_json<AnimationPref>(value, kAnimationNames);
}
Result<SaveFormat> save_format_from_json(const json& value) {
    return enum_from_json<SaveFormat>(value, kSaveFormatNames);
}

// " .DWG" is trimmed, loses its dot and gives Dwg. Empty or other text gives no value rather than
// a default, leaving that choice to the caller.
std::optional<SaveFormat> parse_save_format(std::string_view text) {
    text = utf8::trim(text);
    while (!text.empty() && text.front() == '.') text.remove_prefix(1);
    if (utf8::ascii_iequal(text, "dxf")) return SaveFormat::Dxf;
    if (utf8::ascii_iequal(text, "dwg")) return SaveFormat::Dwg;
    return std::nullopt;
}

// A missing or blank name becomes "Drawing.dxf" or "Drawing.dwg". Otherwise the folder part is
// kept and only the last component is searched for an extension, so with Dxf "v1.2/plan" becomes
// "v1.2/plan.dxf".
std::string suggested_name(SaveFormat format, std::optional<std::string_view> name) {
    const std::string_view ext = name_of(format);
    std::string_view trimmed = name ? utf8::trim(*name) : std::string_view();
    if (trimmed.empty()) return "Drawing." + std::string(ext);
    const std::filesystem::path file = std::filesystem::path(std::string(trimmed)).filename();
    const std::string part = file.string();
    const bool ordinary = !part.empty() && part != "." && part != "..";
    // The search starts at the second character so that the leading dot of a hidden file is not
    // taken for an extension: ".plan" gains one, while "plan.v2" is returned as it is.
    if (ordinary && part.find('.', 1) != std::string::npos) return std::string(trimmed);
    std::string out(trimmed);
    out += '.';
    out += ext;
    return out;
}

// Swaps a final ".dwg" for ".dxf" when DWG cannot be written. "plan.DWG" has 8 characters, so the
// extension starts at 4 and the result is "plan.dxf".
std::string writable_name(std::string name, bool dwg_writable) {
    constexpr std::string_view kDwg = ".dwg";
    // The length test has to come before the subtraction, which would wrap for a shorter name, and
    // it also ensures that a character exists at at - 1.
    if (dwg_writable || name.size() <= kDwg.size()) return name;
    const std::size_t at = name.size() - kDwg.size();
    if (!utf8::ascii_iequal(std::string_view(name).substr(at), kDwg)) return name;
    // Nothing but the extension: ".dwg" alone is a hidden file's name.
    if (name[at - 1] == '/') return name;
    name.replace(at, kDwg.size(), ".dxf");
    return name;
}

// An unset, blank or invalid UTF-8 variable means off, as do "0", "off" and "false"; "1" or "on"
// turns the cursor on.
bool system_cursor_default() {
    const char* value = std::getenv("ZENDRAL_SYSTEM_CURSOR");
    if (value == nullptr || !utf8::is_valid(value)) return false;
    std::string_view v = utf8::trim(value);
    return !(v.empty() || v == "0" || v == "off" || v == "false");
}

// The environment only sets the starting value; a stored "systemCursor" read afterwards replaces
// it.
UiState UiState::defaults() {
    UiState s;
    s.systemCursor = system_cursor_default();
    return s;
}

namespace {

// The members in declaration order; the array form follows it.
constexpr std::array<std::string_view, 26> kKeys{
    "docking",       "interfaceLanguage", "showToolsets",    "showPalettes",    "showToolbar",
    "showFileTabs",  "showStatusBar",     "showCommandLine", "showViewcube",    "showUcsIcon",
    "showLayerList", "systemCursor",      "toolsetTab",      "collapsedGroups", "hiddenTools",
    "propertiesAll", "inWindowMenu",      "startTab",        "dialog",          "historyLines",
    "theme",         "animations",        "saveFormat",      "saveVersion",     "recentFiles",
    "lastFolder"};

json strings_json(const std::vector<std::string>& list) {
    json out = json::array();
    for (const std::string& s : list) out.push_back(s);
    return out;
}

// Nothing is converted: 1 and "true" are errors, and out keeps its value then.
Result<void> read_bool(const json& v, bool& out) {
    if (!v.is_boolean()) return fail(je::invalid_type(v, "a boolean"));
    out = v.get<bool>();
    return {};
}

Result<void> read_string(const json& v, std::string& out) {
    if (!v.is_string()) return fail(je::invalid_type(v, "a string"));
    out = v.get<std::string>();
    return {};
}

Result<void> read_strings(const json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    // Items are gathered in a separate list so that a bad item halfway leaves out untouched.
    std::vector<std::string> list;
    for (const json& item : v) {
        if (!item.is_string()) return fail(je::invalid_type(item, "a string"));
        list.push_back(item.get<std::string>());
    }
    out = std::move(list);
    return {};
}

// The JSON parser stores non-negative integers as unsigned, so 500 is accepted; -1 is reported as
// a bad value, and 2.0 as a bad type.
Result<void> read_count(const json& v, std::uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<std::uint64_t>();
        return {};
    }
    if (v.is_number_integer()) return fail(je::invalid_value(v, "u64")); // negative
    return fail(je::invalid_type(v, "u64"));
}

template <class E>
Result<void> read_enum(Result<E> r, E& out) {
    if (!r) return fail(r.error());
    out = *r;
    return {};
}

// The index is a position in kKeys, whichever form is being read. A new member needs a key and a
// case of the same number; renumbering old ones would change what stored arrays mean.
Result<void> read_member(UiState& s, size_t index, const json& v) {
    switch (index) {
    case 0: {
        auto ws = docking::workspace_from_json(v);
        if (!ws) return fail(ws.error());
        s.docking = std::move(*ws);
        return {};
    }
    case 1:
        return read_enum(preference_from_json(v), s.interfaceLanguage);
    case 2:
        return read_bool(v, s.showToolsets);
    case 3:
        return read_bool(v, s.showPalettes);
    case 4:
        return read_bool(v, s.showToolbar);
    case 5:
        return read_bool(v, s.showFileTabs);
    case 6:
        return read_bool(v, s.showStatusBar);
    case 7:
        return read_bool(v, s.showCommandLine);
    case 8:
        return read_bool(v, s.showViewcube);
    case 9:
        return read_bool(v, s.showUcsIcon);
    case 10:
        return read_bool(v, s.showLayerList);
    case 11:
        return read_bool(v, s.systemCursor);
    case 12:
        return read_string(v, s.toolsetTab);
    case 13:
        return read_strings(v, s.collapsedGroups);
    case 14:
        return read_strings(v, s.hiddenTools);
    case 15:
        return read_bool(v, s.propertiesAll);
    case 16:
        return read_bool(v, s.inWindowMenu);
    case 17:
        return read_bool(v, s.startTab);
    case 18:
        // Null is a proper value here, meaning no dialog, and is what to_json writes for an empty
        // one.
        if (v.is_null()) {
            s.dialog.reset();
            return {};
        }
        if (!v.is_string()) return fail(je::invalid_type(v, "a string"));
        s.dialog = v.get<std::string>();
        return {};
    case 19:
        return read_count(v, s.historyLines);
    case 20:
        return read_enum(theme_from_json(v), s.theme);
    case 21:
        return read_enum(animations_from_json(v), s.animations);
    case 22:
        return read_enum(save_format_from_json(v), s.saveFormat);
    case 23:
        return read_string(v, s.saveVersion);
    case 24:
        return read_strings(v, s.recentFiles);
    case 25:
        return read_string(v, s.lastFolder);
    default:
        return {};
    }
}

} // namespace

// Only the object form is written. Each key must be spelled as in kKeys, because a key not found
// there is skipped on reading.
json to_json(const UiState& s) {
    json out = json::object();
    out["docking"] = docking::to_json(s.docking);
    out["interfaceLanguage"] = to_json(s.interfaceLanguage);
    out["showToolsets"] = s.showToolsets;
    out["showPalettes"] = s.showPalettes;
    out["showToolbar"] = s.showToolbar;
    out["showFileTabs"] = s.showFileTabs;
    out["showStatusBar"] = s.showStatusBar;
    out["showCommandLine"] = s.showCommandLine;
    out["showViewcube"] = s.showViewcube;
    out["showUcsIcon"] = s.showUcsIcon;
    out["showLayerList"] = s.showLayerList;
    out["systemCursor"] = s.systemCursor;
    out["toolsetTab"] = s.toolsetTab;
    out["collapsedGroups"] = strings_json(s.collapsedGroups);
    out["hiddenTools"] = strings_json(s.hiddenTools);
    out["propertiesAll"] = s.propertiesAll;
    out["inWindowMenu"] = s.inWindowMenu;
    out["startTab"] = s.startTab;
    out["dialog"] = s.dialog ? json(*s.dialog) : json(nullptr);
    out["historyLines"] = s.historyLines;
    out["theme"] = to_json(s.theme);
    out["animations"] = to_json(s.animations);
    out["saveFormat"] = to_json(s.saveFormat);
    out["saveVersion"] = s.saveVersion;
    out["recentFiles"] = strings_json(s.recentFiles);
    out["lastFolder"] = s.lastFolder;
    return out;
}

Result<UiState> ui_state_from_json(const json& value) {
    // Members that the input leaves out keep their defaults, so {"theme": "dark"} changes the
    // theme alone.
    UiState s = UiState::defaults();
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            for (size_t i = 0; i < kKeys.size(); ++i) {
                if (kKeys[i] != key) continue;
                Result<void> r = read_member(s, i, member);
                if (!r) return fail(r.error());
                break;
            }
        }
        return s;
    }
    if (value.is_array()) {
        // A shorter array is accepted and fills the leading members only: three elements set
        // docking, interfaceLanguage and showToolsets.
        if (value.size() > kKeys.size())
            return fail(je::invalid_length(value.size(), "fewer elements in array"));
        for (size_t i = 0; i < value.size(); ++i) {
            Result<void> r = read_member(s, i, value[i]);
            if (!r) return fail(r.error());
        }
        return s;
    }
    return fail(je::invalid_type(value, "struct UiState"));
}

} // namespace zendral_ui

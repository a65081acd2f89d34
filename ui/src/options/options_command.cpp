// The interface's `options` command: the interface preferences checked and
// kept here, the profile variables handed on to the engine's OPTIONS, all or
// nothing.
#include "options/options.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_engine/cmd/settings/options.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_ui/app/menus.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::options {

namespace {

using nlohmann::json;
using zendral_base::fail;
namespace utf8 = zendral_base::utf8;
namespace autosave = zendral_engine::autosave;

using Parsed = zendral_base::Result<bool, std::string>;

// The upper end of SAVETIME, in minutes. parse_ui refuses anything above it and names it in its
// message; apply_patch clamps to it once more.
constexpr std::uint32_t kMaxSavetime = 600;
// Counted in decoded characters, not bytes: 1024 two-byte characters take 2048 bytes and still
// fit.
constexpr std::size_t kMaxFolderChars = 1024;

// The -1 lets parse_hex tell a character that is no hex digit from the digit 0.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "interfaceLanguage must be auto, en, ... sv or ar", from the code list.
std::string language_error() {
    std::string text = "interfaceLanguage must be ";
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
        // No separator goes before the first name, and the last one is joined with " or ". With
        // three names a, b and c the text ends in "a, b or c".
        if (i > 0) text += i + 1 == LANGUAGES.size() ? " or " : ", ";
        text += name_of(LANGUAGES[i]);
    }
    return text;
}

// The value matching the trimmed text in any ASCII case.
template <typename E, std::size_t N>
std::optional<E> loose(const std::array<E, N>& values, std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    // The first match in array order is returned, so the order matters only if two values share a
    // name. An empty result leaves the wording of the error to the caller.
    for (E value : values)
        if (utf8::ascii_iequal(trimmed, name_of(value))) return value;
    return std::nullopt;
}

// A folder text: no control characters (C0, DEL and C1) and at most 1024
// characters once trimmed.
std::optional<std::string> folder_text(std::string_view text) {
    const std::string_view trimmed = utf8::trim(text);
    std::size_t chars = 0;
    // The loop has no step of its own: decode moves pos past each character it reads. Testing
    // decoded characters rather than bytes matters because the UTF-8 trail bytes 128 to 159 would
    // otherwise look like C1 controls.
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const char32_t cp = utf8::decode(trimmed, pos);
        if (cp < 32 || (cp >= 127 && cp <= 159)) return std::nullopt;
        // The 1024th character passes and the 1025th is refused. An empty text runs no turn at all
        // and is accepted as an empty folder.
        if (++chars > kMaxFolderChars) return std::nullopt;
    }
    return std::string(trimmed);
}

// The field has three states: outer optional empty means the key was not given, outer set with an
// empty inner means "back to the theme colour", and both set means a custom colour. apply_patch
// relies on the difference.
Parsed colour(std::string_view key, const json& value, std::optional<std::optional<Color32>>& field) {
    if (value.is_null()) {
        // This sets the outer optional and leaves the inner one empty. Assigning std::nullopt
        // instead would empty the outer one, and a null from the caller would be lost as "not
        // given".
        field = std::optional<Color32>{};
        return true;
    }
    if (value.is_string())
        if (auto c = parse_hex(value.get_ref<const std::string&>())) {
            field = c;
            return true;
        }
    return fail(std::string(key) + R"( must be "#rrggbb" or null)");
}

// A key whose value must be text, else "<key> must be text".
const std::string* text_of(const json& value) {
    return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

} // namespace

// Reads six hex digits with or without leading # signs. The short form "#fff" is refused, as is a
// blank between the # and the digits, since trimming happens before the signs are removed.
std::optional<Color32> parse_hex(std::string_view text) {
    text = utf8::trim(text);
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint8_t channel[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two digits make one channel: "2f" gives 2 * 16 + 15 = 47, so "#2f6bff" becomes 47, 107,
        // 255. The result is opaque, as the text carries no alpha.
        channel[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color32{channel[0], channel[1], channel[2], 255};
}

// The counterpart of parse_hex: what it writes, parse_hex reads back to the same red, green and
// blue. Alpha is dropped, and no colour becomes JSON null, which colour() accepts in turn.
json color_json(const std::optional<Color32>& color) {
    if (!color) return nullptr;
    // Exactly the # sign, six digits and the closing zero byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color->r, color->g, color->b);
    return text;
}

// Three outcomes: true when the key was read into the patch, false when the key is not one of
// these, and an error when its value is refused. Only the patch is written, so a refusal halfway
// through a set of keys leaves the application as it was. Keys are matched exactly, except
// SAVETIME and SAVEFILEPATH, which match in any ASCII case.
Parsed parse_ui(std::string_view key, const json& value, UiPatch& patch) {
    const auto not_text = [&] { return fail(std::string(key) + " must be text"); };
    if (key == "theme") {
        const std::string* t = text_of(value);
        if (t == nullptr) return not_text();
        const auto parsed = theme::ThemePref::parse(*t);
        if (!parsed) return fail("theme must be system, light or dark");
        // The cast goes by number, so the enumerators of ThemePref must keep the same values as
        // those theme::ThemePref::parse yields. Reordering one side alone would compile and select
        // the wrong theme.
        patch.theme = static_cast<ThemePref>(parsed->value);
        return true;
    }
    if (key == "animations") {
        const std::string* t = text_of(value);
        if (t == nullptr) return not_text();
        const auto parsed = loose(
            std::array{AnimationPref::System, AnimationPref::On, AnimationPref::Off}, *t);
        if (!parsed) return fail("animations must be system, on or off");
        patch.animations = *parsed;
        return true;
    }
    if (key == "interfaceLanguage") {
        const std::string* t = text_of(value);
        if (t == nullptr) return not_text();
        // Compared exactly, unlike the animations value above: other letter case or surrounding
        // blanks are refused.
        for (i18n::Preference lang : LANGUAGES)
            if (*t == name_of(lang)) {
                patch.interfaceLanguage = lang;
                return true;
            }
        return fail(language_error());
    }
    if (key == "saveFormat") {
        const std::string* t = text_of(value);
        if (t == nullptr) return not_text();
        const auto parsed = parse_save_format(*t);
        if (!parsed) return fail("saveFormat must be dxf or dwg");
        patch.saveFormat = *parsed;
        return true;
    }
    if (key == "saveVersion") {
        // The number 2018 works as well as the text.
        const std::string text = value.is_string() ? value.get<std::string>()
                                                   : value.dump(-1, ' ', false,
                                                                json::error_handler_t::replace);
        const auto version = zendral_dxf::Version::parse(utf8::trim(text));
        if (!version) return fail("saveVersion must be 2000, 2004, 2007, 2010, 2013 or 2018");
        // The version is stored in the spelling of to_string, not as typed, so report gives one
        // form whichever way it was entered.
        patch.saveVersion = std::string(zendral_dxf::to_string(*version));
        return true;
    }
    if (key == "systemCursor") {
        if (!value.is_boolean()) return fail("systemCursor must be true or false");
        patch.systemCursor = value.get<bool>();
        return true;
    }
    if (key == "historyLines") {
        // 3.0 is a real, not a whole number.
        const bool whole = value.is_number_unsigned() ||
                           (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        // JSON built in C++ from a signed int is not flagged unsigned even when it is positive,
        // hence the two tests for whole. The order counts: the unsigned read runs only once the
        // value is known to be a whole number of at least 0, because get throws on text and would
        // turn -1 into a huge number.
        if (!whole || value.get<std::uint64_t>() > 12)
            return fail("historyLines must be a whole number from 0 to 12");
        patch.historyLines = value.get<std::uint64_t>();
        return true;
    }
    if (utf8::ascii_iequal(key, "SAVETIME")) {
        // Anything but a number becomes NaN. Each comparison with NaN is false, so the negated
        // range test below refuses it with the same message as a value out of range.
        const double minutes = value.is_number() ? value.get<double>() : std::nan("");
        if (!(minutes >= 0.0 && minutes <= kMaxSavetime))
            return fail("SAVETIME must be from 0 to " + std::to_string(kMaxSavetime) + " minutes");
        // Rounded half away from zero: 2.5 becomes 3 and 0.4 becomes 0. The range was tested first
        // and ends on a whole number, so rounding cannot pass 600.
        patch.savetime = static_cast<std::uint32_t>(std::round(minutes));
        return true;
    }
    if (utf8::ascii_iequal(key, "SAVEFILEPATH")) {
        std::optional<std::string> folder;
        // A value that is not text leaves folder empty, just as a refused text does, so one
        // message covers both.
        if (const std::string* t = text_of(value)) folder = folder_text(*t);
        if (!folder) return fail("SAVEFILEPATH must be a folder path");
        patch.savefilepath = std::move(*folder);
        return true;
    }
    if (key == "modelBackground") return colour(key, value, patch.modelBackground);
    if (key == "paperBackground") return colour(key, value, patch.paperBackground);
    if (key == "selectionColor") return colour(key, value, patch.selectionColor);
    if (key == "snapMarkerSize") {
        const double d = value.is_number() ? value.get<double>() : std::nan("");
        // Narrowed before the range test, so the limits hold for the float that is really stored.
        // 31.0000001 narrows to 31 and passes.
        const auto size = static_cast<float>(d);
        if (!(std::isfinite(d) && std::isfinite(size) && size >= 5.0f && size <= 31.0f))
            return fail("snapMarkerSize must be from 5 to 31");
        patch.snapMarkerSize = size;
        return true;
    }
    if (key == "timeSensitiveRightClick") {
        if (!value.is_boolean()) return fail("timeSensitiveRightClick must be true or false");
        patch.timeSensitiveRightClick = value.get<bool>();
        return true;
    }
    // Not an error: route collects such keys, `reset` among them, and leaves them to the engine to
    // judge.
    return false;
}

// Writes just the fields the patch holds and leaves the rest alone. Values are taken as parse_ui
// left them, so a patch filled in some other way must keep the same ranges.
void apply_patch(CadApp& app, const UiPatch& patch) {
    UiState& ui = app.ui_state;
    if (patch.theme) ui.theme = *patch.theme;
    if (patch.animations) ui.animations = *patch.animations;
    if (patch.interfaceLanguage) ui.interfaceLanguage = *patch.interfaceLanguage;
    if (patch.saveFormat) ui.saveFormat = *patch.saveFormat;
    if (patch.saveVersion) ui.saveVersion = *patch.saveVersion;
    if (patch.historyLines) ui.historyLines = *patch.historyLines;
    if (patch.systemCursor) ui.systemCursor = *patch.systemCursor;
    // The star removes only the outer optional. What is assigned is itself an optional, and an
    // empty one clears the custom colour.
    if (patch.modelBackground) app.model_background_color = *patch.modelBackground;
    if (patch.paperBackground) app.paper_background_color = *patch.paperBackground;
    if (patch.selectionColor) app.selection_color = *patch.selectionColor;
    if (patch.snapMarkerSize) app.snap_marker_size = *patch.snapMarkerSize;
    if (patch.timeSensitiveRightClick)
        app.time_sensitive_right_click = *patch.timeSensitiveRightClick;
    // SAVETIME and the folder belong to the engine's autosave part and not to CadApp, so setting
    // them is not confined to this app object.
    if (patch.savetime) autosave::SAVETIME = std::min(*patch.savetime, kMaxSavetime);
    if (patch.savefilepath) autosave::set_savefilepath(*patch.savefilepath);
}

// Uses the key names parse_ui reads, with the engine's profile variables beside them. It serves as
// the answer of the command and as the text the Profiles tab copies.
json report(const CadApp& app) {
    const UiState& ui = app.ui_state;
    json out = json::object();
    out["theme"] = name_of(ui.theme);
    out["animations"] = name_of(ui.animations);
    out["interfaceLanguage"] = name_of(ui.interfaceLanguage);
    out["saveFormat"] = name_of(ui.saveFormat);
    out["systemCursor"] = ui.systemCursor;
    out["historyLines"] = ui.historyLines;
    out["modelBackground"] = color_json(app.model_background_color);
    out["paperBackground"] = color_json(app.paper_background_color);
    out["selectionColor"] = color_json(app.selection_color);
    // JSON has no form for NaN or infinity, so such a size is reported as null.
    if (std::isfinite(app.snap_marker_size)) {
        out["snapMarkerSize"] = static_cast<double>(app.snap_marker_size);
    } else {
        out["snapMarkerSize"] = nullptr;
    }
    out["saveVersion"] = ui.saveVersion;
    out["SAVETIME"] = autosave::SAVETIME.load();
    out["SAVEFILEPATH"] = autosave::savefilepath();
    out["timeSensitiveRightClick"] = app.time_sensitive_right_click;
    const json profile = zendral_engine::cmd::options::profile(app.session);
    // Copied in last, so a profile variable with the same name as a key above would replace it.
    for (const auto& [name, value] : profile.items()) out[name] = value;
    return out;
}

// An empty result means the command name is not handled here. Otherwise null arguments open the
// window, an object is applied, and anything else is refused.
std::optional<RunResult> route(CadApp& app, std::string_view name, const json& args) {
    if (name != "options" && name != "op" && name != "preferences") return std::nullopt;
    if (args.is_null()) {
        // The bare name carries no tab, so tab_of opens the window on Display.
        app.ui_state.dialog = "options";
        return RunResult(zendral_base::JsonBox(json()));
    }
    if (!args.is_object()) return RunResult(fail("options: expected an object"));

    UiPatch patch;
    json engine_args = json::object();
    // All keys are read before anything is applied, and the first refused value ends the command.
    // Both patch and engine_args are local, so nothing has to be undone.
    for (const auto& [key, value] : args.items()) {
        auto taken = parse_ui(key, value, patch);
        if (!taken) return RunResult(fail(taken.error()));
        if (!*taken) engine_args[key] = value;
    }
    // As the Options window shows it: a format this build cannot write is
    // not a choice.
    if (patch.saveFormat && !menus::save_format_writable(app, *patch.saveFormat))
        return RunResult(fail("saveFormat dwg cannot be chosen: this build has no DWG writer"));
    // The key stays in engine_args, so the engine receives it too. Only the boolean true resets
    // the interface side; a text "true" or the number 1 does not.
    const auto reset = engine_args.find("reset");
    const bool resetting = reset != engine_args.end() && reset->is_boolean() && reset->get<bool>();

    // The engine goes first because it can still refuse. Interface state is written only below
    // this point, so a refusal returns with the patch unapplied, which is what keeps the command
    // all or nothing.
    if (auto r = app.session.execute("options", engine_args); !r)
        return RunResult(fail(r.error().text()));

    // The interface language, SAVETIME and the save folder are not reset in this block. A
    // preference added to UiState must be added here as well, since the fields are copied one by
    // one.
    if (resetting) {
        const UiState fresh = UiState::defaults();
        UiState& ui = app.ui_state;
        ui.theme = fresh.theme;
        ui.animations = fresh.animations;
        ui.saveFormat = fresh.saveFormat;
        ui.saveVersion = fresh.saveVersion;
        ui.systemCursor = fresh.systemCursor;
        ui.historyLines = fresh.historyLines;
        app.model_background_color.reset();
        app.paper_background_color.reset();
        app.selection_color.reset();
        // These two live in CadApp and not in UiState, so UiState::defaults() cannot supply them
        // and their defaults are written out here.
        app.snap_marker_size = 11.0f;
        app.time_sensitive_right_click = true;
    }
    // After the reset, so that a key given beside `reset` wins.
    apply_patch(app, patch);
    return RunResult(zendral_base::JsonBox(report(app)));
}

} // namespace zendral_ui::options

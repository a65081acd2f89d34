/*
 * Keeps the interface's colours in two fixed tables and turns the active one, with the canvas
 * overrides, into the tokens that drawing code reads. Alongside, it builds a toolkit style for
 * each theme and writes one of them into a given context. A preference is read from text or JSON,
 * resolve turns it into a concrete theme, and apply makes that theme active and stores both
 * styles. After that, follow_system can swap styles without rebuilding them, but only for the
 * context last given to apply. All mutable state is per thread, so these calls belong on the same
 * thread.
 */
#include "zendral_ui/chrome/theme.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_ui::theme {

namespace je = zendral_base::json_error;
using zendral_base::fail;
using zendral_base::Result;

// Per thread: a thread that has not called apply reads Dark here, whatever the other threads use.
thread_local Theme ACTIVE = Theme::Dark;
thread_local Canvas CANVAS{};

namespace {

constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32{r, g, b, 255};
}
// The table's bytes are stored as given (already premultiplied).
constexpr Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return Color32{r, g, b, a};
}

// The values are positional, so a change to the order of the members of Tokens has to be repeated
// in both tables.
constexpr Tokens kDark{
    rgb(59, 68, 83),    rgb(49, 56, 68),    rgb(60, 68, 82),       rgb(78, 90, 110),
    rgb(80, 90, 109),   rgb(92, 103, 124),  rgb(35, 41, 48),       rgb(34, 40, 47),
    rgb(41, 48, 58),    rgb(49, 57, 69),    rgb(86, 40, 41),       rgb(40, 74, 46),
    rgb(215, 219, 224), rgb(163, 170, 180), rgb(135, 141, 150),    rgb(207, 212, 219),
    rgb(79, 163, 247),  rgb(240, 122, 58),  rgb(61, 139, 253),     rgb(74, 143, 255),
    rgb(156, 198, 255), rgb(47, 107, 255),  rgb(255, 59, 59),      rgb(38, 198, 232),
    rgb(47, 208, 98),   rgb(76, 217, 123),  rgb(255, 92, 92),      rgb(255, 180, 60),
    rgb(111, 168, 255), rgb(127, 224, 127), rgba(52, 60, 74, 240), rgb(61, 139, 253),
    rgb(49, 56, 68),    rgb(61, 139, 253),  rgb(163, 170, 180),    rgba(28, 32, 39, 170),
    rgb(85, 95, 112),   rgb(143, 193, 255), rgb(47, 94, 168),      rgb(43, 49, 59),
    rgb(58, 66, 80),    rgb(255, 208, 128), rgb(232, 232, 232),    rgb(255, 255, 255),
};

constexpr Tokens kLight{
    rgb(228, 231, 235), rgb(213, 217, 223), rgb(238, 240, 243),       rgb(200, 211, 226),
    rgb(220, 224, 230), rgb(203, 210, 220), rgb(179, 186, 196),       rgb(34, 40, 47),
    rgb(41, 48, 58),    rgb(49, 57, 69),    rgb(86, 40, 41),          rgb(40, 74, 46),
    rgb(29, 35, 43),    rgb(71, 80, 92),    rgb(98, 106, 118),        rgb(52, 60, 72),
    rgb(27, 111, 214),  rgb(211, 90, 28),   rgb(47, 124, 246),        rgb(74, 143, 255),
    rgb(156, 198, 255), rgb(47, 107, 255),  rgb(255, 59, 59),         rgb(38, 198, 232),
    rgb(47, 208, 98),   rgb(76, 217, 123),  rgb(255, 92, 92),         rgb(255, 180, 60),
    rgb(111, 168, 255), rgb(127, 224, 127), rgba(234, 235, 236, 240), rgb(47, 124, 246),
    rgb(255, 255, 255), rgb(182, 211, 251), rgb(163, 170, 180),       rgba(207, 209, 211, 220),
    rgb(169, 176, 186), rgb(21, 89, 192),   rgb(207, 224, 250),       rgb(251, 252, 253),
    rgb(227, 232, 239), rgb(138, 83, 0),    rgb(232, 232, 232),       rgb(255, 255, 255),
};

// c = bg + (t − bg)·f, rounded half away from zero, clamped to a byte.
std::uint8_t towards(std::uint8_t bg, std::uint8_t t, double f) {
    // Going from 0 to 255 with f = 0.05 gives 12.75, stored as 13; from 255 to 0 it gives 242.25,
    // stored as 242. The clamp matters only when f lies outside 0 to 1, where the result could
    // leave the byte range.
    const double c = std::round(bg + (static_cast<double>(t) - bg) * f);
    return static_cast<std::uint8_t>(std::clamp(c, 0.0, 255.0));
}

// The result is opaque: the alpha of both inputs is dropped.
Color32 mix(Color32 bg, Color32 t, double f) {
    return rgb(towards(bg.r, t.r, f), towards(bg.g, t.g, f), towards(bg.b, t.b, f));
}

// The position is the ThemePref value: both readers cast the index to it and text() indexes by it,
// so the order must match the enum.
constexpr std::string_view kNames[] = {"system", "light", "dark"};

// The two styles written by the last `apply`, and whether it asked to follow
// the system (the toolkit has one style only; this keeps both).
struct Stored {
    // Only compared with the context passed to follow_system, never dereferenced or freed here.
    ImGuiContext* ctx = nullptr;
    ImGuiStyle dark;
    ImGuiStyle light;
    bool follow_system = false;
};
thread_local Stored g_stored;

ImVec4 vec(Color32 c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// The toolkit's defaults of that theme with our colours, radii and spacing.
ImGuiStyle build_style(Theme theme) {
    const bool dark = theme == Theme::Dark;
    ImGuiStyle s;
    if (dark) {
        // Fills every colour slot first, so those not set below keep the toolkit's colour for this
        // theme.
        ImGui::StyleColorsDark(&s);
    } else {
        ImGui::StyleColorsLight(&s);
    }
    const auto pick = [dark](Color32 d, Color32 l) { return vec(dark ? d : l); };
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = pick(rgb(215, 219, 224), rgb(29, 35, 43));
    c[ImGuiCol_Border] = pick(rgb(35, 41, 48), rgb(179, 186, 196));
    // Copies the value as it is now, so Border must already be set; the same holds for the other
    // slot-to-slot copies below.
    c[ImGuiCol_Separator] = c[ImGuiCol_Border];
    c[ImGuiCol_ChildBg] = pick(rgb(60, 68, 82), rgb(238, 240, 243));
    c[ImGuiCol_PopupBg] = c[ImGuiCol_ChildBg];
    c[ImGuiCol_Button] = pick(rgb(80, 90, 109), rgb(220, 224, 230));
    c[ImGuiCol_Header] = c[ImGuiCol_Button];
    const ImVec4 hover = pick(rgb(92, 103, 124), rgb(203, 210, 220));
    const ImVec4 pressed = pick(rgb(61, 139, 253), rgb(47, 124, 246));
    for (int i : {ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered, ImGuiCol_FrameBgHovered,
                  ImGuiCol_SeparatorHovered}) {
        c[i] = hover;
    }
    for (int i : {ImGuiCol_ButtonActive, ImGuiCol_HeaderActive, ImGuiCol_FrameBgActive,
                  ImGuiCol_SeparatorActive, ImGuiCol_CheckMark}) {
        c[i] = pressed;
    }
    c[ImGuiCol_TextSelectedBg] = pick(rgb(61, 139, 253), rgb(182, 211, 251));
    c[ImGuiCol_MenuBarBg] = pick(rgb(49, 56, 68), rgb(213, 217, 223));
    c[ImGuiCol_ScrollbarBg] = c[ImGuiCol_MenuBarBg];
    c[ImGuiCol_FrameBg] = pick(rgb(49, 56, 68), rgb(255, 255, 255));
    c[ImGuiCol_WindowBg] = pick(rgb(59, 68, 83), rgb(228, 231, 235));
    s.WindowBorderSize = 1.0f;
    s.WindowRounding = 6.0f;
    s.PopupRounding = 5.0f;
    s.ItemSpacing = ImVec2(6.0f, 4.0f);
    s.FramePadding = ImVec2(6.0f, 3.0f);
    return s;
}

// Overwrites the whole style of the current context, including changes made to it directly since
// the last call. The caller must have made the right context current and filled g_stored.
void make_current(Theme theme) {
    ImGui::GetStyle() = theme == Theme::Dark ? g_stored.dark : g_stored.light;
}

} // namespace

// Lenient reading: surrounding space and ASCII case are ignored, so " Dark " gives Dark. Unknown
// or empty text gives nullopt, not a default.
std::optional<ThemePref> ThemePref::parse(std::string_view text) {
    const std::string_view t = zendral_base::utf8::trim(text);
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (zendral_base::utf8::ascii_iequal(t, kNames[i])) {
            return ThemePref(static_cast<Value>(i));
        }
    }
    return std::nullopt;
}

std::string_view ThemePref::text() const {
    return kNames[static_cast<std::size_t>(value)];
}

// Writes the plain string form, which theme_pref_from_json reads back to the same value.
void to_json(nlohmann::json& j, const ThemePref& pref) {
    j = std::string(pref.text());
}

// Strict, unlike parse: names must match exactly, so "Dark" is an unknown variant. Both "dark" and
// {"dark": null} are accepted.
Result<ThemePref> theme_pref_from_json(const nlohmann::json& j) {
    const auto by_name = [](const std::string& name) -> Result<ThemePref> {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (name == kNames[i]) return ThemePref(static_cast<ThemePref::Value>(i));
        }
        return fail(je::unknown_variant(name, {"system", "light", "dark"}));
    };
    if (j.is_string()) return by_name(j.get<std::string>());
    if (j.is_object()) {
        // Also refuses an empty object, which keeps the begin() below from being dereferenced with
        // no element.
        if (j.size() != 1) return fail(je::invalid_value(j, "map with a single key"));
        const auto it = j.begin();
        if (!it.value().is_null()) return fail(je::invalid_type(it.value(), "unit variant"));
        return by_name(it.key());
    }
    return fail(je::invalid_type(j, "string or map"));
}

const Tokens& dark_tokens() {
    return kDark;
}

const Tokens& light_tokens() {
    return kLight;
}

// Builds a fresh copy on each call, so a change to ACTIVE or CANVAS shows at the next call, while
// copies already taken stay as they were.
Tokens Tokens::get() {
    Tokens t = ACTIVE == Theme::Light ? kLight : kDark;
    const Canvas& canvas = CANVAS;
    if (canvas.model_background) t = t.with_model_background(*canvas.model_background);
    if (canvas.paper_background) t.paper_bg = *canvas.paper_background;
    if (canvas.selection_color) t.selection = *canvas.selection_color;
    return t;
}

Tokens Tokens::with_model_background(Color32 bg) const {
    Tokens t = *this;
    // Weighted brightness from 0 to 1. Grey 128 gives about 0.502 and counts as light, grey 127
    // about 0.498 and counts as dark; pure green (0.587) is light, pure red (0.299) dark.
    const double lum = (0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b) / 255.0;
    const bool light = lum > 0.5;
    const Color32 target = light ? rgb(0, 0, 0) : rgb(255, 255, 255);
    t.model_bg = rgb(bg.r, bg.g, bg.b);
    // The grid moves away from the background, towards black on a light one and white on a dark
    // one, so it stays visible on either. On black, the minor lines become grey 13 and the major
    // ones grey 28.
    t.grid_minor = mix(bg, target, 0.05);
    t.grid_major = mix(bg, target, 0.11);
    t.axis_x = mix(bg, rgb(208, 48, 48), 0.3);
    t.axis_y = mix(bg, rgb(48, 176, 64), 0.3);
    t.canvas_text_dim = light ? rgb(71, 80, 92) : rgb(163, 170, 180);
    t.canvas_ink = light ? rgb(32, 32, 32) : rgb(232, 232, 232);
    return t;
}

void apply(ImGuiContext* ctx, Theme theme, bool follow_system) {
    // Set before the null check, so Tokens::get follows the theme even when there is no toolkit
    // context.
    ACTIVE = theme;
    if (ctx == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // GetStyle in make_current works on the current context, so ctx is made current for the write
    // and the caller's context is put back afterwards.
    ImGui::SetCurrentContext(ctx);
    g_stored.ctx = ctx;
    g_stored.dark = build_style(Theme::Dark);
    g_stored.light = build_style(Theme::Light);
    g_stored.follow_system = follow_system;
    make_current(theme);
    ImGui::SetCurrentContext(previous);
}

void follow_system(ImGuiContext* ctx, std::optional<bool> system_light) {
    // Does nothing unless the last apply on this thread was for this context and asked to follow
    // the system, so an explicitly chosen theme is not overridden.
    if (ctx == nullptr || g_stored.ctx != ctx || !g_stored.follow_system) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    make_current(system_light.value_or(false) ? Theme::Light : Theme::Dark);
    ImGui::SetCurrentContext(previous);
}

// An unknown system setting counts as dark, as in follow_system. The return after the switch
// covers a value outside the three enumerators.
Theme resolve(ThemePref pref, std::optional<bool> system_light) {
    switch (pref.value) {
    case ThemePref::Light:
        return Theme::Light;
    case ThemePref::Dark:
        return Theme::Dark;
    case ThemePref::System:
        return system_light.value_or(false) ? Theme::Light : Theme::Dark;
    }
    return Theme::Dark;
}

} // namespace zendral_ui::theme

// The look of the interface: the user's theme preference, the named colours
// every hand-painted part of the interface reads, the two per-thread cells
// that say which theme is in force and which canvas colours the user chose,
// and `apply`, which writes the theme into the GUI toolkit's style.
//
// Painting code never keeps colours of its own; it asks for the set in force:
//
//   const theme::Tokens t = theme::Tokens::get();
//   painter.fill(rect, t.chrome_bg);
//
// Every frame the application resolves the theme in force, writes `ACTIVE`
// and `CANVAS`, and calls `apply` when the theme (or following the system)
// changed since the last call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "loom_ui/colour.hpp"
#include "zendral_base/result.hpp"

struct ImGuiContext;

namespace zendral_ui {

using loom_ui::Color32;

namespace theme {

// The theme in force.
enum class Theme : std::uint8_t { Dark, Light };

// The user's choice; written as "system", "light" or "dark".
struct ThemePref {
    enum Value : std::uint8_t { System, Light, Dark };
    Value value = Dark;

    constexpr ThemePref() = default;
    constexpr ThemePref(Value v) : value(v) {}

    // Trimmed of white space, compared with the three names without regard
    // to ASCII case; anything else gives nothing.
    static std::optional<ThemePref> parse(std::string_view text);
    // "system", "light" or "dark".
    std::string_view text() const;

    friend bool operator==(const ThemePref&, const ThemePref&) = default;
};

void to_json(nlohmann::json& j, const ThemePref& pref);
// The name as a string, or an object whose only key is the name (with null);
// any other value fails with the JSON reader's message.
zendral_base::Result<ThemePref> theme_pref_from_json(const nlohmann::json& j);

// The colours of the interface, in this order. The canvas colours (`model_bg`
// to `axis_y`, `selection`, `canvas_text_dim`, `canvas_ink`, `paper_bg`) may
// be replaced by the user's canvas choices.
struct Tokens {
    Color32 chrome_bg;
    Color32 strip_bg;
    Color32 panel_bg;
    Color32 selected_bg;
    Color32 control_bg;
    Color32 hover_bg;
    Color32 border;
    Color32 model_bg;
    Color32 grid_minor;
    Color32 grid_major;
    Color32 axis_x;
    Color32 axis_y;
    Color32 text;
    Color32 text_dim;
    Color32 text_muted;
    Color32 icon_ink;
    Color32 icon_accent;
    Color32 icon_dot;
    Color32 accent;
    Color32 selection;
    Color32 ucs_icon;
    Color32 grip;
    Color32 grip_hot;
    Color32 grip_dynamic;
    Color32 tracking_point;
    Color32 compare_green;
    Color32 compare_red;
    Color32 compare_amber;
    Color32 select_box;
    Color32 select_box_dashed;
    Color32 overlay_bg;
    Color32 toggle_on;
    Color32 field_bg;
    Color32 selection_bg;
    Color32 canvas_text_dim;
    Color32 backdrop;
    Color32 overlay_border;
    Color32 keyword;
    Color32 keyword_hover;
    Color32 list_bg;
    Color32 list_first_bg;
    Color32 warning;
    Color32 canvas_ink;
    Color32 paper_bg;

    friend bool operator==(const Tokens&, const Tokens&) = default;

    // The set in force on this thread: the table of `ACTIVE` with the canvas
    // choices of `CANVAS` applied.
    static Tokens get();
    // A copy with the canvas colours derived from a model-space background
    // (its alpha is ignored).
    Tokens with_model_background(Color32 bg) const;
};

// The two constant tables.
const Tokens& dark_tokens();
const Tokens& light_tokens();

// The user's canvas colour choices (from the user profile).
struct Canvas {
    std::optional<Color32> model_background;
    std::optional<Color32> paper_background;
    std::optional<Color32> selection_color;
    float snap_marker_size = 11.0f; // pixels

    friend bool operator==(const Canvas&, const Canvas&) = default;
};

// Owned by the interface thread: the theme in force and the canvas choices.
extern thread_local Theme ACTIVE;
extern thread_local Canvas CANVAS;

// Writes both toolkit styles (dark and light, whichever is in force), makes
// the one of `theme` current (or the system's while `follow_system`), and sets
// `ACTIVE`. The context must be the toolkit's current one.
void apply(ImGuiContext* ctx, Theme theme, bool follow_system);

// While the last `apply` asked to follow the system, makes the stored style
// of the theme the system reports current (dark when it reports none), as the
// toolkit does by itself between two `apply` calls. Nothing otherwise.
void follow_system(ImGuiContext* ctx, std::optional<bool> system_light);

// The theme in force for a preference: the system's report for `System`,
// dark when it reports none.
Theme resolve(ThemePref pref, std::optional<bool> system_light);

// Builds the interface font set for a language (a code such as "en", "zh",
// "ko", "ar") and hands it to the toolkit, which draws with it from the next
// frame on. Missing or unreadable font files are skipped; it cannot fail.
void install_fonts(ImGuiContext* ctx, std::string_view language);
// Whether a font on this machine covers the language's script: Korean needs
// a face with the Hangul letters, Arabic an Arabic font, Chinese a CJK font;
// every other language is shown with the Latin fonts. Cached after the
// first call.
bool can_show(std::string_view language);
// Between frames, on the thread that installed it: builds the toolkit's font
// atlas of the current context from the last installed set. True when it
// did, so the renderer's font texture must be made again.
bool apply_pending_fonts();

} // namespace theme
} // namespace zendral_ui

// The Options window: six tabs that show the live preferences and collect
// every edit of a frame in a change set, which the window applies at the end
// of that frame through the interface's `options` command. Nothing here
// changes a preference directly, so a refused value simply shows its old
// value again next frame.
//
// The tab functions draw into the toolkit's current window; they read the
// application and write only the change set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/json_box.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/app/ui_state.hpp"

namespace zendral_engine {
struct Settings;
}

namespace zendral_ui::options::dialog {

enum class Tab : std::uint8_t { Display, Files, Drafting, Selection, Preferences, Profiles };

struct TabRow {
    Tab tab;
    std::string_view name;  // "display" ... the text after "options:"
    std::string_view label; // English; shown translated
};
inline constexpr std::array<TabRow, 6> TABS = {{
    {Tab::Display, "display", "Display"},
    {Tab::Files, "files", "Open and Save"},
    {Tab::Drafting, "drafting", "Drafting"},
    {Tab::Selection, "selection", "Selection"},
    {Tab::Preferences, "preferences", "User Preferences"},
    {Tab::Profiles, "profiles", "Profiles"},
}};

// The least width of the window's content, in points; it grows where a
// language's texts need more.
inline constexpr float kContentWidth = 580.0f;

// The tab an open-dialog name selects: "options:<tab>"; Display otherwise.
Tab tab_of(std::string_view dialog_name);

// The edits of one frame: a JSON object, key to value; a key put again
// replaces its value.
struct Changes {
    zendral_base::JsonBox set; // null until the first put
    void put(std::string_view key, const nlohmann::json& value);
    bool empty() const { return set.empty(); }
};

// The theme colours of the preview squares.
struct PreviewColours {
    Color32 snap_marker; // the snap-marker green
    Color32 contrast;    // a grey that stands out on the model background
    Color32 grip;        // the grip blue
};
PreviewColours preview_colours();

// Draws the window for one frame and applies what it collected; the dialog
// host hands it the open dialog's name and the open flag.
void dialog(CadApp& app, std::string_view name, bool& open);

// --- The tabs ---
void display(const CadApp& app, Changes& changes);
void files(const CadApp& app, Changes& changes);
void preferences(const CadApp& app, Changes& changes);
void drafting(const CadApp& app, Changes& changes, const PreviewColours& colours,
              std::optional<std::string>& command);
void selection(const CadApp& app, Changes& changes, const PreviewColours& colours,
               bool& visual_effects_open);
void visual_effects(const zendral_engine::Settings& settings, Changes& changes, bool& close);

// --- Shared widgets ---
// A note in the weak text colour; a section heading in the strong one.
void hint(std::string_view text);
void heading(std::string_view text);
// A 36 by 36 square of the model background with a `size` (1 to 32) square
// outline centred in it.
void preview_square(Color32 colour, float size);
// A custom colour: a colour button, its #rrggbb text, and "Default".
void color_row(const std::optional<Color32>& current, Color32 fallback, std::string_view key,
               Changes& changes);
// A palette index: a swatch and a field from 1 to 255.
void aci_row(std::uint8_t index, std::string_view key, Changes& changes);
std::string theme_label(ThemePref pref);
std::string animations_label(AnimationPref pref);

} // namespace zendral_ui::options::dialog

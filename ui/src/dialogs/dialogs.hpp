// The modal dialogs the dialog host draws: Drafting Settings, Drawing Units,
// Command Reference, Blocks, Find and Replace and About, and the drop-down chooser of integer
// codes they share. Each drawer takes the application and the host's open
// flag, shows its own window for this frame and clears the flag when the
// dialog closes. Dialogs change the drawing only through commands.
//
//   std::int64_t code = 2;
//   dialogs::pick("units_lunits", code, {{4, "Architectural"}, {2, "Decimal"}});
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zendral_ui {

struct CadApp;

namespace dialogs {

// One entry of `pick`'s list.
struct Choice {
    std::int64_t code = 0;
    std::string label;
};

// A drop-down 180 points wide whose id is made from `id_salt`: closed, it
// shows the label of the first choice whose code equals `value` (nothing when
// none does); open, every label in order, the current one highlighted. A click
// on an entry sets `value` to its code; true in that frame. Labels are shown
// as given.
bool pick(std::string_view id_salt, std::int64_t& value, std::span<const Choice> choices);

// Opens an address in the browser, in a new tab, through the opener in force:
// the system's (SDL's URL hand-off) unless `set_url_opener` replaced it.
void open_url(std::string_view url);
// Replaces the opener (tests record the addresses); an empty function puts
// the system's back.
void set_url_opener(std::function<void(std::string_view)> opener);

// "dsettings": snap and grid, polar tracking, object snap, dynamic input and
// ortho, each applied as it changes.
void dsettings(CadApp& app, bool& open);
// The polar-tracking option rows of Drafting Settings: additional angles,
// object snap tracking and the angle measurement.
void tracking_options(CadApp& app);
// "units": the five unit variables of the current drawing, applied with OK
// through the `units` command.
void units(CadApp& app, bool& open);
// Forgets the Drawing Units dialog's edited values, so that its next opening
// reads the drawing again however it was closed (Escape, another dialog); the
// host calls it on every frame that does not show the dialog.
void forget_units();
// "commands": every row of the command table, filtered; a click starts one.
void commands(CadApp& app, bool& open);
// "blocks": the named blocks of the current drawing; a click inserts one.
void blocks(CadApp& app, bool& open);
// "find": the text to look for and its replacement; Find selects the matches
// and fits the view to them, Replace All rewrites them, both through `find`.
void find(CadApp& app, bool& open);
// "about": the product, its licences and its credits.
void about(CadApp& app, bool& open);

} // namespace dialogs
} // namespace zendral_ui

// The Plot Style Manager: the window in which the user picks one of the
// drawing's plot style tables (or a built-in one), creates, copies and
// deletes tables, attaches the chosen table to the current layout, switches
// the layout's display of plot styles, and edits the table's styles in a
// grid (colour, grayscale, screening, linetype, lineweight; for a named
// table also removing and adding styles).
//
// It never changes the drawing itself: every click becomes one
// `stylesmanager` or `pagesetup` request, which `dialog` runs through the
// application after the window has been drawn, so each change is one undo
// step and the next frame shows the drawing as the command left it.
//
//   bool open = true;
//   plotstyles::dialog(app, open);   // each frame while "stylesmanager" is open
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/json_box.hpp"
#include "zendral_color/color.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine {
class Session;
}

namespace zendral_ui {
struct CadApp;
}

namespace zendral_ui::plotstyles {

// A command to run: its name and its JSON argument object.
struct Request {
    std::string command;
    zendral_base::JsonBox args;
};

// The paper-space layout the manager attaches tables to.
struct LayoutRow {
    std::string name;     // as the drawing spells it
    std::string table;    // its page setup's plot style table; empty for none
    bool display = false; // its page setup shows plot styles
};

// The drawing's layout that the document's layout tab names (ASCII case
// ignored); none in model space or when no layout has that name.
std::optional<LayoutRow> current_layout(const zendral_model::Drawing& drawing,
                                        const std::optional<std::string>& tab);

// The table shown: the remembered name while it is listed (ASCII case
// ignored, its own spelling kept), else the layout's table when it is listed,
// else the first name, else the empty text.
std::string selection(const std::optional<std::string>& remembered,
                      const std::optional<LayoutRow>& layout,
                      const std::vector<std::string>& names);

// The name Copy gives a table: its name without the last "." and what
// follows, then "-copy" ("a.b.ctb" gives "a.b-copy", "plain" "plain-copy").
std::string copy_name(std::string_view table);

// The drawing's linetype names in table order, without ByLayer and ByBlock.
std::vector<std::string> linetype_names(const zendral_model::Drawing& drawing);

// The lineweights a style may take, in millimetres, in the order offered.
inline constexpr std::array<double, 12> kLineweightsMm{0.00, 0.09, 0.13, 0.18, 0.25, 0.30,
                                                       0.35, 0.50, 0.70, 1.00, 1.40, 2.11};

// A lineweight in millimetres as a style keeps it, in hundredths of a
// millimetre: rounded half away from zero and limited to 0 ... 65535.
std::uint16_t hundredths(double mm);

// A lineweight kept in hundredths as the grid shows it: "0.25 mm".
std::string lineweight_text(std::uint16_t hundredths);

// A colour as the command takes it: "#rrggbb" in lowercase.
std::string hex(zendral_color::Rgb colour);

// Draws the window for one frame and gives back the request of the last
// control changed in it, if any. Without a drawing it says so and asks
// nothing. What it remembers between frames (the selected table, the New
// style text) lives with the toolkit context, for the run only.
std::optional<Request> window(const zendral_engine::Session& session, bool& open);

// The window for one frame, its request run through the application (the
// runner echoes the result and any error at the command line).
void dialog(CadApp& app, bool& open);

} // namespace zendral_ui::plotstyles

// The window chrome around the canvas: the drawing tabs along the top, the
// start page that fills the central area while no drawing is shown, and the
// status bar along the bottom with its layout tabs, readout, annotation-scale
// box and drafting toggles.
//
// Everything is immediate-mode: drawn afresh every frame in the colours of
// the theme in force, keeping no state between frames (the toolkit keeps
// popups open under their anchors' ids). Clicks act through the application
// object only: commands by name (`CadApp::start`), with JSON arguments
// (`CadApp::run`), files through `CadApp::open_path`.
//
//   const Rect central = chrome::bars(app, frame, work_area);
//   if (chrome::shows_start_page(app)) chrome::start_page(app, central);
//   else canvas::show(app, frame);
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chrome/icons.hpp"
#include "loom_ui/layout_toolbar.hpp"
#include "zendral_engine/sysvars/settings.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::chrome {

using canvas::Rect;

// Heights of the two bars, in points.
inline constexpr float kTabStripHeight = 26.0f;
inline constexpr float kStatusBarHeight = 26.0f;

// The bars around the central area, in drawing order: the status bar along
// the bottom while `showStatusBar` is on, then the drawing tabs along the top
// while `showFileTabs` is on. Returns the central area they leave of `work`.
Rect bars(CadApp& app, Frame& frame, const Rect& work);

// --- Main toolbar ---

inline constexpr float kToolbarHeight = 34.0f;

// One toolbar button: the command a click starts (an engine command, or an
// interface command beginning "ui."), its English label, its icon and its
// shortcut in stored form ("Cmd+N").
struct ToolbarButton {
    std::string_view command;
    std::string_view label;
    icons::Icon icon;
    std::optional<std::string_view> shortcut;
    // Why the command can do nothing in this program, when it can't: the
    // button is shown disabled with the reason in its tooltip.
    std::optional<std::string_view> unavailable = std::nullopt;
};
using ToolbarGroup = std::span<const ToolbarButton>;

// The eight groups of the toolbar, in order: file, undo, plot, exchange,
// view, panels, inquiry, help.
inline constexpr std::size_t kToolbarGroupCount = 8;
extern const std::array<ToolbarGroup, kToolbarGroupCount> TOOLBAR_GROUPS;

// Buttons are 26 square, 6 apart within a group, groups 24 apart; the row
// keeps 12 free at each end, and the drop-down button is 30 wide.
inline constexpr float kToolbarButton = 26.0f;
inline constexpr float kToolbarButtonGap = 6.0f;
inline constexpr float kToolbarGroupGap = 24.0f;
inline constexpr float kToolbarMargin = 12.0f;
inline constexpr float kToolbarMoreWidth = 30.0f;

// n buttons take n × 32 − 6.
std::array<float, kToolbarGroupCount> toolbar_group_widths();

// Which groups a strip that wide shows, and which go to the drop-down menu;
// none when not even the drop-down button fits (the scrolling strip).
std::optional<loom_ui::layout::toolbar::ToolbarFit> fit_toolbar_row(float strip_width);

// The tooltip and accessible text: the label, the shortcut in parentheses in
// the platform's form when the button has one, and after a colon why the
// button is disabled when it is.
std::string toolbar_tooltip(const ToolbarButton& button, bool apple);

// The strip along the top of the window (kToolbarHeight high while
// `showToolbar` is on, nothing otherwise), drawn before the menu bar;
// starts a clicked button's command.
void title_and_toolbar(CadApp& app);

// --- Text shortened to a width ---

struct Elided {
    std::string text; // what is shown: the whole text, or a prefix and "…"
    float width = 0.0f;
    bool elided = false;
};

// One line of text no wider than `max_width` (a negative width counts as 0):
// the whole text when it fits, else the longest prefix of whole characters
// followed by "…" (which may be the ellipsis alone, or nothing when not even
// that fits). `measure` gives the laid-out width of a text.
Elided elided(std::string_view text, float max_width,
              const std::function<float(std::string_view)>& measure);
// The same with the toolkit's font at `size` points.
Elided elided(std::string_view text, float size, float max_width);

// --- Drawing tabs and start page ---

// Whether the central area shows the start page: no drawing is open, or the
// Start tab is the active tab.
bool shows_start_page(const CadApp& app);

// The tab strip in the given rectangle (26 high): the new-drawing button,
// the Start tab and one tab per open drawing; carries out its click.
void file_tabs(CadApp& app, const Rect& strip);

// One start-page action: its English label, its identity and what it runs.
struct StartAction {
    std::string_view label;
    std::string_view id;
};
std::span<const StartAction> start_actions();

// The folder part of a path: the path without its last component, empty
// when it has none ("/a/b.dxf" → "/a", "b.dxf" → "").
std::string parent_folder(std::string_view path);

// Draws the start page into the area of the current toolkit window and
// carries out its click (a recent file, then an action).
void start_page(CadApp& app, const Rect& area);

// --- Status bar ---

// One drafting toggle: the command a click starts, its icon and label.
struct Toggle {
    std::string_view command;
    icons::Icon icon;
    std::string_view label;
};
inline constexpr std::size_t kToggleCount = 14;
std::span<const Toggle> toggles();

// The lit state of each toggle, in table order, for these settings and the
// current drawing (none when no drawing is open).
std::array<bool, kToggleCount> lit_states(const zendral_engine::Settings& settings,
                                          const zendral_model::Drawing* drawing);

// "Model" first, then the drawing's layouts by ascending tab order (equal
// orders keep their list order); "Model" alone without a drawing.
std::vector<std::string> layout_tab_names(const zendral_model::Drawing* drawing);

// The index of the first tab name equal to the layout shown ("Model" in
// model space); none without a drawing or when nothing matches.
std::optional<std::size_t> current_tab(std::span<const std::string> names, bool has_drawing,
                                       const std::optional<std::string>& layout);

// Which layouts (counted from 0, "Model" not included) the bar has room
// for: layouts first … last − 1, and whether the overflow button is shown.
struct TabWindow {
    std::size_t first = 0;
    std::size_t last = 0;
    bool overflow = false;
};
// `widths` holds each layout tab's width with its gap; `avail` the room for
// layout tabs; `current` the current tab's layout index, if it is a layout.
TabWindow fit_layout_tabs(std::span<const float> widths, float avail,
                          std::optional<std::size_t> current);

// The coordinates readout: x, y and 0 in the drawing's linear units
// (LUNITS, LUPREC; 2 and 4 when missing or without a drawing), joined by
// ", "; none without a cursor point.
std::optional<std::string> coordinates_text(const std::optional<zendral_geom::Vec2>& cursor,
                                            const zendral_model::Drawing* drawing);

// What the readout shows: a status-line message younger than 5000 ms (shown
// as a message), else the coordinates, else nothing.
struct Readout {
    std::string text;
    bool message = false;
};
inline constexpr double kStatusMessageMs = 5000.0;
std::optional<Readout> readout(const std::optional<Status>& status, double now_ms,
                               const std::optional<std::string>& coordinates);

// The status bar in the given rectangle (26 high); carries out its clicks.
// While a status-line message shows, it asks the frame for the repaint that
// ends it.
void status_bar(CadApp& app, Frame& frame, const Rect& bar);

// --- Annotation-scale box ---
namespace annoscale {

// The scale names of the drawing's list, in list order, and the name of the
// current scale.
struct Scales {
    std::vector<std::string> names;
    std::string current;
};
Scales scales(const zendral_model::Drawing& drawing);

// Whether a list entry is shown as the current scale (names equal ignoring
// ASCII case).
bool is_current(std::string_view entry, std::string_view current);

// Draws the box ending at `right`, centred on `cy`, in model space, and
// carries out its choice; returns where the readout must stop (6 left of
// the box), or `right` when nothing was drawn.
float status(CadApp& app, float right, float cy);

} // namespace annoscale

} // namespace zendral_ui::chrome

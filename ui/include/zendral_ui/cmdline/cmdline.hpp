// The command line: a bar floating over the bottom of the canvas with the
// prompt and the typed text, the last history lines above it (or a scrolling
// history window), and the commands the typed word may mean.
//
// The command line has no text field of the toolkit: `keyboard` reads the
// frame's ordered key and text events and edits `CmdLine::buffer` itself;
// Enter hands the line to the application (`submit`), Tab completes a command
// name or serves dynamic input (`tab`), Up and Down browse the lines submitted
// before. Everything but `show` works on plain state through an `Env`, so it
// runs without a window.
//
//   cmdline::capture_tab(raw.events);                  // in the raw-input hook
//   cmdline::keyboard(app, frame);                     // each frame, then
//   cmdline::show(app, canvas_rect);                   // over the canvas
//   cmdline::suggestions("zo");                        // ZOOM, ZOOM.., Z (ZOOM) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/handle.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_ui/platform/input.hpp"

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace dyninput {

// The keyword menu that the Down key opens under the dynamic-input boxes: the
// prompt's keywords and the highlighted one.
struct OptionsMenu {
    std::vector<std::string> keywords;
    std::size_t index = 0;

    // None for no keywords, else a menu with the first one highlighted.
    static std::optional<OptionsMenu> open(const std::vector<std::string>& keywords);

    friend bool operator==(const OptionsMenu&, const OptionsMenu&) = default;
};

} // namespace dyninput

namespace cmdline {

using zendral_geom::Vec2;

// A screen rectangle in toolkit points; y grows downwards.
struct Rect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Edges included.
    bool contains(Vec2 p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// How long after the last input the caret keeps blinking; then it stays lit,
// so that a window nobody works in draws no frames for it.
inline constexpr double kCaretBlinkSeconds = 10.0;

// The command line's state, owned by the application object.
struct CmdLine {
    std::string buffer; // the text being typed (UTF-8), edited at its end only
    // The line of `submitted` shown while browsing with Up and Down.
    std::optional<std::size_t> recall;
    std::vector<std::string> submitted;    // lines submitted at the idle prompt, oldest first
    std::vector<std::string> recent_input; // values typed at value prompts
    std::vector<zendral_model::Handle> seen_selection;
    // The buffer held text after a key event since the selection last changed.
    bool typed_since_selection = false;
    bool history_expanded = false; // the history window is open
    // A drag of the resize strip: the pointer's y at the press and the inline
    // line count then.
    std::optional<std::pair<double, std::uint64_t>> resize_drag;
    std::optional<dyninput::OptionsMenu> options;
    // The entries of the options menu as the canvas drew them.
    std::vector<std::pair<Rect, std::string>> option_rects;
    // `buffer` when the second dynamic-input value was locked.
    std::optional<std::string> locked_second;
    std::optional<Vec2> frame_anchor; // kept for the canvas's dynamic-input frame
    // When the user last gave input, in toolkit seconds: the caret blinks
    // from then on for a while and then stays lit.
    double blink_from = 0.0;
    // How long the caret blinks after input; tests that wait for a window at
    // rest start the program with a shorter spell.
    double blink_seconds = kCaretBlinkSeconds;

    // The second dynamic-input value is locked while the buffer is unchanged
    // since Tab locked it.
    bool second_locked() const { return locked_second && *locked_second == buffer; }
};

// The most lines `CmdLine::submitted` keeps.
inline constexpr std::size_t kMaxSubmitted = 200;
// The most suggestions listed.
inline constexpr std::size_t kMaxSuggestions = 8;
// The most inline history lines.
inline constexpr std::uint64_t kMaxInlineLines = 12;

// What the dynamic-input boxes need of the prompt.
struct DynFrame {
    std::optional<Vec2> base; // the prompt's base point
    bool cartesian = false;   // dynpiCartesian
    bool absolute = false;    // dynpiAbsolute
    friend bool operator==(const DynFrame&, const DynFrame&) = default;
};

// The dynamic-input grammar, which the canvas owns. An empty hook skips the
// step that needs it.
struct DynInput {
    // The text parses as one value without a separator (an empty text does).
    std::function<bool(std::string_view text, const DynFrame&)> first_only{};
    // Both values are present and valid, so Tab may lock the second.
    std::function<bool(std::string_view text, const DynFrame&)> can_lock_second{};
    // The text parsed and completed into the text of a point, from the cursor
    // and the last point; none when it does not parse or gives no point.
    std::function<std::optional<std::string>(std::string_view text, const DynFrame&, Vec2 cursor,
                                             Vec2 last_point)>
        complete{};
};

// What the command line reaches beyond its own state: the session, the
// interface setting it reads, what the canvas knows, and the routes into the
// application object. `env(app)` fills it from the application; tests fill
// it by hand. An empty service hook does nothing (a hook that answers "taken"
// answers no).
struct Env {
    zendral_engine::Session& session;
    CmdLine& line;
    std::uint64_t history_lines = 3;    // the interface setting historyLines
    bool mac = false;                   // the toolkit reports macOS
    bool window_selecting = false;      // a selection window is being dragged on the canvas
    bool grip_hot = false;              // a grip is hot on the canvas
    bool snap_result = false;           // the canvas holds a snap result under the cursor
    std::optional<Vec2> world_cursor{}; // the canvas's cursor in drawing units

    // A submitted line (the application's command-line route).
    std::function<void(std::string_view line)> route{};
    // A line ended by the blank after its word; empty: `route`.
    std::function<void(std::string_view line)> route_at_blank{};
    // Enter on an empty line while no command runs (the repeat of the last
    // command, as the application routes it); empty: the session's Enter.
    std::function<void()> enter_idle{};
    // A command started as if typed.
    std::function<void(std::string_view id)> start{};
    // A command run with JSON arguments; the reply is not used.
    std::function<void(std::string_view id, const nlohmann::json& args)> run{};
    // The grip dimension boxes take Tab or Enter; true when they took it.
    std::function<bool()> grip_tab{};
    std::function<bool()> grip_submit{};
    // True while a dialog holds back the Enter that repeats the last command.
    std::function<bool()> holds_enter{};
    // Asks the canvas to cycle to the next snap candidate under the cursor.
    std::function<void()> cycle_snap{};
    // Remembers a submitted value for the Recent Input menu.
    std::function<void(std::string_view text)> note_input{};
    // How many rows a history line takes in a history `room` points wide
    // (`history_rows` with the interface font); empty: one row a line.
    std::function<std::size_t(std::string_view line, double room)> line_rows{};
    DynInput dyn{};
};

// The panel's layout (rectangles in screen points).
struct Zones {
    std::optional<Rect> lines;  // the inline history lines above the bar
    std::optional<Rect> window; // the history window
    Rect toggle;                // the history toggle at the right end of the bar
    Rect resize;                // the strip on which the inline line count is dragged
    Rect hit;                   // everything that belongs to the panel for the pointer
    // How far the suggestion list sits above the bar's top, beyond its 6-point gap.
    double suggest_offset = 0.0;
};

// A command proposed while typing.
struct Suggestion {
    std::string name;  // the command's name in capitals
    std::string label; // "ZOOM", "Z (ZOOM)"
    std::string title; // the command's title, untranslated
    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// The colour role of a piece of the prompt line.
enum class Ink : std::uint8_t { Text, Muted, Keyword };

// One piece of the prompt line, in reading order: laid out left to right,
// and from the right in a right-to-left language whose message is shown
// translated.
struct Piece {
    std::string text;
    Ink ink = Ink::Text;
    bool translate = false;               // shown through the interface-language lookup
    // With `translate`: the text is a template whose placeholders these fill
    // after the lookup (a prompt whose message holds values).
    std::vector<std::pair<std::string, std::string>> values{};
    bool advance = true;                  // false: drawn without taking room (the placeholder)
    double pad = 0.0;                     // room added after the piece
    std::optional<std::size_t> keyword{}; // the keyword's index for a keyword chip
    friend bool operator==(const Piece&, const Piece&) = default;
};

// --- Layout (the panel) ---

// The bar for a canvas rectangle: the canvas's width less 8, at most 760, 24
// high, centred, its top 34 points above the canvas bottom.
Rect bar_rect(Rect canvas);
// How many 16-point history rows fit between the canvas top and the bar.
std::uint64_t fitting_rows(Rect bar, double canvas_top);
// How many history rows stand above the closed bar: historyLines, as far as
// they fit and the history fills them (a long line wraps over several rows,
// `Env::line_rows`), at most 12.
std::uint64_t inline_lines(const Env& env, Rect bar, double canvas_top);
// The room a history row has across the bar: its width less 8 points each side.
double history_room(Rect bar);
Zones zones(const Env& env, Rect bar, double canvas_top, double canvas_bottom);
// The inline line count a drag of the resize strip asks for at a pointer height.
std::uint64_t dragged_lines(std::pair<double, std::uint64_t> drag, double pointer_y);
// The prompt line: label, message, keywords, default and the typed text last.
std::vector<Piece> prompt_line(const Env& env);
// The prompt's message as a piece of the prompt line: its template and
// values when it holds values, looked up in the interface language.
Piece message_piece(const zendral_engine::Prompt& prompt);
// A piece's text as the interface language shows it: looked up and filled
// when it is translated, else as it is. Logical order.
std::string piece_text(const Piece& piece);
// The text without the line breaks at either end: the key a prompt's message
// is looked up by.
std::string_view line_breaks_trimmed(std::string_view text);
// Whether the prompt line reads from the right: the interface language is
// written right to left and the prompt's message shows translated (an
// English message keeps the English order).
bool reads_right_to_left(const std::vector<Piece>& pieces);
// The piece's text as the toolkit must draw it, in a line laid out left to
// right or from the right. (The typed text, the line's last piece, is drawn
// as typed.)
std::string piece_drawn(const Piece& piece, bool right_to_left);

// Where the pieces of a prompt line stand in the room between `left` and
// `right`, the piece i drawn `widths[i]` wide.
struct LineLayout {
    std::vector<double> at; // each piece's left edge
    double from = 0.0;      // the line's left and right ends
    double to = 0.0;
    double caret = 0.0;     // where the caret stands
    double scroll = 0.0;    // how far the line is moved to keep its end in view
};
// Left to right from `left`, or from `right` leftwards in reading order with
// the keywords as one left-to-right run. A line longer than the room scrolls
// so that its end (the typed text and the caret) stays in view.
LineLayout lay_out(const std::vector<Piece>& pieces, const std::vector<double>& widths, double left,
                   double right, bool right_to_left);
// The top of the suggestion list of `count` rows.
double suggestions_top(Rect bar, const Zones& zones, std::size_t count);

// The pieces of a history line on the rows of a history `room` points wide,
// no piece wider than the room as `advance` measures its characters: a row
// ends before the last blank that fits (the blanks at the break belong to no
// row), or, where one word is wider than the room, after its last character
// that fits; a row holds at least one character. An empty line is one empty
// row.
std::vector<std::string_view> wrap_rows(std::string_view line, double room,
                                        const std::function<double(char32_t)>& advance);

// --- State read by the canvas ---

// The dynamic-input frame: only with dynamic input on, no selection window
// being dragged, and a prompt that takes a point, no selection, and whose
// message does not begin with "Select".
std::optional<DynFrame> dyn_frame(const Env& env);

// Whether no command runs and no Lisp request waits.
bool idle(const zendral_engine::Session& session);

// --- Suggestions and Tab ---

// The commands `text` may mean, at most 8: the exact name or alias first,
// then names beginning with the text (shortest first), then commands reached
// through a built-in alias beginning with it. Sub-commands never appear.
std::vector<Suggestion> suggestions(std::string_view text);
void tab(Env& env);

// --- Keys and submission ---

// Tab presses become text events holding a tab character and Tab releases
// go, so the toolkit never moves its keyboard focus with them. Call only
// when the toolkit does not want keyboard input.
void capture_tab(std::vector<InputEvent>& events);
// The frame's key and text events, in order; nothing while a text field of
// the toolkit has the keyboard.
void keyboard(Env& env, std::span<const InputEvent> events, bool toolkit_wants_keyboard);
// Hands the buffer to the application (or Enter to the session when empty);
// `at_blank` when the blank after a word ended it.
void submit(Env& env, bool at_blank = false);
// Gives a keyword of the prompt to the session, as picked from the options menu.
void pick_option(Env& env, std::string_view keyword);

// A typed line to `Session::cmdline`; an error is echoed.
void send_line(zendral_engine::Session& session, std::string_view line);
// The command line's own interface commands, "ui.toggle.history" and
// "ui.cmdline.lines"; none for any other id.
std::optional<nlohmann::json> ui_command(CmdLine& line, std::uint64_t& history_lines,
                                         std::string_view id, const nlohmann::json& args);

// --- The application object ---

Env env(CadApp& app);
void keyboard(CadApp& app, const Frame& frame);
void submit(CadApp& app);
void tab(CadApp& app);
void pick_option(CadApp& app, std::string_view keyword);
std::optional<DynFrame> dyn_frame(CadApp& app);
// A line routed as the application routes the command line: the command
// line's interface commands by their first word when idle, else the session.
void route_line(CadApp& app, std::string_view line);
void run(CadApp& app, std::string_view id, const nlohmann::json& args);
// Lays out, handles the pointer and paints the panel in the current toolkit
// window, over the canvas rectangle.
void show(CadApp& app, Rect canvas);
// Whether the command line, drawn over the canvas, takes the pointer at this
// point: its panel, suggestion list or history window is there.
bool takes_pointer(CadApp& app, Rect canvas, Vec2 point);
// The top of what the panel keeps over the canvas: its bar and the inline
// history lines above it (not the passing suggestion list or history window).
double panel_top(CadApp& app, Rect canvas);
// The caret at `time` when the last input came at `since` and it blinks for
// `length` seconds: whether it is lit, and the seconds until it changes
// (none once it has stopped blinking).
struct CaretBlink {
    bool lit = true;
    std::optional<double> next;
};
CaretBlink caret_blink(double time, double since, double length = kCaretBlinkSeconds);

} // namespace cmdline
} // namespace zendral_ui

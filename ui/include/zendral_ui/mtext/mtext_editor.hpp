// The in-place editor of multiline text: while MTEXT waits for its text a
// panel floats over the canvas where the text will stand, with a formatting
// toolbar, a ruler for indents and tab stops, a styled text area and OK and
// Cancel. OK hands the text, written as MTEXT contents, to the command as
// typed input and ends it with Enter; Cancel cancels the command.
//
//   mtext_editor::show(app, frame);       // every frame, before the dialogs
//
// The pieces below the panel are free functions over the editor `State`, so
// that what each control does can be tried without a window:
//
//   State s;
//   s.model.set_text(U"ab", {});
//   s.primary = 0; s.secondary = 2;
//   toggle(s, &CharFmt::bold);            // both characters bold
//   type_text(s, "x");                    // replaces the selection
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/mtext_edit.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct MText;
}

namespace zendral_ui {

struct CadApp;
struct Frame;

namespace mtext_editor {

using zendral_fonts::CharFmt;
using zendral_fonts::Formatted;
using zendral_geom::Vec2;

// What the text area remembers between frames beyond the cursor: whether it
// holds the keyboard, its scroll, the column kept by Up and Down, and its
// undo history (whole models, so an undo gives the formats back too).
struct Field {
    bool focused = false;
    bool want_focus = false; // take the keyboard in the next frame
    float scroll = 0.0f;     // points scrolled down
    float content_height = 0.0f; // of the text as last laid out
    std::optional<float> goal_x;
    std::vector<Formatted> undo;
    std::vector<Formatted> redo;
    bool typing_run = false; // the last edit was typed text: the next one joins its undo step
    bool dragging = false;
    double last_click = -1.0;
    std::size_t clicks = 0;
    // Where the caret stands on screen, for the input method's window.
    Vec2 caret{0.0, 0.0};
    float caret_height = 0.0f;
    // The characters beyond the Latin font that the last frame showed, for
    // the interface font to bake.
    std::string script;
};

// Undo steps kept: each holds a whole model, about 80 bytes a character.
inline constexpr std::size_t kUndoSteps = 32;

// The editor state kept between frames.
struct State {
    CharFmt typing_format;                    // given to typed and inserted characters
    std::optional<std::size_t> cursor_request; // the text area moves its cursor here next frame
    Formatted model;
    std::size_t synced_cursor = 0; // where `typing_format` was last taken from the text
    std::size_t primary = 0;       // cursor end of the selection
    std::size_t secondary = 0;     // anchor end; equal to `primary` when nothing is selected
    float head_height = 70.0f;     // toolbar and ruler, last frame
    float body_height = 120.0f;    // text area, button row and border below them, last frame
    Field field;
};

// --- Sizes and placement ------------------------------------------------------

// The MText's height when above 0, else 0.2.
double text_height(const zendral_model::MText& mtext);
// Text height times scale, within 13 … 36 points.
float font_size(double text_height, double scale);
// The MText's width in points, within 280 … max(280, 0.9 × reference width),
// or 380 without a width.
float editor_width(const zendral_model::MText& mtext, double scale, float reference_width);

struct Box {
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};
// Where the text's top-left corner stands on screen, for a canvas that shows
// `center` at the middle of `canvas` at `scale` points per drawing unit.
Vec2 anchor(const zendral_model::MText& mtext, const Box& canvas, Vec2 center, double scale,
            float width, double text_height);
// The panel's top-left corner: the text area's top at the anchor, 8 points
// kept from the right edge, and below the anchor 120 points or the panel's
// body (`body_height`, what lies below the toolbar and ruler), whichever is
// taller, so that the panel's buttons stay inside the reference. A panel
// taller than the reference keeps its top at the reference's top.
Vec2 panel_position(Vec2 anchor, const Box& reference, float width, float head_height,
                    float body_height);

// A new state for an MText: an empty model whose base font is the text
// style's font, when that is a family name (no "." in it).
State fresh(std::string_view style_font);

// The characters of contents that hold nothing but text and paragraph
// breaks ("\P" read as a line feed); none for contents with any other code,
// which the editor could not give back unchanged.
std::optional<std::u32string> plain_paragraphs(std::string_view contents);

// --- Selection and formats ----------------------------------------------------

std::size_t lower(const State& s);
std::size_t upper(const State& s);
bool has_selection(const State& s);
// The paragraph holding character `at`.
std::size_t paragraph_at(const Formatted& m, std::size_t at);
// The format the toolbar shows: the typing format with nothing selected,
// else that of the first selected character.
CharFmt shown_format(const State& s);
// A change to one character format: made to the typing format with nothing
// selected, else to every selected character.
void change(State& s, const std::function<void(CharFmt&)>& edit);

// --- Toolbar actions ----------------------------------------------------------

// Flips a flag in the typing format, or sets it on the whole selection
// (clears it when every selected character has it).
void toggle(State& s, bool CharFmt::*flag);
// A height of `v`, none when `v` is the text height.
void set_height(State& s, double v, double text_height);
// Sets the alignment of the touched paragraphs; the current paragraph's own
// value takes it away again.
void align(State& s, std::uint8_t value);
// Replaces the selection by `text` in the typing format; the cursor goes
// behind it. False when the model refuses the text.
bool insert(State& s, std::u32string_view text);
// The touched paragraphs as a list, indented three text heights.
void make_list(State& s, zendral_fonts::para::ListStyle style, double text_height);
// The selection "a/b", "a^b" or "a#b" as one stacked fraction: a single
// character in the text that the contents write as "\S…;". False when the
// selection holds no such separator or the model is full.
bool stack(State& s);
// The stack code of a selection text, none without a separator.
std::optional<std::string> stack_code(std::u32string_view selected);

// --- Ruler --------------------------------------------------------------------

// The ruler value under x: quarters of the text height, 0 … 400 of them.
double ruler_value(float x, float left, float font_size, double text_height);
// A dragged indent marker (0 first line, 1 left indent) put at ruler value v.
void drag_indent(State& s, int marker, double v);
// Removes, per touched paragraph, the first stop within 0.6 text heights of v.
void remove_tab(State& s, double v, double text_height);

// --- Text area ----------------------------------------------------------------

struct Look {
    float size = 13.0f;
    std::uint32_t colour = 0; // ImU32, alpha in the high byte
    float spacing = 0.0f;     // extra advance of bold characters
    bool italic = false;
    bool underline = false;
};
// How a character of this format shows at `font_size`, `strong` being the
// colour of text without a colour of its own.
Look look(const CharFmt& f, float font_size, double text_height, std::uint32_t strong);

// One character as the text area shows it.
struct Glyph {
    std::size_t index = 0; // character index in the text
    char32_t shown = 0;    // the character drawn (an Arabic letter's joined form)
    float x = 0.0f;        // left edge, from the area's left
    float advance = 0.0f;
    bool rtl = false;
};
struct Line {
    std::size_t begin = 0, end = 0; // characters, the line feed not counted
    float top = 0.0f;
    float height = 0.0f;
    float ascent = 0.0f;
    std::vector<Glyph> glyphs; // visual order, left to right
};
struct Layout {
    std::vector<Line> lines;
    float height = 0.0f;
};
// The advance of a character drawn at a size, in points.
using Measure = std::function<float(char32_t, float)>;
// The text broken into lines at its line feeds and at `width` (at blanks
// where it can), each line in visual order with Arabic letters joined.
Layout lay_out(const Formatted& m, float font_size, double text_height, float width,
               const Measure& measure);
// The line holding the caret at character `at`, and the caret's x.
std::pair<std::size_t, float> caret_at(const Layout& l, std::size_t at);
// The character index nearest to a point of the area.
std::size_t hit(const Layout& l, Vec2 p);

// Typed text in place of the selection, in the typing format; the cursor
// goes behind it. Control characters other than TAB and line feed are
// dropped; a carriage return counts as a line feed.
bool type_text(State& s, std::string_view utf8);
// Takes away the selection, or the character before (`forward` false) or
// after the cursor; with `word` the rest of the word.
bool erase(State& s, bool forward, bool word);
// The cursor moved by one character, word, line end or whole text; `extend`
// keeps the anchor where it is.
enum class Move : std::uint8_t { Left, Right, WordLeft, WordRight, Home, End, Start, Finish };
void move(State& s, Move how, bool extend);
// Up and Down over the laid-out lines, keeping the column.
void move_line(State& s, const Layout& l, int lines, bool extend);
void select_all(State& s);
// The selected text as UTF-8.
std::string selected_utf8(const State& s);
bool undo(State& s);
bool redo(State& s);
// After the text area reported its cursor: takes the typing format over from
// the character before a cursor that moved, unless the text just changed.
void sync_typing_format(State& s, bool text_changed);

// --- Drawing, once per frame --------------------------------------------------

// Each draws into the current window and applies what was done with it.
void toolbar(State& s, double text_height);
void ruler(State& s, float font_size, float width, double text_height);
void text_box(State& s, const Frame& frame, double text_height, float font_size, float width);

// The editor, every frame: shown while a command waits for its MText's text
// at a prompt that takes text and no points.
void show(CadApp& app, Frame& frame);

} // namespace mtext_editor
} // namespace zendral_ui

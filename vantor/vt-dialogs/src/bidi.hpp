// Labels and buttons that show English, Arabic and mixed texts in visual
// order: a reduced bidirectional algorithm (three character classes, one
// level of embedding), greedy word wrapping, visual reordering of pieces and
// bracket mirroring over the toolkit's single-line text layout, which shapes
// a run of Arabic script and returns it right to left but reorders nothing
// else.
//
//   bidi::label("حول Vantor CAD", true, font, bidi::Tone::Strong, bidi::Align::Right);
//   if (bidi::button("Close", false, bidi::ButtonKind::Accent, 80, 0)) ...
//
// Everything is laid out anew each frame; nothing is kept between frames.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace vt_dialogs::bidi {

enum class Class { Rtl, Ltr, Neutral };

// The class of one character.
Class classify(char32_t c);
// Whether a character is of Arabic script (the Arabic-Indic digits included).
bool arabic_script(char32_t c);
// ( ) < > [ ] { } « » swapped; every other character is itself.
char32_t mirror(char32_t c);

// One run of a line, in logical order.
struct Piece {
    std::string text;
    bool rtl = false;   // the run resolved to right to left
    bool space = false; // a single U+0020
    friend bool operator==(const Piece&, const Piece&) = default;
};

// The pieces of one line (no newline inside) for the base direction.
std::vector<Piece> pieces(std::string_view line, bool rtl_base);
// The indices of the pieces from left to right.
std::vector<std::size_t> visual_order(const std::vector<Piece>& line, bool rtl_base);

// A font: the toolkit's font and the size it is drawn at.
struct Font {
    ImFont* font = nullptr;
    float size = 13.0f;
};

// A run of text laid out on one line by the toolkit, with the font it was
// measured in, so that it is painted in that font too.
struct Galley {
    std::string text;
    float width = 0.0f;
    float height = 0.0f;
    Font font;
};

// The galleys of one piece in the font.
std::vector<Galley> piece_galleys(const Piece& piece, const Font& font);

struct Line {
    std::vector<std::pair<Galley, float>> galleys; // with x from the line's left, in visual order
    float width = 0.0f;
    float height = 0.0f;
};

struct Rect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
};

enum class Align { Left, Centre, Right };

struct BidiLayout {
    std::vector<Line> lines;
    float width = 0.0f;
    float height = 0.0f;

    // Lays the text out: split at '\n', each line cut into pieces, wrapped
    // greedily at spaces of the base direction to `max_width` (a word wider
    // than it stays alone and overflows), then placed in visual order.
    static BidiLayout make(std::string_view text, bool rtl_base, const Font& font, float max_width);
    // Paints the lines from the rectangle's top, each aligned in it, every
    // galley in the font and size it was measured in; not clipped.
    void paint(ImDrawList* dl, const Rect& r, Align align, unsigned colour) const;
};

enum class Tone { Normal, Strong, Weak };
enum class ButtonKind { Unselected, Selected, Standard, Accent };

// A label wrapped to the available width (at least 10 points); true while
// hovered. Reported to the control channel with its logical text.
bool label(std::string_view text, bool rtl_base, const Font& font, Tone tone, Align align);
// A button in the toolkit's font, never wrapped; true when clicked (the
// primary button or a keyboard activation).
bool button(std::string_view text, bool rtl_base, ButtonKind kind, float min_width,
            float min_height);

} // namespace vt_dialogs::bidi

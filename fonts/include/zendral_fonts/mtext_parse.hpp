// Multiline text contents parsed into words, blanks and breaks, each piece
// carrying the index of its run format, and the paragraph properties that a
// "\p" code sets.
//
//   Fmt base;
//   base.height = 2.5;
//   Parsed p = parse("{\\H2x;Big} small\\Pnext", base);
//   // p.atoms: Word, Space, Word, Break, Word; p.fmts: base, base at height 5
//
//   ParaProps props;
//   props.apply("xi-3,l3,t3");
//   props.code();  // "\\pxi-3,l3,t3;"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_fonts/shaped.hpp"

namespace zendral_fonts {

// A palette index (1 to 255).
struct PaletteColour {
    std::uint16_t index = 0;
    friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};
// A true colour, 0x00RRGGBB.
struct TrueColour {
    std::uint32_t rgb = 0;
    friend bool operator==(const TrueColour&, const TrueColour&) = default;
};
// No override: the entity's own colour.
struct NoColour {
    friend bool operator==(const NoColour&, const NoColour&) = default;
};
// The colour override of a run; the alternative's index is its tag.
using ColourOverride = std::variant<PaletteColour, TrueColour, NoColour>;

// The format of one run of text. Copies share the font's bytes.
struct Fmt {
    ColourOverride colour = NoColour{};
    TextFont font;
    double height = 1.0;  // drawing units
    double width = 1.0;   // width factor
    double oblique = 0.0; // radians
    bool underline = false;
    bool overline = false;
    // The styles the last font code asked for ("b1", "i1"). A face of that
    // style shows them itself; the stroke font has no such faces, so its
    // runs are drawn heavier or slanted instead (see seg_shape).
    bool bold = false;
    bool italic = false;
    std::uint8_t align = 0; // vertical alignment of "^" stacks: 0, 1 or 2
};

// One segment of a word: text (TAB and U+00A0 included) or a stacked
// fraction. Strings are UTF-8.
struct Seg {
    struct Text {
        std::string text;
    };
    struct Stack {
        std::string upper;
        std::string lower;
        char sep = '/'; // '/', '#' or '^'
    };
    std::variant<Text, Stack> v;
};

// A segment with the index of its format in Parsed::fmts.
using WordSeg = std::pair<Seg, std::size_t>;

// One unit of parsed contents.
struct Atom {
    // The characters between two word boundaries; never empty.
    struct Word {
        std::vector<WordSeg> segs;
    };
    // One blank, with the format index in force at it.
    struct Space {
        std::size_t fmt = 0;
    };
    // A line feed, "\P" or "\N", with the format index in force at it.
    struct Break {
        std::size_t fmt = 0;
    };
    std::variant<Word, Space, Break> v;
};

struct Parsed {
    std::vector<Atom> atoms;
    std::vector<Fmt> fmts; // fmts[0] is the base format
};

// Parses the contents (UTF-8). Malformed and unknown codes are dropped.
// Bounded for any input: once more than 200000 atoms are made the rest of the
// contents is dropped; at most 100000 formats (later format codes are
// dropped) and 256 saved groups (deeper "{" are dropped). The font code looks
// fonts up in the font database.
Parsed parse(std::string_view contents, const Fmt& base);

// The argument of a code starting at `start`: the characters up to the next
// ';' and the index after that ';'; without a ';' the rest and the length;
// from at or beyond the end, nothing and `start`.
std::pair<std::u32string_view, std::size_t> arg(std::u32string_view chars, std::size_t start);

// The argument of the code letter `code` whose argument starts at `start`.
// The codes that take a number (A, C, c, H, Q, T, W) take the characters up
// to the next ';' when all of them may belong to their number (digits, sign,
// point, exponent, blanks, and for H, T and W the relative "x"); otherwise
// the number stops at its first character that cannot belong to it, a ';'
// right after it is taken as well, and what follows is text again
// ("\C1text" is colour 1, then "text"). Every other code takes `arg`.
std::pair<std::u32string_view, std::size_t> code_arg(char32_t code, std::u32string_view chars,
                                                     std::size_t start);

// The text, trimmed of Unicode white space, read as one decimal literal
// (optional sign, digits with an optional point, optional exponent); none
// when it is anything else or not finite.
std::optional<double> num(std::string_view text);

enum class TabKind : std::uint8_t { Left = 0, Center = 1, Right = 2, Decimal = 3 };

// The properties of one paragraph, as one "\p" code sets them.
struct ParaProps {
    // (position, kind), ascending by position, at most 64, positions >= 0.
    std::vector<std::pair<double, TabKind>> tabs;
    double first_indent = 0.0; // relative to `indent`; may be negative
    double indent = 0.0;
    double right_indent = 0.0;
    double space_before = 0.0; // in base text heights
    double space_after = 0.0;
    // 0 unset, 1 left, 2 center, 3 right, 4 justify, 5 distributed.
    std::uint8_t align = 0;

    // Applies the items of one "\p" code (its argument, without the ';').
    void apply(std::string_view items);
    // The "\p" code that gives these properties back from the defaults.
    std::string code() const;
    static bool eq(const ParaProps& a, const ParaProps& b);
};

inline const ParaProps DEFAULT_PROPS{};

} // namespace zendral_fonts

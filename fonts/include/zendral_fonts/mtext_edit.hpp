// The model behind the multiline-text editor: plain characters with one
// format each, paragraph properties per paragraph, and the writer that turns
// it into MTEXT contents. The model never parses contents.
//
//   Formatted m;                      // empty, one default paragraph, font Arial
//   CharFmt bold;
//   bold.bold = true;
//   m.set_text(U"ab", CharFmt{});
//   m.formats[1] = bold;
//   m.to_contents();                  // "a{\\fArial|b1|i0;b}"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_fonts/mtext_paragraphs.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts {

// The format of one character. All fields unset or off is a plain character.
struct CharFmt {
    std::optional<double> height; // drawing units
    std::optional<std::string> font;
    ColourOverride colour = NoColour{};
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool overline = false;

    bool plain() const;
    // Field by field; a NaN height equals nothing.
    static bool eq(const CharFmt& a, const CharFmt& b);
};

// Most characters a model holds, and most line feeds (one fewer than the
// paragraphs).
inline constexpr std::size_t kMaxEditChars = 100000;
inline constexpr std::size_t kMaxEditLineFeeds = 19999;

// The first character that stands for a fragment: U+E000 + k is fragment k
// for k below kFragmentCount.
inline constexpr char32_t kFragmentBase = 0xE000;
inline constexpr std::size_t kFragmentCount = 1000;

// The edited text. The default-constructed value is the empty model: no
// text, one paragraph of default properties, no fragments, font "Arial".
struct Formatted {
    std::u32string text;                       // a line feed separates paragraphs
    std::vector<CharFmt> formats;              // one per character of `text`
    std::vector<ParaProps> paras{ParaProps{}}; // one per paragraph, never empty
    std::vector<std::string> fragments;        // contents written verbatim
    std::string font = "Arial";                // for runs styled without a font of their own

    // Replaces the text by the smallest change from the old one: formats and
    // paragraph properties of untouched characters stay, inserted characters
    // get `fmt`, a split paragraph's new part copies its properties. False
    // (and nothing changed) for more than kMaxEditChars characters or more
    // than kMaxEditLineFeeds line feeds.
    bool set_text(std::u32string_view new_text, const CharFmt& fmt);
    // The same for UTF-8 text (invalid bytes read as U+FFFD).
    bool set_text_utf8(std::string_view new_text, const CharFmt& fmt);

    // The paragraphs from the one holding character `a` to the one holding
    // character max(a, b), as (first, end); indices past the end belong to
    // the last paragraph.
    std::pair<std::size_t, std::size_t> paras_of(std::size_t a, std::size_t b) const;

    // Adds a stop at `pos` (0 to 1e6) to the paragraphs of the range, kept
    // sorted; a paragraph with 64 stops or one within 1e-6 is left alone.
    void add_tab(std::size_t a, std::size_t b, TabKind kind, double pos);

    // Puts a label and a TAB before each paragraph of the range and gives
    // them a hanging indent of `indent` (3 unless finite and above 0, at most
    // 1e6) with one left stop there. Nothing changes when the text would grow
    // past kMaxEditChars.
    void make_list(std::size_t a, std::size_t b, para::ListStyle style, double indent);

    // The model as MTEXT contents: "\P" between paragraphs, a paragraph code
    // where the properties change (after a reset of what the code itself
    // cannot take back), each run of equal formats in one group. The contents
    // parser reads back the same characters, formats and paragraphs.
    std::string to_contents() const;

    // The text as UTF-8.
    std::string text_utf8() const;
};

} // namespace zendral_fonts

// The paragraph model around multiline-text contents: the paragraph table of
// a contents string, list labels and list contents, and the test that picks
// the paragraph layout.
//
//   auto t = para::Paragraphs::scan("\\pxqc;A\\PB");
//   // t.props: default, centred; t.para_props: 1, 1
//   para::ListStyle{para::ListStyle::Lower}.label(26);       // "aa."
//   para::list_contents({"a", "b"}, para::ListStyle::Number, 0.0);
//   // "\\pxi-3,l3,t3;1.\ta\\P2.\tb"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_fonts/mtext_layout.hpp"
#include "zendral_fonts/mtext_parse.hpp"

namespace zendral_fonts::para {

// The paragraph table of one contents string.
struct Paragraphs {
    // props[0] is DEFAULT_PROPS; each accepted "\p" code adds one entry (at
    // most 10000 entries).
    std::vector<ParaProps> props;
    // Per paragraph: the index into `props` in force at its end.
    std::vector<std::size_t> para_props;
    // Per paragraph: true when it ended with "\N".
    std::vector<bool> column_break;

    // One pass over the contents; a paragraph ends at each line feed, "\P"
    // and "\N", and once more at the end.
    static Paragraphs scan(std::string_view contents);
};

// The label style of a list.
struct ListStyle {
    enum Kind : std::uint8_t { Bullet = 0, Number = 1, Lower = 2, Upper = 3 };
    Kind kind = Bullet;

    constexpr ListStyle() = default;
    constexpr ListStyle(Kind k) : kind(k) {} // NOLINT: implicit on purpose

    // The label of item `n` (counted from 0): U+2022 for bullets, "n+1." for
    // numbers, bijective base-26 letters and "." for the letter styles.
    std::string label(std::size_t n) const;

    friend bool operator==(const ListStyle&, const ListStyle&) = default;
};

// The contents of a list: a hanging-indent paragraph code, then each item as
// its label, a TAB and the item unchanged, items joined with "\P". The indent
// is capped at 10000; one that is not finite and above 0 counts as 3.
std::string list_contents(const std::vector<std::string>& items, ListStyle style, double indent);

// Whether the contents need the paragraph layout: columns given, a TAB, or
// the characters "\p" anywhere.
bool needed(std::string_view contents, const MTextParams& params);

} // namespace zendral_fonts::para

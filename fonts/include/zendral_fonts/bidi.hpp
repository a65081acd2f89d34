// Bidirectional text: embedding levels and visual runs of a line, the
// bidirectional class of a character, and the Arabic joining that the system
// does itself for faces that cannot join letters.
//
//   auto levels = bidi::char_levels("abc \u05D0\u05D1", 2);   // 0 0 0 0 1 1
//   auto runs = bidi::visual_runs(chars, 2);                  // left to right
//   auto forms = bidi::joining_forms({U'\u0644', U'\u0645'}); // Initial, Final
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zendral_fonts::bidi {

// Paragraph directions.
inline constexpr std::uint8_t kLtr = 0;
inline constexpr std::uint8_t kRtl = 1;
inline constexpr std::uint8_t kAuto = 2; // from the first strong character

// The bidirectional class of a character (Unicode Bidi_Class).
enum class Class : std::uint8_t {
    L,   // left-to-right
    R,   // right-to-left
    EN,  // European number
    ES,  // European number separator
    ET,  // European number terminator
    AN,  // Arabic number
    CS,  // common number separator
    B,   // paragraph separator
    S,   // segment separator
    WS,  // white space
    ON,  // other neutral
    LRE, // left-to-right embedding
    LRO, // left-to-right override
    AL,  // right-to-left Arabic
    RLE, // right-to-left embedding
    RLO, // right-to-left override
    PDF, // pop directional format
    NSM, // non-spacing mark
    BN,  // boundary neutral
    FSI, // first strong isolate
    LRI, // left-to-right isolate
    RLI, // right-to-left isolate
    PDI, // pop directional isolate
};

Class bidi_class(char32_t ch);

// Whether the character makes a line need reordering: class R, AL, RLE, RLI
// or RLO.
bool is_rtl_trigger(char32_t ch);
// Whether any character of the UTF-8 text is such a character.
bool has_rtl(std::string_view text);

// A range of character indices [start, end), right-to-left when its level is
// odd.
struct VisualRun {
    std::size_t start = 0;
    std::size_t end = 0;
    bool rtl = false;
    friend bool operator==(const VisualRun&, const VisualRun&) = default;
};

// One embedding level per character of the UTF-8 text, the text resolved as
// one paragraph in `direction` (kLtr, kRtl, kAuto; other values count as
// kAuto) and as one line: trailing white space and separators are reset to
// the paragraph level. Empty for an empty text.
std::vector<std::uint8_t> char_levels(std::string_view text, std::uint8_t direction);

// The runs of the characters as one line, in visual order, left to right.
std::vector<VisualRun> visual_runs(const std::vector<char32_t>& chars, std::uint8_t direction);

// The byte offset at which every character of the UTF-8 text starts, then the
// text's length.
std::vector<std::size_t> byte_starts(std::string_view text);

// The visual order of items with these levels (rule L2): entry i is the
// logical index of the item shown i-th from the left.
std::vector<std::size_t> visual_order(const std::vector<std::uint8_t>& levels);

// The Arabic joining type of a character.
enum class Jt : std::uint8_t {
    NonJoining = 0,
    RightJoining = 1,
    DualJoining = 2,
    JoinCausing = 3,
    Transparent = 4,
};

// The contextual form of a joining letter. Bit 0: joins the previous letter
// (in logical order); bit 1: joins the next one.
enum class Form : std::uint8_t {
    Isolated = 0,
    Final = 1,
    Initial = 2,
    Medial = 3,
};

Jt joining_type(char32_t ch);

// The form of every right- or dual-joining letter among the characters; none
// for the others. Transparent characters (marks) are looked through.
std::vector<std::optional<Form>> joining_forms(const std::vector<char32_t>& chars);

// The Arabic presentation-form character of the letter in that form. A form
// the letter lacks falls back to the one without the join to the next letter
// (medial to final, initial to isolated). None for letters without
// presentation forms.
std::optional<char32_t> presentation_form(char32_t ch, Form form);

// The lam-alef ligature of lam (U+0644) followed by `alef`, isolated or, when
// the lam joins the previous letter, final. None when `alef` is not one of
// the four alefs that form one.
std::optional<char32_t> lam_alef(char32_t alef, bool joins_previous);

} // namespace zendral_fonts::bidi

// Readers of the support files users bring: hatch pattern files (.pat) and
// linetype files (.lin). Neither reader fails: a definition it cannot use
// is skipped with a warning naming its line, and the rest is kept.
//
//   auto read = library::files::parse_pat(text);
//   for (const auto& p : read.items) ...;       // patterns in file order
//   for (const auto& w : read.warnings) text(w); // "line 7: ..."
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/pattern_line.hpp"
#include "zendral_model/styles.hpp"

namespace zendral_model::library::files {

// A hatch pattern read from a file: the name in ASCII upper case, the
// description without control characters, the line families in file order.
struct UserPattern {
    std::string name;
    std::string description;
    std::vector<PatternLine> lines;
    friend bool operator==(const UserPattern&, const UserPattern&) = default;
};

// What a reader's warning is about. Each kind is one sentence of its own
// (`text` gives it), naming the warning's `name` and `quoted` where it has
// them; the pattern-file kinds name the pattern, the linetype-file kinds the
// linetype.
enum class WarningKind : std::uint8_t {
    // The closing line of a full list: "more problems not listed".
    MoreNotListed,
    // Either reader.
    LineTooLong,
    NoName,  // a header line with no name before its comma
    BadName, // a name that is too long or has control characters
    // Pattern files.
    FamilyWithoutHeader,
    NoFamilies,
    TooManyPatterns,
    PatternTwice,
    TooManyFamilies,
    TooManyDashes,
    FamilyNotANumber, // quotes the field
    FamilyTooShort,
    FamilyZeroSpacing,
    // Linetype files.
    PatternLineWithoutHeader,
    NoPatternLine,
    TooManyLinetypes,
    LinetypeTwice,
    ShapeLeftOut,     // quotes the shape's name
    UnknownAlignment, // quotes the first field
    StrayCloseBracket,
    TooManyElements,
    Unclosed,
    IncompleteElement, // quotes the element
    NotADashLength,    // quotes the field
    NoDashes,
    ZeroLength,
    BadEmbeddedText,
    TextNoComma,
    TextNoStyle,
    TextNotKeyValue,   // quotes the field
    TextBadRotation,   // quotes the value
    TextBadScale,      // quotes the value
    TextBadXOffset,    // quotes the value
    TextBadYOffset,    // quotes the value
    TextUnknownOption, // quotes the key in upper case
};

// One problem a reader met: its kind, the line it is about (none for
// MoreNotListed) and the values its sentence names. Kept as data, so that
// an interface can say each kind in its own language with the same values,
// while scripts and JSON callers read `text`.
struct Warning {
    WarningKind kind = WarningKind::MoreNotListed;
    std::uint64_t line = 0;
    std::string name;   // the pattern's or linetype's name
    std::string quoted; // the piece of the line the sentence quotes
    friend bool operator==(const Warning&, const Warning&) = default;
};

// The warning's English sentence with its line: "line 7: pattern P has no
// line families; skipped", or "more problems not listed".
std::string text(const Warning& warning);
// The English sentences of the warnings, in their order.
std::vector<std::string> texts(const std::vector<Warning>& warnings);

// Definitions kept in file order and the warnings met on the way; at most
// 100 warnings are listed, then "more problems not listed".
template <class T>
struct Parsed {
    std::vector<T> items;
    std::vector<Warning> warnings;

    static constexpr std::size_t kListedWarnings = 100;

    void warn(std::uint64_t line, WarningKind kind, std::string name = {},
              std::string quoted = {}) {
        if (warnings.size() < kListedWarnings) {
            warnings.push_back(Warning{kind, line, std::move(name), std::move(quoted)});
        } else if (warnings.size() == kListedWarnings) {
            warnings.push_back(Warning{});
        }
    }
};

Parsed<UserPattern> parse_pat(std::string_view text);
Parsed<Linetype> parse_lin(std::string_view text);

// The text of a header line after its asterisk: the name and the description,
// or why it cannot be used (NoName, BadName).
std::variant<std::pair<std::string, std::string>, WarningKind> header(std::string_view text);
// A finite decimal number of magnitude at most 1,000,000, or nothing.
std::optional<double> number(std::string_view field);
// A rotation of an embedded linetype text in radians: a number of at most
// 100,000 in magnitude, in degrees unless it ends in "d" (degrees), "g"
// (grads) or "r" (radians); nothing for anything else.
std::optional<double> angle(std::string_view value);

} // namespace zendral_model::library::files

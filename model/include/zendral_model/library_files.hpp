// Readers of the support files users bring: hatch pattern files (.pat) and
// linetype files (.lin). Neither reader fails: a definition it cannot use
// is skipped with a warning naming its line, and the rest is kept.
//
//   auto read = library::files::parse_pat(text);
//   for (const auto& p : read.items) ...;       // patterns in file order
//   for (const auto& w : read.warnings) ...;    // "line 7: ..."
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

// Definitions kept in file order and the warnings met on the way; at most
// 100 warnings are listed, then "more problems not listed".
template <class T>
struct Parsed {
    std::vector<T> items;
    std::vector<std::string> warnings;

    static constexpr std::size_t kListedWarnings = 100;

    void warn(std::uint64_t line, std::string_view message) {
        if (warnings.size() < kListedWarnings) {
            warnings.push_back("line " + std::to_string(line) + ": " + std::string(message));
        } else if (warnings.size() == kListedWarnings) {
            warnings.emplace_back("more problems not listed");
        }
    }
};

Parsed<UserPattern> parse_pat(std::string_view text);
Parsed<Linetype> parse_lin(std::string_view text);

// The text of a header line after its asterisk: the name and the description,
// or the reason it cannot be used.
std::variant<std::pair<std::string, std::string>, std::string> header(std::string_view text);
// A finite decimal number of magnitude at most 1,000,000, or nothing.
std::optional<double> number(std::string_view field);
// A rotation of an embedded linetype text in radians: a number of at most
// 100,000 in magnitude, in degrees unless it ends in "d" (degrees), "g"
// (grads) or "r" (radians); nothing for anything else.
std::optional<double> angle(std::string_view value);

} // namespace zendral_model::library::files

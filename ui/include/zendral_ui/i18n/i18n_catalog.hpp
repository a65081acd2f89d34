// The language table and the translation catalogs behind i18n.hpp.
//
// A catalog is UTF-8 text, one entry a line: context TAB English source TAB
// translation. Empty lines and lines starting with "#" are comments. The
// contexts are "" (ordinary labels), "menu" (menu-bar headings) and
// "@plural" (counted messages: every form of the language in its plural
// rule's order, separated by "|"). Nothing is trimmed or escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zendral_ui::i18n {

// Plural rules: a count to the index of a form.
std::size_t plural_en(std::uint64_t n);     // one, other
std::size_t plural_pt(std::uint64_t n);     // one (0 and 1), other
std::size_t plural_cs(std::uint64_t n);     // one, few, other
std::size_t plural_uk(std::uint64_t n);     // one, few, many
std::size_t plural_ko(std::uint64_t n);     // the single form
std::size_t plural_arabic(std::uint64_t n); // zero, one, two, few, many, other

using PluralRule = std::size_t (*)(std::uint64_t);

struct Language {
    std::string_view code;    // "en", "pt-BR", ...
    std::string_view name;    // in the language itself
    std::string_view catalog; // the catalog text; empty for English
    PluralRule plural;
    std::size_t forms; // how many forms the rule yields
};

// The thirteen languages in menu order (English first).
std::span<const Language> languages();
// The record whose code equals `code` byte for byte, or nullptr.
const Language* language(std::string_view code);

struct Key {
    std::string_view context;
    std::string_view source;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
};
// (context, English source) to translation; slices of the catalog text.
using Map = std::unordered_map<Key, std::string_view, KeyHash>;

struct Parsed {
    Map map;
    std::vector<std::string> problems; // "line 7: duplicate key Cancel", ...
};
// Reads one catalog text. The map's slices point into `text`.
Parsed parse(std::string_view text);

// The form a counted message takes for n: the ("@plural", singular) entry's
// piece for the rule's form index, else the English singular (n = 1) or
// plural. Still to be translated and filled in (i18n::count does both).
std::string_view counted_form(const Map* map, PluralRule rule, std::uint64_t n,
                              std::string_view singular, std::string_view plural);

// The language's lookup map, built on the first call (other threads asking
// meanwhile wait for it); nullptr for English and for codes no record has.
const Map* catalog(std::string_view code);

} // namespace zendral_ui::i18n

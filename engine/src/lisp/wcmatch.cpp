#include "lisp/wcmatch.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;

// One element of an alternative; every kind but Star consumes one character.
struct WildElement {
    enum class Kind : std::uint8_t { Star, Any, Digit, Letter, Other, Literal, Class };
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // inclusive, for Class
};

std::vector<char32_t> wild_code_points(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(zendral_base::utf8::decode(text, pos));
    return out;
}

bool wild_is_letter(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool wild_is_number(char32_t c) {
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The members of a class text (between the brackets, "~" already dropped):
// single characters and "a-z" ranges; a "-" that begins or ends the text is
// a member.
std::vector<std::pair<char32_t, char32_t>> wild_class(const std::vector<char32_t>& text) {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (std::size_t i = 0; i < text.size();) {
        if (i + 2 < text.size() && text[i + 1] == U'-') {
            ranges.emplace_back(text[i], text[i + 2]);
            i += 3;
        } else {
            ranges.emplace_back(text[i], text[i]);
            ++i;
        }
    }
    return ranges;
}

// The elements of one alternative; none when an element can never match (a
// class without its "]", an empty class, a backquote at the end), which makes
// the whole alternative fail.
std::optional<std::vector<WildElement>> wild_elements(std::string_view alternative) {
    const std::vector<char32_t> p = wild_code_points(alternative);
    std::vector<WildElement> out;
    std::size_t stars = 0;
    for (std::size_t i = 0; i < p.size();) {
        WildElement e;
        const char32_t c = p[i];
        if (c == U'*') {
            e.kind = WildElement::Kind::Star;
            ++stars;
        } else if (c == U'?') {
            e.kind = WildElement::Kind::Any;
        } else if (c == U'#') {
            e.kind = WildElement::Kind::Digit;
        } else if (c == U'@') {
            e.kind = WildElement::Kind::Letter;
        } else if (c == U'.') {
            e.kind = WildElement::Kind::Other;
        } else if (c == U'`') {
            if (i + 1 >= p.size()) return std::nullopt;
            e.literal = p[i + 1];
            out.push_back(std::move(e));
            i += 2;
            continue;
        } else if (c == U'[') {
            std::size_t close = i + 1;
            while (close < p.size() && p[close] != U']') ++close;
            if (close >= p.size() || close == i + 1) return std::nullopt;
            std::vector<char32_t> text(p.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       p.begin() + static_cast<std::ptrdiff_t>(close));
            if (text.size() >= 2 && text.front() == U'~') {
                e.negated = true;
                text.erase(text.begin());
            }
            e.kind = WildElement::Kind::Class;
            e.ranges = wild_class(text);
            out.push_back(std::move(e));
            i = close + 1;
            continue;
        } else {
            e.literal = c;
        }
        out.push_back(std::move(e));
        ++i;
    }
    // Each "*" is one level deeper in the matcher's recursion, which gives up
    // past this depth.
    if (stars > kMaxWildStars) return std::nullopt;
    return out;
}

bool wild_element_matches(const WildElement& e, char32_t c) {
    switch (e.kind) {
    case WildElement::Kind::Star:
    case WildElement::Kind::Any:
        return true;
    case WildElement::Kind::Digit:
        return c >= U'0' && c <= U'9';
    case WildElement::Kind::Letter:
        return wild_is_letter(c);
    case WildElement::Kind::Other:
        return !wild_is_letter(c) && !wild_is_number(c);
    case WildElement::Kind::Literal:
        return c == e.literal;
    case WildElement::Kind::Class: {
        bool member = false;
        for (const auto& [low, high] : e.ranges) member = member || (c >= low && c <= high);
        return member != e.negated;
    }
    }
    return false;
}

// Every element but "*" takes one character, so going back to the last "*"
// and letting it take one more character finds a match whenever one exists,
// in time proportional to the product of the two lengths.
bool wild_match_one(const std::vector<char32_t>& s, const std::vector<WildElement>& e) {
    std::size_t pi = 0;
    std::size_t si = 0;
    std::optional<std::size_t> star;
    std::size_t mark = 0;
    while (si < s.size()) {
        if (pi < e.size() && e[pi].kind == WildElement::Kind::Star) {
            star = pi++;
            mark = si;
        } else if (pi < e.size() && wild_element_matches(e[pi], s[si])) {
            ++pi;
            ++si;
        } else if (star) {
            pi = *star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < e.size() && e[pi].kind == WildElement::Kind::Star) ++pi;
    return pi == e.size();
}

bool wild_alternative_matches(const std::vector<char32_t>& s, std::string_view alternative) {
    auto elements = wild_elements(alternative);
    return elements && wild_match_one(s, *elements);
}

// The alternatives: split at commas outside brackets; a backquote keeps the
// character after it (so an escaped comma stays). Always at least one.
std::vector<std::string_view> wild_alternatives(std::string_view patterns) {
    std::vector<std::string_view> out;
    bool in_brackets = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const char c = patterns[i];
        if (c == '`') {
            ++i;
        } else if (c == '[') {
            in_brackets = true;
        } else if (c == ']') {
            in_brackets = false;
        } else if (c == ',' && !in_brackets) {
            out.push_back(patterns.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(patterns.substr(std::min(start, patterns.size())));
    return out;
}

} // namespace

bool wild_match(std::string_view text, std::string_view patterns) {
    const std::vector<char32_t> s = wild_code_points(text);
    for (std::string_view alternative : wild_alternatives(patterns)) {
        const bool negated = alternative.size() >= 2 && alternative.front() == '~';
        const bool matched = negated ? !wild_alternative_matches(s, alternative.substr(1))
                                     : wild_alternative_matches(s, alternative);
        if (matched) return true;
    }
    return false;
}

zendral_base::Result<Value, LispError> wcmatch(std::span<const Value> args) {
    if (auto e = arity(args.size(), 2, 2)) return fail(*e);
    const Str* text = args[0].get<Str>();
    if (!text) return fail(LispError::bad_arg("stringp", args[0]));
    const Str* pattern = args[1].get<Str>();
    if (!pattern) return fail(LispError::bad_arg("stringp", args[1]));
    charge_work(text_work(text->view().size() + pattern->view().size()));
    return wild_match(text->view(), pattern->view()) ? Value::sym("T") : Value();
}

} // namespace zendral_engine::lisp

/*
 * Parses Lisp source text into values. A Reader decodes the whole text into characters once, and
 * each call of datum continues at pos and returns the next complete datum, or an empty optional
 * when only whitespace and comments remain. datum does not recurse: lists and quote marks still
 * waiting for content sit on an explicit stack, and each finished value is wrapped and handed to
 * the entry below it. Tokens become numbers, nil or symbols in token_value, with the symbols
 * shared through the reader's names map. read_all and read_one drive a Reader of their own.
 */
#include "zendral_engine/lisp/read.hpp"

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <variant>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;

struct QuoteMark {};
// A list whose closing parenthesis has not been read. dot records that a dot was seen, and tail
// holds the one datum allowed after it; the two are separate so that a dot without a datum can be
// told from a finished tail.
struct OpenList {
    std::vector<Value> elements;
    std::optional<Value> tail;
    bool dot = false;
};
using Open = std::variant<QuoteMark, OpenList>;

LispError error(std::string_view message) {
    return LispError::catchable(std::string(message));
}

// A delimiter ends a token without being consumed, so ab"c" reads as the symbol and then the
// string, with no space needed.
bool is_delimiter(char32_t c) {
    return zendral_base::utf8::is_white_space(c) || c == U'(' || c == U')' || c == U'\'' ||
           c == U'"' || c == U';';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "-" and digits, or an optional "+" and digits; none when the digits do
// not fit in 64 bits.
std::optional<std::int64_t> integer_token(std::string_view t) {
    std::string_view digits = t;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        // Only the minus sign stays in the text handed to from_chars, which does not accept a
        // leading plus.
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // A lone sign is no number and ends up as a symbol, as does 1+, which fails the digit test
    // below.
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (!is_digit(c)) return std::nullopt;
    // Parsed with its sign, so that the most negative 64-bit value fits.
    const std::string_view signed_text = negative ? t : digits;
    std::int64_t n = 0;
    const auto r = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), n);
    // On overflow the token is left to real_token: twenty nines in a row are read as the real
    // 1e20.
    if (r.ec != std::errc() || r.ptr != signed_text.data() + signed_text.size()) return std::nullopt;
    return n;
}

// A decimal floating-point literal: sign, digits with an optional point
// (digits on at least one side), optional exponent.
bool real_syntax(std::string_view t) {
    // Accepts 1. and .5 and -2e+3, but not a lone point or 1e. This check also keeps out the
    // hexadecimal, infinity and NaN spellings that strtod_l would take.
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t before = 0;
    while (i < n && is_digit(t[i])) ++i, ++before;
    std::size_t after = 0;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && is_digit(t[i])) ++i, ++after;
    }
    if (before == 0 && after == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && is_digit(t[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == n;
}

// The number of a token that passed real_syntax, read in the C locale
// whatever locale the process runs in; beyond the range of doubles it is
// infinity, below it zero.
double parse_real(const std::string& t) {
    // Created on the first call and kept for the life of the process. Under the process locale a
    // decimal comma could end the number at its point.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(t.c_str(), nullptr, c_locale);
}

std::optional<double> real_token(const std::string& t) {
    if (t.empty()) return std::nullopt;
    const char first = t[0];
    // Quick rejection of ordinary symbol names before the full syntax check.
    if (!is_digit(first) && first != '+' && first != '-' && first != '.') return std::nullopt;
    bool digit = false;
    for (const char c : t) {
        if (is_digit(c))
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    if (!digit || !real_syntax(t)) return std::nullopt;
    return parse_real(t);
}

bool is_nil_token(std::string_view t) {
    return t.size() == 3 && (t[0] == 'n' || t[0] == 'N') && (t[1] == 'i' || t[1] == 'I') &&
           (t[2] == 'l' || t[2] == 'L');
}

Value token_value(const std::string& t, std::unordered_map<std::string, Sym>& names) {
    // The order matters: real_syntax also accepts plain digits, so integers must be tried first.
    // An integer that fits in 64 but not in 32 bits becomes a real, so 3000000000 is read as
    // 3000000000.0.
    if (const auto n = integer_token(t)) {
        if (*n >= std::numeric_limits<std::int32_t>::min() &&
            *n <= std::numeric_limits<std::int32_t>::max())
            return Value::integer(static_cast<std::int32_t>(*n));
        return Value::real(static_cast<double>(*n));
    }
    if (const auto x = real_token(t)) return Value::real(*x);
    if (is_nil_token(t)) return Value();
    Sym symbol = Sym::make(t);
    // The key is the name as the symbol itself reports it, not the raw token. A name met before
    // yields the stored Sym, so repeated names share one symbol across all datums of this reader.
    const auto [at, added] = names.try_emplace(std::string(symbol.name()), symbol);
    return added ? Value(std::move(symbol)) : Value(at->second);
}

} // namespace

Reader::Reader(std::string_view text) {
    // One character takes at least one byte, so the byte count is enough room.
    chars.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) chars.push_back(zendral_base::utf8::decode(text, at));
}

zendral_base::Result<std::optional<Value>, LispError> Reader::datum() {
    // Holds the enclosing lists and quote marks, outermost first. It is local to the call, while
    // pos and names carry over to the next one.
    std::vector<Open> open;
    const std::size_t n = chars.size();
    while (true) {
        // Whitespace and comments.
        while (pos < n) {
            const char32_t c = chars[pos];
            if (zendral_base::utf8::is_white_space(c)) {
                ++pos;
            } else if (c == U';' && pos + 1 < n && chars[pos + 1] == U'|') {
                // The search starts behind the opening pair, so its bar cannot also serve as the
                // closing one. A block comment that is never closed runs to the end of the text.
                std::size_t at = pos + 2;
                while (at + 1 < n && !(chars[at] == U'|' && chars[at + 1] == U';')) ++at;
                pos = at + 1 < n ? at + 2 : n;
            } else if (c == U';') {
                while (pos < n && chars[pos] != U'\n') ++pos;
                if (pos < n) ++pos;
            } else {
                break;
            }
        }
        if (pos == n) {
            if (open.empty()) return std::optional<Value>();
            // An unclosed list anywhere on the stack decides the error; the quote error is left
            // for input that ends with nothing but quote marks pending.
            for (const Open& entry : open)
                if (std::holds_alternative<OpenList>(entry)) return fail(error(kMalformedList));
            return fail(error(kMalformedQuote));
        }

        std::optional<Value> done;
        const char32_t c = chars[pos++];
        if (c == U'"') {
            std::string text;
            bool closed = false;
            while (pos < n) {
                char32_t ch = chars[pos++];
                if (ch == U'"') {
                    closed = true;
                    break;
                }
                if (ch == U'\\') {
                    // A backslash as the very last character leaves closed false and is reported
                    // as a malformed string.
                    if (pos == n) break;
                    ch = chars[pos++];
                    switch (ch) {
                    case U'n': ch = U'\n'; break;
                    case U'r': ch = U'\r'; break;
                    case U't': ch = U'\t'; break;
                    case U'e': ch = 0x1B; break;
                    default:
                        if (ch >= U'0' && ch <= U'7') {
                            char32_t code = ch - U'0';
                            // Takes up to two more octal digits: \101 gives 1 * 64 + 0 * 8 + 1 =
                            // 65, the letter A. Any other escaped character, such as a quote or a
                            // backslash, stands for itself.
                            for (int k = 1; k < 3 && pos < n && chars[pos] >= U'0' && chars[pos] <= U'7'; ++k)
                                code = code * 8 + (chars[pos++] - U'0');
                            ch = code;
                        }
                        break;
                    }
                }
                zendral_base::utf8::append(text, ch);
            }
            if (!closed) return fail(error(kMalformedString));
            done = Value::str(std::move(text));
        } else if (c == U'\'' || c == U'(') {
            // Quote marks count as well as lists. The test precedes the push, so the stack holds
            // at most kReadDepthLimit entries.
            if (open.size() >= kReadDepthLimit) return fail(error(kTooDeep));
            if (c == U'\'')
                open.emplace_back(QuoteMark{});
            else
                open.emplace_back(OpenList{});
            continue;
        } else if (c == U')') {
            // A closing parenthesis with nothing open is skipped and reading goes on.
            if (open.empty()) continue;
            OpenList* list = std::get_if<OpenList>(&open.back());
            // The top entry is a quote mark with nothing to quote, as in (a ').
            if (!list) return fail(error(kMalformedQuote));
            if (list->dot && !list->tail) return fail(error(kMisplacedDot));
            done = Value::list_with_tail(std::move(list->elements), list->tail ? std::move(*list->tail) : Value());
            open.pop_back();
        } else {
            // The first character was already consumed by pos++, so the token starts one back.
            const std::size_t start = pos - 1;
            while (pos < n && !is_delimiter(chars[pos])) ++pos;
            std::string token;
            for (std::size_t k = start; k < pos; ++k) zendral_base::utf8::append(token, chars[k]);
            // A dot marks a tail only directly in a list that has an element and no dot yet.
            // Elsewhere it falls through to token_value and becomes a symbol; 1.5 never gets here,
            // being a longer token.
            if (token == "." && !open.empty()) {
                OpenList* list = std::get_if<OpenList>(&open.back());
                if (list && !list->elements.empty() && !list->dot) {
                    list->dot = true;
                    continue;
                }
            }
            done = token_value(token, names);
        }

        // A completed datum: pending quote marks wrap it, then it goes into
        // the open list or is the result.
        Value value = std::move(*done);
        // Innermost mark first: for ''a the loop runs twice and gives (QUOTE (QUOTE a)).
        // Afterwards the top entry, if there is one, must be a list, which std::get below relies
        // on.
        while (!open.empty() && std::holds_alternative<QuoteMark>(open.back())) {
            open.pop_back();
            value = Value::list({Value::sym("QUOTE"), std::move(value)});
        }
        if (open.empty()) return std::optional<Value>(std::move(value));
        OpenList& list = std::get<OpenList>(open.back());
        // For (a . b c) the value b fills the tail, and c then finds it taken and is an error.
        if (!list.dot)
            list.elements.push_back(std::move(value));
        else if (!list.tail)
            list.tail = std::move(value);
        else
            return fail(error(kMisplacedDot));
    }
}

zendral_base::Result<std::vector<Value>, LispError> read_all(std::string_view text) {
    Reader reader(text);
    std::vector<Value> data;
    while (true) {
        auto next = reader.datum();
        // The first error ends the reading, and the datums before it are dropped.
        if (!next.ok()) return fail(next.error());
        if (!*next) return data;
        data.push_back(std::move(**next));
    }
}

zendral_base::Result<Value, LispError> read_one(std::string_view text) {
    Reader reader(text);
    auto next = reader.datum();
    // Text after the first datum is never parsed, so errors there go unnoticed. Text without a
    // datum gives nil.
    if (!next.ok()) return fail(next.error());
    if (!*next) return Value();
    return std::move(**next);
}

} // namespace zendral_engine::lisp

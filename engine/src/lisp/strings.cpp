/*
 * Implements the string built-ins: joining, slicing, case, trimming, searching, translation,
 * number conversion and file name parts. Each checks its argument count, where that is fixed, and
 * its types through arity, str_arg and int_arg, returns the first error, and otherwise builds a
 * new value or hands back an argument. Positions and lengths in Lisp count characters while the
 * texts are UTF-8 bytes, and CharWalk translates between the two. The string views used along the
 * way point into the arguments, which must outlive them. Work that grows with the text is reported
 * in several places through charge_work.
 */
#include "lisp/strings.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/ucasemap.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_engine::lisp {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_base::fail;

// The text of a STR argument, or the stringp error naming it.
zendral_base::Result<std::string_view, LispError> str_arg(const Value& v) {
    // The view borrows the bytes of the value and is valid only as long as the value keeps them.
    const Str* s = v.get<Str>();
    if (!s) return fail(LispError::bad_arg("stringp", v));
    return s->view();
}

zendral_base::Result<std::int32_t, LispError> int_arg(const Value& v) {
    // A REAL is refused, not truncated, even when it is a whole number.
    const Int* n = v.get<Int>();
    if (!n) return fail(LispError::bad_arg("fixnump", v));
    return n->value;
}

// Unicode scalar values only: the surrogates D800 to DFFF lie in range but are not characters and
// have no UTF-8 form.
bool valid_code(std::int64_t code) {
    return code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// Walks a text character by character, counting the characters passed.
struct CharWalk {
    std::string_view text;
    std::size_t at = 0;    // byte offset of the next character
    std::size_t index = 0; // characters passed

    bool done() const { return at >= text.size(); }
    // Callers test done() first; decode moves the offset past the character it returns.
    char32_t step() {
        ++index;
        return utf8::decode(text, at);
    }
    // The bytes of the next character, and past it.
    std::string_view step_slice() {
        // Returning the bytes and not the code keeps malformed input intact, so texts can be
        // compared and copied unchanged.
        const std::size_t from = at;
        utf8::decode(text, at);
        ++index;
        return text.substr(from, at - from);
    }
    void skip(std::size_t chars) {
        while (chars > 0 && !done()) step(), --chars;
    }
    // Steps on until the offset is reached or passed.
    void advance_to(std::size_t byte) {
        while (at < byte && !done()) step();
    }
};

struct Found {
    std::size_t index; // characters before the occurrence
    std::size_t byte;  // its byte offset
};

// The byte offsets where a non-empty pattern occurs in a text at or after a
// given offset, in order, found in one pass over the text (Knuth, Morris and
// Pratt): a search never takes longer than the text and the pattern
// together, however much of the pattern nearly matches everywhere.
class Occurrences {
  public:
    Occurrences(std::string_view text, std::string_view pattern, std::size_t from)
        : text_(text), pattern_(pattern), border_(pattern.size(), 0), at_(from) {
        // Builds the border table: for abab it is 0, 0, 1, 2, since after the whole pattern the
        // last two letters already match its first two. On a mismatch k falls back through shorter
        // borders instead of restarting.
        for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
            while (k > 0 && pattern[i] != pattern[k]) k = border_[k - 1];
            if (pattern[i] == pattern[k]) ++k;
            border_[i] = k;
        }
    }

    std::optional<std::size_t> next() {
        while (at_ < text_.size()) {
            // Each byte of the text is read once, and at_ never moves back. On entry matched_ is
            // below the pattern's size, which keeps the index valid; an empty pattern would break
            // this.
            const char c = text_[at_++];
            while (matched_ > 0 && c != pattern_[matched_]) matched_ = border_[matched_ - 1];
            if (c == pattern_[matched_]) ++matched_;
            if (matched_ == pattern_.size()) {
                // Falls back to the border instead of zero so that overlapping occurrences are
                // found too: aa occurs in aaa at 0 and at 1.
                matched_ = border_[matched_ - 1];
                return at_ - pattern_.size();
            }
        }
        return std::nullopt;
    }

  private:
    std::string_view text_;
    std::string_view pattern_;
    std::vector<std::size_t> border_; // the longest proper border of each prefix
    std::size_t at_;
    std::size_t matched_ = 0;
};

// The first occurrence of a non-empty pattern at or after character `start`
// that begins and ends on character boundaries, so a malformed byte of the
// pattern never matches part of a well-formed character.
std::optional<Found> find_chars(std::string_view text, std::string_view pattern,
                                std::size_t start) {
    charge_work(text_work(text.size() + pattern.size()));
    CharWalk walk{text};
    // A start beyond the end leaves the walk at the end of the text, and no occurrence is found.
    walk.skip(start);
    // Both walks only move forward, as the occurrences do: the first to the
    // start of an occurrence, the second to its end.
    CharWalk end = walk;
    Occurrences found(text, pattern, walk.at);
    while (const std::optional<std::size_t> p = found.next()) {
        walk.advance_to(*p);
        // With a pattern of the single byte A9 and the text é, bytes C3 A9, the match is at byte 1
        // but the walk goes from 0 to 2, so it is refused.
        if (walk.at != *p) continue; // it starts inside a character
        end.advance_to(*p + pattern.size());
        // The index counts from the start of the text, since the walk includes the skipped
        // characters.
        if (end.at == *p + pattern.size()) return Found{walk.index, *p};
    }
    return std::nullopt;
}

// The byte offset after the first n characters (the end when it has fewer).
std::size_t char_offset(std::string_view text, std::size_t n) {
    CharWalk walk{text};
    walk.skip(n);
    return walk.at;
}

// The characters of a set, by their bytes.
std::unordered_set<std::string_view> char_set(std::string_view set) {
    std::unordered_set<std::string_view> chars;
    // The elements are views into the set's text, so that text must outlive the result. Duplicates
    // collapse.
    for (CharWalk walk{set}; !walk.done();) chars.insert(walk.step_slice());
    return chars;
}

// The set of characters comes first and the text second. The right side is trimmed by walking
// forward, so that characters are split up exactly as they are on the left. With a space as the
// set and "  a b " as the text, begin becomes 2, end moves to 3 after a and to 5 after b, and the
// result is "a b".
StringResult trim_builtin(std::span<const Value> args, bool left, bool right) {
    if (auto count = arity(args.size(), 2, 2)) return fail(*count);
    auto set = str_arg(args[0]);
    if (!set) return fail(set.error());
    auto text = str_arg(args[1]);
    if (!text) return fail(text.error());
    charge_work(text_work(set->size() + text->size()));
    const std::unordered_set<std::string_view> chars = char_set(*set);
    const auto in_set = [&](std::string_view ch) { return chars.contains(ch); };
    CharWalk walk{*text};
    std::size_t begin = 0;
    if (left) {
        while (!walk.done()) {
            const std::size_t at = walk.at;
            if (!in_set(walk.step_slice())) {
                begin = at;
                // Steps back over the character just read, so that the right trim below sees it as
                // the first one to keep.
                walk.at = at;
                break;
            }
            // When the whole text is in the set, begin ends up at its end and the result is empty.
            begin = walk.at;
        }
    }
    std::size_t end = text->size();
    if (right) {
        // The end of the last character outside the set.
        end = begin;
        while (!walk.done())
            if (!in_set(walk.step_slice())) end = walk.at;
    }
    return Value::str(std::string(text->substr(begin, end - begin)));
}

// Lets unique_ptr release the ICU mapper when its thread ends; it is not called for a null
// pointer.
struct CaseMapClose {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

} // namespace

std::string map_case(std::string_view text, bool upper) {
    // The fallback maps ASCII letters only. It serves when ICU has no mapper, when the text is too
    // long or when the mapping fails, so the function always returns a text and reports no error.
    const auto ascii = [&] { return upper ? utf8::ascii_upper(text) : utf8::ascii_lower(text); };
    // One mapper per thread: opening one costs more than mapping a short text.
    thread_local const std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        // This runs once per thread. A failed opening is remembered as a null pointer, and that
        // thread then keeps to the ASCII fallback.
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &status);
        if (U_FAILURE(status) && m) {
            ucasemap_close(m);
            m = nullptr;
        }
        return std::unique_ptr<UCaseMap, CaseMapClose>(m);
    }();
    // ICU takes lengths as 32-bit integers; a third of their range leaves room for the buffer and
    // for mappings that lengthen the text.
    if (!map ||
        text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 3))
        return ascii();
    // Mapping can change the byte length, and the 16 spare bytes let short texts succeed at the
    // first attempt.
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reset for each attempt, because ICU functions do nothing when they are handed a failed
        // status.
        UErrorCode status = U_ZERO_ERROR;
        const auto cap = static_cast<std::int32_t>(out.size());
        const auto len = static_cast<std::int32_t>(text.size());
        const std::int32_t n =
            upper ? ucasemap_utf8ToUpper(map.get(), out.data(), cap, text.data(), len, &status)
                  : ucasemap_utf8ToLower(map.get(), out.data(), cap, text.data(), len, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow n is the length needed, so the second attempt fits exactly. There is
            // then no room for a terminator, which ICU reports as a warning and not as a failure.
            out.assign(static_cast<std::size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    return ascii();
}

namespace {

bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the whole text is a decimal floating-point literal as the reader
// takes one: sign, digits with an optional point (digits on at least one
// side), an optional exponent with digits.
bool decimal_literal(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && ascii_digit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && ascii_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && ascii_digit(t[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == n;
}

// Read in the C locale whatever locale the process runs in.
double c_locale_strtod(const std::string& t) {
    // Created once and never freed; the std::string parameter supplies the terminator strtod_l
    // needs.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(t.c_str(), nullptr, c_locale);
}

// The file name of a path for VL-FILENAME-BASE and -EXTENSION: the last
// component between slashes or backslashes that is neither empty nor "."; none
// when there is no component or the last is "..".
std::optional<std::string_view> file_name(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t at = 0;
    // The bound is inclusive so that an empty last component, after a closing slash, is visited
    // too; substr allows at to equal the size. For a/b/ the components are a, b and an empty one,
    // and b is the result.
    while (at <= path.size()) {
        std::size_t cut = path.find_first_of("/\\", at);
        if (cut == std::string_view::npos) cut = path.size();
        const std::string_view component = path.substr(at, cut - at);
        if (!component.empty() && component != ".") last = component;
        at = cut + 1;
    }
    // The special case applies to the last component alone: ../a still gives a.
    if (!last || *last == "..") return std::nullopt;
    return last;
}

// The count is checked before the type, so a call without arguments never touches args[0].
zendral_base::Result<std::string_view, LispError> one_str(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    return str_arg(args[0]);
}

zendral_base::Result<std::int32_t, LispError> one_int(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    return int_arg(args[0]);
}

} // namespace

// Joins in two passes: the first checks all types and adds up the sizes, the second copies.
// Nothing is allocated for a result that is too long, and the second pass can use get<Str>()
// without a test. Without arguments the result is the empty string.
StringResult strcat_fn(std::span<const Value> args) {
    std::uint64_t total = 0;
    for (const Value& v : args) {
        auto text = str_arg(v);
        if (!text) return fail(text.error());
        total += text->size(); // a span of 8 MiB texts cannot reach 2^64
    }
    // Fatal, unlike the type errors above it, which come from str_arg.
    if (total > kMaxStringBytes) return fail(LispError::fatal(std::string(kStringTooLong)));
    std::string out;
    out.reserve(static_cast<std::size_t>(total));
    for (const Value& v : args) out += v.get<Str>()->view();
    return Value::str(std::move(out));
}

StringResult strlen_fn(std::span<const Value> args) {
    std::uint64_t total = 0;
    for (const Value& v : args) {
        auto text = str_arg(v);
        if (!text) return fail(text.error());
        // Counts characters, not bytes, so é adds 1.
        total += utf8::count(*text);
        charge_work(text_work(text->size()));
    }
    // The sum over all arguments stops at the largest INT instead of wrapping to a negative
    // length.
    const std::uint64_t most = std::numeric_limits<std::int32_t>::max();
    return Value::integer(static_cast<std::int32_t>(total > most ? most : total));
}

StringResult substr(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 3)) return fail(*count);
    auto text = str_arg(args[0]);
    if (!text) return fail(text.error());
    auto start = int_arg(args[1]);
    if (!start) return fail(start.error());
    // Positions are 1-based here, so zero is refused as well as negative numbers.
    if (*start <= 0)
        return fail(LispError::catchable("bad argument value: positive " + std::to_string(*start)));
    std::optional<std::int32_t> length;
    if (args.size() == 3) {
        auto given = int_arg(args[2]);
        if (!given) return fail(given.error());
        if (*given < 0)
            return fail(
                LispError::catchable("bad argument value: non-negative " + std::to_string(*given)));
        length = *given;
    }
    // For "hello" with start 2 and length 3, one character is skipped, rest is "ello" and the
    // result is "ell". A start beyond the end gives an empty rest, and a length beyond it takes
    // what is there.
    const std::string_view rest =
        text->substr(char_offset(*text, static_cast<std::size_t>(*start) - 1));
    // The part before rest is what char_offset walked over.
    charge_work(text_work(text->size() - rest.size()));
    if (!length) return Value::str(std::string(rest));
    return Value::str(std::string(utf8::first_chars(rest, static_cast<std::size_t>(*length))));
}

StringResult strcase(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 2)) return fail(*count);
    auto text = str_arg(args[0]);
    if (!text) return fail(text.error());
    // Upper case is the default: an omitted or nil second argument gives it, and any other value,
    // of whatever type, selects lower case.
    const bool upper = args.size() == 1 || args[1].is_nil();
    charge_work(text_work(text->size()));
    return Value::str(map_case(*text, upper));
}

StringResult itoa_fn(std::span<const Value> args) {
    auto n = one_int(args);
    if (!n) return fail(n.error());
    return Value::str(std::to_string(*n));
}

StringResult atoi_fn(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    const std::string_view rest = utf8::trim_start(*text);
    std::size_t end = 0;
    if (end < rest.size() && (rest[end] == '+' || rest[end] == '-')) ++end;
    const std::size_t first_digit = end;
    while (end < rest.size() && ascii_digit(rest[end])) ++end;
    // No digits after the optional sign: "abc" and "-" give 0. Text after the digits is ignored,
    // so "12abc" gives 12.
    if (end == first_digit) return Value::integer(0);
    // Parsed with its sign (but without a "+"), so the most negative 64-bit
    // value fits.
    const std::string_view number = rest[0] == '+' ? rest.substr(1, end - 1) : rest.substr(0, end);
    std::int64_t n = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), n);
    // Only overflow of 64 bits can fail here, as the text is known to be digits.
    if (parsed.ec != std::errc()) return Value::integer(0);
    // The low 32 bits, as the dialect's integers wrap.
    return Value::integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
}

StringResult atof_fn(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    // The limit of 64 characters, counted after leading whitespace, bounds the loop below, which
    // scans a prefix again for each length it tries.
    const std::string_view rest = utf8::first_chars(utf8::trim_start(*text), 64);
    // Literals are ASCII: only the ASCII start of the text can be one.
    std::size_t longest = 0;
    while (longest < rest.size() && static_cast<unsigned char>(rest[longest]) < 0x80) ++longest;
    // Tries the longest prefix first and shortens it until one is a literal. "1.5e" fails for its
    // missing exponent digits and "1.5" is taken; "12mm" gives 12.0.
    for (std::size_t n = longest; n > 0; --n) {
        const std::string_view prefix = rest.substr(0, n);
        if (!decimal_literal(prefix)) continue;
        const double x = c_locale_strtod(std::string(prefix));
        // An infinite result does not count as a match, so the search goes on with shorter
        // prefixes: 1e999 is passed over and 1e99 is returned.
        if (std::isfinite(x)) return Value::real(x);
    }
    return Value::real(0.0);
}

StringResult chr(std::span<const Value> args) {
    auto code = one_int(args);
    if (!code) return fail(code.error());
    std::string out;
    // A code that is no character gives the empty string, not an error.
    if (valid_code(*code)) utf8::append(out, static_cast<char32_t>(*code));
    return Value::str(std::move(out));
}

StringResult ascii(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    // An empty text has no first character to decode, so its result is fixed at 0.
    if (text->empty()) return Value::integer(0);
    std::size_t at = 0;
    // The result is the whole code point, not the first byte: é gives 233.
    return Value::integer(static_cast<std::int32_t>(utf8::decode(*text, at)));
}

StringResult vl_string_search(std::span<const Value> args) {
    if (auto count = arity(args.size(), 2, 3)) return fail(*count);
    auto pattern = str_arg(args[0]);
    if (!pattern) return fail(pattern.error());
    auto text = str_arg(args[1]);
    if (!text) return fail(text.error());
    std::int32_t start = 0;
    if (args.size() == 3) {
        auto given = int_arg(args[2]);
        if (!given) return fail(given.error());
        // Positions are 0-based here, unlike in substr, and negative ones count as 0.
        start = *given < 0 ? 0 : *given;
    }
    // An empty pattern matches at the start position, even one beyond the end of the text. It has
    // to be caught here because find_chars requires a non-empty one.
    if (pattern->empty()) return Value::integer(start);
    const auto found = find_chars(*text, *pattern, static_cast<std::size_t>(start));
    if (!found) return Value();
    // Searching for b in éb gives 1, the characters before it, although it lies at byte 2.
    return Value::integer(static_cast<std::int32_t>(found->index));
}

StringResult vl_string_subst(std::span<const Value> args) {
    if (auto count = arity(args.size(), 3, 4)) return fail(*count);
    auto replacement = str_arg(args[0]);
    if (!replacement) return fail(replacement.error());
    auto pattern = str_arg(args[1]);
    if (!pattern) return fail(pattern.error());
    auto text = str_arg(args[2]);
    if (!text) return fail(text.error());
    std::int32_t start = 0;
    if (args.size() == 4) {
        auto given = int_arg(args[3]);
        if (!given) return fail(given.error());
        start = *given < 0 ? 0 : *given;
    }
    // With nothing to replace, the text argument itself is returned.
    if (pattern->empty()) return args[2];
    const auto found = find_chars(*text, *pattern, static_cast<std::size_t>(start));
    if (!found) return args[2];
    std::string out;
    // A match lies wholly inside the text, so the subtraction cannot go below zero.
    out.reserve(text->size() - pattern->size() + replacement->size());
    // Only the first occurrence at or after the start is replaced. The splice uses byte offsets,
    // which find_chars has placed on character boundaries.
    out += text->substr(0, found->byte);
    out += *replacement;
    out += text->substr(found->byte + pattern->size());
    return Value::str(std::move(out));
}

StringResult vl_string_trim(std::span<const Value> args) {
    return trim_builtin(args, true, true);
}

StringResult vl_string_left_trim(std::span<const Value> args) {
    return trim_builtin(args, true, false);
}

StringResult vl_string_right_trim(std::span<const Value> args) {
    return trim_builtin(args, false, true);
}

StringResult vl_string_translate(std::span<const Value> args) {
    if (auto count = arity(args.size(), 3, 3)) return fail(*count);
    auto source = str_arg(args[0]);
    if (!source) return fail(source.error());
    auto target = str_arg(args[1]);
    if (!target) return fail(target.error());
    auto text = str_arg(args[2]);
    if (!text) return fail(text.error());
    charge_work(text_work(source->size() + target->size() + text->size()));
    std::vector<std::string_view> targets;
    for (CharWalk walk{*target}; !walk.done();) targets.push_back(walk.step_slice());
    // Without targets there is nothing to map to and the text is returned unchanged; this also
    // protects targets.size() - 1 below.
    if (targets.empty()) return args[2];
    // Each source character, at its first position, to its replacement.
    std::unordered_map<std::string_view, std::string_view> replace;
    std::size_t i = 0;
    // When there are fewer targets than source characters, the last target serves for the rest:
    // abc to xy maps a to x, and both b and c to y. try_emplace ignores a repeated source
    // character, so its first mapping holds.
    for (CharWalk walk{*source}; !walk.done(); ++i)
        replace.try_emplace(walk.step_slice(),
                            targets[i < targets.size() ? i : targets.size() - 1]);
    std::string out;
    out.reserve(text->size());
    for (CharWalk walk{*text}; !walk.done();) {
        // Each character is looked up once and its replacement is not translated again, so ab to
        // ba swaps the two letters. With the abc to xy mapping, cabbage becomes yxyyxge.
        const std::string_view ch = walk.step_slice();
        const auto it = replace.find(ch);
        out += it == replace.end() ? ch : it->second;
    }
    return Value::str(std::move(out));
}

StringResult vl_string_to_list(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    charge_work(text_work(text->size()));
    std::vector<Value> codes;
    // One INT per character, not per byte: aé gives (97 233).
    for (CharWalk walk{*text}; !walk.done();)
        codes.push_back(Value::integer(static_cast<std::int32_t>(walk.step())));
    return Value::list(std::move(codes));
}

StringResult vl_list_to_string(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    if (!args[0].is_list()) return fail(LispError::bad_arg("listp", args[0]));
    std::string out;
    // An element that is not an INT ends the call with an error, whereas an INT that is no valid
    // character code is left out of the result without one.
    for (ListIter it = args[0].iter(); auto element = it.next();) {
        auto code = int_arg(*element);
        if (!code) return fail(code.error());
        if (valid_code(*code)) utf8::append(out, static_cast<char32_t>(*code));
    }
    return Value::str(std::move(out));
}

StringResult vl_filename_base(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    const auto name = file_name(*text);
    if (!name) return Value::str(std::string());
    const std::size_t dot = name->rfind('.');
    // A leading dot belongs to the name, so .profile is all base and has no extension. Otherwise
    // the last dot divides: plan.v2.txt gives plan.v2.
    if (dot == std::string_view::npos || dot == 0) return Value::str(std::string(*name));
    return Value::str(std::string(name->substr(0, dot)));
}

StringResult vl_filename_extension(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    const auto name = file_name(*text);
    if (!name) return Value();
    const std::size_t dot = name->rfind('.');
    // Uses the same rule as vl_filename_base, so base and extension together make up the file
    // name. A missing extension is nil, not an empty string.
    if (dot == std::string_view::npos || dot == 0) return Value();
    // The dot is part of the result: plan.v2.txt gives .txt.
    return Value::str(std::string(name->substr(dot)));
}

StringResult vl_filename_directory(std::span<const Value> args) {
    auto text = one_str(args);
    if (!text) return fail(text.error());
    // Cuts at the last separator without looking at components, so a/b/ gives a/b, whereas
    // file_name would take b as the file. The separator itself is dropped.
    const std::size_t cut = text->find_last_of("/\\");
    // A path whose only separator is its first character, such as /a, gives the empty string, just
    // like one with no separator.
    if (cut == std::string_view::npos || cut == 0) return Value::str(std::string());
    return Value::str(std::string(text->substr(0, cut)));
}

} // namespace zendral_engine::lisp

#include "zendral_dxf/tokenizer.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>
#include <variant>

#include "decimal_value.hpp"
#include "number_text.hpp"
#include "value_kinds.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/tag_reader.hpp"

namespace zendral_dxf {

namespace {

using zendral_base::fail;
namespace utf8 = zendral_base::utf8;

constexpr size_t kBadCodeChars = 40;

bool is_text(const Tag& tag, std::string_view text) {
    if (const auto* s = std::get_if<Value::Str>(&tag.value.v)) return s->value == text;
    return tag.str() == text;
}

// The end-of-file record, 0/EOF: its name read trimmed, as every record name
// is, so that a file ending "EOF " (other programs pad names) ends there too.
bool is_eof(const Tag& tag) {
    if (tag.code != 0) return false;
    if (const auto* s = std::get_if<Value::Str>(&tag.value.v))
        return detail::trim(s->value) == "EOF";
    const std::string text = tag.str();
    return detail::trim(text) == "EOF";
}

// Lines cut at LF; a CR right before the LF is not part of the line; a last
// line without LF counts, an LF at the very end opens no further line.
struct Lines {
    std::string_view text;
    size_t pos = 0;
    std::uint64_t number = 0; // of the line last returned

    std::optional<std::string_view> next() {
        if (pos >= text.size()) return std::nullopt;
        const size_t lf = line_feed(pos);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(pos, end - pos);
        pos = lf == std::string_view::npos ? text.size() : lf + 1;
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++number;
        return line;
    }

    // The next LF from `from`, or npos. Nearly every line of a file is a few
    // bytes long: eight bytes are looked at together (a byte that is LF is
    // one that turns zero when xored with LFs, the lowest such byte found
    // exactly), which costs less than a call to search; that takes over for
    // a longer line.
    size_t line_feed(size_t from) const {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* p = begin + from;
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            for (int words = 0; words < 4 && end - p >= 8; ++words, p += 8) {
                std::uint64_t w = 0;
                std::memcpy(&w, p, 8);
                w ^= kOnes * '\n';
                const std::uint64_t hit = (w - kOnes) & ~w & kHigh;
                if (hit) return static_cast<size_t>(p - begin) + std::countr_zero(hit) / 8;
            }
        }
        if (end - p < 32) {
            for (; p < end; ++p)
                if (*p == '\n') return static_cast<size_t>(p - begin);
            return std::string_view::npos;
        }
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
        return lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin)
                  : std::string_view::npos;
    }
};

Value ascii_typed_value(std::int32_t code, std::string_view line);

template <class Number, class Raw>
void set_number(Value& out, Raw raw) {
    if (auto* held = std::get_if<Number>(&out.v))
        held->value = raw;
    else
        out.v.template emplace<Number>(Number{raw});
}

// An empty text into `out`, keeping the room of a text it holds.
void set_empty_text(Value& out) {
    if (auto* held = std::get_if<Value::Str>(&out.v))
        held->value.clear();
    else
        out = Value{};
}

// The value of a value line into `out`. A text without escapes is copied
// into the text `out` already holds, when it holds one, reusing its room.
void ascii_value(std::int32_t code, ValueKind kind, std::string_view line, Value& out) {
    if (kind == ValueKind::Str) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        auto* held = std::get_if<Value::Str>(&out.v);
        if (held && line.find('\\') == std::string_view::npos)
            held->value.assign(line);
        else
            out = Value::Str{unescape_unicode(line)};
        return;
    }
    // Numbers are set into the value in place when it already holds one of
    // their kind, as nearly every group of a reused tag does.
    switch (kind) {
    case ValueKind::Real:
        set_number<Value::Real>(out, detail::text_to_f64(line));
        return;
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
        set_number<Value::Int>(out, detail::text_to_i64(line));
        return;
    default:
        out = ascii_typed_value(code, line);
    }
}

Value ascii_typed_value(std::int32_t code, std::string_view line) {
    switch (kind_of(code)) {
    case ValueKind::Str:
        return Value{};
    case ValueKind::Real:
        return Value::Real{detail::text_to_f64(line)};
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64:
        return Value::Int{detail::text_to_i64(line)};
    case ValueKind::Bool: {
        const auto i = detail::parse_i64(detail::trim(line));
        return Value::Bool{i.has_value() && *i != 0};
    }
    case ValueKind::Binary:
        return Value::Binary{std::string(detail::trim(line))};
    }
    return Value{};
}

// The group code of a trimmed code line. Codes are short runs of digits, read
// here directly; anything else goes through the full integer rule.
std::optional<std::int32_t> group_code(std::string_view trimmed) {
    if (trimmed.size() <= 9) {
        std::int32_t v = 0;
        bool digits = !trimmed.empty();
        for (const char c : trimmed) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        if (digits) return v;
    }
    return detail::parse_i32(trimmed);
}

// The code of a code line as files write it, ASCII spaces around one to nine
// digits; none for any other line, which then takes the full rule.
std::optional<std::int32_t> plain_code(std::string_view line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && line[i] == ' ') ++i;
    const size_t first = i;
    std::int32_t v = 0;
    while (i < n && i - first < 9 && digit(line[i])) v = v * 10 + (line[i++] - '0');
    if (i == first || (i < n && digit(line[i]))) return std::nullopt;
    while (i < n && line[i] == ' ') ++i;
    if (i != n) return std::nullopt;
    return v;
}

// The fast readings below take a line only when it ends in a line feed (a
// CR right before it allowed) and holds nothing but what they read; any
// other line is left to the general rules, which give the same value for
// the lines taken here. They are inlined into the reading nearly every
// group takes: through a call each, every group would pay for the calls and
// for the registers they save.

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of a line that ends at `p`: the position after its line feed, or 0
// when `p` is not at the end of a line.
size_t line_end_after(std::string_view text, const char* p) {
    const char* const end = text.data() + text.size();
    if (p != end && *p == '\r') ++p;
    if (p == end || *p != '\n') return 0;
    return static_cast<size_t>(p - text.data()) + 1;
}

// The place of the first line feed among the eight bytes at `p`, or 8 when
// none of them is one (a byte that is LF turns zero when xored with LFs; the
// lowest such byte is found exactly).
size_t line_feed_in_word(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    w ^= kOnes * '\n';
    const std::uint64_t hit = (w - kOnes) & ~w & kHigh;
    return hit ? static_cast<size_t>(std::countr_zero(hit)) / 8 : 8;
}

// A code line as files write it: spaces, one to nine digits, spaces.
[[gnu::always_inline]] inline bool quick_code(std::string_view text, size_t& pos,
                                              std::int32_t& code) {
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    // Nearly every code line is shorter than eight bytes with its line end:
    // its line feed is found at once and the line read within it.
    if constexpr (std::endian::native == std::endian::little) {
        if (end - p >= 8) {
            const size_t lf = line_feed_in_word(p);
            if (lf < 8) {
                size_t e = lf;
                if (e > 0 && p[e - 1] == '\r') --e;
                size_t i = 0;
                while (i < e && p[i] == ' ') ++i;
                const size_t first = i;
                std::int32_t v = 0;
                while (i < e && is_digit(p[i])) v = v * 10 + (p[i++] - '0');
                if (i == first) return false;
                while (i < e && p[i] == ' ') ++i;
                if (i != e) return false;
                code = v;
                pos += lf + 1;
                return true;
            }
        }
    }
    while (p != end && *p == ' ') ++p;
    const char* const first = p;
    std::int32_t v = 0;
    while (p != end && p - first < 9 && is_digit(*p)) v = v * 10 + (*p++ - '0');
    if (p == first) return false;
    while (p != end && *p == ' ') ++p;
    const size_t next = line_end_after(text, p);
    if (next == 0) return false;
    code = v;
    pos = next;
    return true;
}

// How many of the eight bytes of `w`, from the first (in the lowest bits),
// are ASCII digits before one that is not, 0 to 8. A byte is below '0' when
// taking 0x30 from it with its high bit set clears that bit, above '9' when
// adding 0x46 sets it; a byte with its high bit set is no digit either. A
// carry out of one byte only disturbs the bytes after it, past the one that
// stops the run.
unsigned leading_digits(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const std::uint64_t below = ~((w | kHigh) - kOnes * '0');
    const std::uint64_t above = w + kOnes * 0x46;
    const std::uint64_t other = (below | above | w) & kHigh;
    return other == 0 ? 8u : static_cast<unsigned>(std::countr_zero(other)) / 8;
}

// The number the first `n` bytes of `w` spell, all of them digits, n from 0
// to 8. The bytes after them are shifted out before anything they could
// borrow reaches the digits (in two steps, so that n = 0 shifts all out);
// the room they leave reads as leading zeros. Pairs, then fours, then all
// eight, by multiplications that keep each part in its own bytes.
std::uint64_t digits_value(std::uint64_t w, unsigned n) {
    const unsigned half = 32 - 4 * n;
    std::uint64_t v = ((w - 0x3030303030303030ull) << half) << half;
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

// The digits of a fraction from `p` added to `digits` (wrapping past 64
// bits, which the caller refuses by the count); returns where they stop.
// A fraction's length varies from real to real, which a loop byte by byte
// pays for with a mispredicted branch at its end: its digits are counted and
// converted eight bytes at a time instead, without a branch on their number.
[[gnu::always_inline]] inline const char* fraction_digits(const char* p, const char* end,
                                                          std::uint64_t& digits) {
    static constexpr std::uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            const unsigned n = leading_digits(w);
            digits = digits * kScale[n] + digits_value(w, n);
            p += n;
            if (n < 8) return p;
        }
    }
    while (p != end && is_digit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
    return p;
}

// A real as files write it: an optional minus sign, a decimal and an
// optional exponent, read as `detail::parse_f64` reads one.
[[gnu::always_inline]] inline bool quick_real(std::string_view text, size_t& pos, double& out) {
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const whole_start = p;
    std::uint64_t digits = 0;
    while (p != end && is_digit(*p)) digits = digits * 10 + static_cast<std::uint64_t>(*p++ - '0');
    auto count = static_cast<size_t>(p - whole_start);
    size_t after_point = 0;
    if (p != end && *p == '.') {
        const char* const fraction_start = ++p;
        p = fraction_digits(p, end, digits);
        after_point = static_cast<size_t>(p - fraction_start);
        count += after_point;
    }
    if (count == 0) return false;
    const bool exponent = p != end && (*p == 'e' || *p == 'E');
    std::optional<double> v;
    if (!exponent && count <= 19) v = detail::decimal_value(digits, static_cast<unsigned>(after_point));
    if (!v) {
        // Longer digits, exponents and the few quotients that cannot be shown
        // to round right: the correctly rounded conversion parse_f64 also
        // ends in, on the line as it stands; anything it does not take whole
        // goes the general way.
        if (exponent) {
            const char* q = p + 1;
            if (q != end && (*q == '+' || *q == '-')) ++q;
            const char* const exponent_digits = q;
            while (q != end && is_digit(*q)) ++q;
            if (q == exponent_digits) return false;
            p = q;
        }
        double d = 0.0;
        const auto [stop, ec] = std::from_chars(whole_start, p, d, std::chars_format::general);
        if (stop != p || ec != std::errc{}) return false;
        v = d;
    }
    const size_t next = line_end_after(text, p);
    if (next == 0) return false;
    out = negative ? -*v : *v;
    pos = next;
    return true;
}

// An integer as files write it: an optional minus sign and one to 17 digits,
// read as `detail::parse_i64` reads one.
[[gnu::always_inline]] inline bool quick_int(std::string_view text, size_t& pos,
                                             std::int64_t& out) {
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    std::int64_t v = 0;
    while (p != end && p - first < 17 && is_digit(*p)) v = v * 10 + (*p++ - '0');
    if (p == first) return false;
    const size_t next = line_end_after(text, p);
    if (next == 0) return false;
    out = negative ? -v : v;
    pos = next;
    return true;
}

// `n` bytes copied from `from` to `to`, which do not overlap, eight at a
// time and the last eight (or four) over the end of the ones before: the
// few bytes of a group's text in a handful of moves, without a call.
void copy_short(char* to, const char* from, size_t n) {
    if (n >= 8) {
        std::uint64_t w = 0;
        for (size_t at = 0; at + 8 < n; at += 8) {
            std::memcpy(&w, from + at, 8);
            std::memcpy(to + at, &w, 8);
        }
        std::memcpy(&w, from + n - 8, 8);
        std::memcpy(to + n - 8, &w, 8);
    } else if (n >= 4) {
        std::uint32_t w = 0;
        std::memcpy(&w, from, 4);
        std::memcpy(to, &w, 4);
        std::memcpy(&w, from + n - 4, 4);
        std::memcpy(to + n - 4, &w, 4);
    } else {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// The `n` bytes at `from` (outside `text`) as `text`. The text a reused tag
// holds is often at least as long: it is then cut to the length, which
// needs no call into the library, and the bytes copied over in place; a
// shorter one is appended to, which the library does.
[[gnu::always_inline]] inline void copy_short_text(std::string& text, const char* from, size_t n) {
    if (text.size() < n) {
        text.clear();
        text.append(from, n);
        return;
    }
    text.erase(n);
    copy_short(text.data(), from, n);
}

// A text line as files write it, ending in a line feed (CRs before it are
// not part of the text) within the next 32 bytes and holding no backslash,
// copied into the text `out` holds when it holds one: what `ascii_value`
// makes of such a line. The line end and any backslash are looked for
// together, eight bytes at a time.
[[gnu::always_inline]] inline bool quick_text(std::string_view text, size_t& pos, Value& out) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        const char* const begin = text.data() + pos;
        const char* const end = text.data() + text.size();
        const char* p = begin;
        for (int words = 0; words < 4 && end - p >= 8; ++words, p += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            const std::uint64_t lf = w ^ (kOnes * '\n');
            const std::uint64_t bs = w ^ (kOnes * '\\');
            const std::uint64_t lf_hit = (lf - kOnes) & ~lf & kHigh;
            const std::uint64_t bs_hit = (bs - kOnes) & ~bs & kHigh;
            if (!lf_hit) {
                if (bs_hit) return false;
                continue;
            }
            // Only a backslash before the line feed counts; a false mark
            // after the first zero byte of a word is past the line feed.
            const std::uint64_t before = (lf_hit & (~lf_hit + 1)) - 1;
            if (bs_hit & before) return false;
            const char* const at = p + std::countr_zero(lf_hit) / 8;
            const char* e = at;
            while (e != begin && e[-1] == '\r') --e;
            auto* held = std::get_if<Value::Str>(&out.v);
            if (!held) held = &out.v.emplace<Value::Str>();
            copy_short_text(held->value, begin, static_cast<size_t>(e - begin));
            pos = static_cast<size_t>(at - text.data()) + 1;
            return true;
        }
    }
    return false;
}

// The value of a group of code `code` when a quick reading takes its line
// whole: into `out`, in place when it holds a value of that kind, `pos`
// moved past the line. False, with nothing changed, for any other line.
[[gnu::always_inline]] inline bool quick_value(std::int32_t code, std::string_view text,
                                               size_t& pos, Value& out) {
    switch (detail::kind_of_code(code)) {
    case ValueKind::Real: {
        double v = 0.0;
        if (!quick_real(text, pos, v)) return false;
        set_number<Value::Real>(out, v);
        return true;
    }
    case ValueKind::Int16:
    case ValueKind::Int32:
    case ValueKind::Int64: {
        std::int64_t v = 0;
        if (!quick_int(text, pos, v)) return false;
        set_number<Value::Int>(out, v);
        return true;
    }
    case ValueKind::Str:
        return quick_text(text, pos, out);
    default:
        return false;
    }
}

// `quick_value` through a call, for the general reading: inlined there as
// well, it would make that reading too large for the compiler to inline the
// line search that every group of it takes.
[[gnu::noinline]] bool quick_value_apart(std::int32_t code, std::string_view text, size_t& pos,
                                         Value& out) {
    return quick_value(code, text, pos, out);
}

// Little-endian reads from a byte range whose length the caller has checked.
std::uint64_t read_le(const unsigned char* p, size_t n) {
    std::uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

std::int64_t read_signed(const unsigned char* p, size_t n) {
    const std::uint64_t raw = read_le(p, n);
    const unsigned shift = static_cast<unsigned>(64 - 8 * n);
    // Sign-extend from n bytes: shift the sign bit to the top, then back arithmetically.
    return static_cast<std::int64_t>(raw << shift) >> shift;
}

std::string upper_hex(const unsigned char* p, size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Written through a plain pointer: binary files carry megabytes of
    // binary chunks, and a call per appended digit shows in unoptimised builds.
    std::string out(2 * n, '\0');
    char* d = out.data();
    for (size_t i = 0; i < n; ++i) {
        d[2 * i] = kDigits[p[i] >> 4];
        d[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    return out;
}

std::optional<DxfError> binary_start_error(std::string_view bytes) {
    if (bytes.empty()) return DxfError{DxfError::NotDxf{}};
    if (bytes.size() == 1) return DxfError{DxfError::UnexpectedEof{}};
    return std::nullopt;
}

bool is_binary(std::string_view bytes) {
    return bytes.size() >= kBinarySentinel.size() &&
           std::memcmp(bytes.data(), kBinarySentinel.data(), kBinarySentinel.size()) == 0;
}

// Every group of a reader into one list.
TagsResult collect(TagReader reader, size_t reserve) {
    Tags tags;
    // One more for the place the end is read into.
    tags.reserve(reserve + 1);
    // Each group is read straight into its place in the list.
    for (;;) {
        Tag& t = tags.emplace_back();
        const TagReader::Step got = reader.step(t);
        if (got == TagReader::Step::failed) return fail(reader.error());
        if (got == TagReader::Step::end) {
            tags.pop_back();
            break;
        }
    }
    return tags;
}

bool no_value(std::int32_t) {
    return false;
}

// The line feeds of the bytes, counted 255 bytes at a time into a one-byte
// count that cannot overflow within them: the compiler then compares and adds
// whole vector registers of bytes, where std::count widens every byte's
// result to a 64-bit count and takes twice as long over a large file.
std::uint64_t line_feeds(std::string_view bytes) {
    constexpr std::size_t kRun = 255;
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; bytes.size() - i >= kRun; i += kRun) {
        std::uint8_t run = 0;
        for (std::size_t k = 0; k < kRun; ++k) run += bytes[i + k] == '\n' ? 1 : 0;
        n += run;
    }
    for (; i < bytes.size(); ++i) n += bytes[i] == '\n' ? 1 : 0;
    return n;
}

// What opening a large file needs to know of it before its groups are read:
// its line feeds, for refusing it early, and whether it is valid UTF-8.
struct Survey {
    std::uint64_t line_feeds = 0;
    bool valid_utf8 = true;
};

// Both in one pass, a piece at a time: each piece is checked while its bytes
// are still in cache from the count, where two passes would each read a
// file larger than the cache from memory. A piece ends before a byte that
// starts a character, so no valid sequence is split between two pieces; a
// run of more continuation bytes than any character has is invalid on
// either side of the cut.
Survey survey(std::string_view bytes) {
    constexpr std::size_t kPiece = 64 * 1024;
    Survey s;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = std::min(bytes.size(), at + kPiece);
        for (int k = 0;
             k < 3 && end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80;
             ++k)
            --end;
        const std::string_view piece = bytes.substr(at, end - at);
        s.line_feeds += line_feeds(piece);
        if (s.valid_utf8) s.valid_utf8 = utf8::is_valid(piece);
        at = end;
    }
    return s;
}

} // namespace

TagReader TagReader::ascii(std::string_view text, std::uint64_t limit) {
    return TagReader(text, false, limit);
}

TagReader TagReader::binary(std::string_view bytes, std::uint64_t limit) {
    TagReader r(bytes, true, limit);
    // Files of release 12 and before write group codes as one byte (255 then a
    // 16-bit word for larger codes); later releases write 16-bit words. Such a
    // file opens with the one-byte code 0 directly followed by "SECTION", where
    // a 16-bit code 0 would put a second zero byte.
    r.byte_codes_ = bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0;
    return r;
}

zendral_base::Result<TagReader, DxfError>
TagReader::open(std::string_view bytes, std::uint64_t limit, codepage::Decoded& decoded) {
    if (is_binary(bytes)) return binary(bytes.substr(kBinarySentinel.size()), limit);

    // Refuse an oversized file before decoding it: two lines per group. A
    // group takes three bytes at the least (a digit and a line feed for its
    // code, a line feed for its value; blank lines only add to that), so a
    // file too small to hold more groups than the limit needs no count.
    if ((static_cast<std::uint64_t>(bytes.size()) + 1) / 3 > limit) {
        const Survey s = survey(bytes);
        const std::uint64_t estimate = (s.line_feeds + 1) / 2;
        if (estimate > limit) return fail(DxfError{DxfError::TooLarge{estimate, limit}});
        decoded = codepage::decode_ascii_file(bytes, s.valid_utf8);
    } else {
        decoded = codepage::decode_ascii_file(bytes);
    }
    return ascii(decoded.text(), limit);
}

zendral_base::Result<bool, DxfError> TagReader::next(Tag& out, Want want) {
    switch (step(out, want)) {
    case Step::group:
        return true;
    case Step::end:
        return false;
    case Step::failed:
        break;
    }
    return fail(error_);
}

TagReader::Step TagReader::step(Tag& out, Want want) {
    if (at_.done) return Step::end;
    if (binary_) return next_binary(out, want);
    return want ? next_ascii_general(out, want) : next_ascii(out);
}

TagReader::Step TagReader::failed(DxfError e) {
    error_ = std::move(e);
    return Step::failed;
}

// The group just read is counted, and the end noted after 0/EOF. Inlined at
// each of its calls: the reading of nearly every group ends here.
[[gnu::always_inline]] inline TagReader::Step
TagReader::group_read(Tag& out, std::int32_t code, size_t pos, std::uint64_t line) {
    at_.pos = pos;
    at_.line = line;
    out.code = code;
    if (++at_.count > limit_) return too_large();
    if (is_eof(out)) at_.done = true;
    return Step::group;
}

TagReader::Step TagReader::too_large() {
    return failed(DxfError{DxfError::TooLarge{at_.count, limit_}});
}

// The value line of a group whose quick reading did not take it, by the
// general rules.
TagReader::Step TagReader::value_line(Tag& out, std::int32_t code, size_t pos, std::uint64_t line) {
    Lines lines{data_, pos, line};
    const auto value = lines.next();
    if (!value) return failed(DxfError{DxfError::UnexpectedEof{}});
    ascii_value(code, detail::kind_of_code(code), *value, out.value);
    return group_read(out, code, lines.pos, lines.number);
}

// The group as nearly every group of a file is written, with every value
// wanted: a code line of digits and a value line that a quick reading takes
// whole. Whatever else a group holds goes to the general rules, which give
// the same group for the lines taken here; they are kept out of this path so
// that it carries none of their state.
TagReader::Step TagReader::next_ascii(Tag& out) {
    size_t pos = at_.pos;
    std::int32_t code = 0;
    if (!quick_code(data_, pos, code)) return next_ascii_general(out, nullptr);
    if (!quick_value(code, data_, pos, out.value)) return value_line(out, code, pos, at_.line + 1);
    return group_read(out, code, pos, at_.line + 2);
}

TagReader::Step TagReader::next_ascii_general(Tag& out, Want want) {
    size_t pos = at_.pos;
    std::uint64_t line = at_.line;
    std::int32_t code = 0;
    if (quick_code(data_, pos, code)) {
        ++line;
    } else {
        Lines lines{data_, pos, line};
        for (;;) {
            const auto code_line = lines.next();
            if (!code_line) {
                at_.pos = lines.pos;
                at_.line = lines.number;
                at_.done = true;
                if (at_.count == 0) return failed(DxfError{DxfError::NotDxf{}});
                return Step::end;
            }
            auto read = plain_code(*code_line);
            if (!read) {
                const std::string_view trimmed = detail::trim(*code_line);
                if (trimmed.empty()) continue;
                read = group_code(trimmed);
                if (!read)
                    return failed(DxfError{DxfError::BadCode{
                        lines.number, std::string(utf8::first_chars(trimmed, kBadCodeChars))}});
            }
            code = *read;
            break;
        }
        pos = lines.pos;
        line = lines.number;
    }

    if (code == 0 || !want || want(code)) {
        // A value as files write it is read while its line's end is looked for.
        if (quick_value_apart(code, data_, pos, out.value))
            return group_read(out, code, pos, line + 1);
        return value_line(out, code, pos, line);
    }
    Lines lines{data_, pos, line};
    if (!lines.next()) return failed(DxfError{DxfError::UnexpectedEof{}});
    set_empty_text(out.value);
    return group_read(out, code, lines.pos, lines.number);
}

TagReader::Step TagReader::next_binary(Tag& out, Want want) {
    if (at_.broken) return failed(DxfError{DxfError::UnexpectedEof{}});
    if (at_.count == 0 && at_.pos == 0) {
        if (auto e = binary_start_error(data_)) return failed(std::move(*e));
    }
    const auto* data = reinterpret_cast<const unsigned char*>(data_.data());
    const size_t size = data_.size();
    const auto eof = [this] { return failed(DxfError{DxfError::UnexpectedEof{}}); };
    size_t p = at_.pos;

    std::int32_t code = 0;
    if (byte_codes_) {
        if (data[p] == 255) {
            if (size - p < 3) return eof();
            code = static_cast<std::int32_t>(read_signed(data + p + 1, 2));
            p += 3;
        } else {
            code = data[p];
            p += 1;
        }
    } else {
        if (size - p < 2) return eof();
        const std::uint64_t word = read_le(data + p, 2);
        if (word == 255) {
            if (size - p < 4) return eof();
            code = static_cast<std::int32_t>(read_signed(data + p + 2, 2));
            p += 4;
        } else {
            code = static_cast<std::int32_t>(read_signed(data + p, 2));
            p += 2;
        }
    }

    const bool keep = code == 0 || !want || want(code);
    const size_t left = size - p;
    const unsigned char* at = data + p;
    // The value goes straight into `out`, into the room of a value of the
    // same kind it holds, as the text reader does: no value is made and
    // moved in for every group. A group not kept reads as empty text.
    switch (kind_of(code)) {
    case ValueKind::Real: {
        if (left < 8) return eof();
        const std::uint64_t bits = read_le(at, 8);
        double d = 0.0;
        std::memcpy(&d, &bits, sizeof d);
        if (keep) set_number<Value::Real>(out.value, d);
        p += 8;
        break;
    }
    case ValueKind::Int16:
        if (left < 2) return eof();
        if (keep) set_number<Value::Int>(out.value, read_signed(at, 2));
        p += 2;
        break;
    case ValueKind::Int32:
        if (left < 4) return eof();
        if (keep) set_number<Value::Int>(out.value, read_signed(at, 4));
        p += 4;
        break;
    case ValueKind::Int64:
        if (left < 8) return eof();
        if (keep) set_number<Value::Int>(out.value, read_signed(at, 8));
        p += 8;
        break;
    case ValueKind::Bool:
        if (left < 1) return eof();
        if (keep) set_number<Value::Bool>(out.value, *at != 0);
        p += 1;
        break;
    case ValueKind::Binary: {
        if (left < 1) return eof();
        const size_t n = *at;
        if (left - 1 < n) return eof();
        if (keep) out.value = Value::Binary{upper_hex(at + 1, n)};
        p += 1 + n;
        break;
    }
    case ValueKind::Str: {
        const void* nul = std::memchr(at, 0, left);
        if (!nul) return eof();
        const auto n = static_cast<size_t>(static_cast<const unsigned char*>(nul) - at);
        const std::string_view raw(reinterpret_cast<const char*>(at), n);
        // Every string goes through the text state, wanted or not: a later
        // string's code page depends on the header values before it.
        const std::string text = at_.text.string(code, raw);
        if (keep) {
            // Escapes start with a backslash: a text without one is itself.
            auto* held = std::get_if<Value::Str>(&out.value.v);
            if (held && text.find('\\') == std::string::npos)
                held->value.assign(text);
            else
                out.value = Value::Str{unescape_unicode(text)};
        }
        p += n + 1;
        break;
    }
    }
    if (!keep) set_empty_text(out.value);

    at_.pos = p;
    out.code = code;
    if (++at_.count > limit_) return too_large();
    if (is_eof(out) || p == size)
        at_.done = true;
    else if (size - p == 1)
        at_.broken = true;
    return Step::group;
}

TagsResult parse_with_limit(std::string_view bytes, std::uint64_t limit) {
    codepage::Decoded decoded;
    auto reader = TagReader::open(bytes, limit, decoded);
    if (!reader) return fail(reader.error());
    if (is_binary(bytes)) return collect(std::move(*reader), 0);
    return parse_ascii_with_limit(decoded.text(), limit);
}

TagsResult parse_ascii_with_limit(std::string_view text, std::uint64_t limit) {
    // Reserved for exactly the groups there are: a list grown by doubling
    // would copy every group several times and leave up to half its capacity
    // unused. A count from the line feeds would not do: a file of blank lines
    // would reserve for groups it does not hold. The count stops where the
    // reading would fail; the reading then fails there.
    TagReader counter = TagReader::ascii(text, limit);
    Tag t;
    while (counter.step(t, no_value) == TagReader::Step::group) {
    }
    return collect(TagReader::ascii(text, limit), static_cast<size_t>(counter.count()));
}

TagsResult parse_binary_with_limit(std::string_view bytes, std::uint64_t limit) {
    return collect(TagReader::binary(bytes, limit), 0);
}

std::vector<Section> sections(const std::vector<Tag>& tags) {
    std::vector<Section> out;
    const size_t n = tags.size();
    size_t i = 0;
    while (i < n) {
        if (!(tags[i].code == 0 && is_text(tags[i], "SECTION"))) {
            ++i;
            continue;
        }
        Section section;
        if (i + 1 < n && tags[i + 1].code == 2) section.name = tags[i + 1].str();
        // The body starts two groups after the opening one, name or not.
        const size_t body = std::min(i + 2, n);
        size_t end = body;
        while (end < n && !(tags[end].code == 0 && is_text(tags[end], "ENDSEC"))) ++end;
        section.tags.assign(tags.begin() + static_cast<std::ptrdiff_t>(body),
                            tags.begin() + static_cast<std::ptrdiff_t>(end));
        out.push_back(std::move(section));
        i = end + 1;
    }
    return out;
}

std::vector<Section> records(const std::vector<Tag>& tags) {
    // Counted first, so that every list is allocated once at its size.
    const auto first =
        std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == 0; });
    const auto heads = static_cast<size_t>(
        std::count_if(first, tags.end(), [](const Tag& t) { return t.code == 0; }));
    std::vector<Section> out;
    out.reserve(heads);
    for (auto it = first; it != tags.end();) {
        const auto end = std::find_if(it + 1, tags.end(), [](const Tag& t) { return t.code == 0; });
        out.push_back(Section{it->str(), std::vector<Tag>(it + 1, end)});
        it = end;
    }
    return out;
}

} // namespace zendral_dxf

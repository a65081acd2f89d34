#include "zendral_dxf/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "number_text.hpp"
#include "zendral_base/huge_pages.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_dxf/codepage.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_dxf {

namespace {

// Strings of 2007 and later stay UTF-8; a line break inside one would end the
// value line, so it becomes a space.
void append_utf8_text(std::string& out, std::string_view text) {
    // The runs between breaks go in whole: most values have no break at all.
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find_first_of("\r\n", from);
        if (at == std::string_view::npos) {
            out.append(text.substr(from));
            return;
        }
        out.append(text.substr(from, at - from));
        out += ' ';
        from = at + 1;
    }
}

void append_string_value(std::string& out, std::string_view text, const TextForm& form) {
    if (form.utf8)
        append_utf8_text(out, text);
    else if (form.page)
        escape_unicode(text, *form.page, out);
    else
        escape_unicode(text, out);
}

// The n low bytes of v, least significant first, appended in one piece: a
// binary file is mostly codes and numbers, and a byte at a time paid the
// string's room check for each.
void append_le(std::string& out, std::uint64_t v, size_t n) {
    char bytes[8];
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    out.append(bytes, n);
}

std::int64_t clamp_i64(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::clamp(v, lo, hi);
}

} // namespace

std::vector<std::uint8_t> hex_bytes(std::string_view text) {
    // Written through a pointer into room taken at once, then cut to the
    // digits found: a push_back per digit is a library call each in an
    // unoptimised build, and binary values run to many kilobytes.
    std::vector<std::uint8_t> out(text.size());
    std::uint8_t* digit = out.data();
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9')
            *digit++ = static_cast<std::uint8_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            *digit++ = static_cast<std::uint8_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            *digit++ = static_cast<std::uint8_t>(c - 'A' + 10);
    }
    out.resize(static_cast<std::size_t>(digit - out.data()));
    return out;
}

namespace {

// The text of groups gathered in a small buffer and handed to the output in
// large pieces: one append per few thousand groups rather than five for each,
// each of which checks and may grow the output.
class AsciiOut {
  public:
    explicit AsciiOut(std::string& out) : out_(out) {}
    AsciiOut(const AsciiOut&) = delete;
    AsciiOut& operator=(const AsciiOut&) = delete;
    // No flush here: a destructor that appends would grow the output while a
    // failed growth (out of memory) unwinds, and a second failure there ends
    // the program. What is gathered goes out through `finish`.
    ~AsciiOut() = default;

    // Room for `n` more bytes at the end of the buffer (n ≤ kSize).
    char* room(std::size_t n) {
        if (kSize - used_ < n) flush();
        return buf_ + used_;
    }
    void wrote(char* end) { used_ = static_cast<std::size_t>(end - buf_); }

    void put(std::string_view text) {
        if (kSize - used_ < text.size()) {
            flush();
            if (text.size() > kSize) {
                out_.append(text);
                return;
            }
        }
        std::memcpy(buf_ + used_, text.data(), text.size());
        used_ += text.size();
    }

    // Strings of 2007 and later stay UTF-8; a line break inside one becomes a
    // space (see append_utf8_text).
    void put_utf8(std::string_view text) {
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), kSize);
            char* at = room(n);
            for (std::size_t k = 0; k < n; ++k) {
                const char c = text[k];
                at[k] = c == '\r' || c == '\n' ? ' ' : c;
            }
            used_ += n;
            text.remove_prefix(n);
        }
    }

    // Everything gathered so far goes into the output, for writers that
    // append to it themselves.
    std::string& flushed() {
        flush();
        return out_;
    }

    void finish() { flush(); }

  private:
    void flush() {
        out_.append(buf_, used_);
        used_ = 0;
    }

    static constexpr std::size_t kSize = 16384;
    std::string& out_;
    std::size_t used_ = 0;
    char buf_[kSize];
};

} // namespace

void append_ascii(std::string& out, std::span<const Tag> tags, bool utf8) {
    append_ascii(out, tags, TextForm{utf8, std::nullopt});
}

void append_ascii(std::string& out, std::span<const Tag> tags, const TextForm& form) {
    AsciiOut text(out);
    for (const Tag& tag : tags) {
        // The code right-aligned in three columns, then CR LF: at most 11
        // digits and a sign, 2 spaces of padding and the line end.
        char* at = text.room(16);
        char code[16];
        const auto [end, ec] = std::to_chars(code, code + sizeof code, tag.code);
        const auto width = static_cast<size_t>(end - code);
        for (std::size_t k = width; k < 3; ++k) *at++ = ' ';
        std::memcpy(at, code, width);
        at += width;
        *at++ = '\r';
        *at++ = '\n';
        text.wrote(at);
        std::visit(zendral_base::Overloaded{
                       [&](const Value::Str& s) {
                           if (form.utf8)
                               text.put_utf8(s.value);
                           else
                               append_string_value(text.flushed(), s.value, form);
                       },
                       [&](Value::Real r) {
                           char* p = text.room(detail::kRealChars);
                           text.wrote(detail::write_real(p, r.value));
                       },
                       [&](Value::Int i) {
                           char* p = text.room(24);
                           text.wrote(std::to_chars(p, p + 24, i.value).ptr);
                       },
                       [&](Value::Bool b) { text.put(b.value ? "1" : "0"); },
                       [&](const Value::Binary& b) { text.put(b.value); },
                   },
                   tag.value.v);
        text.put("\r\n");
    }
    text.finish();
}

std::string write_ascii_as(const std::vector<Tag>& tags, bool utf8) {
    return write_ascii_as(tags, TextForm{utf8, std::nullopt});
}

std::string write_ascii_as(const std::vector<Tag>& tags, const TextForm& form) {
    std::string out;
    out.reserve(16 * tags.size());
    zendral_base::advise_huge_pages(out.data(), out.capacity());
    append_ascii(out, tags, form);
    return out;
}

std::string begin_binary() {
    return std::string(reinterpret_cast<const char*>(kBinarySentinel.data()), kBinarySentinel.size());
}

void append_binary(std::string& out, std::span<const Tag> tags, bool utf8) {
    append_binary(out, tags, TextForm{utf8, std::nullopt});
}

void append_binary(std::string& out, std::span<const Tag> tags, const TextForm& form) {
    std::string text; // reused for string values
    for (const Tag& tag : tags) {
        if (tag.code < std::numeric_limits<std::int16_t>::min() ||
            tag.code > std::numeric_limits<std::int16_t>::max())
            continue;
        const auto code_word = static_cast<std::uint16_t>(static_cast<std::int16_t>(tag.code));
        switch (kind_of(tag.code)) {
        case ValueKind::Real: {
            const double d = tag.f64();
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof d);
            append_le(out, code_word, 2);
            append_le(out, bits, 8);
            break;
        }
        case ValueKind::Int16:
            append_le(out, code_word, 2);
            append_le(out, static_cast<std::uint64_t>(clamp_i64(tag.value.as_i64(), -32768, 32767)),
                      2);
            break;
        case ValueKind::Int32:
            append_le(out, code_word, 2);
            append_le(out,
                      static_cast<std::uint64_t>(
                          clamp_i64(tag.value.as_i64(), -2147483648LL, 2147483647LL)),
                      4);
            break;
        case ValueKind::Int64:
            append_le(out, code_word, 2);
            append_le(out, static_cast<std::uint64_t>(tag.value.as_i64()), 8);
            break;
        case ValueKind::Bool:
            append_le(out, code_word, 2);
            out += tag.value.as_i64() != 0 ? '\1' : '\0';
            break;
        case ValueKind::Binary: {
            // One group per piece of at most 255 bytes; an empty value still
            // writes one group of length 0.
            const std::vector<std::uint8_t> digits = hex_bytes(tag.str());
            const size_t n = digits.size() / 2;
            size_t i = 0;
            do {
                const size_t piece = std::min<size_t>(255, n - i);
                append_le(out, code_word, 2);
                char bytes[256];
                bytes[0] = static_cast<char>(piece);
                const std::uint8_t* pair = digits.data() + 2 * i;
                for (size_t k = 0; k < piece; ++k, pair += 2)
                    bytes[1 + k] = static_cast<char>((pair[0] << 4) | pair[1]);
                out.append(bytes, piece + 1);
                i += piece;
            } while (i < n);
            break;
        }
        case ValueKind::Str: {
            text.clear();
            append_string_value(text, tag.str(), form);
            // A zero byte would end the value early.
            std::erase(text, '\0');
            append_le(out, code_word, 2);
            out += text;
            out += '\0';
            break;
        }
        }
    }
}

std::string write_binary(const std::vector<Tag>& tags, bool utf8) {
    return write_binary(tags, TextForm{utf8, std::nullopt});
}

std::string write_binary(const std::vector<Tag>& tags, const TextForm& form) {
    std::string out;
    out.reserve(kBinarySentinel.size() + 12 * tags.size());
    zendral_base::advise_huge_pages(out.data(), out.capacity());
    out.append(reinterpret_cast<const char*>(kBinarySentinel.data()), kBinarySentinel.size());
    append_binary(out, tags, form);
    return out;
}

} // namespace zendral_dxf

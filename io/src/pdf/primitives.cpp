#include "pdf/primitives.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_io::pdf {

namespace {

constexpr char kPdfHexDigits[] = "0123456789ABCDEF";

// "00" to "99", two characters each.
constexpr char kNumPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                             "34353637383940414243444546474849505152535455565758596061626364656667"
                             "6869707172737475767778798081828384858687888990919293949596979899";

} // namespace

char* num_to(char* to, double value) {
    if (!std::isfinite(value)) value = 0.0;
    value = std::clamp(value, -kMaxNumber, kMaxNumber);
    // Pages hold millions of numbers, so the common case skips the general
    // conversion: the value in thousandths, rounded, is the figure
    // to_chars gives unless the product lies near a rounding tie. The
    // product is off the exact one by at most 1e10 * 2^-53 (about 1e-6), so
    // a fraction within 0.4999 of a whole number rounds the same way both
    // ways; the rest take the general conversion. Adding and taking away
    // 1.5 * 2^52 rounds a magnitude below 2^51 to the nearest whole number
    // without a branch on the fraction (the sign of coordinates and the side
    // of their halves are a coin toss), and the fraction left is exact.
    constexpr double kRound = 6755399441055744.0;
    const double scaled = value * 1000.0;
    const double whole = (scaled + kRound) - kRound;
    if (std::fabs(scaled - whole) < 0.4999) {
        const auto thousandths = static_cast<std::int64_t>(whole);
        if (thousandths == 0) {
            *to++ = '0';
            return to;
        }
        if (thousandths < 0) *to++ = '-';
        const auto magnitude =
            static_cast<std::uint64_t>(thousandths < 0 ? -thousandths : thousandths);
        std::uint64_t units = magnitude / 1000;
        const auto milli = static_cast<unsigned>(magnitude % 1000);
        char digits[24];
        char* d = digits + sizeof digits;
        while (units >= 100) {
            d -= 2;
            std::memcpy(d, kNumPairs + 2 * (units % 100), 2);
            units /= 100;
        }
        if (units >= 10) {
            d -= 2;
            std::memcpy(d, kNumPairs + 2 * units, 2);
        } else {
            *--d = static_cast<char>('0' + units);
        }
        const auto width = static_cast<std::size_t>(digits + sizeof digits - d);
        std::memcpy(to, d, width);
        to += width;
        // Trailing zeros of the fraction are dropped, then the point.
        if (milli != 0) {
            *to++ = '.';
            *to++ = static_cast<char>('0' + milli / 100);
            const unsigned rest = milli % 100;
            if (rest != 0) {
                *to++ = kNumPairs[2 * rest];
                if (rest % 10 != 0) *to++ = kNumPairs[2 * rest + 1];
            }
        }
        return to;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    if (ec != std::errc{}) { // cannot happen for clamped values; stay well-formed anyway
        *to++ = '0';
        return to;
    }
    // Drop trailing zeros, then a trailing point: 12.500 → 12.5, 3.000 → 3.
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    if (text == "-0") {
        *to++ = '0';
        return to;
    }
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

void num(std::string& out, double value) {
    char buf[kNumChars];
    out.append(buf, static_cast<std::size_t>(num_to(buf, value) - buf));
}

void color(std::string& out, std::array<std::uint8_t, 3> rgb, std::string_view op) {
    for (std::size_t i = 0; i < 3; ++i) {
        num(out, rgb[i] / 255.0);
        out += ' ';
    }
    out += op;
    out += '\n';
}

void hex4(std::string& out, std::uint16_t unit) {
    out += kPdfHexDigits[(unit >> 12) & 0xF];
    out += kPdfHexDigits[(unit >> 8) & 0xF];
    out += kPdfHexDigits[(unit >> 4) & 0xF];
    out += kPdfHexDigits[unit & 0xF];
}

void utf16_hex(std::string& out, char32_t ch) {
    if (ch < 0x10000) {
        hex4(out, static_cast<std::uint16_t>(ch));
        return;
    }
    const char32_t v = ch - 0x10000;
    hex4(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
    hex4(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
}

std::string pdf_string(std::string_view text) {
    const std::string_view kept = zendral_base::utf8::first_chars(text, kMaxStringChars);
    std::vector<char32_t> chars;
    bool literal = true;
    for (std::size_t pos = 0; pos < kept.size();) {
        const char32_t c = zendral_base::utf8::decode(kept, pos);
        if (c < 32 || c > 126) literal = false;
        chars.push_back(c);
    }
    std::string out;
    if (literal) {
        out.reserve(chars.size() + 2);
        out += '(';
        for (char32_t c : chars) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += static_cast<char>(c);
        }
        out += ')';
        return out;
    }
    out.reserve(chars.size() * 4 + 6);
    out += "<FEFF";
    for (char32_t c : chars) utf16_hex(out, c);
    out += '>';
    return out;
}

std::string stream_body(std::string_view bytes, bool deflated, std::string_view extra) {
    std::string out;
    out.reserve(bytes.size() + extra.size() + 80);
    out += "<< /Length ";
    out += std::to_string(bytes.size());
    if (deflated) out += " /Filter /FlateDecode";
    out += extra;
    out += " >>\nstream\n";
    out += bytes;
    out += "\nendstream";
    return out;
}

namespace {

using DeflateCompressor =
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

DeflateCompressor deflate_compressor(int level) {
    return {libdeflate_alloc_compressor(level), &libdeflate_free_compressor};
}

} // namespace

namespace {

// `data` deflated in the zlib wrapping at `level` into a buffer of the
// compressor's bound, left unset (the compressor writes every byte that is
// read), handed to `use`; none when the compressor cannot be made.
template <class Use>
auto with_deflated(std::string_view data, int level, Use use)
    -> std::optional<decltype(use(std::string_view{}))> {
    const DeflateCompressor z = deflate_compressor(level);
    if (!z) return std::nullopt;
    const std::size_t bound = libdeflate_zlib_compress_bound(z.get(), data.size());
    const auto packed = std::make_unique_for_overwrite<char[]>(bound);
    const std::size_t n =
        libdeflate_zlib_compress(z.get(), data.data(), data.size(), packed.get(), bound);
    if (n == 0) return std::nullopt; // cannot happen with room for the bound
    return use(std::string_view(packed.get(), n));
}

} // namespace

std::optional<std::string> deflate_zlib(std::string_view data, int level) {
    return with_deflated(data, level, [](std::string_view packed) { return std::string(packed); });
}

std::optional<std::string> deflated_stream_body(std::string_view data, int level,
                                                std::string_view extra) {
    return with_deflated(data, level, [extra](std::string_view packed) {
        return stream_body(packed, true, extra);
    });
}

std::string stream(std::string_view data, bool compress, std::string_view extra) {
    // Should the compressor fail (out of memory), the data goes in uncompressed.
    if (compress) {
        if (std::optional<std::string> body = deflated_stream_body(data, kDeflateLevel, extra))
            return std::move(*body);
    }
    return stream_body(data, false, extra);
}

std::string refs(std::span<const std::size_t> numbers) {
    std::string out;
    for (std::size_t n : numbers) {
        if (!out.empty()) out += ' ';
        out += std::to_string(n);
        out += " 0 R";
    }
    return out;
}

} // namespace zendral_io::pdf

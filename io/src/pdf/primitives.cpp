#include "zendral_io/pdf/primitives.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_io::pdf {

namespace {

constexpr char kPdfHexDigits[] = "0123456789ABCDEF";

void append_hex_unit(std::string& out, std::uint16_t unit) {
    out += kPdfHexDigits[(unit >> 12) & 0xF];
    out += kPdfHexDigits[(unit >> 8) & 0xF];
    out += kPdfHexDigits[(unit >> 4) & 0xF];
    out += kPdfHexDigits[unit & 0xF];
}

// Deflate at level 6 in the zlib wrapping; none when zlib refuses (out of
// memory), and the caller then writes the data uncompressed.
std::optional<std::string> pdf_deflate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.data()),
                             static_cast<uLong>(data.size()), 6);
    if (rc != Z_OK) return std::nullopt;
    out.resize(size);
    return out;
}

} // namespace

void num(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0.0;
    value = std::clamp(value, -kMaxNumber, kMaxNumber);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    if (ec != std::errc{}) { // cannot happen for clamped values; stay well-formed anyway
        out += '0';
        return;
    }
    // Drop trailing zeros, then a trailing point: 12.500 → 12.5, 3.000 → 3.
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out += text == "-0" ? std::string_view("0") : text;
}

void color(std::string& out, std::array<std::uint8_t, 3> rgb, std::string_view op) {
    for (std::size_t i = 0; i < 3; ++i) {
        num(out, rgb[i] / 255.0);
        out += ' ';
    }
    out += op;
    out += '\n';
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
    for (char32_t c : chars) {
        if (c > 0xFFFF) {
            const char32_t v = c - 0x10000;
            append_hex_unit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
            append_hex_unit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            append_hex_unit(out, static_cast<std::uint16_t>(c));
        }
    }
    out += '>';
    return out;
}

std::string stream(std::string_view data, bool compress, std::string_view extra) {
    std::optional<std::string> packed;
    if (compress) packed = pdf_deflate(data);
    const std::string_view body = packed ? std::string_view(*packed) : data;
    std::string out;
    out.reserve(body.size() + extra.size() + 80);
    out += "<< /Length ";
    out += std::to_string(body.size());
    if (packed) out += " /Filter /FlateDecode";
    out += extra;
    out += " >>\nstream\n";
    out += body;
    out += "\nendstream";
    return out;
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

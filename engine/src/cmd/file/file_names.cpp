// What the file commands tell from a path alone, and the base64 codec of
// drawings handed in and out as data.
#include <array>
#include <cstdint>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"

namespace zendral_engine::cmd::file {

namespace {

// The last component of a path, skipping trailing separators and "." parts;
// none for a path with no component or one that ends in "..".
std::optional<std::string_view> last_component(std::string_view path) {
    while (!path.empty()) {
        const std::size_t slash = path.rfind('/');
        const std::string_view part =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            if (slash == std::string_view::npos) return std::nullopt;
            path = path.substr(0, slash);
            continue;
        }
        if (part == "..") return std::nullopt;
        return part;
    }
    return std::nullopt;
}

// The lowered extension of the path's file name; none when the name has no
// extension (no dot, or only a leading one). "plan." has the empty extension.
std::optional<std::string> extension(std::string_view path) {
    const std::optional<std::string_view> name = last_component(path);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return zendral_base::utf8::ascii_lower(name->substr(dot + 1));
}

} // namespace

bool is_drawing_file(std::string_view path) {
    const std::optional<std::string> ext = extension(path);
    return !ext || ext->empty() || *ext == "dxf" || *ext == "dwg" || *ext == "dwt";
}

bool is_dxf(std::string_view path) {
    const std::optional<std::string> ext = extension(path);
    return !ext || ext->empty() || *ext == "dxf";
}

std::string file_name(std::string_view path) {
    const std::optional<std::string_view> name = last_component(path);
    if (!name) return std::string(path);
    return zendral_base::utf8::lossy(*name);
}

std::optional<std::string> base64_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = 0;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+' || c == '-') {
            value = 62;
        } else if (c == '/' || c == '_') {
            value = 63;
        } else if (c == '\n' || c == '\r' || c == ' ' || c == '=') {
            continue;
        } else {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // Bits left over after the last whole byte are dropped.
    return out;
}

std::string base64_encode(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
        if (rest == 2)
            n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

} // namespace zendral_engine::cmd::file

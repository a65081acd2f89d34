/*
 * Turns colours between text, DXF numbers and screen bytes. Text is trimmed and lower-cased once,
 * then tried as a fixed name, a number, the "color N" form, a '#' form and a comma triple, in that
 * order. Going the other way, each conversion visits the variant and picks one lambda per
 * alternative. Index colours become bytes through one shared table, built on the first call that
 * needs it and only read afterwards; the search for the nearest index scans that same table.
 */
#include "zendral_color/color.hpp"

#include <algorithm>
#include <ostream>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_color {

using zendral_base::Overloaded;

namespace utf8 = zendral_base::utf8;

namespace {

// An optional '+' then one or more ASCII digits, with a value of at most max.
// Leading zeros are allowed.
std::optional<unsigned> parse_plain_number(std::string_view s, unsigned max) {
    // Only one sign is dropped, so "+7" reads as 7 while "++7" fails at the second '+' in the
    // loop.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Tested after the sign is removed, so a lone "+" is refused as well as empty text.
    if (s.empty()) return std::nullopt;
    unsigned value = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(ch - '0');
        // Once above max it can only grow; stopping here also keeps it from overflowing.
        if (value > max) return std::nullopt;
    }
    return value;
}

// Takes both cases because Rgb::parse_hex can be called directly with text that was never
// lower-cased.
std::optional<unsigned> hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return static_cast<unsigned>(ch - '0');
    if (ch >= 'a' && ch <= 'f') return static_cast<unsigned>(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return static_cast<unsigned>(ch - 'A' + 10);
    return std::nullopt;
}

Rgb palette_entry(const Color::Index& i) {
    return palette()[i.index];
}

// The colour of a layer or block reference as seen through it: only an index
// or a true colour gives its own; anything still unresolved shows as white.
Rgb resolve_parent(const Color& parent) {
    // The two named lambdas win over the generic one for their own types, so the generic one
    // receives just by layer and by block. Nothing is followed further, which rules out an endless
    // chain between a layer and a block.
    return std::visit(Overloaded{
                          [](const Color::Index& i) { return palette_entry(i); },
                          [](const Color::True& t) { return t.rgb; },
                          [](const auto&) { return palette()[7]; },
                      },
                      parent.value);
}

} // namespace

std::optional<Rgb> Rgb::parse_hex(std::string_view text) {
    std::string_view s = utf8::trim(text);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    // Six characters give at most 24 bits, so value cannot overflow below. Short forms such as
    // "#fff" are refused here.
    if (s.size() != 6) return std::nullopt;
    unsigned value = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The number reader takes a sign in front of the first digit.
        if (i == 0 && s[i] == '+') continue;
        const auto d = hex_digit(s[i]);
        if (!d) return std::nullopt;
        value = value * 16 + *d;
    }
    // The narrowing casts keep the low eight bits: "ff8000" gives 0xff8000, whose shifts 0xff,
    // 0xff80 and 0xff8000 are cut to 255, 128 and 0. A leading '+' counts as a zero digit, so
    // "+12345" gives 1, 35, 69.
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

std::optional<Color> Color::parse(std::string_view text) {
    const std::string t = utf8::ascii_lower(utf8::trim(text));

    struct Named {
        std::string_view name;
        Color color;
    };
    // Names here must be lower case, since they are compared with the lowered text. Black shares
    // index 7 with white, so a colour read from "black" is named "White" afterwards.
    static const Named kNames[] = {
        {"bylayer", ByLayer{}}, {"byblock", ByBlock{}}, {"red", Index{1}},  {"yellow", Index{2}},
        {"green", Index{3}},    {"cyan", Index{4}},     {"blue", Index{5}}, {"magenta", Index{6}},
        {"white", Index{7}},    {"black", Index{7}},
    };
    for (const Named& n : kNames) {
        if (t == n.name) return n.color;
    }

    // A DXF colour number.
    if (const auto n = parse_plain_number(t, 65535)) {
        if (*n == 0) return ByBlock{};
        if (*n == 256) return ByLayer{};
        if (*n <= 255) return Index{static_cast<std::uint8_t>(*n)};
        return std::nullopt;
    }

    constexpr std::string_view kColorWord = "color ";
    // The text is already trimmed, so a bare "color" has lost its space and does not match here.
    // Unlike a plain number, this form takes neither 0 nor 256.
    if (t.starts_with(kColorWord)) {
        const auto n =
            parse_plain_number(utf8::trim(std::string_view(t).substr(kColorWord.size())), 255);
        if (n && *n >= 1) return Index{static_cast<std::uint8_t>(*n)};
        return std::nullopt;
    }

    if (!t.empty() && t.front() == '#') {
        if (const auto rgb = Rgb::parse_hex(t)) return True{*rgb};
        return std::nullopt;
    }

    // "r,g,b" with white space allowed around each piece.
    std::uint8_t parts[3] = {};
    std::string_view rest = t;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = rest.find(',');
        const bool last = i == 2;
        // The first two pieces end at a comma; the third must run to the end.
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        // For the last piece comma is npos, so substr takes all that remains. An empty piece, as
        // in "1,,3", fails in the number reader.
        const auto n = parse_plain_number(utf8::trim(rest.substr(0, comma)), 255);
        if (!n) return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(*n);
        if (!last) rest.remove_prefix(comma + 1);
    }
    return True{Rgb{parts[0], parts[1], parts[2]}};
}

std::string Color::name() const {
    static constexpr std::string_view kIndexNames[] = {"Red",  "Yellow",  "Green", "Cyan",
                                                       "Blue", "Magenta", "White"};
    return std::visit(Overloaded{
                          [](const ByLayer&) { return std::string("ByLayer"); },
                          [](const ByBlock&) { return std::string("ByBlock"); },
                          [](const Index& i) {
                              // Index 0 must not reach the table, where it would read before the
                              // first name; it comes out as "Color 0".
                              if (i.index >= 1 && i.index <= 7)
                                  return std::string(kIndexNames[i.index - 1]);
                              return "Color " + std::to_string(i.index);
                          },
                          [](const True& t) {
                              return std::to_string(t.rgb.r) + "," + std::to_string(t.rgb.g) + "," +
                                     std::to_string(t.rgb.b);
                          },
                      },
                      value);
}

std::uint16_t Color::to_aci() const {
    return std::visit(Overloaded{
                          [](const ByLayer&) -> std::uint16_t { return 256; },
                          [](const ByBlock&) -> std::uint16_t { return 0; },
                          [](const Index& i) -> std::uint16_t { return i.index; },
                          [](const True& t) -> std::uint16_t { return nearest_aci(t.rgb); },
                      },
                      value);
}

Rgb Color::resolve(const Color& layer, const Color& block) const {
    return std::visit(Overloaded{
                          [&](const ByLayer&) { return resolve_parent(layer); },
                          [&](const ByBlock&) { return resolve_parent(block); },
                          [](const Index& i) { return palette_entry(i); },
                          [](const True& t) { return t.rgb; },
                      },
                      value);
}

std::array<Rgb, 256> build_palette() {
    std::array<Rgb, 256> p{};
    p[0] = {0, 0, 0};
    const Rgb fixed[9] = {{255, 0, 0},     {255, 255, 0},   {0, 255, 0},
                          {0, 255, 255},   {0, 0, 255},     {255, 0, 255},
                          {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (int i = 0; i < 9; ++i) p[static_cast<size_t>(i + 1)] = fixed[i];

    // 24 hues 15 degrees apart, each in five brightnesses, each of those pure
    // and mixed half with white.
    static constexpr double kBrightness[5] = {255, 165, 127, 76, 38};
    for (int i = 10; i <= 249; ++i) {
        // k is the hue, 0 to 23, and the last digit of i picks the shade. Four hues share a
        // sector, and f moves one channel through 0, 0.25, 0.5 and 0.75 while the others stay at 0
        // and 1.
        const int k = (i - 10) / 10;
        const int sector = k / 4;
        const double f = (k % 4) / 4.0;
        double c[3] = {};
        switch (sector) {
        case 0:
            c[0] = 1, c[1] = f, c[2] = 0;
            break;
        case 1:
            c[0] = 1 - f, c[1] = 1, c[2] = 0;
            break;
        case 2:
            c[0] = 0, c[1] = 1, c[2] = f;
            break;
        case 3:
            c[0] = 0, c[1] = 1 - f, c[2] = 1;
            break;
        case 4:
            c[0] = f, c[1] = 0, c[2] = 1;
            break;
        default:
            c[0] = 1, c[1] = 0, c[2] = 1 - f;
            break;
        }
        const int j = i % 10;
        // Even and odd shades pair up on one brightness. Index 32 has channels 1, 0.5, 0 at 165,
        // giving 165, 82, 0; index 33 is its half-white partner, giving 165, 123, 82.
        const double v = kBrightness[j / 2];
        std::uint8_t out[3];
        for (int n = 0; n < 3; ++n) {
            double x = c[n];
            if (j % 2 == 1) x = 0.5 + 0.5 * x;
            // Every product here is exact, so truncating the non-negative value is its floor.
            const double byte = std::clamp(x * v, 0.0, 255.0);
            out[n] = static_cast<std::uint8_t>(byte);
        }
        p[static_cast<size_t>(i)] = {out[0], out[1], out[2]};
    }

    // These fill 250 to 255, the last entries left. The final one equals index 7, so white appears
    // twice in the table.
    const std::uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i) p[static_cast<size_t>(250 + i)] = {greys[i], greys[i], greys[i]};
    return p;
}

const std::array<Rgb, 256>& palette() {
    // Initialised once under the language's guarantee for local statics: a
    // concurrent first caller waits for the build, later readers take no lock.
    static const std::array<Rgb, 256> table = build_palette();
    return table;
}

std::uint8_t nearest_aci(Rgb c) {
    const auto& p = palette();
    int best = 1;
    // A negative distance means nothing has been compared yet, so index 1 is always taken first.
    int best_dist = -1;
    for (int i = 1; i <= 255; ++i) {
        const Rgb e = p[static_cast<size_t>(i)];
        // The bytes are promoted to int before subtracting, so differences may be negative, and
        // the largest sum, 195075, fits easily.
        const int dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
        const int d = dr * dr + dg * dg + db * db;
        // Strictly closer only, so the lowest of equally close indices stays.
        if (best_dist < 0 || d < best_dist) {
            best = i;
            best_dist = d;
        }
    }
    // White gives 7 rather than 255. Black gives 18, whose 38, 0, 0 is at distance 1444, tied with
    // 98 and 178; entry 0 is not considered.
    return static_cast<std::uint8_t>(best);
}

std::string debug_string(Rgb c) {
    // to_string prints the bytes as numbers; streaming a uint8_t directly would write a character.
    return "Rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

std::string debug_string(const Color& c) {
    return std::visit(
        Overloaded{
            [](const Color::ByLayer&) { return std::string("ByLayer"); },
            [](const Color::ByBlock&) { return std::string("ByBlock"); },
            [](const Color::Index& i) { return "Index(" + std::to_string(i.index) + ")"; },
            [](const Color::True& t) { return "True(" + debug_string(t.rgb) + ")"; },
        },
        c.value);
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << debug_string(c);
}
std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << debug_string(c);
}

} // namespace zendral_color

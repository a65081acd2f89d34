// The stroke font's glyph table, the grammar of its strokes text, its metrics
// and the drawing of one glyph.

#include "stroke.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "zendral_base/utf8.hpp"

namespace zendral_fonts::stroke {
namespace {

struct Entry {
    char32_t ch;
    double width;
    std::string_view strokes;
};

// "0" and "O" share the ring; O with stroke (both cases) and the diameter
// sign are the ring with a slash.
constexpr std::string_view kRing = "1c0d0h1i3i4h4d3c1c";
constexpr std::string_view kSlashedRing = "1c0d0h1i3i4h4d3c1c 0c4i";

// Sorted by character for the binary search in `glyph`.
constexpr std::array kTable{
    Entry{0x0020, 2.4, ""},
    Entry{0x0021, 1.0, "0i0e 0d0c"},
    Entry{0x0022, 2.0, "0i0g 2i2g"},
    Entry{0x0023, 4.0, "1c1i 3c3i 0e4e 0g4g"},
    Entry{0x0024, 4.0, "4h3i1i0h0g1f3f4e4d3c1c0d 2i2c"},
    Entry{0x0025, 4.0, "0c4i 0i0h1h1i0i 3c3d4d4c3c"},
    Entry{0x0026, 4.0, "4c1h1i2i3h0e0d1c2c4e"},
    Entry{0x0027, 1.0, "0i0g"},
    Entry{0x0028, 2.0, "2i1h0f0e1d2c"},
    Entry{0x0029, 2.0, "0i1h2f2e1d0c"},
    Entry{0x002A, 4.0, "2h2d 0g4e 0e4g"},
    Entry{0x002B, 4.0, "2d2h 0f4f"},
    Entry{0x002C, 1.0, "1d1c0b"},
    Entry{0x002D, 4.0, "0f4f"},
    Entry{0x002E, 1.0, "0c0d"},
    Entry{0x002F, 4.0, "0c4i"},
    Entry{0x0030, 4.0, kRing},
    Entry{0x0031, 4.0, "1h2i2c 1c3c"},
    Entry{0x0032, 4.0, "0h1i3i4h4g0c4c"},
    Entry{0x0033, 4.0, "0h1i3i4h4g3f2f 3f4e4d3c1c0d"},
    Entry{0x0034, 4.0, "3c3i0e4e"},
    Entry{0x0035, 4.0, "4i0i0f3f4e4d3c1c0d"},
    Entry{0x0036, 4.0, "4h3i1i0h0d1c3c4d4e3f1f0e"},
    Entry{0x0037, 4.0, "0i4i1c"},
    Entry{0x0038, 4.0, "1f0g0h1i3i4h4g3f1f0e0d1c3c4d4e3f"},
    Entry{0x0039, 4.0, "4f1f0g0h1i3i4h4d3c1c0d"},
    Entry{0x003A, 1.0, "0c0d 0g0h"},
    Entry{0x003B, 1.0, "1d1c0b 1g1h"},
    Entry{0x003C, 4.0, "4h0f4d"},
    Entry{0x003D, 4.0, "0e4e 0g4g"},
    Entry{0x003E, 4.0, "0h4f0d"},
    Entry{0x003F, 4.0, "0h1i3i4h4g2f2e 2d2c"},
    Entry{0x0040, 4.0, "3e3g1g1e3e4f4h3i1i0h0d1c4c"},
    Entry{0x0041, 4.0, "0c2i4c 1f3f"},
    Entry{0x0042, 4.0, "0c0i3i4h4g3f0f 3f4e4d3c0c"},
    Entry{0x0043, 4.0, "4h3i1i0h0d1c3c4d"},
    Entry{0x0044, 4.0, "0c0i3i4h4d3c0c"},
    Entry{0x0045, 4.0, "4i0i0c4c 0f3f"},
    Entry{0x0046, 4.0, "4i0i0c 0f3f"},
    Entry{0x0047, 4.0, "4h3i1i0h0d1c3c4d4f2f"},
    Entry{0x0048, 4.0, "0c0i 4c4i 0f4f"},
    Entry{0x0049, 2.0, "0i2i 1i1c 0c2c"},
    Entry{0x004A, 4.0, "4i4d3c1c0d0e"},
    Entry{0x004B, 4.0, "0c0i 4i0e 1f4c"},
    Entry{0x004C, 4.0, "0i0c4c"},
    Entry{0x004D, 4.0, "0c0i2f4i4c"},
    Entry{0x004E, 4.0, "0c0i4c4i"},
    Entry{0x004F, 4.0, kRing},
    Entry{0x0050, 4.0, "0c0i3i4h4g3f0f"},
    Entry{0x0051, 4.0, "1c0d0h1i3i4h4d3c1c 2e4b"},
    Entry{0x0052, 4.0, "0c0i3i4h4g3f0f 2f4c"},
    Entry{0x0053, 4.0, "4h3i1i0h0g1f3f4e4d3c1c0d"},
    Entry{0x0054, 4.0, "0i4i 2i2c"},
    Entry{0x0055, 4.0, "0i0d1c3c4d4i"},
    Entry{0x0056, 4.0, "0i2c4i"},
    Entry{0x0057, 4.0, "0i1c2f3c4i"},
    Entry{0x0058, 4.0, "0i4c 0c4i"},
    Entry{0x0059, 4.0, "0i2f4i 2f2c"},
    Entry{0x005A, 4.0, "0i4i0c4c"},
    Entry{0x005B, 2.0, "2i0i0c2c"},
    Entry{0x005C, 4.0, "0i4c"},
    Entry{0x005D, 2.0, "0i2i2c0c"},
    Entry{0x005E, 4.0, "0g2i4g"},
    Entry{0x005F, 4.0, "0b4b"},
    Entry{0x0060, 1.0, "0i1h"},
    Entry{0x0061, 4.0, "4g4c 4f3g1g0f0d1c3c4d"},
    Entry{0x0062, 4.0, "0i0c 0d1c3c4d4f3g1g0f"},
    Entry{0x0063, 4.0, "4f3g1g0f0d1c3c4d"},
    Entry{0x0064, 4.0, "4i4c 4d3c1c0d0f1g3g4f"},
    Entry{0x0065, 4.0, "0e4e4f3g1g0f0d1c3c4d"},
    Entry{0x0066, 3.0, "3i2i1h1c 0g3g"},
    Entry{0x0067, 4.0, "4g4b3a1a0b 4f3g1g0f0d1c3c4d"},
    Entry{0x0068, 4.0, "0i0c 0f1g3g4f4c"},
    Entry{0x0069, 1.0, "0c0g 0h0i"},
    Entry{0x006A, 2.0, "2g2b1a0a 2h2i"},
    Entry{0x006B, 4.0, "0i0c 3g0d 1e3c"},
    Entry{0x006C, 2.0, "1i1d2c"},
    Entry{0x006D, 4.0, "0c0g 0f1g2f2c 2f3g4f4c"},
    Entry{0x006E, 4.0, "0c0g 0f1g3g4f4c"},
    Entry{0x006F, 4.0, "1c0d0f1g3g4f4d3c1c"},
    Entry{0x0070, 4.0, "0g0a 0f1g3g4f4d3c1c0d"},
    Entry{0x0071, 4.0, "4g4a 4f3g1g0f0d1c3c4d"},
    Entry{0x0072, 3.0, "0c0g 0e2g3g"},
    Entry{0x0073, 4.0, "4f3g1g0f1e3e4d3c1c0d"},
    Entry{0x0074, 3.0, "1i1d2c3c 0g3g"},
    Entry{0x0075, 4.0, "0g0d1c3c4d 4g4c"},
    Entry{0x0076, 4.0, "0g2c4g"},
    Entry{0x0077, 4.0, "0g1c2f3c4g"},
    Entry{0x0078, 4.0, "0g4c 0c4g"},
    Entry{0x0079, 4.0, "0g2c 4g1a0a"},
    Entry{0x007A, 4.0, "0g4g0c4c"},
    Entry{0x007B, 2.0, "2i1h1g0f1e1d2c"},
    Entry{0x007C, 1.0, "0i0a"},
    Entry{0x007D, 2.0, "0i1h1g2f1e1d0c"},
    Entry{0x007E, 4.0, "0g1h3f4g"},
    Entry{0x00B0, 2.0, "1i0h1g2h1i"},
    Entry{0x00B1, 4.0, "2e2i 0g4g 0d4d"},
    Entry{0x00D8, 4.0, kSlashedRing},
    Entry{0x00F8, 4.0, kSlashedRing},
    Entry{0x2022, 2.0, "1d0e1f2e1d 0e2e 1d1f"},
    Entry{0x2300, 4.0, kSlashedRing},
};

constexpr bool sorted_by_char() {
    for (std::size_t i = 1; i < kTable.size(); ++i)
        if (!(kTable[i - 1].ch < kTable[i].ch)) return false;
    return true;
}
static_assert(sorted_by_char());

// Thin tick drawn for a stroke of a single point, in units to the right.
constexpr double kDotUnits = 0.2;

struct Range {
    char32_t lo;
    char32_t hi;
};

bool in_ranges(char32_t ch, const Range* begin, const Range* end) {
    return std::any_of(begin, end, [ch](const Range& r) { return ch >= r.lo && ch <= r.hi; });
}

} // namespace

std::optional<StrokeGlyph> glyph(char32_t ch) {
    auto it = std::lower_bound(kTable.begin(), kTable.end(), ch,
                               [](const Entry& e, char32_t c) { return e.ch < c; });
    if (it == kTable.end() || it->ch != ch) return std::nullopt;
    return StrokeGlyph{it->width, it->strokes};
}

namespace {

// The grid point of one coordinate pair of a strokes text, when the pair is
// one (bytes compared as unsigned, so bytes above 0x7F pass the lower bounds
// like any other byte would).
std::optional<Vec2> grid_point(char x, char y) {
    const auto cx = static_cast<unsigned char>(x);
    const auto cy = static_cast<unsigned char>(y);
    if (cx < '0' || cy < 'a') return std::nullopt;
    return Vec2{static_cast<double>(cx - '0'), static_cast<double>(cy - 'a') - 2.0};
}

// Calls `f` with each piece of a strokes text between blanks, empty pieces
// left out.
template <class F>
void for_each_piece(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(pos, end - pos);
        pos = end + 1;
        if (!piece.empty()) f(piece);
    }
}

} // namespace

std::vector<std::vector<Vec2>> strokes(std::string_view text) {
    std::vector<std::vector<Vec2>> out;
    for_each_piece(text, [&](std::string_view piece) {
        std::vector<Vec2> pts;
        for (std::size_t i = 0; i + 1 < piece.size(); i += 2)
            if (const std::optional<Vec2> p = grid_point(piece[i], piece[i + 1])) pts.push_back(*p);
        out.push_back(std::move(pts));
    });
    return out;
}

double advance(char32_t ch, double h) {
    if (auto g = glyph(ch)) return (g->width + kSpacing) / kCapUnits * h;
    if (zendral_base::utf8::is_white_space(ch)) return 2.0 / 3.0 * h;
    return (kBoxUnits + kSpacing) / kCapUnits * h;
}

bool is_east_asian_wide(char32_t ch) {
    static constexpr Range kWide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
    };
    return in_ranges(ch, std::begin(kWide), std::end(kWide));
}

bool is_invisible_format(char32_t ch) {
    static constexpr Range kInvisible[] = {
        {0x061C, 0x061C}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2069}, {0xFEFF, 0xFEFF},
    };
    return in_ranges(ch, std::begin(kInvisible), std::end(kInvisible));
}

void draw_stroke_glyph(std::vector<std::vector<Vec2>>& out, std::string_view text, double x0,
                       double unit, double width_factor, double shear) {
    // Read in place: a line of text draws this for every glyph, so the
    // strokes are not first parsed into lists of their own.
    for_each_piece(text, [&](std::string_view piece) {
        std::vector<Vec2> line;
        for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
            const std::optional<Vec2> p = grid_point(piece[i], piece[i + 1]);
            if (!p) continue;
            // A stroke without points draws nothing; an empty polyline would
            // only burden every consumer of the list.
            if (line.empty()) line.reserve(std::max<std::size_t>(piece.size() / 2, 2));
            line.push_back({x0 + unit * (width_factor * p->x + shear * p->y), unit * p->y});
        }
        if (line.empty()) return;
        if (line.size() == 1) line.push_back({line[0].x + kDotUnits * unit, line[0].y});
        out.push_back(std::move(line));
    });
}

void missing_glyph_box(std::vector<std::vector<Vec2>>& out, double x, double height,
                       double width_unit) {
    const double x1 = x + kBoxUnits * width_unit;
    out.push_back({{x, 0.0}, {x1, 0.0}, {x1, height}, {x, height}, {x, 0.0}});
}

double stroke_fallback_metrics(char32_t ch, double cap_height, double height) {
    if (is_east_asian_wide(ch)) return height / 1000.0;
    // The outline record keeps its cap height at 1 or more; hold to that here
    // too, so a bad value never divides by zero or goes negative.
    const double cap = cap_height >= 1.0 ? cap_height : 1.0;
    return height / cap;
}

} // namespace zendral_fonts::stroke

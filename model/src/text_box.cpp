/*
 * Estimates bounding boxes for drawing text from character counts and heights alone, without font
 * metrics. Single-line and multiline text each get an unrotated box whose offset from the local
 * origin follows the alignment; a shared helper then turns the corners and moves them to the
 * anchor.
 */
#include "zendral_model/text_box.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "zendral_base/utf8.hpp"

namespace zendral_model::extents {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

// The corners rotated about the origin, then moved to the anchor.
Bounds2 placed(const std::array<Vec2, 4>& corners, double rotation, Vec2 anchor) {
    const double c = std::cos(rotation), s = std::sin(rotation);
    Bounds2 b;
    for (Vec2 p : corners) b.add(Vec2{p.x * c - p.y * s, p.x * s + p.y * c} + anchor);
    return b;
}

} // namespace

Bounds2 text_box(const Text& t, std::size_t chars) {
    // NaN needs its own test because std::max(NaN, 0.01) returns the NaN. A factor of -2 counts as
    // 2, and 0 as 0.01.
    const double factor =
        std::isnan(t.widthFactor) ? 0.01 : std::max(std::abs(t.widthFactor), 0.01);
    // Empty text is sized as one character; 4 characters of height 2 at factor 1 give 4 * 1.8 =
    // 7.2.
    const double w =
        static_cast<double>(std::max<std::size_t>(chars, 1)) * (0.9 * t.height) * factor;
    const double h = t.height;

    double dx = 0.0;
    switch (t.halign) {
    case HAlign::center:
    case HAlign::middle:
        dx = -w / 2.0;
        break;
    case HAlign::right:
        dx = -w;
        break;
    case HAlign::left:
    case HAlign::aligned:
    case HAlign::fit:
        break;
    }

    double dy = 0.0;
    if (t.halign == HAlign::middle) {
        dy = -h / 2.0; // centred both ways whatever the vertical alignment
    } else {
        switch (t.valign) {
        case VAlign::baseline:
            break;
        case VAlign::bottom:
            // The lower edge of the box lies a third of the height above the anchor.
            dy = h / 3.0;
            break;
        case VAlign::middle:
            dy = -h / 2.0;
            break;
        case VAlign::top:
            dy = -h;
            break;
        }
    }

    // Aligned and fit texts are boxed from the insertion point: their width
    // still comes from the character count, not from the two points.
    const bool from_insert = (t.halign == HAlign::left && t.valign == VAlign::baseline) ||
                             t.halign == HAlign::aligned || t.halign == HAlign::fit;
    // A missing alignment point falls back to the insertion point.
    const Vec2 anchor = !from_insert && t.alignPt ? t.alignPt->xy() : t.insert.xy();

    return placed({Vec2{dx, dy}, Vec2{dx + w, dy}, Vec2{dx + w, dy + h}, Vec2{dx, dy + h}},
                  t.rotation, anchor);
}

Bounds2 mtext_box(const MText& m) {
    // Pieces between "\P" codes, counted on the raw text.
    std::size_t lines = 0, longest = 0;
    std::string_view rest = m.contents;
    for (;;) {
        const std::size_t cut = rest.find("\\P");
        longest = std::max(longest, zendral_base::utf8::count(rest.substr(0, cut)));
        ++lines;
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }

    double w = m.width > 0.0 ? m.width : 0.8 * m.height * static_cast<double>(longest);
    double h = 1.66 * m.height * static_cast<double>(lines);

    if (m.width > 0.0 && m.columns) {
        const auto& cols = *m.columns;
        const double c = std::max<double>(cols.count, 1.0);
        const double gutter = std::isnan(cols.gutter) ? 0.0 : std::max(cols.gutter, 0.0);
        // Two columns of width 4 with gutter 1 span 2 * 4 + 1 = 9.
        w = c * m.width + (c - 1.0) * gutter;
        // Starting a NaN height at minus infinity lets any listed column height win; without a
        // positive one the line estimate stays.
        double tallest =
            std::isnan(cols.height) ? -std::numeric_limits<double>::infinity() : cols.height;
        for (double x : cols.heights)
            if (!std::isnan(x)) tallest = std::max(tallest, x);
        if (tallest > 0.0) h = tallest;
    }

    const int a = m.attach;
    // 5 gives column 1 and row 1, the centre; a value outside 1 to 9 is placed as 1, top left.
    const bool known = a >= 1 && a <= 9;
    const int col = known ? (a - 1) % 3 : 0; // left, center, right
    const int row = known ? (a - 1) / 3 : 0; // top, middle, bottom
    const double dx = col == 0 ? 0.0 : col == 1 ? -w / 2.0 : -w;
    const double ty = row == 0 ? 0.0 : row == 1 ? h / 2.0 : h;

    return placed({Vec2{dx, ty}, Vec2{dx + w, ty}, Vec2{dx + w, ty - h}, Vec2{dx, ty - h}},
                  m.rotation, m.insert.xy());
}

bool blank(std::string_view text) {
    // "\~" is a non-breaking space, itself white space; the rest must be
    // white space too.
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text.compare(pos, 2, "\\~") == 0) {
            pos += 2;
            continue;
        }
        // The loop ends only because decode moves pos past the character it reads.
        if (!zendral_base::utf8::is_white_space(zendral_base::utf8::decode(text, pos)))
            return false;
    }
    return true;
}

// Unlike text_box, empty text gives width zero here.
double frame_text_width(std::string_view text, double height) {
    return static_cast<double>(zendral_base::utf8::count(text)) * (height * 0.9);
}

} // namespace zendral_model::extents

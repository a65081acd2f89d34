// Text drawn through the whole road of a PNG export (space build, then
// raster) and compared with golden images: right-to-left and joined scripts
// with their marks, mirrored text, and outline text with its fills switched
// off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "png_golden.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render::raster {
namespace {

using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::Space;
using zendral_geom::Vec3;

const zendral_color::Rgb kDark{33, 40, 48};

void put(Drawing& d, EntityKind kind, std::uint8_t aci) {
    Common c;
    c.color = Color::Index{aci};
    ASSERT_TRUE(d.add(Space::model(), std::move(c), std::move(kind)).ok());
}

zendral_model::TextStyle style(const std::string& name, const std::string& font,
                             bool backwards = false, bool upside_down = false) {
    zendral_model::TextStyle s;
    s.name = name;
    s.font = font;
    s.backwards = backwards;
    s.upsideDown = upside_down;
    return s;
}

zendral_model::Text text(const std::string& value, const std::string& style_name, Vec3 at,
                       double height) {
    zendral_model::Text t;
    t.insert = at;
    t.height = height;
    t.value = value;
    t.style = style_name;
    return t;
}

// A small red cross on an insertion point, so that the images show which
// side of its anchor a mirrored text lies on.
void anchor_mark(Drawing& d, Vec3 at) {
    put(d, EntityKind{zendral_model::Line{at - Vec3{1.5, 0, 0}, at + Vec3{1.5, 0, 0}}}, 1);
    put(d, EntityKind{zendral_model::Line{at - Vec3{0, 1.5, 0}, at + Vec3{0, 1.5, 0}}}, 1);
}

// The model space of `d` seen through `window`, 4 pixels per drawing unit.
Image render_window(const Drawing& d, const Bounds2& window) {
    Options opts;
    opts.tolerance = 0.05;
    const DisplayList list = build_space(d, Space::model(), opts, false);
    EXPECT_FALSE(list.prims.empty());
    const Vec2 size = window.max - window.min;
    const View view = View::of_window(window, static_cast<std::uint32_t>(size.x * 4),
                                      static_cast<std::uint32_t>(size.y * 4));
    std::optional<Image> img = render(list, view, {1.0f, 0.0f, kDark, true});
    EXPECT_TRUE(img);
    return img ? *img : Image{};
}

// Pixel box [x0, x1) × [y0, y1), rows counted from the top.
struct PixelBox {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
};

// Pixels of text ink inside `area`: those with a strong green channel, which
// the yellow, green and cyan texts have and the red anchor marks and the dark
// background lack. Their count and the box around them.
struct TextInk {
    std::size_t count = 0;
    PixelBox box{~0u, ~0u, 0, 0};
};

TextInk text_ink(const Image& img, PixelBox area) {
    TextInk ink;
    for (std::uint32_t y = area.y0; y < std::min(area.y1, img.height); ++y)
        for (std::uint32_t x = area.x0; x < std::min(area.x1, img.width); ++x) {
            if (golden::pixel(img, x, y)[1] < 128) continue;
            ++ink.count;
            ink.box.x0 = std::min(ink.box.x0, x);
            ink.box.y0 = std::min(ink.box.y0, y);
            ink.box.x1 = std::max(ink.box.x1, x + 1);
            ink.box.y1 = std::max(ink.box.y1, y + 1);
        }
    return ink;
}

// ---------------------------------------------------------------------------
// Right-to-left and joined scripts.

// In the stroke font, Arabic around Latin letters in parentheses (a
// right-to-left paragraph whose parentheses are drawn mirrored); Arabic and
// Hebrew words in DejaVu Sans; Latin, digits and Hebrew in one line of the
// stroke font (the Hebrew letters from the fallback face, the digits after
// them in their own left-to-right order) beside right-aligned Arabic, which
// ends on its alignment point (the red cross); and multiline text that wraps
// a left-to-right paragraph mixing Latin and Arabic, then a paragraph that
// starts with Arabic and so runs right to left.
Drawing right_to_left() {
    Drawing d = Drawing::new_metric();
    d.text_styles.push_back(style("Sans", "DejaVu Sans"));
    put(d, EntityKind{text("سلام (CAD) عليكم", "", {4, 52, 0}, 5)}, 2);
    put(d, EntityKind{text("سلام عليكم", "Sans", {4, 40, 0}, 6)}, 3);
    put(d, EntityKind{text("שלום עולם", "Sans", {58, 40, 0}, 6)}, 4);
    put(d, EntityKind{text("Room 12 חדר 34", "", {4, 29, 0}, 5)}, 2);
    zendral_model::Text right = text("مرحبا", "Sans", {96, 29, 0}, 5);
    right.alignPt = Vec3{96, 29, 0};
    right.halign = zendral_model::HAlign::right;
    put(d, EntityKind{right}, 3);
    anchor_mark(d, {96, 29, 0});

    zendral_model::MText m;
    m.insert = {4, 20, 0};
    m.height = 4;
    m.width = 92;
    m.style = "Sans";
    m.contents = "Latin words then سلام عليكم in one paragraph that wraps\\Pسلام عليكم and Latin";
    put(d, EntityKind{m}, 6);
    return d;
}

TEST(RasterTextGolden, ArabicAndHebrewRightToLeftAndJoined) {
    const Image img = render_window(right_to_left(), {{0, 0}, {100, 60}});
    EXPECT_EQ(img.width, 400u);
    EXPECT_EQ(img.height, 240u);
    EXPECT_TRUE(golden::matches_golden(img, "text_right_to_left"));

    // The right-aligned Arabic ends on its alignment point (x 96, 384 pixels)
    // only when the run's advance is the width of its joined glyphs.
    const TextInk aligned = text_ink(img, {300, 100, 400, 160});
    ASSERT_GT(aligned.count, 50u);
    EXPECT_NEAR(aligned.box.x1, 384.0, 4.0);
    EXPECT_GT(aligned.box.x0, 320u);
}

// Marks placed by the shaper's offsets: Arabic vowel signs above and below
// joined letters and Hebrew points, upright; then the same Arabic slanted by
// an oblique angle and widened by a width factor, where the marks must
// follow the slant and the widening of their letters; and turned by a
// rotation.
Drawing marks() {
    Drawing d = Drawing::new_metric();
    d.text_styles.push_back(style("Sans", "DejaVu Sans"));
    const std::string arabic = "بِسْمِ اللّٰهِ";
    put(d, EntityKind{text(arabic, "Sans", {4, 38, 0}, 7)}, 3);
    put(d, EntityKind{text("שָׁלוֹם", "Sans", {62, 38, 0}, 7)}, 4);
    zendral_model::Text slanted = text(arabic, "Sans", {4, 14, 0}, 7);
    slanted.oblique = 0.35;
    slanted.widthFactor = 1.4;
    put(d, EntityKind{slanted}, 3);
    zendral_model::Text turned = text(arabic, "Sans", {66, 6, 0}, 5);
    turned.rotation = 0.5;
    put(d, EntityKind{turned}, 4);
    return d;
}

TEST(RasterTextGolden, MarksFollowSlantWidthAndRotation) {
    const Image img = render_window(marks(), {{0, 0}, {100, 50}});
    EXPECT_TRUE(golden::matches_golden(img, "text_marks"));
}

// ---------------------------------------------------------------------------
// Mirrored text.

// Each row one font, each column one set of the style's mirror flags: as
// written, backwards, upside down, and both. The red crosses mark the
// insertion points.
struct MirrorCase {
    const char* suffix;
    bool backwards;
    bool upside_down;
    double x; // insertion point
};
constexpr MirrorCase kMirrors[] = {
    {"", false, false, 4},
    {"Back", true, false, 46},
    {"Down", false, true, 54},
    {"Both", true, true, 96},
};
constexpr double kStrokeRow = 34;
constexpr double kOutlineRow = 12;

Drawing mirrored() {
    Drawing d = Drawing::new_metric();
    for (const MirrorCase& m : kMirrors) {
        d.text_styles.push_back(
            style(std::string("Stroke") + m.suffix, "Zendral Stroke", m.backwards, m.upside_down));
        d.text_styles.push_back(
            style(std::string("Sans") + m.suffix, "DejaVu Sans", m.backwards, m.upside_down));
        put(d, EntityKind{text("RF2", std::string("Stroke") + m.suffix, {m.x, kStrokeRow, 0}, 6)},
            4);
        put(d, EntityKind{text("RF2", std::string("Sans") + m.suffix, {m.x, kOutlineRow, 0}, 6)},
            3);
        anchor_mark(d, {m.x, kStrokeRow, 0});
        anchor_mark(d, {m.x, kOutlineRow, 0});
    }
    return d;
}

TEST(RasterTextGolden, MirrorFlagsOfTheStyleOnStrokeAndOutlineText) {
    const Image img = render_window(mirrored(), {{0, 0}, {100, 50}});
    EXPECT_TRUE(golden::matches_golden(img, "text_mirrored"));

    // Backwards text runs left of its anchor, upside-down text hangs below
    // its baseline; 4 pixels per unit, rows from the top of a 50-unit window.
    auto col = [](double x) { return static_cast<std::uint32_t>(x * 4); };
    auto row = [](double y) { return static_cast<std::uint32_t>((50 - y) * 4); };
    for (double base : {kStrokeRow, kOutlineRow}) {
        for (const MirrorCase& m : kMirrors) {
            SCOPED_TRACE(std::string("column ") + m.suffix + " at row " + std::to_string(base));
            // The text's own cell: 8 units either side of the anchor in y,
            // 22 units to the side it should lie on (and some slack back).
            const double left = m.backwards ? m.x - 22 : m.x - 2;
            const TextInk ink =
                text_ink(img, {col(left), row(base + 8), col(left + 24), row(base - 8)});
            ASSERT_GT(ink.count, 50u);
            const std::uint32_t anchor_x = col(m.x);
            const std::uint32_t anchor_y = row(base);
            if (m.backwards) {
                EXPECT_LE(ink.box.x1, anchor_x + 2);
            } else {
                EXPECT_GE(ink.box.x0 + 2, anchor_x);
            }
            if (m.upside_down) {
                EXPECT_GE(ink.box.y0 + 2, anchor_y);
            } else {
                EXPECT_LE(ink.box.y1, anchor_y + 2);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Outline text without fills.

// Latin glyphs (meshed per glyph) and Arabic ones (complex-shaped, filled
// from their contours) in an outline face, and a stroke-font line that
// TEXTFILL does not touch.
Drawing fill_sample(std::int64_t textfill) {
    Drawing d = Drawing::new_metric();
    d.header.set("TEXTFILL", HVal::Int{textfill});
    d.text_styles.push_back(style("Sans", "DejaVu Sans"));
    put(d, EntityKind{text("Fill Ag", "Sans", {3, 7, 0}, 10)}, 3);
    put(d, EntityKind{text("سلام", "Sans", {58, 7, 0}, 10)}, 4);
    put(d, EntityKind{text("A1", "", {90, 7, 0}, 5)}, 2);
    return d;
}

// The image with TEXTFILL 1 above the one with TEXTFILL 0.
TEST(RasterTextGolden, TextFillOffDrawsOnlyTheOutlines) {
    const Bounds2 window{{0, 0}, {100, 25}};
    const Image filled = render_window(fill_sample(1), window);
    const Image outlined = render_window(fill_sample(0), window);
    ASSERT_EQ(filled.width, 400u);
    ASSERT_EQ(filled.height, 100u);
    ASSERT_EQ(outlined.width, filled.width);
    ASSERT_EQ(outlined.height, filled.height);
    Image both{filled.width, filled.height * 2, filled.rgba};
    both.rgba.insert(both.rgba.end(), outlined.rgba.begin(), outlined.rgba.end());
    EXPECT_TRUE(golden::matches_golden(both, "text_fill_off"));

    // Outlines cover far fewer pixels than the filled glyphs, in both the
    // meshed Latin and the contour-filled Arabic text; the box they span
    // stays the same.
    for (PixelBox area : {PixelBox{0, 0, 228, 100}, PixelBox{228, 0, 356, 100}}) {
        const TextInk on = text_ink(filled, area);
        const TextInk off = text_ink(outlined, area);
        ASSERT_GT(on.count, 500u);
        EXPECT_LT(off.count * 10, on.count * 7) << off.count << " of " << on.count;
        EXPECT_NEAR(off.box.x0, on.box.x0, 2.0);
        EXPECT_NEAR(off.box.x1, on.box.x1, 2.0);
        EXPECT_NEAR(off.box.y0, on.box.y0, 2.0);
        EXPECT_NEAR(off.box.y1, on.box.y1, 2.0);
    }
}

} // namespace
} // namespace zendral_render::raster

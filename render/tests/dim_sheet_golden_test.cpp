// A sheet of dimensions of every kind, laid out from their definitions (no
// dimension blocks), drawn through the whole road of a PNG export (space
// build, then raster) and compared with golden images: once with the text in
// the built-in stroke font and once in an outline face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "png_golden.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render::raster {
namespace {

using zendral_geom::Vec3;
using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;

// Cells of the sheet: three columns and four rows of 50 by 35 units.
constexpr double kCellW = 50.0;
constexpr double kCellH = 35.0;
constexpr int kColumns = 3;
constexpr int kRows = 4;
constexpr double kPixelsPerUnit = 4.0;

void sheet_put(Drawing& d, EntityKind kind, std::uint8_t aci) {
    Common c;
    c.color = Color::Index{aci};
    ASSERT_TRUE(d.add(Space::model(), std::move(c), std::move(kind)).ok());
}

// The measured geometry, in grey, so that the images show what each
// dimension measures.
void sheet_line(Drawing& d, Vec3 a, Vec3 b) {
    sheet_put(d, EntityKind{zendral_model::Line{a, b}}, 8);
}

Dimension sheet_dim(DimKind kind) {
    Dimension dim;
    dim.kind = kind;
    dim.style = "Standard";
    return dim;
}

void sheet_add(Drawing& d, Dimension dim) {
    sheet_put(d, EntityKind{zendral_model::Boxed<Dimension>{std::move(dim)}}, 2);
}

// A horizontal linear dimension from `a` to `b` with its line at height y.
Dimension sheet_linear(Vec3 a, Vec3 b, double y, double rotation = 0.0) {
    Dimension dim = sheet_dim({DimKind::Linear{rotation}});
    dim.p13 = a;
    dim.p14 = b;
    dim.defpt = {b.x, y, 0};
    return dim;
}

// The origin of cell (column, row), rows counted from the top.
Vec3 cell(int column, int row) {
    return {column * kCellW, (kRows - 1 - row) * kCellH, 0};
}

// Row 1: linear, aligned, rotated. Row 2: ordinate X and Y, radius,
// diameter. Row 3: jogged radius, angular from two lines, angular by three
// points. Row 4: arc length, a baseline series, a continued chain. The
// dimension text uses `font` through the Standard text style.
Drawing dimension_sheet(const std::string& font) {
    Drawing d = Drawing::new_metric();
    d.text_styles.front().font = font;
    // Metric sizes: arrows and text 2.5, text above the line.
    zendral_model::DimStyle iso = zendral_model::DimStyle::iso25();
    iso.name = "Standard";
    d.dim_styles.front() = iso;

    { // linear: a slanted edge measured horizontally
        const Vec3 o = cell(0, 0);
        const Vec3 a = o + Vec3{8, 8, 0}, b = o + Vec3{40, 16, 0};
        sheet_line(d, a, b);
        sheet_add(d, sheet_linear(a, b, o.y + 26));
    }
    { // aligned: the same edge measured along itself
        const Vec3 o = cell(1, 0);
        const Vec3 a = o + Vec3{8, 8, 0}, b = o + Vec3{40, 16, 0};
        sheet_line(d, a, b);
        Dimension dim = sheet_dim({DimKind::Aligned{}});
        dim.p13 = a;
        dim.p14 = b;
        // Ten units off the edge, on its left side.
        const Vec3 n = Vec3{-8, 32, 0} * (10.0 / std::hypot(8.0, 32.0));
        dim.defpt = b + n;
        sheet_add(d, std::move(dim));
    }
    { // rotated: a linear dimension at 30 degrees
        const Vec3 o = cell(2, 0);
        const Vec3 a = o + Vec3{6, 6, 0}, b = o + Vec3{36, 8, 0};
        sheet_line(d, a, b);
        const double rot = std::numbers::pi / 6;
        Dimension dim = sheet_linear(a, b, 0, rot);
        dim.defpt = b + Vec3{-std::sin(rot), std::cos(rot), 0} * 14.0;
        sheet_add(d, std::move(dim));
    }
    { // ordinates of one corner from the cell's origin
        const Vec3 o = cell(0, 1) + Vec3{5, 5, 0};
        const Vec3 p = o + Vec3{20, 14, 0};
        sheet_line(d, o, o + Vec3{40, 0, 0});
        sheet_line(d, o, o + Vec3{0, 25, 0});
        Dimension x = sheet_dim({DimKind::Ordinate{true}});
        x.defpt = o;
        x.p13 = p;
        x.p14 = p + Vec3{4, 12, 0};
        sheet_add(d, std::move(x));
        Dimension y = sheet_dim({DimKind::Ordinate{false}});
        y.defpt = o;
        y.p13 = p;
        y.p14 = p + Vec3{14, 3, 0};
        sheet_add(d, std::move(y));
    }
    { // radius and diameter of two circles
        const Vec3 c1 = cell(1, 1) + Vec3{12, 17, 0};
        const Vec3 c2 = cell(2, 1) + Vec3{22, 17, 0};
        sheet_put(d, EntityKind{zendral_model::Circle{c1, 9}}, 8);
        sheet_put(d, EntityKind{zendral_model::Circle{c2, 12}}, 8);
        Dimension r = sheet_dim({DimKind::Radius{}});
        r.defpt = c1;
        r.p15 = c1 + Vec3{std::cos(0.6), std::sin(0.6), 0} * 9.0;
        sheet_add(d, std::move(r));
        Dimension dia = sheet_dim({DimKind::Diameter{}});
        const Vec3 u = Vec3{std::cos(2.4), std::sin(2.4), 0} * 12.0;
        dia.defpt = c2 - u;
        dia.p15 = c2 + u;
        sheet_add(d, std::move(dia));
    }
    { // jogged radius: a large arc whose centre lies off the cell
        const Vec3 c = cell(0, 2) + Vec3{-20, -20, 0};
        sheet_put(d, EntityKind{zendral_model::Arc{c, 50, 0.45, 1.0}}, 8);
        Dimension dim = sheet_dim({DimKind::Radius{}});
        dim.defpt = c;
        dim.p15 = c + Vec3{std::cos(0.7), std::sin(0.7), 0} * 50.0;
        dim.marks.jogged =
            zendral_model::JoggedRadius{cell(0, 2) + Vec3{6, 4, 0}, cell(0, 2) + Vec3{12, 8, 0}};
        sheet_add(d, std::move(dim));
    }
    { // angle between two lines
        const Vec3 o = cell(1, 2) + Vec3{8, 6, 0};
        const Vec3 e1 = o + Vec3{36, 0, 0}, e2 = o + Vec3{20, 20, 0};
        sheet_line(d, o, e1);
        sheet_line(d, o, e2);
        Dimension dim = sheet_dim({DimKind::Angular{}});
        dim.p13 = o;
        dim.p14 = e1;
        dim.defpt = o;
        dim.p15 = e2;
        dim.p16 = o + Vec3{22, 10, 0};
        sheet_add(d, std::move(dim));
    }
    { // angle by three points, the obtuse side
        const Vec3 v = cell(2, 2) + Vec3{25, 8, 0};
        const Vec3 p1 = v + Vec3{18, 4, 0}, p2 = v + Vec3{-18, 8, 0};
        sheet_line(d, v, p1);
        sheet_line(d, v, p2);
        Dimension dim = sheet_dim({DimKind::Angular3P{}});
        dim.p15 = v;
        dim.p13 = p1;
        dim.p14 = p2;
        dim.defpt = v + Vec3{2, 16, 0};
        sheet_add(d, std::move(dim));
    }
    { // arc length over a quarter arc
        const Vec3 c = cell(0, 3) + Vec3{10, 4, 0};
        sheet_put(d, EntityKind{zendral_model::Arc{c, 20, 0.15, 1.45}}, 8);
        Dimension dim = sheet_dim({DimKind::ArcLength{}});
        dim.p15 = c;
        dim.p13 = c + Vec3{std::cos(0.15), std::sin(0.15), 0} * 20.0;
        dim.p14 = c + Vec3{std::cos(1.45), std::sin(1.45), 0} * 20.0;
        dim.defpt = c + Vec3{std::cos(0.8), std::sin(0.8), 0} * 26.0;
        sheet_add(d, std::move(dim));
    }
    { // a baseline series: three dimensions from one first point, each
        // line the baseline spacing above the one before
        const Vec3 o = cell(1, 3) + Vec3{5, 5, 0};
        sheet_line(d, o, o + Vec3{40, 0, 0});
        const double step = d.dim_styles.front().baselineSpacing;
        int i = 0;
        for (const double x : {12.0, 26.0, 40.0}) {
            sheet_line(d, o + Vec3{x, 0, 0}, o + Vec3{x, 4, 0});
            sheet_add(d, sheet_linear(o, o + Vec3{x, 0, 0}, o.y + 10 + step * i++));
        }
    }
    { // a continued chain: each dimension starts where the last one ended
        const Vec3 o = cell(2, 3) + Vec3{5, 5, 0};
        sheet_line(d, o, o + Vec3{40, 0, 0});
        double from = 0;
        for (const double x : {10.0, 24.0, 40.0}) {
            sheet_line(d, o + Vec3{x, 0, 0}, o + Vec3{x, 4, 0});
            sheet_add(d, sheet_linear(o + Vec3{from, 0, 0}, o + Vec3{x, 0, 0}, o.y + 12));
            from = x;
        }
    }
    return d;
}

const zendral_color::Rgb kSheetDark{33, 40, 48};

Image render_sheet(const Drawing& d) {
    Options opts;
    opts.tolerance = 0.05; // a fifth of a pixel at this scale
    const DisplayList list = build_space(d, Space::model(), opts, false);
    EXPECT_FALSE(list.prims.empty());
    const View view =
        View::of_window({{0, 0}, {kColumns * kCellW, kRows * kCellH}},
                        static_cast<std::uint32_t>(kColumns * kCellW * kPixelsPerUnit),
                        static_cast<std::uint32_t>(kRows * kCellH * kPixelsPerUnit));
    std::optional<Image> img = render(list, view, {1.0f, 0.0f, kSheetDark, true});
    EXPECT_TRUE(img);
    return img ? *img : Image{};
}

// Pixels of dimension ink (yellow: strong red and green, weak blue) in each
// cell, so that a kind that draws nothing fails on its own, whatever the
// golden image says. The sparsest cell, a radius with a short leader and a
// two-character text, has about 130.
std::vector<std::size_t> yellow_per_cell(const Image& img) {
    std::vector<std::size_t> counts(kColumns * kRows, 0);
    const auto cell_px = static_cast<std::uint32_t>(kCellW * kPixelsPerUnit);
    const auto cell_py = static_cast<std::uint32_t>(kCellH * kPixelsPerUnit);
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x) {
            const auto p = golden::pixel(img, x, y);
            if (p[0] < 150 || p[1] < 150 || p[2] > 100) continue;
            const std::uint32_t c = std::min<std::uint32_t>(x / cell_px, kColumns - 1);
            const std::uint32_t r = std::min<std::uint32_t>(y / cell_py, kRows - 1);
            ++counts[r * kColumns + c];
        }
    return counts;
}

struct SheetCase {
    const char* font;
    const char* golden;
};

class DimensionSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(DimensionSheet, EveryKindDrawsAndMatchesItsGolden) {
    const Image img = render_sheet(dimension_sheet(GetParam().font));
    ASSERT_EQ(img.width, 600u);
    ASSERT_EQ(img.height, 560u);
    const std::vector<std::size_t> ink = yellow_per_cell(img);
    for (std::size_t i = 0; i < ink.size(); ++i)
        EXPECT_GT(ink[i], 80u) << "cell " << i % kColumns << ", row " << i / kColumns;
    EXPECT_TRUE(golden::matches_golden(img, GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(Fonts, DimensionSheet,
                         ::testing::Values(SheetCase{"Zendral Stroke", "dim_sheet_stroke"},
                                           SheetCase{"DejaVu Sans", "dim_sheet_outline"}),
                         [](const auto& info) {
                             return std::string(info.param.golden).substr(10);
                         });

} // namespace
} // namespace zendral_render::raster

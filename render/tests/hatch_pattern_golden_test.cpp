// Hatch patterns and gradients as pictures, one square cell per hatch and no
// labels: the ANSI patterns at three scales and angles, and every gradient
// shape, plain and inverted, beside solid fills.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "png_golden.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render::hatch_pattern_golden {
namespace {

using zendral_model::Color;
using zendral_model::Gradient;
using zendral_model::Hatch;

constexpr double kCell = 16;         // side of one hatch square, drawing units
constexpr double kPitch = kCell + 2; // cell plus the gap to the next one
constexpr double kDeg = std::numbers::pi / 180;
constexpr std::uint32_t kPxPerUnit = 4;

// The square of column `col`, row `row` (row 0 at the top of the picture).
Hatch cell_hatch(int col, int row, int rows) {
    const Vec2 at{2 + col * kPitch, 2 + (rows - 1 - row) * kPitch};
    zendral_model::HatchLoop l;
    for (Vec2 p : {at, at + Vec2{kCell, 0}, at + Vec2{kCell, kCell}, at + Vec2{0, kCell}})
        l.vertices.push_back(zendral_geom::PolyVertex::make(p));
    Hatch h;
    h.loops.push_back(std::move(l));
    return h;
}

void draw_cell(Builder& b, const Drawing& d, Hatch h, Color colour) {
    Entity e;
    e.handle = Handle{0x200 + b.list.prims.size()};
    e.common.color = colour;
    e.kind = zendral_model::EntityKind{std::move(h)};
    entity_parts(b, Ctx::top(d, e.handle), e);
}

std::optional<raster::Image> picture(const DisplayList& list, int cols, int rows) {
    const double w = cols * kPitch + 2;
    const double h = rows * kPitch + 2;
    return raster::render(list,
                          raster::View::of_window({{0, 0}, {w, h}},
                                                  static_cast<std::uint32_t>(w * kPxPerUnit),
                                                  static_cast<std::uint32_t>(h * kPxPerUnit)),
                          {1.0f, 0.0f, {255, 255, 255}, true});
}

Builder plain_builder() {
    Options o;
    o.lineweights = false;
    return Builder(o);
}

// One column per pattern, ANSI31 to ANSI38; the rows are (scale 10, 0°),
// (scale 14, 30°) and (scale 20, 90°). The library's values are in inches
// and the bare drawing is imperial, so scale 10 puts ANSI31's lines 1.25
// units (five pixels) apart, and at scale 20 one cell still holds a whole
// period of ANSI34's groups of four lines.
TEST(HatchPatternGolden, AnsiPatternsAtThreeScalesAndAngles) {
    constexpr std::array<std::pair<double, double>, 3> kScaleAngle{
        {{10, 0}, {14, 30 * kDeg}, {20, 90 * kDeg}}};
    const Drawing d = Drawing::bare();
    Builder b = plain_builder();
    for (int col = 0; col < 8; ++col) {
        for (int row = 0; row < 3; ++row) {
            Hatch h = cell_hatch(col, row, 3);
            h.pattern = "ANSI3" + std::to_string(col + 1);
            h.scale = kScaleAngle[static_cast<std::size_t>(row)].first;
            h.angle = kScaleAngle[static_cast<std::size_t>(row)].second;
            draw_cell(b, d, std::move(h), Color::Index{5});
        }
    }
    const std::optional<raster::Image> img = picture(b.list, 8, 3);
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "hatch_ansi_patterns"));
}

// Two blocks of five columns. The upper two rows are centred gradients at
// angle 0 from blue (colour 1 of the gradient) to yellow, followed by a solid
// fill; the lower two rows repeat the shapes off centre and turned by 45°,
// followed by a solid fill named in lower case with a true colour.
TEST(HatchPatternGolden, GradientShapesAndSolidFills) {
    constexpr std::array<const char*, 9> kNames{
        "LINEAR",    "CYLINDER",     "INVCYLINDER",   "CURVED",          "INVCURVED",
        "SPHERICAL", "INVSPHERICAL", "HEMISPHERICAL", "INVHEMISPHERICAL"};
    const Drawing d = Drawing::bare();
    Builder b = plain_builder();
    for (int block = 0; block < 2; ++block) {
        const bool centred = block == 0;
        for (int i = 0; i < 10; ++i) {
            Hatch h = cell_hatch(i % 5, block * 2 + i / 5, 4);
            h.pattern = "SOLID";
            h.solid = true;
            if (i < 9) {
                h.gradient = Gradient{kNames[static_cast<std::size_t>(i)], Color::Index{5},
                                      Color::Index{2}, centred ? 0.0 : 45 * kDeg, centred};
                draw_cell(b, d, std::move(h), Color::Index{7});
            } else if (centred) {
                draw_cell(b, d, std::move(h), Color::Index{3});
            } else {
                h.solid = false;
                h.pattern = "solid";
                draw_cell(b, d, std::move(h), Color::True{{200, 100, 30}});
            }
        }
    }
    const std::optional<raster::Image> img = picture(b.list, 5, 4);
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "hatch_gradients"));
}

} // namespace
} // namespace zendral_render::hatch_pattern_golden

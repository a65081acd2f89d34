// An independent SVG renderer (rsvg-convert) draws our SVG export the way
// our own rasteriser draws the same display list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "svg/export.hpp"
#include "../pixel_mask.hpp"
#include "../tool_check.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_io {
namespace {

namespace raster = zendral_render::raster;
using zendral_geom::Bounds2;

constexpr const char* kRsvg = "/usr/bin/rsvg-convert";

// Everything lies inside (0,0)-(200,100), the window the test exports, so no entity is cut off.
zendral_model::Drawing rsvgc_drawing() {
    using namespace zendral_model;
    Drawing d = Drawing::new_metric();
    const auto add = [&](EntityKind k, Color c) {
        Common common;
        common.color = c;
        // The assertion returns from this lambda alone, so a rejected entity fails the test while
        // the remaining ones are still added.
        ASSERT_TRUE(d.add(Space::model(), common, std::move(k)));
    };
    add(EntityKind{Line{{10, 10, 0}, {190, 90, 0}}}, Color::Index{1});
    add(EntityKind{Circle{{60, 50, 0}, 30}}, Color::Index{5});
    LwPolyline p;
    p.closed = true;
    // Bulge 1 makes the edge from (180,20) to (180,60) a half circle of radius 20 about (180,40),
    // reaching x = 200, the window's right edge.
    for (auto [x, y, b] : {std::tuple{120.0, 20.0, 0.0}, {180.0, 20.0, 1.0}, {180.0, 60.0, 0.0}}) {
        p.vertices.push_back({{x, y}, b, 0, 0});
    }
    add(EntityKind{std::move(p)}, Color::Index{7});
    Solid s;
    // The corners go in zigzag, bottom pair then top pair, as CAD solids store them; joined in
    // this order as a ring they would cross at (35, 82.5).
    s.corners = {Vec3{20, 70, 0}, Vec3{50, 70, 0}, Vec3{20, 95, 0}, Vec3{50, 95, 0}};
    add(EntityKind{Boxed<Solid>{s}}, Color::Index{3});
    return d;
}

TEST(SvgRsvgCheck, IndependentRendererDrawsTheSameInk) {
    if (!std::filesystem::exists(kRsvg)) GTEST_SKIP() << "rsvg-convert is not installed";
    const zendral_model::Drawing d = rsvgc_drawing();
    zendral_render::Options options;
    options.lineweights = false;
    const auto list = zendral_render::build_space(d, zendral_model::Space::model(), options, false);
    ASSERT_GE(list.prims.size(), 4u);

    // The window (0,0)-(200,100) fills the 1600 x 800 document exactly.
    const Bounds2 window{{0, 0}, {200, 100}};
    const std::string svg = svg::export_list(list, window);
    const test::ScratchDir dir("zendral_rsvg");
    const auto in = dir.write("sheet.svg", svg), out = dir.path / "sheet.png";
    // The white background matters because the ink test looks at r, g and b alone, ignoring alpha.
    const std::string command =
        std::string(kRsvg) + " -b white -o " + out.string() + " " + in.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto theirs = test::read_png(out);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->width, 1600u);
    ASSERT_EQ(theirs->height, 800u);

    // Centre (100,50) at 8 pixels per unit: 1600 / 8 = 200 and 800 / 8 = 100 units, the same
    // window as the export.
    const raster::View view{{100, 50}, 8.0, 1600, 800};
    const auto ours = raster::render(list, view, {1.0f, 0.0f, {255, 255, 255}, true});
    ASSERT_TRUE(ours);
    // A half-covered red pixel (255,128,128) sums to 511 and is ink; a quarter-covered one
    // (255,191,191) sums to 637 and counts as paper.
    const auto ink = [](int r, int g, int b) { return r + g + b < 600; };
    const pixel_mask::Mask a = pixel_mask::of(*theirs, ink);
    const pixel_mask::Mask b = pixel_mask::of(*ours, ink);
    // Two blank pictures would agree perfectly, so each must hold real ink first.
    ASSERT_GT(a.count, 2000u);
    ASSERT_GT(b.count, 2000u);
    // Compared both ways round, so that ink found in just one picture counts whichever it is.
    EXPECT_LT(pixel_mask::unmatched(a, b, 2), 0.01);
    EXPECT_LT(pixel_mask::unmatched(b, a, 2), 0.01);

    // Colours agree where both drew: the red line's middle is red in theirs.
    const auto at = [&](const raster::Image& img, int x, int y) {
        // Four bytes per pixel, row by row, with no bounds check: the caller keeps x and y inside
        // the image.
        const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The red line's middle, a thin anti-aliased line: its strongest pixel
    // nearby is clearly red.
    std::array<int, 3> red{255, 255, 255};
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const auto p = at(*theirs, 800 + dx, 400 + dy);
            // Least green plus blue wins; a dark pixel could win too, which the check on red[0]
            // rules out.
            if (p[1] + p[2] < red[1] + red[2]) red = p;
        }
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 110);
    EXPECT_LT(red[2], 110);
    // The green solid is filled in both.
    const auto green_theirs = at(*theirs, 280, 140), green_ours = at(*ours, 280, 140);
    EXPECT_GT(green_theirs[1], 200);
    EXPECT_LT(green_theirs[0], 80);
    EXPECT_EQ(green_theirs, green_ours);
}

} // namespace
} // namespace zendral_io

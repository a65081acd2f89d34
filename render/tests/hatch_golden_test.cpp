// Hatches as pictures: pattern lines cut to a square with a hole, a dashed
// and dotted pattern, a gradient and a solid fill with a background.

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "png_golden.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_render::hatch_golden_test {
namespace {

using zendral_model::Hatch;
using zendral_model::PatternLine;

zendral_model::HatchLoop square_loop(Vec2 at, double side) {
    zendral_model::HatchLoop l;
    for (Vec2 p : {at, at + Vec2{side, 0}, at + Vec2{side, side}, at + Vec2{0, side}})
        l.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return l;
}

void add_hatch(Builder& b, const Drawing& d, Hatch h, int colour) {
    Entity e;
    e.handle = Handle{0x100 + b.list.prims.size()};
    e.common.color = zendral_model::Color::Index{static_cast<std::uint8_t>(colour)};
    e.kind = zendral_model::EntityKind{std::move(h)};
    entity_parts(b, Ctx::top(d, e.handle), e);
}

// Four hatches side by side in a 96 × 24 window: ANSI31 over a square with
// a round hole, a dash-dot pattern at 30 degrees, a spherical gradient and
// NET over a blue background.
DisplayList hatch_sheet() {
    const Drawing d = Drawing::bare();
    Options o;
    o.lineweights = false;
    Builder b(o);

    Hatch ansi = Hatch{};
    ansi.pattern = "ANSI31";
    ansi.scale = 8;
    ansi.loops.push_back(square_loop({2, 2}, 20));
    zendral_model::HatchLoop hole;
    hole.vertices = {zendral_geom::PolyVertex::make({7, 12}),
                     zendral_geom::PolyVertex::make({17, 12})};
    hole.vertices[0].bulge = 1.0;
    hole.vertices[1].bulge = 1.0;
    ansi.loops.push_back(hole);
    add_hatch(b, d, ansi, 1);

    Hatch dashed;
    dashed.pattern = "USER";
    dashed.patternLines = {PatternLine{30, {0, 0}, {0.5, 1.5}, {2, -0.75, 0, -0.75}}};
    dashed.loops.push_back(square_loop({26, 2}, 20));
    add_hatch(b, d, dashed, 3);

    Hatch sphere;
    sphere.pattern = "SOLID";
    sphere.solid = true;
    sphere.gradient = zendral_model::Gradient{"SPHERICAL", zendral_model::Color::Index{1},
                                              zendral_model::Color::Index{2}, 0.0, true};
    sphere.loops.push_back(square_loop({50, 2}, 20));
    add_hatch(b, d, sphere, 7);

    Hatch net;
    net.pattern = "NET";
    net.scale = 16;
    net.angle = std::numbers::pi / 8;
    net.background = zendral_model::Color::Index{5};
    net.loops.push_back(square_loop({74, 2}, 20));
    add_hatch(b, d, net, 2);
    return std::move(b.list);
}

TEST(HatchGolden, PatternsGradientAndBackground) {
    const std::optional<raster::Image> img =
        raster::render(hatch_sheet(), raster::View::of_window({{0, 0}, {96, 24}}, 384, 96),
                       {1.0f, 0.0f, {255, 255, 255}, true});
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "hatch_sheet"));
}

} // namespace
} // namespace zendral_render::hatch_golden_test

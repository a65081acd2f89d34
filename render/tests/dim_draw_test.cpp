/*
 * Draws a dimension that has no generated block and checks that the lines, arrowheads and text
 * built for it follow its dimension style. Each test fills in a `DimStyle`, puts it into a small
 * drawing, runs `entity` and sorts the resulting primitives by kind. The checks depend on drawing
 * order: the first extension line, the second, then the dimension line, with the text last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {
namespace {

using zendral_model::Dimension;
using zendral_model::DimStyle;
using zendral_model::HVal;
using zendral_model::Lineweight;

// A dimension without a generated block over (0,0)-(10,0), its line at y = 5.
Entity blockless_dimension(Color color, std::string layer = "0") {
    Dimension dim;
    dim.kind.v = zendral_model::DimKind::Linear{0.0};
    // The far measured point. The near one keeps its default at the origin, which makes the
    // measured length 10.
    dim.p14 = {10, 0, 0};
    dim.defpt = {5, 5, 0};
    // Written in another case than the style's name "Plain", so every test here also depends on
    // the lookup ignoring case.
    dim.style = "plain";
    Common c;
    c.color = color;
    c.layer = std::move(layer);
    return Entity{Handle{0x40}, c, {std::move(dim)}};
}

zendral_model::Drawing drawing_with(const DimStyle& style) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    // The copy lets the name and text position be set without touching the caller's style.
    DimStyle s = style;
    s.name = "Plain";
    s.textAbove = 1; // the text stands above a whole dimension line
    d.dim_styles.push_back(s);
    d.linetypes.push_back(zendral_model::Linetype::simple("HIDDEN", "", {0.5, -0.25}));
    return d;
}

DisplayList draw(const zendral_model::Drawing& d, const Entity& e, bool text, bool lineweights) {
    Builder b;
    b.opts.text = text;
    b.opts.lineweights = lineweights;
    entity(b, Ctx::top(d, e.handle), e);
    return std::move(b.list);
}

// Keeps the drawing order. The copied primitives still refer to their points by index, so the list
// they came from is needed to read coordinates.
std::vector<DPrim> of_kind(const DisplayList& l, std::uint8_t kind) {
    std::vector<DPrim> out;
    for (const DPrim& p : l.prims)
        if (p.kind == kind) out.push_back(p);
    return out;
}

using Rgb3 = std::array<std::uint8_t, 3>;
constexpr Rgb3 kRed{255, 0, 0};
constexpr Rgb3 kBlue{0, 0, 255};
constexpr Rgb3 kGreen{0, 255, 0};

TEST(DimDraw, StyleColoursForLinesArrowheadsAndText) {
    DimStyle s;
    // ByBlock takes the colour of the dimension entity, index 1, so red below proves the step
    // through the entity.
    s.dimLineColor = Color::ByBlock{};
    s.extLineColor = Color::Index{5};
    s.textColor = Color::Index{3};
    const zendral_model::Drawing d = drawing_with(s);
    const Entity e = blockless_dimension(Color::Index{1});

    const DisplayList plain = draw(d, e, false, true);
    const std::vector<DPrim> lines = of_kind(plain, kPolyline);
    ASSERT_EQ(lines.size(), 3u); // two extension lines, then the dimension line
    EXPECT_EQ(lines[0].rgb, kBlue);
    EXPECT_EQ(lines[1].rgb, kBlue);
    EXPECT_EQ(lines[2].rgb, kRed);
    EXPECT_EQ(plain.points[lines[2].first], (Vec2{0, 5}));
    EXPECT_EQ(plain.points[lines[2].first + 1], (Vec2{10, 5}));
    const std::vector<DPrim> fills = of_kind(plain, kTris);
    ASSERT_FALSE(fills.empty());
    // The arrowheads have no colour of their own in this style and follow the dimension line.
    for (const DPrim& f : fills) EXPECT_EQ(f.rgb, kRed);

    // With text shown, the text comes last in its own colour.
    const DisplayList with_text = draw(d, e, true, true);
    ASSERT_GT(with_text.prims.size(), plain.prims.size());
    EXPECT_EQ(with_text.prims.back().rgb, kGreen);

    // The fill switch does not empty the arrowheads.
    Builder nofill;
    nofill.opts.fill = false;
    entity(nofill, Ctx::top(d, e.handle), e);
    EXPECT_EQ(of_kind(nofill.list, kTris).size(), fills.size());
}

TEST(DimDraw, LineweightsOfTheStyle) {
    struct Case {
        const char* what;
        Lineweight lw;
        std::optional<std::int64_t> lwdefault;
        bool lineweights;
        float width;
    };
    // LWDEFAULT 300 is out of range and gives 0.25. Layer "0" has no weight of its own, so ByLayer
    // ends at LWDEFAULT as well: 9 becomes 0.09. With lineweights off, even an explicit 70 is
    // drawn with width 0.
    const Case cases[] = {
        {"default with LWDEFAULT 25", Lineweight::default_weight(), 25, true, 0.25f},
        {"default with LWDEFAULT 50", Lineweight::default_weight(), 50, true, 0.5f},
        {"default with LWDEFAULT out of range", Lineweight::default_weight(), 300, true, 0.25f},
        {"own value", Lineweight::of_mm100(70), std::nullopt, true, 0.7f},
        {"by layer on a layer without a value", Lineweight::by_layer(), 9, true, 0.09f},
        {"lineweights off", Lineweight::of_mm100(70), std::nullopt, false, 0.0f},
    };
    for (const Case& c : cases) {
        DimStyle s;
        s.dimLineweight = c.lw;
        // Both weights are the same, so one expected width holds for all three lines.
        s.extLineweight = c.lw;
        zendral_model::Drawing d = drawing_with(s);
        if (c.lwdefault) d.header.set("LWDEFAULT", HVal::Int{*c.lwdefault});
        const std::vector<DPrim> lines =
            of_kind(draw(d, blockless_dimension(Color::Index{1}), false, c.lineweights), kPolyline);
        ASSERT_EQ(lines.size(), 3u) << c.what;
        for (const DPrim& p : lines) EXPECT_FLOAT_EQ(p.width, c.width) << c.what;
    }
}

TEST(DimDraw, SecondExtensionLinetypeDashesOnlyThatLine) {
    DimStyle s;
    // Matches the linetype "HIDDEN" ignoring case. Only the second extension line is named, so the
    // first must stay whole.
    s.extLinetype2 = "hidden";
    s.dimLinetype = " ByLayer "; // the layer's continuous line
    const DisplayList l = draw(drawing_with(s), blockless_dimension(Color::Index{1}), false, true);
    // The first extension line whole, then dashes along x = 10, then the
    // dimension line whole.
    const std::vector<DPrim> all = of_kind(l, kPolyline);
    // More than four polylines means at least three dashes between the two whole lines.
    ASSERT_GT(all.size(), 4u);
    EXPECT_EQ(all.front().count, 2u);
    EXPECT_EQ(l.points[all.back().first], (Vec2{0, 5}));
    // Skips the first and last polylines, which are the whole lines. Each one between must start
    // on x = 10, the second extension line.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) EXPECT_EQ(l.points[all[i].first].x, 10.0) << i;
}

} // namespace
} // namespace zendral_render

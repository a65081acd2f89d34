/*
 * Draws a straight ten-unit multiline into a display list and checks the primitives that come out:
 * element lines, fill band, caps and dash pieces. fixture() supplies the layer and linetypes,
 * mline_entity() wraps a style in an entity, and draw() calls mline::draw directly with a fixed
 * ink and width. These differ from what layer W gives, so a primitive's colour and width tell
 * whether its pen came from the caller or was resolved for the element. Primitives are looked up
 * by position, which also fixes their order: fill, elements, caps.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mline.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/plotstyle.hpp"

namespace zendral_render {
namespace {

using zendral_model::Layer;
using zendral_model::MLine;
using zendral_model::MLineElement;
using zendral_model::MLineJust;
using zendral_model::MLineStyle;
using zendral_geom::Vec2;
using Rgb = std::array<std::uint8_t, 3>;

constexpr double kTol = 0.001;
// The ink and width the entity drawing hands in; the element pens are
// resolved afresh, so they differ from it wherever the test can tell.
const Ink kEntityInk{false, {255, 0, 255}, 6};
constexpr float kEntityWidth = 0.6f;

// Layer "W" is red and 0.35 mm; DASHED and DOTTED have patterns.
zendral_model::Drawing fixture() {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    Layer w = Layer::make("W");
    w.color = Color::Index{1};
    w.lineweight = Lineweight::of_mm100(35);
    d.layers.push_back(w);
    // One period is 0.5 drawn and 0.25 skipped. Along 10 units 13 periods reach 9.75 and a last
    // short dash fills the rest, which gives the 14 pieces expected in several tests.
    d.linetypes.push_back(Linetype::simple("DASHED", "", {0.5, -0.25}));
    d.linetypes.push_back(Linetype::simple("DOTTED", "", {0.0, -1.0}));
    return d;
}

// A straight multiline from (0, 0) to (10, 0), elements at +0.5 and -0.5.
Entity mline_entity(const MLineStyle& style, std::string linetype = "ByLayer") {
    // A style whose elements are left alone keeps the two default ones at +0.5 and -0.5; tests
    // that need other offsets, colours or linetypes replace style.elements before calling this.
    Entity e;
    e.handle = Handle{0x40};
    e.common.layer = "W";
    e.common.linetype = std::move(linetype);
    e.kind.v = zendral_model::Boxed<MLine>(
        MLine::make(style, {{0, 0}, {10, 0}}, false, MLineJust::zero, 1.0));
    return e;
}

// The entity must hold an MLine, since the result of get() is dereferenced unchecked. The
// reference points into `e`, so `e` has to outlive it.
const MLine& payload(const Entity& e) {
    return *e.kind.get<MLine>();
}

// Bypasses entity(), so the ink and width reach mline::draw exactly as given here and no pen is
// derived from the entity for them.
Builder draw(const zendral_model::Drawing& d, const Entity& e, Options opts = {}) {
    Builder b(opts);
    const Ctx ctx = Ctx::top(d, e.handle);
    mline::draw(b, ctx, e, payload(e), kEntityInk, kEntityWidth, kTol);
    return b;
}

// `first` and `count` index one of two arrays, chosen by the kind: triangles and masks live in
// `tris`, polylines and points in `points`. Reading the other array would yield unrelated
// vertices.
std::vector<Vec2> verts(const DisplayList& l, const DPrim& p) {
    const std::vector<Vec2>& src = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    return {src.begin() + p.first, src.begin() + p.first + p.count};
}

// The size check returns from this helper before the loop can index past the shorter list; the
// calling test still carries on.
void expect_near(const std::vector<Vec2>& got, const std::vector<Vec2>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
    }
}

TEST(MLine, ElementsDrawnWithTheirOwnPens) {
    const zendral_model::Drawing d = fixture();
    MLineStyle style;
    style.elements = {MLineElement{0.5, Color::Index{3}, "ByLayer"},
                      MLineElement{-0.5, Color::ByBlock{}, "ByLayer"}};
    const Builder b = draw(d, mline_entity(style));
    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 2u);
    // The element's own colour; ByBlock keeps the entity's (ByLayer: red).
    EXPECT_EQ(l.prims[0].rgb, (Rgb{0, 255, 0}));
    EXPECT_EQ(l.prims[1].rgb, (Rgb{255, 0, 0}));
    // 0.35 is layer W's lineweight of 35 hundredths of a millimetre. A pen taken from the caller
    // would show up as 0.6 here and as magenta above.
    for (const DPrim& p : l.prims) {
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_FLOAT_EQ(p.width, 0.35f);
        EXPECT_EQ(p.handle, 0x40u);
    }
    expect_near(verts(l, l.prims[0]), {{0, 0.5}, {10, 0.5}});
    expect_near(verts(l, l.prims[1]), {{0, -0.5}, {10, -0.5}});
}

TEST(MLine, ElementLinetype) {
    const zendral_model::Drawing d = fixture();
    struct Case {
        const char* element;
        const char* entity;
        std::size_t pieces; // of the one element along 10 units
    };
    const Case cases[] = {
        {"ByLayer", "DASHED", 14},   // follows the multiline, not the layer
        {" bylayer ", "DASHED", 14}, // trimmed, any case
        {"BYBLOCK", "DASHED", 14},   {"", "DASHED", 14},        {"Continuous", "DASHED", 1},
        {" dashed ", "ByLayer", 14}, {"ByLayer", "ByLayer", 1}, // layer W is continuous
        {"NoSuchType", "DASHED", 1},
    };
    // 14 pieces mean the dashes were applied and 1 means a solid line. An unknown linetype name
    // therefore counts as continuous, while an empty one follows the entity just as ByLayer and
    // ByBlock do.
    for (const Case& c : cases) {
        MLineStyle style;
        style.elements = {MLineElement{0.0, Color::ByLayer{}, c.element}};
        const Builder b = draw(d, mline_entity(style, c.entity));
        EXPECT_EQ(b.list.prims.size(), c.pieces) << "'" << c.element << "' on " << c.entity;
    }
}

TEST(MLine, DotsOfAPatternArePoints) {
    const zendral_model::Drawing d = fixture();
    MLineStyle style;
    style.elements = {MLineElement{0.0, Color::ByLayer{}, "DOTTED"}};
    const Builder b = draw(d, mline_entity(style));
    // A dash of length 0 becomes a point primitive and the gap of 1 spaces them. The pattern would
    // next reach x = 10, the end of the line, where no dot is drawn.
    ASSERT_EQ(b.list.prims.size(), 10u); // at 0, 1, ... 9
    for (const DPrim& p : b.list.prims) EXPECT_EQ(p.kind, kPoint);
    expect_near(verts(b.list, b.list.prims[3]), {{3, 0}});
}

TEST(MLine, MinimumPatternFollowsTheContextScale) {
    const zendral_model::Drawing d = fixture();
    MLineStyle style;
    style.elements = {MLineElement{0.0, Color::ByLayer{}, "DASHED"}};
    const Entity e = mline_entity(style);
    Options opts;
    opts.min_pattern = 1.0; // longer than the 0.75 pattern: solid
    Builder b(opts);
    Ctx ctx = Ctx::top(d, e.handle);
    mline::draw(b, ctx, e, payload(e), kEntityInk, kEntityWidth, kTol);
    EXPECT_EQ(b.list.prims.size(), 1u);

    // The limit is compared in output units: doubled, the 0.75 pattern measures 1.5, which is
    // above 1.0, so dashes return. The count stays 14 because line and pattern grow together. A
    // new Builder is needed so that the solid line from the first draw is not counted.
    Builder zoomed(opts);
    ctx.transform = Mat3::scale(2, 2); // 1 output unit is 0.5 drawing units
    mline::draw(zoomed, ctx, e, payload(e), kEntityInk, kEntityWidth, kTol);
    EXPECT_EQ(zoomed.list.prims.size(), 14u);
}

TEST(MLine, Fill) {
    const zendral_model::Drawing d = fixture();
    struct Case {
        const char* what;
        std::optional<Color> fill;
        bool show_fills;
        std::optional<Ink> want; // none: no fill drawn
    };
    // By layer and by block take the ink handed in, magenta, and not layer W's red; element
    // colours, in contrast, are resolved afresh. Palette colour 7 is the case that sets the `fg`
    // flag.
    const Case cases[] = {
        {"palette", Color::Index{2}, true, Ink{false, {255, 255, 0}, 2}},
        {"palette 7", Color::Index{7}, true, Ink{true, {255, 255, 255}, 7}},
        {"true colour", Color::True{{1, 2, 3}}, true, Ink{false, {1, 2, 3}, 0}},
        {"by layer: the entity's ink", Color::ByLayer{}, true, kEntityInk},
        {"by block: the entity's ink", Color::ByBlock{}, true, kEntityInk},
        {"fills hidden", Color::Index{2}, false, std::nullopt},
        {"no fill colour", std::nullopt, true, std::nullopt},
    };
    // The style keeps its two default elements, so 2 primitives mean no fill and 3 mean the fill
    // came first.
    for (const Case& c : cases) {
        MLineStyle style;
        style.fill = c.fill;
        Options opts;
        opts.fill = c.show_fills;
        const Builder b = draw(d, mline_entity(style), opts);
        const DisplayList& l = b.list;
        if (!c.want) {
            EXPECT_TRUE(l.tris.empty()) << c.what;
            EXPECT_EQ(l.prims.size(), 2u) << c.what;
            continue;
        }
        ASSERT_EQ(l.prims.size(), 3u) << c.what;
        const DPrim& f = l.prims[0]; // drawn under the element lines
        EXPECT_EQ(f.kind, kTris) << c.what;
        EXPECT_EQ(f.rgb, (Rgb{c.want->rgb.r, c.want->rgb.g, c.want->rgb.b})) << c.what;
        EXPECT_EQ(f.fg, c.want->fg) << c.what;
        // The band between the two elements, 10 by 1.
        double area = 0;
        // Taking the absolute value of each triangle makes the winding irrelevant. The sum checks
        // coverage both ways: a missing triangle gives less than 10, and overlapping ones give
        // more.
        for (std::size_t i = 0; i + 2 < l.tris.size(); i += 3) {
            const Vec2 a = l.tris[i], p = l.tris[i + 1], q = l.tris[i + 2];
            area += std::abs((p.x - a.x) * (q.y - a.y) - (q.x - a.x) * (p.y - a.y)) / 2;
        }
        EXPECT_NEAR(area, 10.0, 1e-9) << c.what;
    }
}

TEST(MLine, CapsUseTheEntityPenAndLinetype) {
    const zendral_model::Drawing d = fixture();
    MLineStyle style;
    style.startCaps.line = true;
    style.endCaps.outerArc = true;
    const Builder b = draw(d, mline_entity(style));
    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 4u); // two elements, then the line cap and the arc cap
    const DPrim& line = l.prims[2];
    expect_near(verts(l, line), {{0, 0.5}, {0, -0.5}});
    const DPrim& arc = l.prims[3];
    EXPECT_GT(arc.count, 2u); // tessellated
    // The arc is centred on the end vertex (10, 0) with radius 0.5, half the distance between the
    // elements. Testing each vertex against the circle leaves the number of segments free.
    for (const Vec2& p : verts(l, arc)) {
        EXPECT_NEAR(std::hypot(p.x - 10, p.y), 0.5, 1e-9);
        EXPECT_GE(p.x, 10 - 1e-9); // bulges out of the band
    }
    for (const DPrim* p : {&line, &arc}) {
        EXPECT_EQ(p->rgb, (Rgb{255, 0, 255}));
        EXPECT_FLOAT_EQ(p->width, kEntityWidth);
    }

    // The entity's own linetype dashes the caps too.
    const Builder dashed = draw(d, mline_entity(style, "DASHED"));
    // The elements are red from layer W, so magenta singles out the caps. Solid caps would give
    // exactly 2 pieces, one line and one arc; more than that shows the pattern was applied to
    // them.
    std::size_t cap_pieces = 0;
    for (const DPrim& p : dashed.list.prims) cap_pieces += p.rgb == Rgb{255, 0, 255};
    EXPECT_GT(cap_pieces, 2u);
}

TEST(MLine, LineweightsHiddenZeroTheElementsButNotTheCaps) {
    const zendral_model::Drawing d = fixture();
    MLineStyle style;
    style.startCaps.line = true;
    Options opts;
    // Turning lineweights off acts where a width is resolved, and mline::draw does that for the
    // elements alone. The cap width is the caller's argument and is used unchanged, so a caller
    // that wants thin caps must pass 0 itself.
    opts.lineweights = false;
    const Builder b = draw(d, mline_entity(style), opts);
    ASSERT_EQ(b.list.prims.size(), 3u);
    EXPECT_EQ(b.list.prims[0].width, 0.0f);
    EXPECT_EQ(b.list.prims[1].width, 0.0f);
    EXPECT_FLOAT_EQ(b.list.prims[2].width, kEntityWidth); // as handed in
}

TEST(MLine, StrokeWithoutLinetypeIsOnePolyline) {
    const zendral_model::Drawing d = fixture();
    Builder b;
    const Ctx ctx = Ctx::top(d, Handle{1});
    const std::vector<Vec2> pts{{0, 0}, {1, 0}, {1, 1}};
    // A null linetype means no pattern: the path goes into the list as it is, corner included,
    // which is why the vertices can be compared exactly.
    mline::stroke(b, ctx, kEntityInk, nullptr, pts, 0.5f, 1.0, 0.0);
    ASSERT_EQ(b.list.prims.size(), 1u);
    EXPECT_EQ(verts(b.list, b.list.prims[0]), pts);
    EXPECT_FLOAT_EQ(b.list.prims[0].width, 0.5f);
}

// A named plot style with a linetype dashes every element and the caps, over
// the elements' own continuous linetype.
TEST(MLine, PlotStyleLinetypeReplacesElementAndCapLinetypes) {
    const zendral_model::Drawing d = fixture();
    zendral_model::PlotStyle dashy = zendral_model::PlotStyle::object("Dashy");
    // Spelled differently from the fixture's "DASHED"; the dashes expected below also show that
    // the name is matched without regard to case.
    dashy.linetype = "Dashed";
    const auto styler =
        plotstyle::Styler::make(d, std::make_shared<const zendral_model::PlotStyleTable>(
                                       zendral_model::PlotStyleTable::named("T", "", {dashy})));
    // Must hold before the loop, which dereferences the optional. The Builder keeps a plain
    // pointer to the styler, so the styler has to outlive each Builder.
    ASSERT_TRUE(styler.has_value());
    MLineStyle style;
    style.elements = {MLineElement{0.5, Color::ByLayer{}, "Continuous"},
                      MLineElement{-0.5, Color::ByLayer{}, "Continuous"}};
    style.startCaps.line = true;
    Entity e = mline_entity(style);
    for (const char* plot_style : {"Normal", "Dashy"}) {
        e.common.plotStyle = plot_style;
        Builder b;
        b.styler = &*styler;
        // entity() is used here and not draw(), because the plot style is named on the entity and
        // has to be resolved together with its other properties.
        entity(b, Ctx::top(d, e.handle), e);
        // Two elements of 14 dashes and a cap of 2 along its 1 unit.
        EXPECT_EQ(b.list.prims.size(), plot_style == std::string("Dashy") ? 30u : 3u) << plot_style;
    }
}

} // namespace
} // namespace zendral_render

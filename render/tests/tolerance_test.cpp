#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "installed_fonts.hpp"
#include "png_golden.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_text.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_render/tolerance.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using zendral_color::PALETTE;
using zendral_color::Rgb;
using zendral_model::DimStyle;
using zendral_model::EntityKind;
using zendral_model::GdtLayout;
using zendral_model::GdtPrim;
using zendral_model::GdtSymbol;
using zendral_model::Tolerance;
using zendral_geom::kPi;
using zendral_geom::Vec3;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;
constexpr std::uint64_t kHandle = 0x51;

zendral_model::TextStyle text_style_named(std::string name, std::string font, double width_factor) {
    zendral_model::TextStyle s;
    s.name = std::move(name);
    s.font = std::move(font);
    s.widthFactor = width_factor;
    return s;
}

DimStyle dim_style(std::string name, double height, Color line, Color text) {
    DimStyle s;
    s.name = std::move(name);
    s.textHeight = height;
    s.textGap = 0.25;
    s.dimLineColor = line;
    s.textColor = text;
    return s;
}

// The bare tables, a red layer, and two styles that differ only in the case
// of their names: the first one, "Frame", draws red boxes and blue text one
// unit tall; the second, "FRAME", is never reached by name.
Drawing drawing() {
    Drawing d = Drawing::bare();
    zendral_model::Layer red = zendral_model::Layer::make("Red");
    red.color = Color::Index{1};
    d.layers.push_back(red);
    d.dim_styles.front().dimLineColor = Color::Index{2};
    d.dim_styles.front().textHeight = 0.5;
    d.dim_styles.push_back(dim_style("Frame", 1.0, Color::Index{1}, Color::Index{5}));
    d.dim_styles.push_back(dim_style("FRAME", 3.0, Color::Index{3}, Color::Index{3}));
    return d;
}

Tolerance frame(std::string text, std::string style = "Frame") {
    Tolerance t;
    t.insert = {10, 20, 0};
    t.style = std::move(style);
    t.text = std::move(text);
    return t;
}

Entity ent(Tolerance t, Common common = {}) {
    Entity e;
    e.handle = Handle{kHandle};
    e.common = std::move(common);
    e.kind = EntityKind{std::move(t)};
    return e;
}

std::vector<Vec2> vertices(const DisplayList& l, const DPrim& p) {
    const std::vector<Vec2>& src = p.kind == kTris || p.kind == kMask ? l.tris : l.points;
    return {src.begin() + p.first, src.begin() + p.first + p.count};
}

bool inside(const Bounds2& b, Vec2 p) {
    return p.x >= b.min.x - 1e-9 && p.x <= b.max.x + 1e-9 && p.y >= b.min.y - 1e-9 &&
           p.y <= b.max.y + 1e-9;
}

Rgb rgb(const DPrim& p) {
    return {p.rgb[0], p.rgb[1], p.rgb[2]};
}

// The frame drawn straight through `tolerance::draw` in the given context.
DisplayList draw(const Drawing& d, const Entity& e, Ctx ctx, Options opts = {}) {
    Builder b(std::move(opts));
    ctx.drawing = &d;
    ctx.handle = e.handle;
    tolerance::draw(b, ctx, e, *e.kind.get<Tolerance>(), 0.35f, 0.001);
    return std::move(b.list);
}

TEST(DimText, TheDimensionStylesTextStyleByNameElseTheStandardStrokeStyle) {
    Drawing d = drawing();
    zendral_model::TextStyle iso = text_style_named("ISO", "DejaVu Sans", 0.8);
    iso.height = 2.5;
    iso.oblique = 0.2;
    d.text_styles.push_back(iso);

    DimStyle s;
    s.textStyle = "iso";
    const DimTextFont f = dim_text(d, s);
    ASSERT_NE(f.font.face(), nullptr);
    EXPECT_EQ(f.height, 2.5);
    EXPECT_EQ(f.width_factor, 0.8);
    EXPECT_EQ(f.oblique, 0.2);

    s.textStyle = "Nowhere";
    const DimTextFont fallback = dim_text(d, s);
    EXPECT_TRUE(fallback.font.is_stroke());
    EXPECT_EQ(fallback.height, 0.0);
    EXPECT_EQ(fallback.width_factor, 1.0);
    EXPECT_EQ(fallback.oblique, 0.0);
}

// The layout takes its text height from the style the payload names, the
// first one ignoring case, else from a default style (not the drawing's own
// "Standard", whose height is 0.5 here).
TEST(ToleranceIn, StyleByNameIgnoringCaseElseTheDefault) {
    const Drawing d = drawing();
    const struct {
        const char* style;
        double height;
    } cases[] = {{"Frame", 1.0}, {"frame", 1.0}, {"FRAME", 1.0}, {"Missing", 0.18}, {"", 0.18}};
    for (const auto& c : cases) {
        const GdtLayout l = tolerance::tolerance_in(d, frame("0.05", c.style));
        ASSERT_EQ(l.texts.size(), 1u) << c.style;
        EXPECT_DOUBLE_EQ(l.texts[0].height, c.height) << c.style;
    }
}

TEST(ToleranceIn, AngleFromTheDirection) {
    const Drawing d = drawing();
    const struct {
        Vec3 dir;
        double angle;
    } cases[] = {
        {{1, 0, 0}, 0.0},
        {{0, 1, 0}, kPi / 2},
        {{0, -1, 0}, 3 * kPi / 2},
        {{-2, 0, 5}, kPi},
        {{0, 0, 0}, 0.0},
        {{1e-13, 0, 0}, 0.0},
        {{kNaN, 1, 0}, 0.0},
        {{0, kInf, 0}, 0.0},
        // atan2 just below 0 rounds to 2π when brought up, which counts as 0.
        {{1, -1e-17, 0}, 0.0},
    };
    for (const auto& c : cases) {
        Tolerance t = frame("A");
        t.dir = c.dir;
        const GdtLayout l = tolerance::tolerance_in(d, t);
        ASSERT_EQ(l.texts.size(), 1u);
        EXPECT_NEAR(l.texts[0].rotation, c.angle, 1e-12)
            << c.dir.x << ", " << c.dir.y << ", " << c.dir.z;
    }
}

// One text cell is as wide as its text plus a margin (the style's gap, 0.25)
// on both sides; the text is measured in the style's font with its width
// factor: the stroke font's line width, or the outline face's own width.
TEST(ToleranceIn, TextsAreMeasuredInTheStyleFontAndWidthFactor) {
    Drawing d = drawing();
    d.text_styles.push_back(text_style_named("Wide", "", 2.0));
    d.text_styles.push_back(text_style_named("Sans", "DejaVu Sans", 1.5));
    const std::string text = "WWWW";

    d.dim_styles[1].textStyle = "Wide";
    const GdtLayout stroke = tolerance::tolerance_in(d, frame(text));
    EXPECT_NEAR(stroke.bounds.max.x - 10.0, 0.5 + zendral_fonts::line_width(text, 1.0, 2.0), 1e-9);

    d.dim_styles[1].textStyle = "Sans";
    const zendral_fonts::TextFont sans = zendral_fonts::TextFont::resolve("DejaVu Sans");
    ASSERT_NE(sans.face(), nullptr);
    const std::optional<double> w = zendral_fonts::ttf::width(*sans.face(), text, 1.0, 1.5);
    ASSERT_TRUE(w);
    ASSERT_GT(std::fabs(*w - zendral_fonts::line_width(text, 1.0, 1.5)), 1.0);
    const GdtLayout outline = tolerance::tolerance_in(d, frame(text));
    EXPECT_NEAR(outline.bounds.max.x - 10.0, 0.5 + *w, 1e-9);
}

double radius_error(const std::vector<Vec2>& pts, Vec2 c, double r) {
    double worst = 0.0;
    for (Vec2 p : pts) worst = std::max(worst, std::fabs(p.dist(c) - r));
    return worst;
}

TEST(GdtPoints, CircleSegmentsFollowTheTolerance) {
    const Vec2 c{3, 4};
    const struct {
        double radius;
        double tolerance;
        std::size_t segments;
    } cases[] = {
        {1.0, 0.001, 71},
        {-1.0, 0.001, 71},
        // The floor of a millionth of the radius holds when no tolerance is set.
        {1.0, 0.0, 2222},
        {1.0, kNaN, 2222},
        // A tolerance larger than the radius: two half circles.
        {1.0, 5.0, 2},
        {1e-10, 0.001, 1},
        {kInf, 0.001, 1},
    };
    for (const auto& k : cases) {
        const std::vector<Vec2> pts =
            tolerance::gdt_points(GdtPrim{GdtPrim::Circle{k.radius, c}}, k.tolerance);
        ASSERT_EQ(pts.size(), k.segments + 1) << k.radius << " " << k.tolerance;
        if (std::isfinite(k.radius)) {
            EXPECT_EQ(pts.front(), pts.back());
            EXPECT_LT(radius_error(pts, c, std::fabs(k.radius)), 1e-12);
        }
    }
}

// An arc runs counter-clockwise from its start to its end angle, through 0
// when the end angle is the smaller one.
TEST(GdtPoints, ArcsRunCounterClockwise) {
    const Vec2 c{1, 1};
    const std::vector<Vec2> pts =
        tolerance::gdt_points(GdtPrim{GdtPrim::Arc{2.0, 3 * kPi / 2, kPi / 2, c}}, 0.001);
    ASSERT_GT(pts.size(), 3u);
    EXPECT_NEAR(pts.front().x, 1.0, 1e-12);
    EXPECT_NEAR(pts.front().y, -1.0, 1e-12);
    EXPECT_NEAR(pts.back().x, 1.0, 1e-12);
    EXPECT_NEAR(pts.back().y, 3.0, 1e-12);
    double rightmost = -kInf;
    for (Vec2 p : pts) {
        EXPECT_GE(p.x, 1.0 - 1e-12);
        rightmost = std::max(rightmost, p.x);
    }
    EXPECT_NEAR(rightmost, 3.0, 0.001);
    EXPECT_LT(radius_error(pts, c, 2.0), 1e-12);

    // A negative radius draws the same arc; angles out of range are brought
    // into one turn, a non-finite one counts as 0.
    const struct {
        GdtPrim::Arc arc;
        Vec2 first;
        Vec2 last;
    } cases[] = {
        {{-1.0, 0.0, kPi / 2, {}}, {1, 0}, {0, 1}},
        {{1.0, -kPi / 2, 5 * kPi / 2, {}}, {0, -1}, {0, 1}},
        {{1.0, kNaN, kPi, {}}, {1, 0}, {-1, 0}},
        {{1.0, kPi, kInf, {}}, {-1, 0}, {1, 0}},
    };
    for (const auto& k : cases) {
        const std::vector<Vec2> arc = tolerance::gdt_points(GdtPrim{k.arc}, 0.001);
        ASSERT_GT(arc.size(), 2u);
        EXPECT_NEAR(arc.front().dist(k.first), 0.0, 1e-12) << k.arc.start << " " << k.arc.end;
        EXPECT_NEAR(arc.back().dist(k.last), 0.0, 1e-12) << k.arc.start << " " << k.arc.end;
        EXPECT_LT(radius_error(arc, {}, 1.0), 1e-12);
        // Counter-clockwise: every step turns left about the centre.
        for (std::size_t i = 1; i < arc.size(); ++i) EXPECT_GT(arc[i - 1].cross(arc[i]), 0.0);
    }
}

TEST(GdtPoints, PathsAndTrianglesKeepTheirPoints) {
    const std::vector<Vec2> path{{0, 0}, {1, 2}, {3, -1}};
    EXPECT_EQ(tolerance::gdt_points(GdtPrim{GdtPrim::Path{path}}, 0.001), path);
    EXPECT_EQ(tolerance::gdt_points(GdtPrim{GdtPrim::Triangle{{5, 5}, {4, 6}, {6, 6}}}, 0.001),
              (std::vector<Vec2>{{5, 5}, {4, 6}, {6, 6}}));
}

// The colours come from the first style whose name matches ignoring case;
// a name that matches none takes the default style (both colours by block),
// not the drawing's own "Standard" (yellow boxes here).
TEST(ToleranceDraw, StyleByNameIgnoringCaseElseTheDefault) {
    const Drawing d = drawing();
    Common common;
    common.color = Color::Index{4};
    const struct {
        const char* style;
        Rgb boxes;
        Rgb text;
    } cases[] = {
        {"Frame", PALETTE[1], PALETTE[5]},
        {"frame", PALETTE[1], PALETTE[5]},
        {"FRAME", PALETTE[1], PALETTE[5]},
        {"Missing", PALETTE[4], PALETTE[4]},
    };
    for (const auto& c : cases) {
        const DisplayList l = draw(d, ent(frame("0.05", c.style), common), Ctx{});
        ASSERT_GT(l.prims.size(), 4u) << c.style;
        EXPECT_EQ(rgb(l.prims.front()), c.boxes) << c.style;
        EXPECT_EQ(rgb(l.prims.back()), c.text) << c.style;
    }
}

// The boxes come first, each a two-point line; the symbols and texts follow.
TEST(ToleranceDraw, WithTextsHiddenOnlyTheBoxesInTheDimensionLineColour) {
    const Drawing d = drawing();
    const Entity e = ent(frame("{\\Fgdt;j}%%v0.05%%vA^J{\\Fgdt;a}%%v1"));
    const GdtLayout l = tolerance::tolerance_in(d, *e.kind.get<Tolerance>());
    ASSERT_GT(l.lines.size(), 6u);

    Options shown;
    const DisplayList all = draw(d, e, Ctx{}, shown);
    ASSERT_GT(all.prims.size(), l.lines.size());

    Options hidden;
    hidden.text = false;
    const DisplayList boxes = draw(d, e, Ctx{}, hidden);
    ASSERT_EQ(boxes.prims.size(), l.lines.size());
    EXPECT_TRUE(boxes.tris.empty());
    for (std::size_t i = 0; i < boxes.prims.size(); ++i) {
        const DPrim& p = boxes.prims[i];
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(rgb(p), PALETTE[1]);
        EXPECT_EQ(p.width, 0.35f);
        EXPECT_EQ(p.handle, kHandle);
        EXPECT_EQ(vertices(boxes, p), std::get<GdtPrim::Path>(l.lines[i].v).points);
        EXPECT_EQ(all.prims[i], p);
    }
}

// The style's colours resolved against the entity: ByBlock stands for the
// entity's effective colour, ByLayer for its layer's colour, whatever colour
// the entity has itself.
TEST(ToleranceDraw, StyleColoursByBlockAndByLayer) {
    const Color magenta = Color::Index{6};
    const struct {
        const char* what;
        Color style;
        Color own;
        const char* layer;
        std::optional<std::string> inherited_layer;
        Color inherited_color;
        Rgb want;
        bool fg;
    } cases[] = {
        {"by block, own colour",
         Color::ByBlock{},
         Color::Index{3},
         "Red",
         {},
         {},
         PALETTE[3],
         false},
        {"by layer over own colour",
         Color::ByLayer{},
         Color::Index{3},
         "Red",
         {},
         {},
         PALETTE[1],
         false},
        {"by block, entity by layer",
         Color::ByBlock{},
         Color::ByLayer{},
         "Red",
         {},
         {},
         PALETTE[1],
         false},
        {"by block, entity by block",
         Color::ByBlock{},
         Color::ByBlock{},
         "Red",
         {},
         Color::Index{4},
         PALETTE[4],
         false},
        {"by block, on layer 0 in a red reference",
         Color::ByBlock{},
         Color::ByLayer{},
         "0",
         "Red",
         {},
         PALETTE[1],
         false},
        {"by layer on a missing layer",
         Color::ByLayer{},
         Color::Index{3},
         "Ghost",
         {},
         {},
         PALETTE[7],
         true},
        {"by block, own true colour",
         Color::ByBlock{},
         Color::True{{1, 2, 3}},
         "Red",
         {},
         {},
         {1, 2, 3},
         false},
        {"index 7", Color::Index{7}, Color::Index{3}, "Red", {}, {}, PALETTE[7], true},
        {"true colour",
         Color::True{{10, 20, 30}},
         Color::Index{3},
         "Red",
         {},
         {},
         {10, 20, 30},
         false},
    };
    for (const auto& c : cases) {
        Drawing d = drawing();
        Common common;
        common.color = c.own;
        common.layer = c.layer;
        const Entity e = ent(frame("{\\Fgdt;j}%%v0.05"), common);
        Ctx ctx;
        ctx.inherited_layer = c.inherited_layer;
        ctx.inherited_color = c.inherited_color;
        const std::size_t boxes = tolerance::tolerance_in(d, *e.kind.get<Tolerance>()).lines.size();

        for (const bool text_under_test : {false, true}) {
            d.dim_styles[1].dimLineColor = text_under_test ? magenta : c.style;
            d.dim_styles[1].textColor = text_under_test ? c.style : magenta;
            const DisplayList l = draw(d, e, ctx);
            ASSERT_GT(l.prims.size(), boxes) << c.what;
            const DPrim& box = l.prims.front();
            const DPrim& text = l.prims.back();
            const DPrim& under_test = text_under_test ? text : box;
            const DPrim& other = text_under_test ? box : text;
            EXPECT_EQ(rgb(under_test), c.want) << c.what << (text_under_test ? " (text)" : "");
            EXPECT_EQ(under_test.fg, c.fg) << c.what << (text_under_test ? " (text)" : "");
            EXPECT_EQ(rgb(other), PALETTE[6]) << c.what;
        }
    }
}

// A symbol's arrowhead is a filled triangle under the context's
// transformation, in the text colour.
TEST(ToleranceDraw, SymbolTrianglesAreFilledUnderTheTransform) {
    const Drawing d = drawing();
    const std::string runout{
        '{', '\\', 'F', 'g', 'd', 't', ';', GdtSymbol{GdtSymbol::circularrunout}.letter(), '}'};
    const Entity e = ent(frame(runout));
    const GdtLayout l = tolerance::tolerance_in(d, *e.kind.get<Tolerance>());
    const GdtPrim::Triangle* tri = nullptr;
    for (const GdtPrim& p : l.symbols)
        if (const auto* t = std::get_if<GdtPrim::Triangle>(&p.v)) tri = t;
    ASSERT_NE(tri, nullptr);

    Ctx ctx;
    ctx.transform = Mat3::translate({100, -50});
    const DisplayList out = draw(d, e, ctx);
    std::size_t filled = 0;
    for (const DPrim& p : out.prims) {
        if (p.kind != kTris) continue;
        ++filled;
        EXPECT_EQ(rgb(p), PALETTE[5]);
        EXPECT_EQ(p.handle, kHandle);
        const Vec2 shift{100, -50};
        EXPECT_EQ(vertices(out, p),
                  (std::vector<Vec2>{tri->a + shift, tri->b + shift, tri->c + shift}));
    }
    EXPECT_EQ(filled, 1u);
    // The boxes move with the same transformation.
    const std::vector<Vec2> first = vertices(out, out.prims.front());
    const std::vector<Vec2> want = std::get<GdtPrim::Path>(l.lines.front().v).points;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (want[0] + Vec2{100, -50}));
}

// A whole frame through the entity drawing: a position symbol, a tolerance
// and a datum in three boxes; boxes red, symbol and texts blue, all with the
// entity's lineweight and handle.
TEST(ToleranceDraw, AFrameThroughTheEntityDrawing) {
    const Drawing d = drawing();
    Common common;
    common.lineweight = zendral_model::Lineweight::of_mm100(50);
    common.color = Color::Index{3};
    const Entity e = ent(frame("{\\Fgdt;j}%%v0.05%%vA"), common);

    Builder b;
    entity_parts(b, Ctx::top(d, e.handle), e);
    const DisplayList& l = b.list;

    // Three cells: four upright edges, the top and the bottom.
    ASSERT_GT(l.prims.size(), 9u);
    Bounds2 frame_box;
    for (std::size_t i = 0; i < 6; ++i) {
        const DPrim& p = l.prims[i];
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(p.count, 2u);
        EXPECT_EQ(rgb(p), PALETTE[1]) << "box " << i;
        for (Vec2 v : vertices(l, p)) frame_box.add(v);
    }
    // The frame is two text heights tall, centred on the insertion point.
    EXPECT_NEAR(frame_box.min.y, 19.0, 1e-9);
    EXPECT_NEAR(frame_box.max.y, 21.0, 1e-9);
    EXPECT_NEAR(frame_box.min.x, 10.0, 1e-9);

    // The position symbol: a closed circle, then its cross of two lines,
    // all inside the first box (two units wide: the symbol is one unit).
    const std::vector<Vec2> circle = vertices(l, l.prims[6]);
    EXPECT_GT(circle.size(), 10u);
    EXPECT_EQ(circle.front(), circle.back());
    for (std::size_t i = 6; i < l.prims.size(); ++i) {
        const DPrim& p = l.prims[i];
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(rgb(p), PALETTE[5]) << "prim " << i;
        for (Vec2 v : vertices(l, p)) {
            EXPECT_TRUE(inside(frame_box, v)) << "prim " << i << " at " << v.x << ", " << v.y;
            if (i < 9) {
                EXPECT_LE(v.x, 12.0 + 1e-9);
            }
        }
    }
    for (const DPrim& p : l.prims) {
        EXPECT_EQ(p.width, 0.5f);
        EXPECT_EQ(p.handle, kHandle);
    }
    // The texts "0.05" and "A" in the stroke font, placed at the layout's runs.
    const GdtLayout layout = tolerance::tolerance_in(d, *e.kind.get<Tolerance>());
    ASSERT_EQ(layout.texts.size(), 2u);
    std::size_t strokes = 0;
    for (const zendral_model::GdtText& t : layout.texts) {
        zendral_fonts::TextPlacement at;
        at.insert = t.position;
        at.height = 1.0;
        strokes +=
            zendral_fonts::place(zendral_fonts::TextFont{}, t.text, at).first.polylines.size();
    }
    EXPECT_EQ(l.prims.size(), 6u + 3u + strokes);
}

// Two frames drawn the whole way to a PNG: two rows in the stroke font with
// yellow boxes and texts by block (cyan), and one turned by 20° with its
// texts in an outline face, boxes by layer (green) and white texts.
TEST(ToleranceDraw, FramesAsAnImage) {
    Drawing d = drawing();
    d.text_styles.push_back(text_style_named("Sans", "DejaVu Sans", 1.0));
    zendral_model::Layer green = zendral_model::Layer::make("Green");
    green.color = Color::Index{3};
    d.layers.push_back(green);
    DimStyle stroke = dim_style("Stroke", 4.0, Color::Index{2}, Color::ByBlock{});
    stroke.textGap = 1.0;
    d.dim_styles.push_back(stroke);
    DimStyle sans = dim_style("Sans", 4.0, Color::ByLayer{}, Color::Index{7});
    sans.textGap = 1.0;
    sans.textStyle = "Sans";
    d.dim_styles.push_back(sans);

    Common cyan;
    cyan.color = Color::Index{4};
    Tolerance first =
        frame("{\\Fgdt;j}%%v{\\Fgdt;n}0.05{\\Fgdt;m}%%vA%%vB^J{\\Fgdt;h}%%v0.1%%vC", "Stroke");
    first.insert = {5, 40, 0};
    ASSERT_TRUE(d.add(zendral_model::Space::model(), cyan, EntityKind{first}).ok());

    Common on_green;
    on_green.layer = "Green";
    on_green.color = Color::Index{1};
    Tolerance second = frame("{\\Fgdt;d}%%v0.2{\\Fgdt;s}%%vA", "Sans");
    second.insert = {50, 10, 0};
    second.dir = {std::cos(20 * kPi / 180), std::sin(20 * kPi / 180), 0};
    ASSERT_TRUE(d.add(zendral_model::Space::model(), on_green, EntityKind{second}).ok());

    Options opts;
    opts.tolerance = 0.025; // a tenth of a pixel
    const DisplayList list = build_space(d, zendral_model::Space::model(), opts, false);
    const raster::View view = raster::View::of_window({{0, 0}, {100, 50}}, 400, std::nullopt);
    const std::optional<raster::Image> img =
        raster::render(list, view, {1.0f, 0.0f, {33, 40, 48}, true});
    ASSERT_TRUE(img);
    EXPECT_TRUE(golden::matches_golden(*img, "tolerance_frames"));
}

} // namespace
} // namespace zendral_render

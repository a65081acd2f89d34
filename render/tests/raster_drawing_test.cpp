// Small drawings built in code, taken through the whole road a PNG export
// takes (space build, then raster), and compared with golden images.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "installed_fonts.hpp"
#include "png_golden.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"

namespace zendral_render::raster {
namespace {

using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Space;
using zendral_geom::PolyVertex;
using zendral_geom::Vec3;

void put(Drawing& d, EntityKind kind, Common c = {}) {
    ASSERT_TRUE(d.add(Space::model(), std::move(c), std::move(kind)).ok());
}

Common colour(std::uint8_t aci) {
    Common c;
    c.color = Color::Index{aci};
    return c;
}

EntityKind line(double x0, double y0, double x1, double y1) {
    return EntityKind{zendral_model::Line{{x0, y0, 0}, {x1, y1, 0}}};
}

// Curves, a dashed line, a polyline with constant and tapering widths, a
// solid and two references to a block, on a 100 × 75 field.
Drawing curves_and_blocks() {
    Drawing d = Drawing::new_metric();
    d.linetypes.push_back(zendral_model::Linetype::simple("DASHED", "", {4.0, -2.0}));

    auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("Mark"));
    block->entities.push(
        zendral_model::Entity{zendral_model::Handle{0x9000}, colour(4), line(-5, -5, 5, 5)});
    block->entities.push(zendral_model::Entity{
        zendral_model::Handle{0x9001}, {}, EntityKind{zendral_model::Circle{{0, 0, 0}, 5}}});
    d.blocks["Mark"] = std::move(block);

    put(d, line(5, 5, 95, 5), colour(1));
    put(d, line(5, 10, 95, 20), colour(2));
    put(d, EntityKind{zendral_model::Circle{{20, 40, 0}, 12}}, colour(3));
    put(d, EntityKind{zendral_model::Arc{{20, 40, 0}, 7, 0.3, 2.8}}, colour(6));
    Common dashed = colour(5);
    dashed.linetype = "DASHED";
    put(d, line(40, 28, 95, 28), dashed);
    put(d, EntityKind{zendral_model::Circle{{60, 50, 0}, 10}}, dashed);

    zendral_model::LwPolyline wide;
    wide.vertices = {PolyVertex::make({75, 35}), PolyVertex{{90, 35}, 0.5, 0, 0},
                     PolyVertex::make({90, 60})};
    wide.const_width = 2.0;
    put(d, EntityKind{wide}, colour(30));
    zendral_model::LwPolyline taper;
    taper.vertices = {PolyVertex{{40, 65}, 0, 0, 6}, PolyVertex{{70, 65}, 0, 6, 0},
                      PolyVertex::make({95, 70})};
    put(d, EntityKind{taper}, colour(140));

    put(d,
        EntityKind{
            zendral_model::Solid{{Vec3{5, 60, 0}, Vec3{25, 60, 0}, Vec3{5, 70, 0}, Vec3{25, 70, 0}}}},
        colour(8));

    zendral_model::Insert ref;
    ref.block = "Mark";
    ref.insert = {45, 45, 0};
    put(d, EntityKind{ref});
    ref.insert = {80, 12, 0};
    ref.scale = {0.6, 0.6, 1};
    ref.rotation = 0.4;
    put(d, EntityKind{ref}, colour(1));
    return d;
}

// Foreground lines with lineweights, a translucent solid, and a wipeout
// hiding part of both, on white paper.
Drawing wipeout_over_lines() {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 6; ++i) {
        Common c;
        c.lineweight = zendral_model::Lineweight::of_mm100(static_cast<std::uint16_t>(i * 25));
        put(d, line(5, 10 + 10.0 * i, 95, 15 + 10.0 * i), c);
    }
    Common glass = colour(5);
    glass.transparency = zendral_model::Transparency::of_percent(50);
    put(d,
        EntityKind{zendral_model::Solid{
            {Vec3{55, 20, 0}, Vec3{90, 20, 0}, Vec3{55, 65, 0}, Vec3{90, 65, 0}}}},
        glass);
    put(d, EntityKind{zendral_model::Wipeout{{{30, 25}, {70, 25}, {70, 50}, {30, 50}}}});
    put(d, EntityKind{zendral_model::Circle{{50, 37.5, 0}, 8}}, colour(1));
    return d;
}

// Single-line text in the built-in stroke font and in an outline face (filled
// glyphs), rotated and aligned, and multiline text wrapped in two colours.
Drawing texts() {
    Drawing d = Drawing::new_metric();
    zendral_model::TextStyle sans;
    sans.name = "Sans";
    sans.font = "DejaVu Sans";
    d.text_styles.push_back(sans);

    zendral_model::Text stroke;
    stroke.insert = {5, 60, 0};
    stroke.height = 8;
    stroke.value = "AB%%c12";
    put(d, EntityKind{stroke}, colour(2));

    zendral_model::Text outline;
    outline.insert = {5, 40, 0};
    outline.height = 10;
    outline.value = "Sans";
    outline.style = "Sans";
    put(d, EntityKind{outline}, colour(3));

    zendral_model::Text turned;
    turned.insert = {95, 22, 0};
    turned.alignPt = Vec3{95, 22, 0};
    turned.height = 5;
    turned.rotation = 0.5;
    turned.value = "Right";
    turned.halign = zendral_model::HAlign::right;
    put(d, EntityKind{turned}, colour(1));

    zendral_model::MText m;
    m.insert = {55, 70, 0};
    m.height = 4;
    m.width = 40;
    m.style = "Sans";
    m.contents = "Wrapped words {\\C1;in red} here";
    put(d, EntityKind{m}, colour(4));
    return d;
}

Image render_model(const Drawing& d, const RasterOptions& o) {
    Options opts;
    opts.tolerance = 0.05; // a tenth of a pixel at this scale
    const DisplayList list = build_space(d, Space::model(), opts, false);
    EXPECT_FALSE(list.prims.empty());
    const View view = View::of_window({{0, 0}, {100, 75}}, 200, std::nullopt);
    std::optional<Image> img = render(list, view, o);
    EXPECT_TRUE(img);
    return img ? *img : Image{};
}

TEST(RasterDrawing, CurvesLinetypesWidthsAndBlocks) {
    const Image img = render_model(curves_and_blocks(), {1.0f, 0.0f, {33, 40, 48}, true});
    EXPECT_EQ(img.width, 200u);
    EXPECT_EQ(img.height, 150u);
    EXPECT_TRUE(golden::matches_golden(img, "drawing_curves_blocks"));
}

TEST(RasterDrawing, WipeoutOverLineweightsAndTransparency) {
    const Image img = render_model(wipeout_over_lines(), {1.0f, 4.0f, {255, 255, 255}, true});
    EXPECT_TRUE(golden::matches_golden(img, "drawing_wipeout"));
}

TEST(RasterDrawing, StrokeAndOutlineText) {
    const Image img = render_model(texts(), {1.0f, 0.0f, {33, 40, 48}, true});
    EXPECT_TRUE(golden::matches_golden(img, "drawing_texts"));
}

// Spline waves and small circles in rows, for many curves of every size.
Drawing curves_in_rows() {
    Drawing d = Drawing::new_metric();
    for (int i = 0; i < 12; ++i) {
        const double x = 4.0 + 8.0 * i;
        put(d,
            EntityKind{zendral_model::Boxed<zendral_geom::Spline>{zendral_geom::Spline::from_control(
                {{x, 5}, {x + 6, 20}, {x - 3, 30}, {x + 5, 42}}, 3)}},
            colour(static_cast<std::uint8_t>(1 + i % 7)));
        put(d, EntityKind{zendral_model::Circle{{x, 55, 0}, 0.4 + 0.3 * i}}, colour(3));
        put(d,
            EntityKind{zendral_model::Boxed<zendral_model::Ellipse>{
                zendral_model::Ellipse{{x, 68, 0}, {3, 1, 0}, 0.4, 0.0, 5.0}}},
            colour(4));
    }
    return d;
}

// Whether the entity is a curve or may hold one.
bool curved(const zendral_model::Entity& e) {
    switch (e.kind.id()) {
    case zendral_model::KindId::Circle:
    case zendral_model::KindId::Arc:
    case zendral_model::KindId::Ellipse:
    case zendral_model::KindId::Spline:
    case zendral_model::KindId::LwPolyline:
    case zendral_model::KindId::Insert:
        return true;
    default:
        return false;
    }
}

// The primitives of the drawing's curves alone.
DisplayList curves_of(const Drawing& d, const DisplayList& list) {
    DisplayList out;
    for (const DPrim& prim : list.prims) {
        const zendral_model::EntityPtr* e = d.entity(zendral_model::Handle{prim.handle});
        if (!e || !curved(**e)) continue;
        const bool tris = prim.kind == kTris || prim.kind == kMask;
        const std::vector<Vec2>& from = tris ? list.tris : list.points;
        std::vector<Vec2>& to = tris ? out.tris : out.points;
        DPrim copy = prim;
        copy.first = static_cast<std::uint32_t>(to.size());
        to.insert(to.end(), from.begin() + prim.first, from.begin() + prim.first + prim.count);
        out.prims.push_back(copy);
    }
    return out;
}

// How far a pixel where a curve lies may move when the curve is cut to the
// picture's pixel: the rasteriser's strokes alone move pixels by some twenty
// levels when the same curve is cut into other chords, however fine.
constexpr int kCurveLevels = 32;

TEST(RasterDrawing, APicturesCurvesStayWithinAFewLevelsOfTheExactCurves) {
    struct Case {
        const char* name;
        Drawing drawing;
        RasterOptions style;
    };
    Case cases[] = {
        {"curves, linetypes, widths and blocks", curves_and_blocks(),
         {1.0f, 0.0f, {33, 40, 48}, true}},
        {"wipeout", wipeout_over_lines(), {1.0f, 4.0f, {255, 255, 255}, true}},
        {"curves in rows", curves_in_rows(), {1.0f, 0.0f, {33, 40, 48}, true}},
    };
    const View view = View::of_window({{0, 0}, {100, 75}}, 200, std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference: the same picture with its curves cut a thousand
        // times finer than its pixel.
        Options exact = picture_options(Options{}, view);
        exact.tolerance = 0.001 / view.scale;
        const DisplayList reference = build_space(c.drawing, Space::model(), exact, false);
        const std::optional<Image> want = render(reference, view, c.style);
        const std::optional<Image> alone = render(curves_of(c.drawing, reference), view, c.style);
        ASSERT_TRUE(want && alone);
        const std::vector<bool> curves = golden::near_ink(*alone, c.style.background);
        const std::optional<Image> got =
            render(build_picture(c.drawing, Space::model(), Options{}, view).list, view, c.style);
        ASSERT_TRUE(got);
        EXPECT_TRUE(golden::matches_near_curves(*got, *want, curves, kCurveLevels));
    }
}

} // namespace
} // namespace zendral_render::raster

/*
 * Checks how a builder turns a shaped text run into primitives: strokes become polylines, and
 * glyph contours become filled triangles or, when filling is off, outline polylines. Glyphs with a
 * font record are drawn from a shared mesh placed by the glyph's matrix, and bare contours are
 * triangulated directly. Expected geometry is computed separately from the same run and transform,
 * then compared vertex by vertex or by area. When plotting, filled font glyphs also leave a text
 * record that refers to their primitive.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fill.hpp"
#include "glyph_fixture.hpp"
#include "text_mesh.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/shaped.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_render {
namespace {

using test::glyph_of;
using test::ring_area;
using test::triangle_area;
using zendral_model::HVal;
using zendral_fonts::Contour;
using zendral_fonts::Shaped;
using Pts = std::vector<Vec2>;

// A quarter turn, doubled, moved: glyphs that ignored any part of the
// context's transform would land elsewhere.
const Mat3 kTurn{{0, 2, -2, 0, 100, 50}};
// Height of a capital letter in drawing units, before the context's transform doubles it.
constexpr double kHeight = 2.5;

// The drawing is needed only by tests that depend on header variables; the others pass none.
Ctx ctx_at(const Mat3& m, const zendral_model::Drawing* d = nullptr) {
    Ctx c;
    c.transform = m;
    c.handle = Handle{0x2A};
    c.drawing = d;
    return c;
}

Ink red() {
    Ink i;
    i.rgb = {200, 10, 10};
    i.aci = 1;
    return i;
}

// Glyphs of DejaVu Sans laid out the way the shaper does it: capitals
// kHeight tall, the pen advancing from x0.
void add_glyphs(Shaped& run, const std::u32string& text, double x0 = 0.0) {
    // Contours and glyph record are made from the same x and scale, so a mesh placed by the record
    // must cover the contours. A space also gets a record and advances the pen.
    double x = x0;
    for (const char32_t ch : text) {
        const zendral_fonts::GlyphPtr o =
            zendral_fonts::ttf::outline(test::dejavu_sans(), zendral_fonts::GlyphKey::Char{ch});
        const double scale = kHeight / o->cap_height;
        run.push_glyph(zendral_fonts::ttf::place_glyph_at(*o->contours, x, 0.0, scale, 1.0, 0.0),
                       zendral_fonts::ttf::text_glyph_at(*o, ch, x, 0.0, scale, 1.0, 0.0));
        x += o->advance * scale;
    }
}

std::vector<Contour> square_at(double x) {
    // A closed ring of area 1 that repeats its first vertex at the end.
    return {{{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}, {x, 0}}};
}

// The returned view points into the list's own array, so it is valid only until that array grows.
// It suits primitives that index tris, and points_of suits the rest.
std::span<const Vec2> tris_of(const DisplayList& l, const DPrim& p) {
    return std::span<const Vec2>(l.tris).subspan(p.first, p.count);
}

std::span<const Vec2> points_of(const DisplayList& l, const DPrim& p) {
    return std::span<const Vec2>(l.points).subspan(p.first, p.count);
}

Pts mapped(const Mat3& m, std::span<const Vec2> pts) {
    Pts out;
    for (const Vec2 p : pts) out.push_back(m.apply(p));
    return out;
}

// The glyph's placement in output coordinates, as the builder must make it.
Mat3 placed(const Mat3& ctx, const zendral_fonts::TextGlyph& g) {
    // The glyph's matrix scales a whole em while mesh vertices count 1000 units to the em, hence
    // the division. The glyph's placement is applied first and the context's transform after it.
    return ctx.then_before(Mat3{{g.matrix[0] / 1000, g.matrix[1] / 1000, g.matrix[2] / 1000,
                                 g.matrix[3] / 1000, g.origin.x, g.origin.y}});
}

// Each stroke of the run becomes its own polyline, in order, sharing the run's ink, width and the
// context's handle.
TEST(BuilderShaped, StrokesBecomePolylinesWithTheRunsWidth) {
    Shaped run;
    run.polylines = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}, {2, 2}}};
    Builder b;
    b.shaped(ctx_at(kTurn), red(), run, 0.35f);

    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(l.prims[i].kind, kPolyline);
        EXPECT_EQ(l.prims[i].width, 0.35f);
        EXPECT_EQ(l.prims[i].handle, 0x2Au);
        EXPECT_EQ(l.prims[i].rgb, (std::array<std::uint8_t, 3>{200, 10, 10}));
        EXPECT_EQ(Pts(points_of(l, l.prims[i]).begin(), points_of(l, l.prims[i]).end()),
                  mapped(kTurn, run.polylines[i]));
    }
    EXPECT_TRUE(l.tris.empty());
}

TEST(BuilderShaped, FontGlyphsAreFilledFromTheirMeshUnderTheirPlacement) {
    Shaped run;
    // Starting at x = 3 instead of 0 makes a lost glyph origin visible.
    add_glyphs(run, U"OB", 3.0);
    ASSERT_EQ(run.glyphs.size(), 2u);
    Builder b;
    b.shaped(ctx_at(kTurn), red(), run, 0.35f);

    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const DPrim& p = l.prims[k];
        EXPECT_EQ(p.kind, kTris);
        EXPECT_EQ(p.handle, 0x2Au);
        // The run's 0.35 is a stroke width and must not reach filled glyphs.
        EXPECT_EQ(p.width, 0.0f);
        // The default options ask for full detail.
        const Mat3 t = placed(kTurn, run.glyphs[k]);
        // The mesh is requested with the four linear entries of the full placement, since the
        // detail depends on the final size on output and not on the position.
        const text::MeshPtr m = text::mesh(run.glyphs[k], {t.m[0], t.m[1], t.m[2], t.m[3]}, 0.0);
        EXPECT_EQ(text::detail_for({t.m[0], t.m[1], t.m[2], t.m[3]}, 0.0), text::Detail::full());
        EXPECT_EQ(Pts(tris_of(l, p).begin(), tris_of(l, p).end()), mapped(t, m->vertices));
        // The mesh covers what the shaper placed, scaled by the transform's
        // determinant (4).
        const double want = 4.0 * ring_area(run.glyph_fills[k]);
        // Comparing areas checks the mesh against the shaper's contours independently of how it
        // was triangulated. The tolerance is relative, as curves and meshes agree only closely.
        EXPECT_NEAR(triangle_area(tris_of(l, p)), want, want * 1e-5);
    }
    EXPECT_TRUE(l.points.empty());
    EXPECT_TRUE(l.texts.empty()); // not plotting
}

TEST(BuilderShaped, ContoursWithoutAGlyphRecordAreTriangulatedDirectly) {
    Shaped run;
    // Four entries are pushed but only three have contours, so fills and primitives do not share
    // an index: the last square is fill 3 and primitive 2.
    run.push_glyph(square_at(0), std::nullopt);
    add_glyphs(run, U"O", 2.0);
    run.push_glyph({}, std::nullopt); // nothing to fill, nothing drawn
    run.push_glyph(square_at(5), std::nullopt);
    Builder b;
    b.shaped(ctx_at(kTurn), red(), run, 0.0f);

    const DisplayList& l = b.list;
    ASSERT_EQ(l.prims.size(), 3u);
    // Triangulation happens in the run's coordinates and the mapping comes afterwards; the reverse
    // order could choose other diagonals.
    EXPECT_EQ(Pts(tris_of(l, l.prims[0]).begin(), tris_of(l, l.prims[0]).end()),
              mapped(kTurn, fill::triangulate_evenodd(square_at(0))));
    const double o_area = 4.0 * ring_area(run.glyph_fills[1]);
    EXPECT_NEAR(triangle_area(tris_of(l, l.prims[1])), o_area, o_area * 1e-5);
    EXPECT_EQ(Pts(tris_of(l, l.prims[2]).begin(), tris_of(l, l.prims[2]).end()),
              mapped(kTurn, fill::triangulate_evenodd(square_at(5))));
    for (const DPrim& p : l.prims) EXPECT_EQ(p.kind, kTris);
}

// A long line brings all its strokes at once: the vertex and primitive
// lists grow for it in one step, to its size, instead of doubling (and
// copying everything before it) again and again. Many short runs after it
// still grow the lists geometrically, a few moves for a thousand runs.
TEST(BuilderShaped, ListsGrowOnceForALongRunAndGeometricallyForManyShortOnes) {
    Shaped line;
    for (int i = 0; i < 5000; ++i)
        line.polylines.push_back({{i * 1.0, 0}, {i + 0.5, 1}, {i + 1.0, 0}});
    Builder b;
    b.shaped(ctx_at(kTurn), red(), line, 0.0f);
    // 5000 strokes of three vertices each.
    ASSERT_EQ(b.list.points.size(), 15000u);
    EXPECT_EQ(b.list.points.capacity(), 15000u);
    EXPECT_EQ(b.list.prims.capacity(), 5000u);

    Shaped word;
    word.polylines = {{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}};
    std::size_t moves = 0;
    for (int i = 0; i < 1000; ++i) {
        const Vec2* before = b.list.points.data();
        b.shaped(ctx_at(kTurn), red(), word, 0.0f);
        // A changed data pointer means the array was reallocated; the comparison adds 0 or 1.
        moves += b.list.points.data() != before;
    }
    EXPECT_EQ(b.list.points.size(), 19000u);
    // The short runs add 4 vertices each. Reserving the exact size for every run would reallocate
    // a thousand times, while doubling from 15000 gives 30000 in one step, enough for 19000.
    EXPECT_LE(moves, 2u);
}

TEST(BuilderShaped, TextFillAndTheFillOptionChooseBetweenFillsAndOutlines) {
    struct Case {
        const char* name;
        bool fill_option;
        std::optional<HVal> textfill; // none: not in the header
        bool filled;
    };
    // The fill option has the last word: when it is off, TEXTFILL 1 cannot turn filling on. When
    // it is on, only a value that reads as 0 after trimming or rounding gives outlines, and
    // missing or unreadable values keep the fill.
    const Case cases[] = {
        {"no TEXTFILL", true, std::nullopt, true},
        {"TEXTFILL 1", true, HVal{HVal::Int{1}}, true},
        {"TEXTFILL 0", true, HVal{HVal::Int{0}}, false},
        {"TEXTFILL \" 0 \"", true, HVal{HVal::Str{" 0 "}}, false},
        {"TEXTFILL 0.4 rounds to 0", true, HVal{HVal::Real{0.4}}, false},
        {"TEXTFILL 2.0", true, HVal{HVal::Real{2.0}}, true},
        {"unreadable TEXTFILL", true, HVal{HVal::Str{"off"}}, true},
        {"TEXTFILL a point", true, HVal{HVal::Point{}}, true},
        {"fills off", false, std::nullopt, false},
        {"fills off, TEXTFILL 1", false, HVal{HVal::Int{1}}, false},
    };
    Shaped run;
    run.polylines = {{{0, -1}, {4, -1}}}; // an underline
    add_glyphs(run, U"B");
    run.push_glyph(square_at(5), std::nullopt);

    for (const Case& c : cases) {
        zendral_model::Drawing d = zendral_model::Drawing::bare();
        // Removing the variable first makes the case without TEXTFILL independent of what a bare
        // drawing contains.
        d.header.remove("TEXTFILL");
        if (c.textfill) d.header.set("TEXTFILL", *c.textfill);
        Options o;
        o.fill = c.fill_option;
        Builder b(o);
        // Plotting is on in every case, so the empty text list for outlines shows that unfilled
        // glyphs leave no record.
        b.plot = true;
        b.shaped(ctx_at(kTurn, &d), red(), run, 0.5f);

        const DisplayList& l = b.list;
        ASSERT_FALSE(l.prims.empty()) << c.name;
        // The underline is a stroke, so it comes first and looks the same in every case.
        EXPECT_EQ(Pts(points_of(l, l.prims[0]).begin(), points_of(l, l.prims[0]).end()),
                  mapped(kTurn, run.polylines[0]))
            << c.name;
        if (c.filled) {
            ASSERT_EQ(l.prims.size(), 3u) << c.name;
            EXPECT_EQ(l.prims[1].kind, kTris) << c.name;
            EXPECT_EQ(l.prims[2].kind, kTris) << c.name;
            // Two glyphs are filled but only "B" has a font record; the square has none to report.
            EXPECT_EQ(l.texts.size(), 1u) << c.name;
            continue;
        }
        // Outlined: every ring of every glyph, in order, with the run's pen.
        std::vector<Pts> rings;
        // Holes are rings as well and get their own polylines, so the count follows rings and not
        // glyphs.
        for (const auto& fill : run.glyph_fills)
            for (const auto& ring : fill) rings.push_back(mapped(kTurn, ring));
        ASSERT_EQ(l.prims.size(), 1 + rings.size()) << c.name;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const DPrim& p = l.prims[1 + i];
            EXPECT_EQ(p.kind, kPolyline) << c.name;
            EXPECT_EQ(p.width, 0.5f) << c.name;
            EXPECT_EQ(Pts(points_of(l, p).begin(), points_of(l, p).end()), rings[i]) << c.name;
        }
        EXPECT_TRUE(l.tris.empty()) << c.name;
        EXPECT_TRUE(l.texts.empty()) << c.name;
    }
}

TEST(BuilderShaped, PlottingRecordsEachDrawnFontGlyphAsText) {
    Shaped run;
    run.polylines = {{{0, -1}, {9, -1}}};
    add_glyphs(run, U"O B");
    run.push_glyph(square_at(20), std::nullopt);
    ASSERT_EQ(run.glyphs.size(), 3u); // the space too, with no contours
    Builder b;
    b.plot = true;
    b.shaped(ctx_at(kTurn), red(), run, 0.0f);

    const DisplayList& l = b.list;
    // The underline, "O", "B" and the square; the space draws nothing.
    ASSERT_EQ(l.prims.size(), 4u);
    ASSERT_EQ(l.texts.size(), 2u);
    // Glyph records and primitives are numbered differently: the space takes record 1 without a
    // primitive, and the underline takes primitive 0.
    const std::size_t records[] = {0, 2}; // "O" and "B" in run.glyphs
    const std::uint32_t prims[] = {1, 2};
    for (std::size_t i = 0; i < 2; ++i) {
        const PlotText& t = l.texts[i];
        const zendral_fonts::TextGlyph& g = run.glyphs[records[i]];
        EXPECT_EQ(t.prim, prims[i]);
        EXPECT_EQ(t.vertices, l.prims[prims[i]].count);
        // The text's bounds are those of the drawn triangles, so they are in output coordinates.
        EXPECT_EQ(t.bounds, Bounds2::from_points(tris_of(l, l.prims[prims[i]])));
        EXPECT_EQ(t.font.get(), g.font.get());
        EXPECT_EQ(t.face, g.face_index);
        EXPECT_EQ(t.outline, g.fill_index);
        EXPECT_EQ(t.origin, kTurn.apply(g.origin));
        // Columns turned and doubled, still for a 1000-unit em.
        const double em = g.matrix[3];
        ASSERT_GT(em, 1.0);
        EXPECT_EQ(t.matrix, (std::array<double, 4>{0, 2 * em, -2 * em, 0}));
        EXPECT_EQ(t.ch, g.ch);
        EXPECT_EQ(t.gid, g.glyph_id);
    }
    EXPECT_EQ(l.texts[0].ch, U'O');
    EXPECT_EQ(l.texts[1].ch, U'B');
}

TEST(BuilderShaped, MeshDetailFollowsMinPatternButPlottingKeepsFullDetail) {
    Shaped run;
    add_glyphs(run, U"O");
    const zendral_fonts::TextGlyph& g = run.glyphs[0];
    const Mat3 t = placed(kTurn, g);
    const std::array<double, 4> lin{t.m[0], t.m[1], t.m[2], t.m[3]};
    // The expected count is taken from the mesh itself, and the check that it exceeds 6 makes full
    // detail distinguishable from the box, which is two triangles.
    const std::size_t full = text::mesh(g, lin, 0.0)->vertices.size();
    ASSERT_GT(full, 6u);
    // Half of min_pattern is the detail size; 5 output units is far more than
    // the whole glyph (1000 J is under 10), so the glyph becomes its box.
    ASSERT_EQ(text::detail_for(lin, 5.0), text::Detail::box());

    struct Case {
        const char* name;
        double min_pattern;
        bool plot;
        std::size_t vertices;
    };
    // The last two cases differ only in plotting: the same minimum pattern of 10 gives 6 vertices
    // on one and the full mesh on the other.
    const Case cases[] = {
        {"no minimum pattern", 0.0, false, full},
        {"large minimum pattern", 10.0, false, 6},
        {"large minimum pattern, plotting", 10.0, true, full},
    };
    for (const Case& c : cases) {
        Options o;
        o.min_pattern = c.min_pattern;
        Builder b(o);
        b.plot = c.plot;
        b.shaped(ctx_at(kTurn), red(), run, 0.0f);
        ASSERT_EQ(b.list.prims.size(), 1u) << c.name;
        EXPECT_EQ(b.list.prims[0].count, c.vertices) << c.name;
    }
}

} // namespace
} // namespace zendral_render

// Table drawing: fills, border lines and cell texts in the display list, in
// that order, with the colours and widths their cell styles give.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/table.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render::table {
namespace {

using zendral_model::CellBorder;
using zendral_model::CellStyle;
using zendral_model::EntityKind;
using zendral_model::HVal;
using zendral_model::Table;
using zendral_model::TableCell;
using zendral_model::TableStyle;

constexpr std::uint64_t kTableHandle = 0x77;

// The table entity in palette colour 3 at 0.35 mm.
Entity table_entity(Table t) {
    Entity e;
    e.handle = Handle{kTableHandle};
    e.common.color = Color::Index{3};
    e.common.lineweight = Lineweight::of_mm100(35);
    e.kind = EntityKind{std::move(t)};
    return e;
}

DisplayList draw_entity(const Drawing& d, const Entity& e, const Options& opts = {}) {
    Builder b(opts);
    entity_parts(b, Ctx::top(d, e.handle), e);
    return std::move(b.list);
}

std::array<std::uint8_t, 3> rgb_of(std::uint8_t index) {
    const zendral_color::Rgb c = zendral_color::palette()[index];
    return {c.r, c.g, c.b};
}

// One cell 0.1 wide and 1 high at (2, 3), filled in palette colour 8 by a
// "Data" style whose borders are given, holding `text`.
struct OneCell {
    Drawing d = Drawing::bare();
    Table t;

    explicit OneCell(CellBorder border = {}, std::string text = "AB") {
        TableStyle s;
        CellStyle data;
        data.fill = Color::Index{8};
        data.borders = {border, border, border, border, border, border};
        s.cellStyles = {data};
        d.table_styles = {s}; // in place of the bare drawing's "Standard"
        t.insert = {2, 3, 0};
        t.colWidths = {0.1};
        t.rowHeights = {1};
        t.cells = {{TableCell{std::move(text), {}, "", {}, {}}}};
    }
};

TEST(TableDraw, FillsThenLinesThenTextsInTheirColours) {
    const OneCell f;
    const DisplayList l = draw_entity(f.d, table_entity(f.t));
    ASSERT_GT(l.prims.size(), 5u);

    // The fill: two triangles over the cell, in its own colour.
    const DPrim& fill = l.prims[0];
    EXPECT_EQ(fill.kind, kTris);
    EXPECT_EQ(fill.handle, kTableHandle);
    EXPECT_EQ(fill.rgb, rgb_of(8));
    ASSERT_EQ(fill.count, 6u);
    const std::vector<Vec2> tris(l.tris.begin() + fill.first, l.tris.begin() + fill.first + 6);
    EXPECT_EQ(tris, (std::vector<Vec2>{{2, 2}, {2.1, 2}, {2.1, 3}, {2, 2}, {2.1, 3}, {2, 3}}));

    // The four borders, ByBlock: the entity's colour and width.
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(l.prims[i].kind, kPolyline) << i;
        EXPECT_EQ(l.prims[i].count, 2u) << i;
        EXPECT_EQ(l.prims[i].rgb, rgb_of(3)) << i;
        EXPECT_FLOAT_EQ(l.prims[i].width, 0.35f) << i;
    }

    // The text after them, exactly as a multiline text of the cell's
    // contents at its attachment point would draw.
    const TableGeom g = table_geometry(f.d, f.t);
    ASSERT_EQ(g.texts.size(), 1u);
    zendral_model::MText m;
    m.insert = {g.texts[0].pos.x, g.texts[0].pos.y, 0};
    m.height = g.texts[0].height;
    m.attach = g.texts[0].align;
    m.style = "Standard";
    m.contents = "AB";
    Builder want;
    Ink green;
    green.rgb = zendral_color::palette()[3];
    green.aci = 3;
    mtext(want, Ctx::top(f.d, Handle{kTableHandle}), m, green, 0.35f);
    ASSERT_FALSE(want.list.prims.empty());
    ASSERT_EQ(l.prims.size(), 5 + want.list.prims.size());
    for (std::size_t i = 0; i < want.list.prims.size(); ++i) {
        const DPrim& got = l.prims[5 + i];
        const DPrim& exp = want.list.prims[i];
        EXPECT_EQ(got.kind, exp.kind);
        EXPECT_EQ(got.rgb, exp.rgb);
        EXPECT_EQ(got.count, exp.count);
        const auto& src = got.kind == kTris ? l.tris : l.points;
        const auto& ref = exp.kind == kTris ? want.list.tris : want.list.points;
        for (std::uint32_t k = 0; k < exp.count; ++k) {
            EXPECT_NEAR(src[got.first + k].x, ref[exp.first + k].x, 1e-12);
            EXPECT_NEAR(src[got.first + k].y, ref[exp.first + k].y, 1e-12);
        }
    }
}

TEST(TableDraw, ParagraphsInANarrowCellAreNotWrapped) {
    // Two paragraphs of several words in a cell 0.1 wide: two lines, each
    // far wider than the cell.
    const OneCell f({}, "many words in one line\\Pand a second one");
    const DisplayList l = draw_entity(f.d, table_entity(f.t));
    Bounds2 text;
    for (std::size_t i = 5; i < l.prims.size(); ++i) {
        const DPrim& p = l.prims[i];
        const auto& src = p.kind == kTris ? l.tris : l.points;
        for (std::uint32_t k = 0; k < p.count; ++k) text.add(src[p.first + k]);
    }
    ASSERT_TRUE(text.is_valid());
    EXPECT_GT(text.width(), 1.0);
    // 0.18 high text: two lines stay well under four lines' height.
    EXPECT_LT(text.height(), 4 * 0.18 * 1.7);
    EXPECT_GT(text.height(), 0.18 * 1.5);
}

TEST(TableDraw, BorderColoursAndWidths) {
    struct Case {
        const char* what;
        CellBorder border;
        std::optional<HVal> lwdefault;
        std::array<std::uint8_t, 3> rgb;
        bool fg;
        float width;
    };
    const Color white = Color::Index{7};
    const Color red = Color::Index{1};
    const Color teal = Color::True{{0, 128, 128}};
    const Case cases[] = {
        {"ByBlock: the entity's",
         {true, Color::ByBlock{}, Lineweight::by_block()},
         {},
         rgb_of(3),
         false,
         0.35f},
        {"ByLayer: the entity's",
         {true, Color::ByLayer{}, Lineweight::by_layer()},
         {},
         rgb_of(3),
         false,
         0.35f},
        {"index 7 is marked", {true, white, Lineweight::of_mm100(70)}, {}, rgb_of(7), true, 0.7f},
        {"true colour", {true, teal, Lineweight::of_mm100(0)}, {}, {0, 128, 128}, false, 0.0f},
        {"Default with LWDEFAULT 50",
         {true, red, Lineweight::default_weight()},
         HVal{HVal::Int{50}},
         rgb_of(1),
         false,
         0.5f},
        {"Default with LWDEFAULT 211",
         {true, red, Lineweight::default_weight()},
         HVal{HVal::Int{211}},
         rgb_of(1),
         false,
         2.11f},
        {"Default with LWDEFAULT 300",
         {true, red, Lineweight::default_weight()},
         HVal{HVal::Int{300}},
         rgb_of(1),
         false,
         0.25f},
        {"Default with LWDEFAULT -3",
         {true, red, Lineweight::default_weight()},
         HVal{HVal::Int{-3}},
         rgb_of(1),
         false,
         0.25f},
        {"Default without LWDEFAULT",
         {true, red, Lineweight::default_weight()},
         {},
         rgb_of(1),
         false,
         0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneCell f(c.border, "");
        if (c.lwdefault) f.d.header.set("LWDEFAULT", *c.lwdefault);
        Options no_fill;
        no_fill.fill = false;
        const DisplayList l = draw_entity(f.d, table_entity(f.t), no_fill);
        ASSERT_EQ(l.prims.size(), 4u);
        for (const DPrim& p : l.prims) {
            EXPECT_EQ(p.kind, kPolyline);
            EXPECT_EQ(p.rgb, c.rgb);
            EXPECT_EQ(p.fg, c.fg);
            EXPECT_FLOAT_EQ(p.width, c.width);
        }
    }
}

TEST(TableDraw, OptionsLeaveOutFillsTextsOrLineweights) {
    const OneCell f({true, Color::Index{1}, Lineweight::of_mm100(100)});
    const Entity e = table_entity(f.t);
    const DisplayList all = draw_entity(f.d, e);
    ASSERT_GT(all.prims.size(), 5u);

    Options no_fill;
    no_fill.fill = false;
    const DisplayList nf = draw_entity(f.d, e, no_fill);
    ASSERT_EQ(nf.prims.size(), all.prims.size() - 1);
    EXPECT_EQ(nf.prims[0].kind, kPolyline);
    EXPECT_TRUE(nf.tris.empty()); // stroke-font text brings no triangles

    Options no_text;
    no_text.text = false;
    const DisplayList nt = draw_entity(f.d, e, no_text);
    ASSERT_EQ(nt.prims.size(), 5u);
    EXPECT_EQ(nt.prims[0].kind, kTris);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(nt.prims[i].width, 1.0f);

    Options thin;
    thin.lineweights = false;
    thin.text = false;
    const DisplayList nl = draw_entity(f.d, e, thin);
    ASSERT_EQ(nl.prims.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(nl.prims[i].width, 0.0f);
}

TEST(TableDraw, HugeTableDrawsItsOutlineInTheEntitysColourAndWidth) {
    Table t;
    t.colWidths.assign(1001, 1.0);
    t.rowHeights.assign(1000, 1.0);
    const DisplayList l = draw_entity(Drawing::bare(), table_entity(t));
    ASSERT_EQ(l.prims.size(), 4u);
    for (const DPrim& p : l.prims) {
        EXPECT_EQ(p.kind, kPolyline);
        EXPECT_EQ(p.rgb, rgb_of(3));
        EXPECT_FLOAT_EQ(p.width, 0.35f);
    }
    EXPECT_EQ(l.bounds.min, (Vec2{0, -1000}));
    EXPECT_EQ(l.bounds.max, (Vec2{1001, 0}));
}

// A table of `rows` x `cols` cells 2.5 wide and 0.42 high, each holding a
// number, in the bare drawing's stroke font.
Table numbered(std::size_t rows, std::size_t cols) {
    Table t;
    t.colWidths.assign(cols, 2.5);
    t.rowHeights.assign(rows, 0.42);
    t.cells.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        t.cells[r].resize(cols);
        for (std::size_t c = 0; c < cols; ++c) t.cells[r][c].text = std::to_string(r * cols + c);
    }
    return t;
}

// What the canvas builds for a view `view` wide around `centre`, 1000
// pixels across.
Options canvas_view(Vec2 centre, double view) {
    Options o;
    o.window = Bounds2{centre - Vec2{view, view}, centre + Vec2{view, view}};
    o.tolerance = view / 1000.0;
    o.min_pattern = 2.0 * view / 1000.0;
    return o;
}

TEST(TableDraw, TextsTooSmallToReadAreBarsJoinedAlongTheirRow) {
    // 90,000 cells. Three pixels a cell: each text, below a pixel, is one
    // bar of its own; at thirty cells a pixel the bars of a row join.
    const Drawing d = Drawing::bare();
    const Table t = numbered(300, 300);
    struct Case {
        double view;
        std::size_t bars;
    };
    for (const Case c : {Case{800.0, 90'000}, Case{80'000.0, 300}}) {
        const DisplayList l = draw_entity(d, table_entity(t), canvas_view({375, -63}, c.view));
        std::size_t lines = 0;
        std::size_t bars = 0;
        for (const DPrim& p : l.prims) (p.kind == kPolyline ? lines : bars) += 1;
        EXPECT_EQ(lines, 301u + 301u) << c.view; // the borders, one line per boundary
        EXPECT_EQ(bars, c.bars) << c.view;
        EXPECT_EQ(l.tris.size(), 6 * c.bars) << c.view;
    }
}

TEST(TableDraw, ZoomedInOnlyTheTextsInTheViewAreLaidOut) {
    const Drawing d = Drawing::bare();
    const Table t = numbered(300, 300);
    // Ten cells across around cell (150, 150): its texts show their letters.
    const Vec2 centre{150 * 2.5, -150 * 0.42};
    const DisplayList zoomed = draw_entity(d, table_entity(t), canvas_view(centre, 12.5));
    std::size_t strokes = 0;
    for (const DPrim& p : zoomed.prims) strokes += p.kind == kPolyline ? 1 : 0;
    // The 600 or so cells in view have a few thousand strokes; all 90,000
    // texts would have hundreds of thousands.
    EXPECT_GT(strokes, 602u + 1000u);
    EXPECT_LT(strokes, 602u + 20'000u);

}

TEST(TableDraw, ATextReachingIntoTheViewFromOutsideIsDrawn) {
    // A right-aligned text in a cell right of the view whose letters run
    // left into it: laid out, not left out by its anchor.
    OneCell f({}, "WWWWWWWWWWWWWWWWWWWW");
    f.d.table_styles[0].cellStyles[0].align = 3;
    f.t.colWidths = {1.0};
    f.t.insert = {100, 3, 0};
    const Bounds2 left_of_cell{{90, 0}, {98, 4}};
    Options o;
    o.window = left_of_cell;
    o.min_pattern = 0.001;
    const DisplayList l = draw_entity(f.d, table_entity(f.t), o);
    bool letters_in_view = false;
    for (const DPrim& p : l.prims) {
        if (p.kind != kPolyline) continue;
        for (std::uint32_t i = p.first; i < p.first + p.count; ++i)
            letters_in_view = letters_in_view || (l.points[i].x > 90 && l.points[i].x < 98);
    }
    EXPECT_TRUE(letters_in_view);
}

} // namespace
} // namespace zendral_render::table

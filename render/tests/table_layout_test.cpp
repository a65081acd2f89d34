// Table layout: cell regions and their styles, fills, border lines and how
// they join, text positions and heights, the outline of huge tables, and the
// parts of broken tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/table_break.hpp"
#include "zendral_model/table_geometry.hpp"
#include "zendral_render/table.hpp"

#include "render_test_support.hpp"

namespace zendral_render::table {
namespace {

using zendral_model::CellBorder;
using zendral_model::CellStyle;
using zendral_model::Drawing;
using zendral_model::Table;
using zendral_model::TableCell;
using zendral_model::TableStyle;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;

const Color kByBlock = Color::ByBlock{};
const Lineweight kLwByBlock = Lineweight::by_block();

std::string show(Vec2 p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ")";
    return s.str();
}

std::string show(const TableLine& l) {
    return show(l.a) + "-" + show(l.b) + " " + l.color.name() + " " + l.lineweight.debug();
}

bool near(Vec2 a, Vec2 b) {
    return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9;
}

testing::AssertionResult same_lines(const std::vector<TableLine>& got,
                                    const std::vector<TableLine>& want) {
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i)
        ok = near(got[i].a, want[i].a) && near(got[i].b, want[i].b) &&
             got[i].color == want[i].color && got[i].lineweight == want[i].lineweight;
    if (ok) return testing::AssertionSuccess();
    std::string text = "got:\n";
    for (const TableLine& l : got) text += "  " + show(l) + "\n";
    text += "want:\n";
    for (const TableLine& l : want) text += "  " + show(l) + "\n";
    return testing::AssertionFailure() << text;
}

void expect_text(const TableText& got, const TableText& want) {
    SCOPED_TRACE("text \"" + want.text + "\"");
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.col, want.col);
    EXPECT_TRUE(near(got.pos, want.pos)) << show(got.pos) << " want " << show(want.pos);
    EXPECT_NEAR(got.height, want.height, 1e-12);
    EXPECT_EQ(got.color, want.color);
    EXPECT_EQ(got.align, want.align);
}

TableLine line(Vec2 a, Vec2 b, Color color = kByBlock, Lineweight lw = kLwByBlock) {
    return TableLine{a, b, color, lw};
}

// A table of the given size whose cells hold no text.
Table grid(std::vector<double> widths, std::vector<double> heights) {
    Table t;
    t.colWidths = std::move(widths);
    t.rowHeights = std::move(heights);
    t.cells.assign(t.rowHeights.size(), std::vector<TableCell>(t.colWidths.size()));
    return t;
}

CellStyle cell_style(std::string name, std::optional<Color> fill = std::nullopt) {
    CellStyle s;
    s.name = std::move(name);
    s.fill = fill;
    return s;
}

void set_borders(CellStyle& s, const CellBorder& b) {
    s.borders = {b, b, b, b, b, b};
}

// ---- a hand-worked table --------------------------------------------------

// A parts list at (10, 20): columns 2 and 3 wide, a title row 1 high over
// both columns, a header row and a data row 0.5 high. The table style's
// header is filled and bordered in red, 0.5 mm; the table's text height is
// twice the style's, so heights and margins double.
struct PartsList {
    Drawing d = Drawing::bare();
    Table t = grid({2.0, 3.0}, {1.0, 0.5, 0.5});

    PartsList() {
        TableStyle s;
        s.name = "Grid";
        s.textHeight = 0.2;
        s.margin = 0.05;
        CellStyle header = cell_style("Header", Color::Index{8});
        header.textHeight = 0.2;
        header.marginH = 0.05;
        header.marginV = 0.05;
        header.align = 5;
        header.textStyle = "Bold";
        header.textColor = Color::Index{3};
        set_borders(header, CellBorder{true, Color::Index{1}, Lineweight::of_mm100(50)});
        s.cellStyles = {header};
        d.table_styles.push_back(s);

        t.insert = {10.0, 20.0, 0.0};
        t.style = "grid"; // found ignoring case
        t.textHeight = 0.4;
        t.title = true;
        t.header = true;
        t.cells[0][0] = TableCell{"Parts", std::pair{1u, 2u}, "", std::nullopt, std::nullopt};
        t.cells[1][0].text = "Name";
        t.cells[1][1].text = "Qty";
        t.cells[2][0].text = "Bolt";
        t.cells[2][1].text = "12";
        t.cells[2][1].textHeight = 0.15;
    }
};

TEST(TableLayout, HandWorkedTableWithTitleHeaderAndFilledHeader) {
    const PartsList f;
    const TableGeom g = layout(f.d, f.t);

    // The two header cells, bottom-left corner first, counter-clockwise.
    ASSERT_EQ(g.fills.size(), 2u);
    const std::array<Vec2, 4> left{Vec2{10, 18.5}, Vec2{12, 18.5}, Vec2{12, 19}, Vec2{10, 19}};
    const std::array<Vec2, 4> right{Vec2{12, 18.5}, Vec2{15, 18.5}, Vec2{15, 19}, Vec2{12, 19}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(g.fills[0].corners[i], left[i])) << i;
        EXPECT_TRUE(near(g.fills[1].corners[i], right[i])) << i;
    }
    EXPECT_EQ(g.fills[0].color, Color{Color::Index{8}});

    // Rows boundaries first, top to bottom, each run of equal borders one
    // line; then column boundaries left to right, split where the style of
    // the border changes, and nothing inside the merged title.
    const Color red = Color::Index{1};
    const Lineweight half = Lineweight::of_mm100(50);
    EXPECT_TRUE(same_lines(g.lines, {
                                        line({10, 20}, {15, 20}),
                                        line({10, 19}, {15, 19}, red, half),
                                        line({10, 18.5}, {15, 18.5}),
                                        line({10, 18}, {15, 18}),
                                        line({10, 20}, {10, 19}),
                                        line({10, 19}, {10, 18.5}, red, half),
                                        line({10, 18.5}, {10, 18}),
                                        line({12, 19}, {12, 18.5}, red, half),
                                        line({12, 18.5}, {12, 18}),
                                        line({15, 20}, {15, 19}),
                                        line({15, 19}, {15, 18.5}, red, half),
                                        line({15, 18.5}, {15, 18}),
                                    }));

    // Title: built-in, 1.4 times the style height, centred over the merge;
    // header: the stored style, centred; data: middle left after the margin,
    // the cell's own height scaled as well.
    ASSERT_EQ(g.texts.size(), 5u);
    expect_text(g.texts[0], {"Standard", "Parts", 0, 0, {12.5, 19.5}, 0.2 * 1.4 * 2, kByBlock, 5});
    expect_text(g.texts[1], {"Bold", "Name", 1, 0, {11, 18.75}, 0.4, Color::Index{3}, 5});
    expect_text(g.texts[2], {"Bold", "Qty", 1, 1, {13.5, 18.75}, 0.4, Color::Index{3}, 5});
    expect_text(g.texts[3], {"Standard", "Bolt", 2, 0, {10.1, 18.25}, 0.4, kByBlock, 4});
    expect_text(g.texts[4], {"Standard", "12", 2, 1, {12.1, 18.25}, 0.3, kByBlock, 4});
}

TEST(TableLayout, WithoutBreaksTheGeometryIsTheLayout) {
    const PartsList f;
    EXPECT_EQ(table_geometry(f.d, f.t), layout(f.d, f.t));
}

// ---- grid, styles and scale -----------------------------------------------

TEST(TableLayout, EdgesSumFiniteValuesUpToTheCount) {
    EXPECT_EQ(edges({1, kInf, kNaN, -2, 3}, 10), (std::vector<double>{0, 1, 1, 1, -1, 2}));
    EXPECT_EQ(edges({1, 2, 3}, 2), (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(edges({}, 5), (std::vector<double>{0}));
}

TEST(TableLayout, NonFiniteWidthIsZeroAndNegativeMovesLaterEdgesLeft) {
    const Table t = grid({1, kNaN, 2, -0.5, 1}, {1});
    const TableGeom g = layout(Drawing::bare(), t);
    // Vertical lines stand at x = 0, 1, 1, 3, 2.5, 3.5: one per column edge.
    std::vector<double> xs;
    for (const TableLine& l : g.lines)
        if (l.a.x == l.b.x) xs.push_back(l.a.x);
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 1, 3, 2.5, 3.5}));
}

TEST(TableLayout, TablesWithoutRowsOrColumnsAreEmpty) {
    Table no_cols = grid({}, {1, 1});
    no_cols.cells = {{TableCell{"a", {}, "", {}, {}}}};
    EXPECT_EQ(layout(Drawing::bare(), no_cols), TableGeom{});
    EXPECT_EQ(table_geometry(Drawing::bare(), grid({1, 2}, {})), TableGeom{});
}

TEST(TableLayout, MissingTableStyleIsStandard) {
    Drawing d = Drawing::bare();
    TableStyle other;
    other.name = "Other";
    other.textHeight = 0.5;
    d.table_styles.push_back(other);
    Table t;
    t.style = "nowhere";
    const TableStyle s = table_style_of(d, t);
    EXPECT_EQ(s.name, "Standard");
    EXPECT_EQ(s.textHeight, 0.18);
    EXPECT_EQ(s.margin, 0.06);
    EXPECT_TRUE(s.title && s.header && s.cellStyles.empty());
    t.style = "OTHER";
    EXPECT_EQ(table_style_of(d, t).textHeight, 0.5);
}

TEST(TableLayout, ScaleAndCellHeightsFallBackWhenUnusable) {
    struct Case {
        const char* what;
        double table_height;
        double style_height;
        std::optional<double> cell_height;
        double want;
    };
    const Case cases[] = {
        {"scaled style height", 0.36, 0.18, std::nullopt, 0.36},
        {"cell height scaled", 0.36, 0.18, 0.25, 0.5},
        {"table height 0: scale 1", 0.0, 0.18, std::nullopt, 0.18},
        {"style height 0: scale 1", 0.5, 0.0, std::nullopt, 0.0},
        {"negative table height: scale 1", -1.0, 0.18, 0.1, 0.1},
        {"cell height 0", 0.18, 0.18, 0.0, 0.18},
        {"negative cell height", 0.18, 0.18, -2.0, 0.18},
        {"NaN cell height", 0.18, 0.18, kNaN, 0.18},
        {"infinite cell height", 0.18, 0.18, kInf, 0.18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::bare();
        TableStyle s;
        s.name = "S";
        s.textHeight = c.style_height;
        d.table_styles.push_back(s);
        Table t = grid({1}, {1});
        t.style = "S";
        t.textHeight = c.table_height;
        t.cells[0][0].text = "x";
        t.cells[0][0].textHeight = c.cell_height;
        const TableGeom g = layout(d, t);
        ASSERT_EQ(g.texts.size(), 1u);
        EXPECT_NEAR(g.texts[0].height, c.want, 1e-12);
    }
}

TEST(TableLayout, TextPositionFollowsTheAlignment) {
    // One cell 4 x 2 at the origin; margins 0.06 each.
    struct Case {
        std::uint8_t align;
        std::uint8_t want_align;
        Vec2 want;
    };
    const Case cases[] = {
        {0, 1, {0.06, -0.06}}, {1, 1, {0.06, -0.06}},  {2, 2, {2, -0.06}},
        {3, 3, {3.94, -0.06}}, {4, 4, {0.06, -1}},     {5, 5, {2, -1}},
        {6, 6, {3.94, -1}},    {7, 7, {0.06, -1.94}},  {8, 8, {2, -1.94}},
        {9, 9, {3.94, -1.94}}, {12, 9, {3.94, -1.94}}, {255, 9, {3.94, -1.94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("align " + std::to_string(c.align));
        Drawing d = Drawing::bare();
        TableStyle s;
        CellStyle data = cell_style("Data");
        data.align = c.align;
        s.cellStyles = {data};
        d.table_styles = {s}; // in place of the bare drawing's "Standard"
        Table t = grid({4}, {2});
        t.cells[0][0].text = "x";
        const TableGeom g = layout(d, t);
        ASSERT_EQ(g.texts.size(), 1u);
        EXPECT_EQ(g.texts[0].align, c.want_align);
        EXPECT_TRUE(near(g.texts[0].pos, c.want)) << show(g.texts[0].pos);
    }
}

TEST(TableLayout, StyleNamesResolveOnceIgnoringCaseAndBlanks) {
    // A filled "Header" style with red inner verticals; one cell names it
    // " header " and the other takes it from its row: the same style entry,
    // so the line between them is the inner border.
    Drawing d = Drawing::bare();
    TableStyle s;
    CellStyle header = cell_style("Header", Color::Index{2});
    header.borders.insideV.color = Color::Index{1};
    s.cellStyles = {header};
    d.table_styles = {s}; // in place of the bare drawing's "Standard"
    Table t = grid({1, 1}, {1});
    t.cells[0][0].style = " header\t";
    t.rowStyles = {"  HEADER "};
    const TableGeom g = layout(d, t);
    ASSERT_EQ(g.fills.size(), 2u);
    EXPECT_EQ(g.fills[1].color, Color{Color::Index{2}});
    EXPECT_TRUE(same_lines(g.lines, {
                                        line({0, 0}, {2, 0}),
                                        line({0, -1}, {2, -1}),
                                        line({0, 0}, {0, -1}),
                                        line({1, 0}, {1, -1}, Color::Index{1}),
                                        line({2, 0}, {2, -1}),
                                    }));
}

TEST(TableLayout, EmptyTableTakesTitleHeaderAndDataFromItsFlags) {
    // Three rows, two columns, no cells: each row its own style, told apart
    // by a fill of its own; the borders between rows come from the lower row.
    Drawing d = Drawing::bare();
    TableStyle s;
    CellStyle title = cell_style("Title", Color::Index{1});
    CellStyle header = cell_style("Header", Color::Index{2});
    CellStyle data = cell_style("Data", Color::Index{3});
    title.borders.bottom.color = Color::Index{4}; // never drawn: the lower top wins
    header.borders.top.color = Color::Index{5};
    s.cellStyles = {title, header, data};
    d.table_styles = {s}; // in place of the bare drawing's "Standard"
    Table t;
    t.colWidths = {1, 1};
    t.rowHeights = {1, 1, 1};
    t.title = true;
    t.header = true;
    const TableGeom g = layout(d, t);
    std::vector<Color> fills;
    for (const TableFill& f : g.fills) fills.push_back(f.color);
    EXPECT_EQ(fills, (std::vector<Color>{Color::Index{1}, Color::Index{1}, Color::Index{2},
                                         Color::Index{2}, Color::Index{3}, Color::Index{3}}));
    EXPECT_TRUE(g.texts.empty());
    ASSERT_GE(g.lines.size(), 2u);
    EXPECT_TRUE(same_lines({g.lines[1]}, {line({0, -1}, {2, -1}, Color::Index{5})}));

    // Without a title row, the first row is the header.
    t.title = false;
    const TableGeom h = layout(d, t);
    ASSERT_EQ(h.fills.size(), 6u);
    EXPECT_EQ(h.fills[0].color, Color{Color::Index{2}});
    EXPECT_EQ(h.fills[2].color, Color{Color::Index{3}});
}

TEST(TableLayout, BorderBetweenStylesNeedsBothFacingSides) {
    struct Case {
        const char* what;
        bool upper_bottom;
        bool lower_top;
        bool drawn;
    };
    const Case cases[] = {
        {"both visible", true, true, true},
        {"upper bottom hidden", false, true, false},
        {"lower top hidden", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d = Drawing::bare();
        TableStyle s;
        CellStyle upper = cell_style("Upper");
        CellStyle lower = cell_style("Lower");
        upper.borders.bottom = {c.upper_bottom, Color::Index{1}, Lineweight::of_mm100(100)};
        lower.borders.top = {c.lower_top, Color::Index{2}, Lineweight::of_mm100(30)};
        s.cellStyles = {upper, lower};
        d.table_styles = {s}; // in place of the bare drawing's "Standard"
        Table t = grid({1}, {1, 1});
        t.rowStyles = {"Upper", "Lower"};
        const TableGeom g = layout(d, t);
        bool found = false;
        for (const TableLine& l : g.lines) {
            if (l.a.y != -1 || l.b.y != -1) continue;
            found = true;
            EXPECT_EQ(l.color, Color{Color::Index{2}});
            EXPECT_EQ(l.lineweight, Lineweight::of_mm100(30));
        }
        EXPECT_EQ(found, c.drawn);
    }
}

// ---- merges ---------------------------------------------------------------

TEST(TableLayout, EqualBordersJoinAndAMergeSplitsTheLineBelowIt) {
    Table t = grid({1, 1, 1, 1}, {1, 1, 1});
    const TableGeom plain = layout(Drawing::bare(), t);
    ASSERT_FALSE(plain.lines.empty());
    EXPECT_TRUE(same_lines({plain.lines[0]}, {line({0, 0}, {4, 0})}));

    t.cells[0][1].merged = std::pair{2u, 1u};
    const TableGeom g = layout(Drawing::bare(), t);
    EXPECT_TRUE(same_lines(std::vector<TableLine>(g.lines.begin(), g.lines.begin() + 5),
                           {
                               line({0, 0}, {4, 0}),
                               line({0, -1}, {1, -1}),
                               line({2, -1}, {4, -1}),
                               line({0, -2}, {4, -2}),
                               line({0, -3}, {4, -3}),
                           }));
    // The boundary between the merge's two rows is absent from the vertical
    // lines as well: columns 1 and 2 run unbroken beside it.
    EXPECT_TRUE(same_lines(std::vector<TableLine>(g.lines.begin() + 5, g.lines.end()),
                           {
                               line({0, 0}, {0, -3}),
                               line({1, 0}, {1, -3}),
                               line({2, 0}, {2, -3}),
                               line({3, 0}, {3, -3}),
                               line({4, 0}, {4, -3}),
                           }));
}

TEST(TableLayout, MergeSpansOfZeroCountAsOneAndLongOnesAreClipped) {
    Drawing d = Drawing::bare();
    TableStyle s;
    s.cellStyles = {cell_style("Data", Color::Index{9})};
    d.table_styles = {s}; // in place of the bare drawing's "Standard"

    Table zero = grid({1, 1}, {1, 1});
    zero.cells[0][0].merged = std::pair{0u, 0u};
    zero.cells[0][0].text = "z";
    const TableGeom gz = layout(d, zero);
    EXPECT_EQ(gz.fills.size(), 4u);
    ASSERT_EQ(gz.texts.size(), 1u);
    EXPECT_TRUE(near(gz.texts[0].pos, {0.06, -0.5}));

    Table wide = grid({1, 2}, {1, 1});
    wide.cells[1][0].merged = std::pair{5u, 7u};
    wide.cells[1][0].text = "w";
    const TableGeom gw = layout(d, wide);
    ASSERT_EQ(gw.fills.size(), 3u);
    const std::array<Vec2, 4> want{Vec2{0, -2}, Vec2{3, -2}, Vec2{3, -1}, Vec2{0, -1}};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(gw.fills[2].corners[i], want[i])) << i;
    EXPECT_EQ(table_covered(wide), (std::vector<std::vector<bool>>{{false, false}, {false, true}}));
}

TEST(TableLayout, CellCoveredByAMergeInsideAnotherMergeHasNoOwner) {
    // (0,0) spans 2 x 2; (1,1), hidden under it, still spans 2 x 2 and so
    // hides (1,2), (2,1) and (2,2), which no visible region takes in.
    Drawing d = Drawing::bare();
    TableStyle s;
    s.cellStyles = {cell_style("Data", Color::Index{9})};
    d.table_styles = {s}; // in place of the bare drawing's "Standard"
    Table t = grid({1, 1, 1}, {1, 1, 1});
    for (auto& row : t.cells)
        for (TableCell& c : row) c.text = "x";
    t.cells[0][0].merged = std::pair{2u, 2u};
    t.cells[1][1].merged = std::pair{2u, 2u};
    const TableGeom g = layout(d, t);
    EXPECT_EQ(g.fills.size(), 3u);
    ASSERT_EQ(g.texts.size(), 3u);
    EXPECT_EQ((std::pair{g.texts[1].row, g.texts[1].col}),
              (std::pair<std::size_t, std::size_t>{0, 2}));
    EXPECT_EQ((std::pair{g.texts[2].row, g.texts[2].col}),
              (std::pair<std::size_t, std::size_t>{2, 0}));
    // Beside the ownerless cells only their neighbours' own sides show: the
    // bottom row's line stops after the cell (2,0), and the right edge stops
    // after the cell (0,2).
    bool bottom_stops = false;
    bool right_stops = false;
    for (const TableLine& l : g.lines) {
        if (l.a.y == -3 && l.b.y == -3) bottom_stops = near(l.a, {0, -3}) && near(l.b, {1, -3});
        if (l.a.x == 3 && l.b.x == 3) right_stops = near(l.a, {3, 0}) && near(l.b, {3, -1});
    }
    EXPECT_TRUE(bottom_stops);
    EXPECT_TRUE(right_stops);
}

TEST(TableLayout, CoveredCellsOfOverlappingMerges) {
    // (0,1) spans 2 x 2 and (1,0), outside it, spans 2 x 2 too: (1,1) lies
    // under both. (2,2) is merged over nothing but itself.
    Table t = grid({1, 1, 1}, {1, 1, 1});
    t.cells[0][1].merged = std::pair{2u, 2u};
    t.cells[1][0].merged = std::pair{2u, 2u};
    t.cells[2][2].merged = std::pair{1u, 1u};
    EXPECT_EQ(table_covered(t), (std::vector<std::vector<bool>>{
                                    {false, false, true},
                                    {false, true, true},
                                    {true, true, false},
                                }));
}

TEST(TableLayout, EveryCellMergedOverTheWholeGridIsCoveredButTheFirst) {
    // A million ranges that each reach over the rest of the grid: marking
    // them one by one would take years.
    Table t;
    t.colWidths.assign(1000, 1.0);
    t.rowHeights.assign(1000, 1.0);
    t.cells.assign(1000, std::vector<TableCell>(1000));
    for (auto& row : t.cells)
        for (TableCell& c : row) c.merged = std::pair{4'000'000'000u, 4'000'000'000u};
    const std::vector<std::vector<bool>> covered = table_covered(t);
    ASSERT_EQ(covered.size(), 1000u);
    std::size_t hidden = 0;
    for (const auto& row : covered)
        for (bool c : row) hidden += c ? 1 : 0;
    EXPECT_FALSE(covered[0][0]);
    EXPECT_EQ(hidden, 999'999u);
}

TEST(TableLayout, OverlappingRegionsOfAStaircaseAreOwnedOnce) {
    // A staircase of merges, each from the diagonal to the bottom right
    // corner: none lies under another, yet each region overlaps all later
    // ones. The first region takes every cell it reaches.
    Table small = grid({1, 1, 1}, {1, 1, 1});
    small.cells[0][2].merged = std::pair{3u, 1u};
    small.cells[1][1].merged = std::pair{2u, 2u};
    small.cells[2][0].merged = std::pair{1u, 3u};
    Drawing d = Drawing::bare();
    const TableGeom g = layout(d, small);
    // Six regions: (0,0), (0,1), the column (0,2), (1,0), (1,1) less the
    // column, and (2,0) less what the others took. No line runs between two
    // cells of the column (0,2).
    for (const TableLine& l : g.lines)
        EXPECT_FALSE(l.a.y == l.b.y && l.a.y < 0 && l.a.y > -3 && std::min(l.a.x, l.b.x) >= 2)
            << show(l);

    // A thousand steps over a million cells.
    Table t;
    t.colWidths.assign(1000, 1.0);
    t.rowHeights.assign(1000, 1.0);
    t.cells.assign(1000, std::vector<TableCell>(1000));
    for (std::uint32_t k = 0; k < 1000; ++k) t.cells[k][999 - k].merged = std::pair{1000u, 1000u};
    const TableGeom big = layout(d, t);
    EXPECT_FALSE(big.lines.empty());
}

// ---- size limits ----------------------------------------------------------

TEST(TableLayout, OverAMillionCellsGiveTheOutlineOnly) {
    Table t;
    t.insert = {5, 5, 0};
    t.colWidths.assign(1001, 1.0);
    t.rowHeights.assign(1000, 0.5);
    const TableGeom g = layout(Drawing::bare(), t);
    EXPECT_TRUE(g.fills.empty());
    EXPECT_TRUE(g.texts.empty());
    EXPECT_TRUE(same_lines(g.lines, {
                                        line({5, 5}, {1006, 5}),
                                        line({1006, 5}, {1006, -495}),
                                        line({1006, -495}, {5, -495}),
                                        line({5, -495}, {5, 5}),
                                    }));
    EXPECT_EQ(table_covered(t), std::vector<std::vector<bool>>(1000));

    // A million exactly is laid out in full: one line per boundary.
    t.colWidths.assign(1000, 1.0);
    EXPECT_EQ(layout(Drawing::bare(), t).lines.size(), 2002u);
}

// ---- breaks ---------------------------------------------------------------

// Title, header and four data rows of height 1, one column 2 wide, broken
// to the right every four rows with title and header repeated: parts of
// rows {0, 1, 2, 3} and {0, 1, 4, 5}.
Table broken_table() {
    Table t = grid({2}, {1, 1, 1, 1, 1, 1});
    t.insert = {0, 10, 3};
    t.title = true;
    t.header = true;
    const char* texts[] = {"T", "H", "d2", "d3", "d4", "d5"};
    for (std::size_t r = 0; r < 6; ++r) t.cells[r][0].text = texts[r];
    zendral_model::TableBreak b;
    b.enabled = true;
    b.height = 4.0;
    b.spacing = 0.5;
    t.breaks = b;
    t.dataLink = zendral_model::DataLink{"x.csv", 0};
    return t;
}

TEST(TableLayout, BrokenTableRepeatsTitleAndHeaderInEachPart) {
    const Table t = broken_table();
    ASSERT_EQ(t.parts().size(), 2u);
    const TableGeom g = table_geometry(Drawing::bare(), t);
    ASSERT_EQ(g.texts.size(), 8u);
    // Header texts: built-in Header style (centred), whole-table row 1, in
    // both parts; the second part stands 2 + 0.5 to the right.
    expect_text(g.texts[1], {"Standard", "H", 1, 0, {1, 8.5}, 0.18, kByBlock, 5});
    expect_text(g.texts[5], {"Standard", "H", 1, 0, {3.5, 8.5}, 0.18, kByBlock, 5});
    expect_text(g.texts[0], {"Standard", "T", 0, 0, {1, 9.5}, 0.18 * 1.4, kByBlock, 5});
    expect_text(g.texts[4], {"Standard", "T", 0, 0, {3.5, 9.5}, 0.18 * 1.4, kByBlock, 5});
    expect_text(g.texts[6], {"Standard", "d4", 4, 0, {2.56, 7.5}, 0.18, kByBlock, 4});
    expect_text(g.texts[7], {"Standard", "d5", 5, 0, {2.56, 6.5}, 0.18, kByBlock, 4});
    // Each part has its own outline: 5 row lines and 2 column lines.
    EXPECT_EQ(g.lines.size(), 14u);
}

TEST(TableLayout, PartTableCutsMergesAtThePartsEdge) {
    Table t = broken_table();
    t.colWidths = {2, 1};
    for (auto& row : t.cells) row.resize(1);  // short rows get padded
    t.cells[2][0].merged = std::pair{2u, 1u}; // rows 2-3: inside part 0
    t.cells[3][0].merged = std::pair{2u, 1u}; // rows 3-4: crosses into part 1
    t.cells[4][0].merged = std::pair{3u, 2u}; // rows 4-6: past the table's end
    t.rowStyles = {"", " Fancy "};
    const std::vector<zendral_model::TablePart> parts = t.parts();
    ASSERT_EQ(parts.size(), 2u);

    const Table p0 = part_table(t, parts[0]);
    EXPECT_EQ(p0.insert, (zendral_geom::Vec3{0, 10, 3}));
    EXPECT_EQ(p0.colWidths, t.colWidths);
    EXPECT_EQ(p0.rowHeights, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(p0.rowStyles, (std::vector<std::string>{"Title", "Fancy", "Data", "Data"}));
    EXPECT_FALSE(p0.title || p0.header || p0.breaks || p0.dataLink);
    ASSERT_EQ(p0.cells.size(), 4u);
    for (const auto& row : p0.cells) EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(p0.cells[2][0].merged,
              (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{2, 1}}));
    EXPECT_EQ(p0.cells[3][0].merged, std::nullopt);

    const Table p1 = part_table(t, parts[1]);
    EXPECT_EQ(p1.insert, (zendral_geom::Vec3{3.5, 10, 3})); // 2 + 1 wide, 0.5 apart
    EXPECT_EQ(p1.cells[2][0].merged,
              (std::optional<std::pair<std::uint32_t, std::uint32_t>>{{2, 2}}));
    EXPECT_EQ(p1.cells[2][0].text, "d4");
}

} // namespace
} // namespace zendral_render::table

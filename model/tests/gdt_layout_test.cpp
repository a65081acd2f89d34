// Feature control frame layout: boxes, text runs, symbol strokes and bounds,
// and the text size a frame takes from its dimension style.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_model/gdt.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/styles.hpp"

#include "model_test_support.hpp"

namespace zendral_model {
namespace {

constexpr double kPi = zendral_geom::kPi;
using zendral_model::test::kInf;
using zendral_model::test::kNaN;
// Absolute tolerance for computed coordinates and angles. Values the tests expect to come out
// without trigonometry are often compared with EXPECT_DOUBLE_EQ or EXPECT_EQ instead.
constexpr double kEps = 1e-9;

// One text height per character: ".05" is 3 wide.
double char_measure(std::string_view text, double height) {
    // The width counts characters rather than bytes, so expected cell widths can be worked out by
    // hand: at height 1 the run "BBBB" is 4 wide, and with a margin of 0.25 on each side its cell
    // is 4.5.
    return static_cast<double>(zendral_base::utf8::count(text)) * height;
}

// With the defaults a row is 2 high and the insertion point lies on the left edge, halfway up the
// first row, so row 0 spans y = 1 to -1 and row n is 2n lower. A cell is at least 2 wide: "A"
// needs 1 + 2·0.25 = 1.5 and gets 2.
GdtLayout lay(std::string_view text, double height = 1.0, double gap = 0.25, double x = 0.0,
              double y = 0.0, double rotation = 0.0) {
    // The order of arguments differs: here height and gap come before the point and rotation,
    // while layout_frame takes the point and rotation first.
    return gdt::layout_frame(text, char_measure, x, y, rotation, height, gap);
}

using Edge = std::array<double, 4>; // x0, y0, x1, y1

// Flattens the box lines into start and end coordinates, in the order in which the layout emitted
// them.
std::vector<Edge> edges(const GdtLayout& l) {
    std::vector<Edge> out;
    for (const GdtPrim& p : l.lines) {
        // std::get throws when a box line is anything but a path, which fails the calling test.
        const auto& path = std::get<GdtPrim::Path>(p.v);
        EXPECT_EQ(path.points.size(), 2u);
        // A path with another number of points is left out after the failure above is recorded, so
        // the indexing stays within the vector.
        if (path.points.size() == 2)
            out.push_back({path.points[0].x, path.points[0].y, path.points[1].x, path.points[1].y});
    }
    return out;
}

// Checks both coordinates without stopping, so a failure shows whether one axis or both are off.
void expect_near(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// Compares by index, so the order of the edges and the direction of each one count, not only the
// set of lines. Within a row the expected order is the left edge of each cell, the right edge, the
// top (or the piece of it that is needed) and the bottom.
void expect_edges(const GdtLayout& l, const std::vector<Edge>& expected) {
    const std::vector<Edge> actual = edges(l);
    // A fatal assertion leaves only this helper, not the test that called it. It keeps the loop
    // below from indexing past the shorter list; the caller's later checks still run.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(actual[i][k], expected[i][k], kEps) << "edge " << i << " value " << k;
    }
}

// The bounds are compared as an axis-aligned box in drawing coordinates, also for a rotated frame.
void expect_bounds(const GdtLayout& l, Vec2 min, Vec2 max) {
    expect_near(l.bounds.min, min, "bounds min");
    expect_near(l.bounds.max, max, "bounds max");
}

struct Placed {
    const char* text;
    Vec2 at;
};

// Expects every run to share one height and one rotation, and the runs to come in reading order:
// cell by cell, then row by row.
void expect_texts(const GdtLayout& l, const std::vector<Placed>& expected, double height = 1.0,
                  double rotation = 0.0) {
    ASSERT_EQ(l.texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(l.texts[i].text, expected[i].text);
        expect_near(l.texts[i].position, expected[i].at, expected[i].text);
        EXPECT_DOUBLE_EQ(l.texts[i].height, height);
        EXPECT_NEAR(l.texts[i].rotation, rotation, kEps);
    }
}

// The lower left corners at which symbols were placed, read from the first
// primitive each symbol draws (a circle centred in its square for the symbols
// used here).
std::vector<Vec2> circle_centres(const GdtLayout& l) {
    std::vector<Vec2> out;
    // Paths, arcs and triangles are skipped, so a symbol yields one entry only if it draws exactly
    // one circle; the cross strokes of the position symbol add nothing.
    for (const GdtPrim& p : l.symbols)
        if (const auto* c = std::get_if<GdtPrim::Circle>(&p.v)) out.push_back(c->center);
    return out;
}

// The symbol cell needs 1 + 2·0.25 = 1.5 and is raised to 2, which leaves 0.5 on each side of the
// symbol. The text cell is 3 + 2·0.25 = 3.5 wide, so it runs from 2 to 5.5 and its text starts at
// 2 + 0.25.
TEST(GdtLayout, OneRowWithASymbolAndAText) {
    const GdtLayout l = lay("{\\Fgdt;j}%%v.05");
    expect_edges(l, {
                        {0, 1, 0, -1},     // left edge of the symbol cell
                        {2, 1, 2, -1},     // left edge of the text cell
                        {5.5, 1, 5.5, -1}, // right edge
                        {0, 1, 5.5, 1},    // top
                        {0, -1, 5.5, -1},  // bottom
                    });
    // The position symbol in the square from (0.5, -0.5) to (1.5, 0.5).
    ASSERT_EQ(l.symbols.size(), 3u);
    // The primitives are read by index: the circle comes first, then the horizontal stroke, then
    // the vertical one.
    const auto& c = std::get<GdtPrim::Circle>(l.symbols[0].v);
    EXPECT_DOUBLE_EQ(c.radius, 0.3);
    expect_near(c.center, {1, 0}, "circle");
    const auto& across = std::get<GdtPrim::Path>(l.symbols[1].v);
    expect_near(across.points.at(0), {0.5, 0}, "across start");
    expect_near(across.points.at(1), {1.5, 0}, "across end");
    const auto& up = std::get<GdtPrim::Path>(l.symbols[2].v);
    expect_near(up.points.at(0), {1, -0.5}, "up start");
    expect_near(up.points.at(1), {1, 0.5}, "up end");
    expect_texts(l, {{".05", {2.25, -0.5}}});
    expect_bounds(l, {0, -1}, {5.5, 1});
}

// Row 0 is 2 wide and row 1 is 4.5 wide. The bottom edge of row 0 already covers x = 0 to 2 at y =
// -1, so row 1 adds only the piece from 2 to 4.5 and no line is drawn twice.
TEST(GdtLayout, SecondRowWiderThanTheFirstGetsTopEdgeOnlyBeyondIt) {
    const GdtLayout l = lay("A^JBBBB");
    expect_edges(l, {
                        {0, 1, 0, -1},  // row 0: cell A
                        {2, 1, 2, -1},  // right
                        {0, 1, 2, 1},   // top
                        {0, -1, 2, -1}, // bottom
                        {0, -1, 0, -3}, // row 1: cell BBBB
                        {4.5, -1, 4.5, -3},
                        {2, -1, 4.5, -1}, // top piece beyond row 0
                        {0, -3, 4.5, -3},
                    });
    expect_texts(l, {{"A", {0.5, -0.5}}, {"BBBB", {0.25, -2.5}}});
    expect_bounds(l, {0, -3}, {4.5, 1});
}

// Here the bottom edge of row 0, 4.5 wide, covers the whole top of row 1, so row 1 contributes
// three edges instead of four. The bounds still take their width from the wider row.
TEST(GdtLayout, NarrowerSecondRowGetsNoTopEdge) {
    const GdtLayout l = lay("BBBB^JA");
    expect_edges(l, {
                        {0, 1, 0, -1},
                        {4.5, 1, 4.5, -1},
                        {0, 1, 4.5, 1},
                        {0, -1, 4.5, -1},
                        {0, -1, 0, -3}, // row 1: left, right, bottom only
                        {2, -1, 2, -3},
                        {0, -3, 2, -3},
                    });
    expect_bounds(l, {0, -3}, {4.5, 1});
}

TEST(GdtLayout, CompositeFrameWithModifiersAndDatumIdentifier) {
    // Two position rows (the first with diameter and mmc around its value)
    // and a datum identifier row below.
    const GdtLayout l = lay("{\\Fgdt;j}%%v{\\Fgdt;n}0.1{\\Fgdt;m}%%vA^J"
                            "{\\Fgdt;j}%%v0.05%%vA^J"
                            "B");
    // Row 0: [sym] 2 wide, [dia 0.1 mmc] 1 + 3 + 1 + 2 run gaps = 5.5 content,
    // 6 wide, [A] 2 wide: 10. Row 1: 2 + 4.5 + 2 = 8.5. Row 2: 2.
    expect_edges(l, {
                        {0, 1, 0, -1},
                        {2, 1, 2, -1},
                        {8, 1, 8, -1},
                        {10, 1, 10, -1},
                        {0, 1, 10, 1},
                        {0, -1, 10, -1},
                        {0, -1, 0, -3},
                        {2, -1, 2, -3},
                        {6.5, -1, 6.5, -3},
                        {8.5, -1, 8.5, -3},
                        {0, -3, 8.5, -3},
                        {0, -3, 0, -5},
                        {2, -3, 2, -5},
                        {0, -5, 2, -5},
                    });
    // In the second cell the runs are set one after another with 0.25 between them: the diameter
    // square starts at 2 + 0.25 = 2.25, the text at 2.25 + 1 + 0.25 = 3.5, and the mmc square at
    // 3.5 + 3 + 0.25 = 6.75, which puts its centre at x = 7.25.
    expect_texts(l, {{"0.1", {3.5, -0.5}},
                     {"A", {8.5, -0.5}},
                     {"0.05", {2.25, -2.5}},
                     {"A", {7, -2.5}},
                     {"B", {0.5, -4.5}}});
    // Symbols in run order: position, diameter, mmc, position; each square's
    // centre is its lower left corner plus (0.5, 0.5).
    const std::vector<Vec2> centres = circle_centres(l);
    const std::vector<Vec2> expected{{1, 0}, {2.75, 0}, {7.25, 0}, {1, -2}};
    ASSERT_EQ(centres.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expect_near(centres[i], expected[i], "symbol " + std::to_string(i));
    // The position symbol draws three primitives, diameter and mmc two each; circle_centres sees
    // only one of each, so the total also covers the strokes and the letter.
    EXPECT_EQ(l.symbols.size(), 3u + 2u + 2u + 3u);
    expect_bounds(l, {0, -5}, {10, 1});
}

// A gap of 0 still gives a margin of H/4 = 0.5. The cell would be 3 wide and is raised to 4, so
// the symbol's square runs from x = 1 to 3.
TEST(GdtLayout, SymbolAloneIsCentredInAMinimumWidthCell) {
    // max(2·H/4 + H, 2H) = 2H, the symbol in the middle.
    const GdtLayout l = lay("{\\Fgdt;e}", 2.0, 0.0);
    ASSERT_EQ(l.symbols.size(), 1u);
    const auto& c = std::get<GdtPrim::Circle>(l.symbols[0].v);
    expect_near(c.center, {2, 0}, "centre");
    // Symbol shapes are defined in a unit square and scaled by the text height, here 2.
    EXPECT_DOUBLE_EQ(c.radius, 0.45 * 2);
    expect_bounds(l, {0, -2}, {4, 2});
}

// Row positions count only rows that are drawn: B's row takes y = -1 to -3 although two empty rows
// precede it in the text. A is alone in its cell, so its text is centred at 0.5 rather than set at
// the margin.
TEST(GdtLayout, BlankCellsAndRowsGetNoBox) {
    // The blank cell, the empty cell and the two empty rows vanish; B's row
    // sits directly below A's.
    const GdtLayout l = lay("A%%v %%v^J^JB");
    expect_edges(l, {
                        {0, 1, 0, -1},
                        {2, 1, 2, -1},
                        {0, 1, 2, 1},
                        {0, -1, 2, -1},
                        {0, -1, 0, -3},
                        {2, -1, 2, -3},
                        {0, -3, 2, -3},
                    });
    expect_texts(l, {{"A", {0.5, -0.5}}, {"B", {0.5, -2.5}}});

    // A leading empty cell takes no room either.
    const GdtLayout lead = lay("%%v\\~%%vA");
    expect_texts(lead, {{"A", {0.5, -0.5}}});
    expect_bounds(lead, {0, -1}, {2, 1});
}

// The bounds become a single point at the insertion point instead of an empty box. The point is
// away from the origin, so a frame that lost it would be noticed.
TEST(GdtLayout, FramesWithNothingToShowCollapseToTheInsertionPoint) {
    for (const char* text : {"", "%%v%%v", " ^J \\~ ", "\\Fgdt", "{\\H2;}", "%%", "\\"}) {
        const GdtLayout l = lay(text, 1.0, 0.25, 3.0, -4.0);
        EXPECT_TRUE(l.lines.empty()) << text;
        EXPECT_TRUE(l.symbols.empty()) << text;
        EXPECT_TRUE(l.texts.empty()) << text;
        expect_bounds(l, {3, -4}, {3, -4});
    }
}

TEST(GdtLayout, MalformedTextStillLaysOutWhatItHolds) {
    // An unclosed brace keeps symbol mode; an unfinished code drops only the
    // rest of the text; stray closing braces are harmless.
    const GdtLayout unclosed = lay("{\\Fgdt;j");
    EXPECT_EQ(unclosed.symbols.size(), 3u);
    expect_bounds(unclosed, {0, -1}, {2, 1});

    const GdtLayout cut = lay("AB%%v\\Fgdt");
    // The text before the unfinished code keeps its own cell, 2 + 2·0.25 = 2.5 wide; the cell that
    // held the code is blank and gets no box.
    expect_texts(cut, {{"AB", {0.25, -0.5}}});
    expect_bounds(cut, {0, -1}, {2.5, 1});

    const GdtLayout stray = lay("}}}A{{{");
    expect_texts(stray, {{"A", {0.5, -0.5}}});

    const GdtLayout bytes = lay("\xff\x80\xc3");
    ASSERT_EQ(bytes.texts.size(), 1u);
    // Each of the three invalid bytes becomes its own U+FFFD, three bytes long in UTF-8, and they
    // stay together in one run.
    EXPECT_EQ(bytes.texts[0].text, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
}

// Heights that are zero, negative or not finite become 0.18, and larger ones stop at 1e12. The
// bounds follow the corrected height, so the row is 2·0.18 = 0.36 high in the fallback cases.
TEST(GdtLayout, TextHeightFallsBackAndIsCapped) {
    const struct {
        double height;
        double expected;
    } cases[] = {
        {0.0, 0.18},  {-1.0, 0.18}, {kInf, 0.18}, {-kInf, 0.18},
        {kNaN, 0.18}, {1e15, 1e12}, {2.5, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const GdtLayout l = lay("AB", c.height, 0.0);
        ASSERT_EQ(l.texts.size(), 1u);
        EXPECT_DOUBLE_EQ(l.texts[0].height, c.expected);
        // The insertion point sits halfway up the first row.
        EXPECT_DOUBLE_EQ(l.bounds.max.y, c.expected);
        EXPECT_DOUBLE_EQ(l.bounds.min.y, -c.expected);
    }
}

// The margin is the gap's magnitude held between H/4 and 2H, with H/2 for a gap that is not
// finite. For -10 it is 10, cut to 2, so the cell is 3 + 2·2 = 7 wide.
TEST(GdtLayout, GapGivesTheCellMarginWithinBounds) {
    // "abc" is 3 wide at H = 1; the cell is 3 + 2·margin wide.
    const struct {
        double gap;
        double width;
    } cases[] = {
        {0.0, 3.5},   // margin H/4
        {0.1, 3.5},   // raised to H/4
        {0.5, 4.0},   // as given
        {-0.5, 4.0},  // its magnitude
        {-10.0, 7.0}, // capped at 2H
        {kInf, 4.0},  // H/2
        {kNaN, 4.0},  // H/2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        const GdtLayout l = lay("abc", 1.0, c.gap);
        EXPECT_DOUBLE_EQ(l.bounds.max.x, c.width);
        ASSERT_EQ(l.texts.size(), 1u);
        // Half of the width left over is the margin, so this also checks that the text starts one
        // margin in from the left edge.
        EXPECT_DOUBLE_EQ(l.texts[0].position.x, (c.width - 3.0) / 2);
    }
}

// Widths that are negative or not finite end up in a minimum cell of 2. A width of 1e9 is cut to
// 4096 at this height, and the two margins of 0.25 bring the cell to 4096.5.
TEST(GdtLayout, MeasuredWidthsAreBounded) {
    const struct {
        double width;
        double cell;
    } cases[] = {
        {kNaN, 2.0}, {kInf, 2.0}, {-kInf, 2.0}, {-5.0, 2.0}, {1e9, 4096.5}, {3.0, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const double w = c.width;
        const GdtLayout l = gdt::layout_frame(
            "x", [w](std::string_view, double) { return w; }, 0, 0, 0, 1.0, 0.25);
        EXPECT_DOUBLE_EQ(l.bounds.max.x, c.cell);
    }
    // The measure is asked for the run's text at the frame's text height.
    std::vector<std::pair<std::string, double>> asked;
    gdt::layout_frame(
        "{\\Fgdt;n}12%%vAB",
        [&](std::string_view t, double h) {
            asked.emplace_back(std::string(t), h);
            return 1.0;
        },
        0, 0, 0, 0.5, 0);
    // The frame has three runs but the measure is called only for the two texts: a symbol is as
    // wide as the text height and needs no measuring.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::make_pair(std::string("12"), 0.5));
    EXPECT_EQ(asked[1], std::make_pair(std::string("AB"), 0.5));
}

// A quarter turn takes the frame point (x, y) to (10 - y, 20 + x). The upper left corner (0, 1)
// lands on (9, 20) and the lower right corner (4, -1) on (11, 24), so the frame's top edge becomes
// the left side of the bounds.
TEST(GdtLayout, RotationTurnsTheFrameAboutTheInsertionPoint) {
    // A profile-of-a-surface cell, 2 wide, turned a quarter turn at (10, 20).
    const GdtLayout l = lay("{\\Fgdt;d}%%vA", 1.0, 0.25, 10.0, 20.0, kPi / 2);
    expect_edges(l, {
                        {9, 20, 11, 20},  // frame x = 0, from y = 1 to -1
                        {9, 22, 11, 22},  // frame x = 2
                        {9, 24, 11, 24},  // right edge at frame x = 4
                        {9, 20, 9, 24},   // top
                        {11, 20, 11, 24}, // bottom
                    });
    expect_bounds(l, {9, 20}, {11, 24});
    ASSERT_EQ(l.symbols.size(), 2u);
    // The arc's centre (0.5, 0.2) of the square at (0.5, -0.5) is (1, -0.3)
    // in the frame; its angles grow by the rotation.
    const auto& a = std::get<GdtPrim::Arc>(l.symbols[0].v);
    expect_near(a.center, {10.3, 21}, "arc centre");
    EXPECT_DOUBLE_EQ(a.radius, 0.45);
    // Unrotated, the arc runs from 0 to π; both angles grow by π/2.
    EXPECT_NEAR(a.start, kPi / 2, kEps);
    EXPECT_NEAR(a.end, 3 * kPi / 2, kEps);
    // Text "A" at frame (2.5, -0.5).
    expect_texts(l, {{"A", {10.5, 22.5}}}, 1.0, kPi / 2);
}

TEST(GdtLayout, BadAnglesAndPointsFallBack) {
    // A non-finite rotation is none; a negative one is brought into [0, 2π).
    const GdtLayout nan_rot = lay("A", 1.0, 0.25, 0, 0, kNaN);
    expect_bounds(nan_rot, {0, -1}, {2, 1});
    EXPECT_EQ(nan_rot.texts.at(0).rotation, 0.0);

    const GdtLayout neg = lay("A", 1.0, 0.25, 0, 0, -kPi / 2);
    EXPECT_NEAR(neg.texts.at(0).rotation, 3 * kPi / 2, kEps);
    // Turning by -π/2 takes (x, y) to (y, -x), so the box from (0, -1) to (2, 1) becomes the one
    // from (-1, -2) to (1, 0).
    expect_bounds(neg, {-1, -2}, {1, 0});

    // An insertion point with a non-finite coordinate is the origin.
    for (auto [x, y] : {std::pair{kNaN, 5.0}, std::pair{5.0, kInf}}) {
        // One bad coordinate discards both: (5, infinity) gives the origin, not (5, 0).
        const GdtLayout l = lay("A", 1.0, 0.25, x, y);
        expect_bounds(l, {0, -1}, {2, 1});
    }
    const GdtLayout empty = lay("", 1.0, 0.25, kNaN, 1.0);
    expect_bounds(empty, {0, 0}, {0, 0});
}

// Ten rows of twelve cells go in and eight rows come out. Every measured width, the height, the
// gap and the insertion point are extreme at once, so this shows that the limits hold together and
// that sums of them do not overflow.
TEST(GdtLayout, ManyRowsAndCellsAtHugeSizesStayFinite) {
    std::string text;
    for (int r = 0; r < 10; ++r) {
        if (r > 0) text += "^J";
        for (int c = 0; c < 12; ++c)
            text += (c > 0 ? "%%v{\\Fgdt;g}" : "{\\Fgdt;t}") + std::string(50, 'W');
    }
    const GdtLayout l = gdt::layout_frame(
        text, [](std::string_view, double) { return 1e300; }, 1e300, -1e300, 1.0, 1e15, 1e300);
    // 8 rows of 12 cells: 12 left edges, right, top piece (row 0 only) and
    // bottom per row.
    EXPECT_EQ(l.lines.size(), 8u * 12u + 8u * 2u + 1u);
    EXPECT_EQ(l.texts.size(), 8u * 12u);
    EXPECT_FALSE(l.bounds.is_empty());
    EXPECT_TRUE(l.bounds.min.is_finite() && l.bounds.max.is_finite());
}

// The strokes are parallel, and their midpoints, about (0.228, 0.627) and (0.772, 0.373), each lie
// 0.3 from (0.5, 0.5), the circle's radius. So each stroke is tangent at its middle.
TEST(GdtSymbolPrims, CylindricityTouchesItsCircle) {
    const auto prims = gdt::symbol_prims(GdtSymbol::cylindricity);
    ASSERT_EQ(prims.size(), 3u);
    const auto& c = std::get<GdtPrim::Circle>(prims[0].v);
    EXPECT_DOUBLE_EQ(c.radius, 0.3);
    const auto& p1 = std::get<GdtPrim::Path>(prims[1].v).points;
    const auto& p2 = std::get<GdtPrim::Path>(prims[2].v).points;
    ASSERT_EQ(p1.size(), 2u);
    ASSERT_EQ(p2.size(), 2u);
    // The expected coordinates below are written to six decimals, so kEps would be too strict.
    const double tol = 1e-6;
    EXPECT_NEAR(p1[0].x, 0.016799, tol);
    EXPECT_NEAR(p1[0].y, 0.173632, tol);
    EXPECT_NEAR(p1[1].x, 0.439417, tol);
    EXPECT_NEAR(p1[1].y, 1.079939, tol);
    EXPECT_NEAR(p2[0].x, 0.560583, tol);
    EXPECT_NEAR(p2[0].y, -0.079939, tol);
    EXPECT_NEAR(p2[1].x, 0.983201, tol);
    EXPECT_NEAR(p2[1].y, 0.826368, tol);
    EXPECT_NEAR(p1[0].dist(p1[1]), 1.0, 1e-12);
}

// A head is a triangle with its tip first, then the two base corners 0.3 back along the stroke and
// 0.1 to either side. The corner on the perp() side comes before the other.
TEST(GdtSymbolPrims, ArrowheadsPointAlongTheirStrokes) {
    const auto runout = gdt::symbol_prims(GdtSymbol::circularrunout);
    ASSERT_EQ(runout.size(), 2u);
    const auto& t = std::get<GdtPrim::Triangle>(runout[1].v);
    const Vec2 d = Vec2{0.5, 0.9}.unit();
    const Vec2 n = d.perp();
    expect_near(t.a, {0.7, 0.95}, "tip");
    expect_near(t.b, Vec2{0.7, 0.95} - 0.3 * d + 0.1 * n, "left");
    expect_near(t.c, Vec2{0.7, 0.95} - 0.3 * d - 0.1 * n, "right");

    const auto total = gdt::symbol_prims(GdtSymbol::totalrunout);
    ASSERT_EQ(total.size(), 5u);
    const Vec2 d2 = Vec2{0.4, 0.9}.unit();
    // The two heads follow three other primitives, and both use the one direction d2 because their
    // strokes are parallel.
    for (auto [i, tip] : {std::pair{3, Vec2{0.45, 0.95}}, std::pair{4, Vec2{0.9, 0.95}}}) {
        const auto& tri = std::get<GdtPrim::Triangle>(total[i].v);
        expect_near(tri.a, tip, "tip");
        expect_near(tri.b, tip - 0.3 * d2 + 0.1 * d2.perp(), "left");
    }
}

TEST(GdtSymbolPrims, EverySymbolDrawsInsideItsSquare) {
    // Counts per symbol, and no point far outside the unit square (the
    // cylindricity strokes reach 0.08 beyond it).
    const std::size_t counts[GdtSymbol::kCount] = {3, 2, 3, 2, 2, 1, 3, 1, 1, 1,
                                                   2, 1, 2, 5, 2, 2, 2, 3, 4};
    // The counts are looked up by the enumerator's value, so their order must follow
    // GdtSymbol::Value. If kCount grows and the table does not, the missing entries are zero and
    // the comparison fails for the new symbol.
    for (std::size_t i = 0; i < GdtSymbol::kCount; ++i) {
        const GdtSymbol s{static_cast<GdtSymbol::Value>(i)};
        SCOPED_TRACE(std::string(s.keyword()));
        const auto prims = gdt::symbol_prims(s);
        EXPECT_EQ(prims.size(), counts[i]);
        // The allowance of 0.1 is just wide enough for the cylindricity strokes, whose ends reach
        // y = 1.08 and -0.08.
        auto inside = [](Vec2 p) { return p.x >= -0.1 && p.x <= 1.1 && p.y >= -0.1 && p.y <= 1.1; };
        for (const GdtPrim& p : prims) {
            std::visit(
                [&](const auto& q) {
                    using T = std::decay_t<decltype(q)>;
                    if constexpr (std::is_same_v<T, GdtPrim::Path>) {
                        EXPECT_GE(q.points.size(), 2u);
                        for (Vec2 v : q.points) EXPECT_TRUE(inside(v));
                    } else if constexpr (std::is_same_v<T, GdtPrim::Triangle>) {
                        EXPECT_TRUE(inside(q.a) && inside(q.b) && inside(q.c));
                    } else {
                        // This branch serves circles and arcs alike, since both have a centre and
                        // a radius. It bounds those two values, not the outline itself.
                        EXPECT_TRUE(inside(q.center));
                        EXPECT_GT(q.radius, 0.0);
                        EXPECT_LE(q.radius, 0.5);
                    }
                },
                p.v);
        }
    }
}

// Each angle is brought into one turn on its own, so the end may be smaller than the start; such
// an arc passes through angle 0. The lower arc from 200° to 90° covers 250°, the same as the upper
// one from 20° to 270°.
TEST(GdtSymbolPrims, ArcAnglesAreStoredInRadiansWithinATurn) {
    const auto rfs = gdt::symbol_prims(GdtSymbol::rfs);
    const auto& upper = std::get<GdtPrim::Arc>(rfs[1].v);
    EXPECT_NEAR(upper.start, 20 * kPi / 180, kEps);
    EXPECT_NEAR(upper.end, 270 * kPi / 180, kEps);
    const auto& lower = std::get<GdtPrim::Arc>(rfs[2].v);
    EXPECT_NEAR(lower.start, 200 * kPi / 180, kEps);
    EXPECT_NEAR(lower.end, 90 * kPi / 180, kEps);
    // The bowl of the P runs from -90° (kept as 270°) to 90°.
    const auto projected = gdt::symbol_prims(GdtSymbol::projected);
    const auto& bowl = std::get<GdtPrim::Arc>(projected[2].v);
    EXPECT_NEAR(bowl.start, 3 * kPi / 2, kEps);
    EXPECT_NEAR(bowl.end, kPi / 2, kEps);
}

// The point map is applied to points and centres only. The radius factor and the rotation are
// separate arguments, and a caller must pass values that agree with the map. Here the map doubles,
// so the factor is 2: the centre (1, 1) goes to (3, 1) and the radius 0.5 to 1.
TEST(GdtMapPrim, MapsPointsScalesRadiiAndTurnsArcs) {
    const auto shift = [](Vec2 p) { return Vec2{2 * p.x + 1, 2 * p.y - 1}; };
    const GdtPrim path = gdt::map_prim(GdtPrim{GdtPrim::Path{{{0, 0}, {1, 2}}}}, 2, 0, shift);
    EXPECT_EQ(path, (GdtPrim{GdtPrim::Path{{{1, -1}, {3, 3}}}}));

    const GdtPrim circle = gdt::map_prim(GdtPrim{GdtPrim::Circle{0.5, {1, 1}}}, 2, 0, shift);
    EXPECT_EQ(circle, (GdtPrim{GdtPrim::Circle{1.0, {3, 1}}}));

    const GdtPrim tri =
        gdt::map_prim(GdtPrim{GdtPrim::Triangle{{0, 0}, {1, 0}, {0, 1}}}, 2, 0, shift);
    EXPECT_EQ(tri, (GdtPrim{GdtPrim::Triangle{{1, -1}, {3, -1}, {1, 1}}}));

    // The map does not turn anything, so the change in the angles comes from the rotation argument
    // alone.
    const GdtPrim arc =
        gdt::map_prim(GdtPrim{GdtPrim::Arc{0.25, 0.0, 3 * kPi / 2, {0, 0}}}, 2, kPi, shift);
    const auto& a = std::get<GdtPrim::Arc>(arc.v);
    EXPECT_DOUBLE_EQ(a.radius, 0.5);
    EXPECT_NEAR(a.start, kPi, kEps);
    EXPECT_NEAR(a.end, kPi / 2, kEps); // 270° + 180° wraps to 90°
    expect_near(a.center, {1, -1}, "arc centre");
}

// Text size from the dimension style.

DimStyle dim_style(std::string name, double scale, double text_height, double gap,
                   std::string text_style = "Standard") {
    // Fields not set here keep the defaults of DimStyle.
    DimStyle s;
    s.name = std::move(name);
    s.scale = scale;
    s.textHeight = text_height;
    s.textGap = gap;
    s.textStyle = std::move(text_style);
    return s;
}

TextStyle text_style(std::string name, double height) {
    TextStyle t;
    t.name = std::move(name);
    t.height = height;
    return t;
}

// The value is set with whatever type it is given, so the cases can store a text or a point where
// a number is expected.
Header dimscale(HVal v) {
    Header h;
    h.set("DIMSCALE", std::move(v));
    return h;
}

Tolerance frame_in(std::string style) {
    Tolerance t;
    t.style = std::move(style);
    return t;
}

// A style scale of 0 leaves the choice to DIMSCALE, and a header value that gives no positive
// finite number counts as 1. Style names match without regard to case. For " 2.5 " the height is
// 0.2·2.5 = 0.5. An unknown style gives 0.18 and 0.09 even with DIMSCALE 2, so the header does not
// scale the default style.
TEST(ToleranceTextSize, ScaleFromTheStyleThenTheHeader) {
    const std::vector<DimStyle> styles{dim_style("Mech", 0.0, 0.2, 0.1),
                                       dim_style("Scaled", 4.0, 0.2, 0.1)};
    const struct {
        const char* name;
        std::string style;
        Header header;
        double height;
        double gap;
    } cases[] = {
        {"style scale wins", "Scaled", dimscale(HVal::Real{2}), 0.8, 0.4},
        {"header real", "Mech", dimscale(HVal::Real{2}), 0.4, 0.2},
        {"header integer", "mech", dimscale(HVal::Int{3}), 0.6, 0.3},
        {"header text", "MECH", dimscale(HVal::Str{" 2.5 "}), 0.5, 0.25},
        {"header text that is no number", "Mech", dimscale(HVal::Str{"big"}), 0.2, 0.1},
        {"header point", "Mech", dimscale(HVal::Point{{2, 2, 2}}), 0.2, 0.1},
        {"header negative", "Mech", dimscale(HVal::Real{-2}), 0.2, 0.1},
        {"header infinite", "Mech", dimscale(HVal::Str{"inf"}), 0.2, 0.1},
        {"no header variable", "Mech", Header{}, 0.2, 0.1},
        {"unknown style is the default", "Nope", dimscale(HVal::Real{2}), 0.18, 0.09},
        {"empty style name", "", Header{}, 0.18, 0.09},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [height, gap] = frame_in(c.style).text_size(styles, {}, c.header);
        EXPECT_DOUBLE_EQ(height, c.height);
        EXPECT_DOUBLE_EQ(gap, c.gap);
    }
}

// The fixed height replaces 0.2·2 = 0.4 outright, while the gap is still scaled to 0.1·2 = 0.2.
// Exact comparison of the pairs works because doubling a double is exact.
TEST(ToleranceTextSize, FixedTextStyleHeightIsNotScaled) {
    const std::vector<DimStyle> styles{dim_style("Mech", 0.0, 0.2, 0.1, "Notes")};
    const Header header = dimscale(HVal::Real{2});

    const std::vector<TextStyle> fixed{text_style("NOTES", 0.25)};
    EXPECT_EQ(frame_in("Mech").text_size(styles, fixed, header), std::make_pair(0.25, 0.2));

    // A text style without a fixed height leaves DIMTXT × scale.
    const std::vector<TextStyle> free{text_style("notes", 0.0)};
    EXPECT_EQ(frame_in("Mech").text_size(styles, free, header), std::make_pair(0.4, 0.2));

    // The first style of that name decides, even when a later one is fixed.
    const std::vector<TextStyle> two{text_style("Notes", -1.0), text_style("notes", 0.5)};
    // The first match has the height -1, which counts as not fixed, and the search does not go on
    // to the later style with 0.5.
    EXPECT_EQ(frame_in("Mech").text_size(styles, two, header), std::make_pair(0.4, 0.2));

    // Other names do not count.
    const std::vector<TextStyle> other{text_style("Standard", 0.5)};
    EXPECT_EQ(frame_in("Mech").text_size(styles, other, header), std::make_pair(0.4, 0.2));
}

// "ANNO" and "anno" are the same name here, so the earlier style with 0.3 is taken. The gap needs
// no correction at this stage: layout_frame takes its magnitude and replaces one that is not
// finite.
TEST(ToleranceTextSize, FirstMatchingStyleAndFallbackHeight) {
    const std::vector<DimStyle> styles{
        dim_style("ANNO", 1.0, 0.3, 0.05), dim_style("anno", 1.0, 0.6, 0.05),
        dim_style("Zero", 1.0, 0.0, -0.1), dim_style("Bad", 1.0, kNaN, kNaN)};
    EXPECT_EQ(frame_in("Anno").text_size(styles, {}, Header{}), std::make_pair(0.3, 0.05));
    // A height that is not positive becomes 0.18; the gap is passed on as is.
    EXPECT_EQ(frame_in("zero").text_size(styles, {}, Header{}), std::make_pair(0.18, -0.1));
    const auto [h, g] = frame_in("bad").text_size(styles, {}, Header{});
    EXPECT_EQ(h, 0.18);
    // NaN is unequal to itself, so comparing the pair as above would fail even for the right
    // result.
    EXPECT_TRUE(std::isnan(g));
}

// The overload that takes a drawing must pick up the dimension styles, text styles and header from
// it. "Notes" is named before such a text style exists, so the height is first 0.2·2 = 0.4.
TEST(ToleranceTextSize, ReadsTheDrawingsStylesAndHeader) {
    Drawing d = Drawing::bare();
    d.dim_styles.push_back(dim_style("Mech", 0.0, 0.2, 0.1, "Notes"));
    d.header.set("DIMSCALE", HVal::Real{2});
    EXPECT_EQ(frame_in("mech").text_size(d), std::make_pair(0.4, 0.2));
    // The bare drawing's "Standard" style, unscaled by the header.
    EXPECT_EQ(frame_in("Standard").text_size(d), std::make_pair(0.18, 0.09));

    // Once the text style exists, its fixed 0.3 replaces the scaled height and the gap stays 0.2.
    d.text_styles.push_back(text_style("Notes", 0.3));
    EXPECT_EQ(frame_in("MECH").text_size(d), std::make_pair(0.3, 0.2));
}

} // namespace
} // namespace zendral_model

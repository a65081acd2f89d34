/*
 * Checks how a list of fill triangles is turned back into the lines around the filled area.
 * Triangles come from the fill triangulation or are written by hand, three vertices each, and go
 * through fill_outlines(). An edge used an even number of times cancels and one used an odd number
 * of times is a boundary. Results are compared as sorted undirected edges, so a test does not
 * depend on where an outline starts or which way it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fill.hpp"
#include "zendral_render/outline.hpp"

#include "render_test_support.hpp"

namespace zendral_render::outline {
namespace {

using Tris = std::vector<Vec2>;
using Outlines = std::vector<std::vector<Vec2>>;
using zendral_render::test::kNaN;

// An undirected edge as a sortable pair of points.
using Edge = std::pair<std::pair<double, double>, std::pair<double, double>>;

// The edges that the outlines run along, each undirected, sorted; the start
// and direction of each outline do not matter.
std::vector<Edge> edges_of(const Outlines& lines) {
    // Nothing is deduplicated, so an edge traced twice appears twice and fails the comparison.
    // Edges are not merged either: a side returned in two pieces differs from the same side in
    // one.
    std::vector<Edge> out;
    for (const auto& l : lines) {
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            std::pair a{l[i].x, l[i].y};
            std::pair b{l[i + 1].x, l[i + 1].y};
            out.push_back(a < b ? Edge{a, b} : Edge{b, a});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Lets expected edges be listed in any order. Within each edge the smaller point, by x and then y,
// must still come first, because edges_of() writes them that way and this does not swap ends.
std::vector<Edge> sorted(std::vector<Edge> e) {
    std::sort(e.begin(), e.end());
    return e;
}

// The end must repeat the start exactly, and a line of two equal points does not count as closed.
bool closes(const std::vector<Vec2>& l) {
    return l.size() > 2 && l.front() == l.back();
}

Tris square(double x0, double y0, double x1, double y1) {
    return fill::triangulate_evenodd({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}

// Appending keeps the triples aligned only if `a` holds whole triangles; a leftover vertex would
// shift every triangle of `b`.
Tris joined(Tris a, const Tris& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FillOutlines, SquareGivesItsFourSidesWithoutTheDiagonal) {
    const auto lines = fill_outlines(square(0, 0, 1, 1));
    ASSERT_EQ(lines.size(), 1u);
    // Four corners plus the first one repeated. The diagonal belongs to both triangles, so it is
    // used twice and cancels.
    EXPECT_EQ(lines[0].size(), 5u);
    EXPECT_TRUE(closes(lines[0]));
    EXPECT_EQ(edges_of(lines),
              sorted({{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{0, 1}, {1, 1}}, {{1, 0}, {1, 1}}}));
}

TEST(FillOutlines, SharedEdgesCancel) {
    struct Case {
        std::string name;
        Tris tris;
        std::vector<Edge> edges;
        std::size_t outlines;
    };
    // In the second case the side x = 1 is used by both squares and the triangle. Three is odd, so
    // it stays, and the result is two outlines: the 2 by 1 rectangle, whose bottom still runs
    // unbroken through (1, 0), and the triangle. In the last case each edge is used an even number
    // of times and nothing is left.
    const Case cases[] = {
        // The side x = 1 is used twice and cancels; the bottom and top halves merge.
        {"side by side",
         joined(square(0, 0, 1, 1), square(1, 0, 2, 1)),
         {{{0, 0}, {2, 0}}, {{0, 0}, {0, 1}}, {{0, 1}, {2, 1}}, {{2, 0}, {2, 1}}},
         1},
        // Used three times, the side is still a boundary.
        {"shared side thrice",
         joined(joined(square(0, 0, 1, 1), square(1, 0, 2, 1)), {{1, 0}, {1, 1}, {1.5, 0.5}}),
         {{{0, 0}, {0, 1}},
          {{0, 0}, {2, 0}},
          {{0, 1}, {2, 1}},
          {{1, 0}, {1, 1}},
          {{1, 0}, {1.5, 0.5}},
          {{1, 1}, {1.5, 0.5}},
          {{2, 0}, {2, 1}}},
         2},
        {"same fill twice", joined(square(0, 0, 1, 1), square(0, 0, 1, 1)), {}, 0},
    };
    for (const Case& c : cases) {
        const auto lines = fill_outlines(c.tris);
        EXPECT_EQ(edges_of(lines), sorted(c.edges)) << c.name;
        EXPECT_EQ(lines.size(), c.outlines) << c.name;
    }
}

TEST(FillOutlines, HoleOfASlabFillIsTracedFromSplitHorizontals) {
    // The slab below the hole ends with one edge across y = 1; the slab
    // beside it starts with two. What is left over is the hole's bottom.
    const auto tris = fill::triangulate_evenodd(
        {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
    const auto lines = fill_outlines(tris);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(closes(lines[0]));
    EXPECT_TRUE(closes(lines[1]));
    // Horizontal pieces are joined, but the outer left and right sides stay cut at y = 1 and y =
    // 2, where the slabs meet. That makes 8 outer edges and 4 around the hole.
    const std::vector<Edge> expected{{{0, 0}, {3, 0}}, {{0, 3}, {3, 3}}, {{0, 0}, {0, 1}},
                                     {{0, 1}, {0, 2}}, {{0, 2}, {0, 3}}, {{3, 0}, {3, 1}},
                                     {{3, 1}, {3, 2}}, {{3, 2}, {3, 3}}, {{1, 1}, {2, 1}},
                                     {{1, 2}, {2, 2}}, {{1, 1}, {1, 2}}, {{2, 1}, {2, 2}}};
    EXPECT_EQ(edges_of(lines), sorted(expected));
}

TEST(FillOutlines, NegativeZeroJoinsPositiveZero) {
    // A unit square whose diagonal starts at (-0.0, -0.0) in one triangle and at (0, 0) in the
    // other. It cancels only if both spellings of zero count as the same point.
    const Tris tris{{-0.0, -0.0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {-0.0, 1}};
    const auto lines = fill_outlines(tris);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(edges_of(lines),
              sorted({{{0, 0}, {1, 0}}, {{0, 0}, {0, 1}}, {{0, 1}, {1, 1}}, {{1, 0}, {1, 1}}}));
    // edges_of() cannot tell the two zeros apart, since they compare equal, so the sign is checked
    // on the output itself.
    for (const Vec2 p : lines[0]) EXPECT_FALSE(std::signbit(p.x) || std::signbit(p.y));
}

TEST(FillOutlines, DegenerateEdgesAreLeftOut) {
    struct Case {
        std::string name;
        Tris tris;
        std::vector<Edge> edges;
    };
    // With a repeated corner, the zero-length edge is dropped and the other two run along the same
    // line from (0, 0) to (1, 2), so they cancel. Five vertices make one triangle, and the last
    // two are ignored.
    const Case cases[] = {
        {"empty", {}, {}},
        {"fewer than three vertices", {{0, 0}, {1, 0}}, {}},
        {"repeated corner", {{0, 0}, {0, 0}, {1, 2}}, {}},
        {"a NaN corner keeps the finite edge", {{0, 0}, {1, 2}, {kNaN, 0}}, {{{0, 0}, {1, 2}}}},
        {"trailing vertices ignored",
         {{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}},
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{0, 0}, {1, 1}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edges_of(fill_outlines(c.tris)), sorted(c.edges)) << c.name;
}

TEST(FillOutlines, TooManyVerticesGiveTheBoundingRectangle) {
    // 200,000 copies of one triangle cancel out completely.
    Tris tris;
    // The number of copies must be even for all edges to cancel. Three vertices each give 600,000,
    // exactly the limit, which is still traced.
    for (int i = 0; i < 200'000; ++i) tris.insert(tris.end(), {{0, 0}, {1, 0}, {0, 1}});
    ASSERT_EQ(tris.size(), kMaxVertices);
    EXPECT_TRUE(fill_outlines(tris).empty());

    // One vertex past the limit switches to the rectangle. It spans all the vertices, including
    // this one, which belongs to no complete triangle. The comparison is exact, so the corner
    // order and the repeated first corner are fixed as well.
    tris.push_back({5, 5});
    const Outlines rect{{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}};
    EXPECT_EQ(fill_outlines(tris), rect);

    // With no finite point there is no box to draw, so the result is empty and holds no NaN
    // corners.
    const Tris nans(kMaxVertices + 1, Vec2{kNaN, 0});
    EXPECT_TRUE(fill_outlines(nans).empty());
}

} // namespace
} // namespace zendral_render::outline

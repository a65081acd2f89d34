// Hatch geometry: fill polygons and island styles, line families, the
// pattern sweep, the density rule and the pattern swatch.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_model/header.hpp"
#include "zendral_render/hatch.hpp"

#include "hatch_pairwise.hpp"

namespace zendral_render::hatch_sweep_test {
namespace {

using hatch::Piece;
using hatch::Polygon;
using zendral_model::Hatch;
using zendral_model::PatternLine;
using Pts = std::vector<Vec2>;

constexpr double kPi = std::numbers::pi;

zendral_model::HatchLoop loop_of(const Pts& pts) {
    zendral_model::HatchLoop l;
    for (Vec2 p : pts) l.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return l;
}

Pts square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Hatch hatch_of(std::vector<Pts> loops, std::string pattern = "ANSI31") {
    Hatch h;
    h.pattern = std::move(pattern);
    for (const Pts& l : loops) h.loops.push_back(loop_of(l));
    return h;
}

// The square (0, 0)-(10, 10) with the hole (4, 4)-(6, 6).
Hatch square_with_hole() {
    return hatch_of({square(0, 0, 10, 10), square(4, 4, 6, 6)});
}

PatternLine family(double angle, Vec2 delta, std::vector<double> dashes = {},
                   Vec2 origin = {0, 0}) {
    return {angle, {origin.x, origin.y}, {delta.x, delta.y}, std::move(dashes)};
}

std::vector<Piece> sweep(const Hatch& h, double tol = 0.01,
                         const std::optional<Bounds2>& window = std::nullopt, double half = 0.0) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    return hatch::pattern_lines_until(d, h, hatch::fill_loops(h, tol), window, half, nullptr);
}

void expect_pieces(const std::vector<Piece>& got, const std::vector<Piece>& want,
                   const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " piece " << i;
        for (std::size_t j = 0; j < want[i].size(); ++j) {
            EXPECT_NEAR(got[i][j].x, want[i][j].x, 1e-9)
                << what << " piece " << i << " point " << j;
            EXPECT_NEAR(got[i][j].y, want[i][j].y, 1e-9)
                << what << " piece " << i << " point " << j;
        }
    }
}

// ---- fill polygons ----

TEST(HatchFillLoops, TessellatesLoopsAsRingsWithoutTheClosingPoint) {
    Hatch h = hatch_of({square(0, 0, 4, 4)});
    Polygon got = hatch::fill_loops(h, 0.01).at(0);
    EXPECT_EQ(got, square(0, 0, 4, 4));

    // A bulge of 1 turns the closing piece from (4, 0) to (0, 0) into a half
    // circle about (2, 0): the ring gains the arc's inner points.
    Hatch round;
    round.loops.push_back(loop_of({{0, 0}, {4, 0}}));
    round.loops[0].vertices[1].bulge = 1.0;
    const std::vector<Polygon> polys = hatch::fill_loops(round, 0.01);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_GT(polys[0].size(), 10u);
    for (Vec2 p : polys[0]) EXPECT_NEAR(p.dist({2, 0}), 2.0, 1e-9);
}

TEST(HatchFillLoops, DropsShortAndRepeatedLoops) {
    const Pts outer = square(0, 0, 10, 10);
    const Pts reversed{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const Pts shifted_start{{10, 10}, {0, 10}, {0, 0}, {10, 0.00005}};
    struct Case {
        const char* name;
        std::vector<Pts> loops;
        std::size_t kept;
    };
    const Case cases[] = {
        {"a loop of two points", {{{0, 0}, {5, 5}}, outer}, 1},
        {"the same loop listed in reverse", {outer, reversed}, 1},
        {"the same loop from another start, 5e-5 off", {outer, shifted_start}, 1},
        {"a loop 1e-3 off is another loop", {outer, {{0, 0}, {10, 0}, {10, 10}, {0, 10.001}}}, 2},
        {"an inner loop", {outer, square(2, 2, 4, 4)}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hatch::fill_loops(hatch_of(c.loops), 0.01).size(), c.kept) << c.name;
}

// Loops of thousands of points within 1e-4 of each other would make the
// search for repeats quadratic; it gives up within its budget and keeps both.
TEST(HatchFillLoops, CrowdedPointsDoNotStallTheSearchForRepeats) {
    Pts a;
    for (int i = 0; i < 60000; ++i) a.push_back({1 + (i % 2) * 1e-6, 1});
    Pts b = a;
    a.push_back({5, 1});
    a.push_back({5, 5});
    b.push_back({5, 1});
    b.push_back({6, 6});
    ASSERT_EQ(hatch::fill_loops(hatch_of({a}), 0.01).at(0).size(), a.size());
    EXPECT_EQ(hatch::fill_loops(hatch_of({a, b}), 0.01).size(), 2u);
}

TEST(HatchFillLoops, IslandStylesKeepLoopsByNesting) {
    const std::vector<Pts> nested{square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6)};
    struct Case {
        std::uint8_t style;
        std::vector<Pts> want;
    };
    const Case cases[] = {
        {0, nested},
        {1, {nested[0], nested[1]}}, // the ring between the outer two
        {2, {nested[0]}},            // the outer square whole
    };
    for (const Case& c : cases) {
        Hatch h = hatch_of(nested);
        h.style = c.style;
        EXPECT_EQ(hatch::fill_loops(h, 0.01), c.want) << "style " << int(c.style);
    }
}

// A grid of `side` x `side` cells, each holding `depth` squares nested one
// inside the other, the outermost first.
std::vector<Pts> nested_grid(int side, int depth) {
    std::vector<Pts> loops;
    for (int i = 0; i < side * side; ++i) {
        const double x = (i % side) * 20.0 + (i % 7) * 0.01;
        const double y = (i / side) * 20.0 + (i % 13) * 0.01;
        for (int k = 0; k < depth; ++k)
            loops.push_back(square(x + 2 * k, y + 2 * k, x + 16 - 2 * k, y + 16 - 2 * k));
    }
    return loops;
}

TEST(HatchFillLoops, RepeatsAmongManyLoopsAreFoundWhereverTheyStart) {
    // 3,025 distinct squares, then every third again: from another corner,
    // the other way round, or moved by less than the tolerance.
    std::vector<Pts> loops = nested_grid(55, 1);
    const std::size_t distinct = loops.size();
    for (std::size_t i = 0; i < distinct; i += 3) {
        Pts r = loops[i];
        switch (i % 9) {
        case 0:
            std::rotate(r.begin(), r.begin() + 1, r.end());
            break;
        case 3:
            std::reverse(r.begin(), r.end());
            break;
        default:
            for (Vec2& p : r) p = p + Vec2{4e-5, -4e-5};
        }
        loops.push_back(r);
    }
    // Moved by more than the tolerance it is a loop of its own.
    Pts apart = loops[1];
    for (Vec2& p : apart) p = p + Vec2{3e-4, 0};
    loops.push_back(apart);
    EXPECT_EQ(hatch::fill_loops(hatch_of(loops), 0.01).size(), distinct + 1);
}

TEST(HatchFillLoops, EarlierCallsOnTheThreadChangeNothing) {
    // The lookup of repeats keeps its lists from one call to the next: a
    // call after larger and smaller hatches, with and without repeats, gives
    // what the same call gives on a thread that never filled a hatch.
    std::vector<Pts> with_repeats = nested_grid(30, 1);
    const std::size_t distinct = with_repeats.size();
    for (std::size_t i = 0; i < distinct; i += 2) {
        Pts r = with_repeats[i];
        std::reverse(r.begin(), r.end());
        with_repeats.push_back(r);
    }
    const Hatch first = hatch_of(with_repeats);
    std::vector<Polygon> fresh;
    std::thread([&] { fresh = hatch::fill_loops(first, 0.01); }).join();
    ASSERT_EQ(fresh.size(), distinct);

    const std::vector<Hatch> before = {hatch_of(nested_grid(60, 2)),
                                       hatch_of({square(0, 0, 1, 1), square(0, 0, 1, 1)}),
                                       hatch_of({}), first};
    for (const Hatch& h : before) (void)hatch::fill_loops(h, 0.01);
    EXPECT_EQ(hatch::fill_loops(first, 0.01), fresh);
    // And a small hatch after the large ones keeps its own repeats only.
    EXPECT_EQ(hatch::fill_loops(hatch_of({square(0, 0, 1, 1), square(0, 0, 1, 1),
                                          square(2, 0, 3, 1)}),
                                0.01)
                  .size(),
              2u);
}

TEST(HatchFillLoops, RepeatsAcrossTheCellsOfTheirCornersAreFound) {
    // Repeats are looked up by the cell (0.001 wide) of the lowest corner.
    // A copy moved by less than the tolerance may have its corner in the
    // neighbouring cell, in x, in y or in both; one moved by more is a loop
    // of its own wherever its corner falls.
    struct Case {
        const char* name;
        Vec2 corner; // of the first square
        Vec2 shift;  // of its copy
        std::size_t kept;
    };
    const Case cases[] = {
        {"same cell", {0.0004, 0.0004}, {5e-5, 5e-5}, 1},
        {"next cell in x", {0.00098, 0.0004}, {4e-5, 0}, 1},
        {"previous cell in x", {0.00102, 0.0004}, {-4e-5, 0}, 1},
        {"next cell in y", {0.0004, 0.00098}, {0, 4e-5}, 1},
        {"diagonal cell", {0.00098, 0.00098}, {4e-5, 4e-5}, 1},
        {"diagonal cell below zero", {-0.00002, -0.00002}, {4e-5, 4e-5}, 1},
        {"far from the origin", {1e6 - 0.00002, 1e6 - 0.00002}, {4e-5, 4e-5}, 1},
        {"beyond the tolerance", {0.00098, 0.00098}, {3e-4, 0}, 2},
    };
    for (const Case& c : cases) {
        const Vec2 a = c.corner;
        const Vec2 b = c.corner + c.shift;
        const std::vector<Pts> loops = {square(a.x, a.y, a.x + 5, a.y + 5),
                                        square(b.x, b.y, b.x + 5, b.y + 5)};
        EXPECT_EQ(hatch::fill_loops(hatch_of(loops), 0.01).size(), c.kept) << c.name;
    }
}

TEST(HatchFillLoops, IslandStylesNestManyLoopsCorrectly) {
    // 1,600 cells of three nested squares: far past the point where every
    // loop would be tested against every other.
    const std::vector<Pts> loops = nested_grid(40, 3);
    struct Case {
        std::uint8_t style;
        std::size_t per_cell; // loops kept of each cell, outermost first
    };
    for (const Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}}) {
        Hatch h = hatch_of(loops);
        h.style = c.style;
        const std::vector<Polygon> got = hatch::fill_loops(h, 0.01);
        ASSERT_EQ(got.size(), 1600 * c.per_cell) << "style " << int(c.style);
        for (std::size_t cell = 0; cell < 1600; ++cell)
            for (std::size_t k = 0; k < c.per_cell; ++k)
                ASSERT_EQ(got[cell * c.per_cell + k], loops[cell * 3 + k])
                    << "style " << int(c.style) << " cell " << cell << " loop " << k;
    }
}

TEST(HatchFillLoops, IslandStylesMatchThePairwiseNesting) {
    std::vector<Pts> loops;
    // One C-shaped loop whose box holds everything though its ring holds
    // only the loop laid in its rim, which holds a loop of its own.
    loops.push_back(
        {{-5, -5}, {125, -5}, {125, -3}, {-3, -3}, {-3, 123}, {125, 123}, {125, 125}, {-5, 125}});
    loops.push_back(square(-4.8, -4.8, -3.2, 60));
    loops.push_back(square(-4.5, 10, -3.5, 20));
    for (int cell = 0; cell < 36; ++cell) {
        const double x = (cell % 6) * 20.0;
        const double y = (cell / 6) * 20.0;
        switch (cell % 4) {
        case 0: // islands in islands, four deep
            for (int k = 0; k < 4; ++k)
                loops.push_back(square(x + 2 * k, y + 2 * k, x + 16 - 2 * k, y + 16 - 2 * k));
            break;
        case 1: // equal boxes: a square, the diamond in it, an L and a triangle
            loops.push_back(square(x, y, x + 16, y + 16));
            loops.push_back({{x + 8, y}, {x + 16, y + 8}, {x + 8, y + 16}, {x, y + 8}});
            loops.push_back({{x, y},
                             {x + 16, y},
                             {x + 16, y + 4},
                             {x + 4, y + 4},
                             {x + 4, y + 16},
                             {x, y + 16}});
            loops.push_back({{x + 16, y + 16}, {x, y + 16}, {x + 16, y}});
            break;
        case 2: // touching boxes, the first edge of each on its neighbour's
            loops.push_back(square(x, y, x + 8, y + 8));
            loops.push_back({{x + 8, y + 8}, {x + 8, y}, {x + 16, y}, {x + 16, y + 8}});
            loops.push_back({{x, y + 8}, {x + 8, y + 8}, {x + 8, y + 16}, {x, y + 16}});
            loops.push_back({{x + 4, y + 4}, {x + 12, y + 4}, {x + 12, y + 12}, {x + 4, y + 12}});
            break;
        default: // triangles of every size, overlapping each other and the cell
            for (int k = 0; k < 6; ++k) {
                const double s = 2.0 + 3.0 * k;
                const double dx = (k * 7) % 5;
                loops.push_back({{x + dx, y + k}, {x + dx + s, y + k}, {x + dx, y + k + s}});
            }
        }
    }
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{1}}) {
        Hatch h = hatch_of(loops);
        h.style = allowed == 1 ? 1 : 2;
        const std::vector<Pts> want = test::kept_pairwise(loops, allowed);
        // The fixture nests deeply enough to drop loops, and keeps some.
        ASSERT_GT(want.size(), 2u);
        ASSERT_LT(want.size(), loops.size());
        EXPECT_EQ(hatch::fill_loops(h, 0.01), want) << "style " << int(h.style);
    }
}

// ---- line families ----

TEST(HatchFamilies, LinesComeFromTheHatchTheLibraryOrANSI31) {
    const zendral_model::Drawing imperial = zendral_model::Drawing::bare();
    zendral_model::Drawing metric = zendral_model::Drawing::bare();
    metric.header.set("MEASUREMENT", zendral_model::HVal::Int{1});

    Hatch own = hatch_of({}, "NET");
    own.patternLines = {family(30, {0, 2})};
    EXPECT_EQ(hatch::lines_of(imperial, own), own.patternLines);

    own.patternLines.assign(1500, family(0, {0, 1}));
    EXPECT_EQ(hatch::lines_of(imperial, own).size(), 1024u);

    const std::vector<PatternLine> net = hatch::lines_of(imperial, hatch_of({}, "net"));
    ASSERT_EQ(net.size(), 2u);
    EXPECT_DOUBLE_EQ(net[1].angle, 90.0);

    const std::vector<PatternLine> unknown = hatch::lines_of(imperial, hatch_of({}, "NO SUCH"));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_DOUBLE_EQ(unknown[0].angle, 45.0);
    EXPECT_DOUBLE_EQ(unknown[0].delta[1], 0.125);
    EXPECT_DOUBLE_EQ(hatch::lines_of(metric, hatch_of({}, "NO SUCH"))[0].delta[1], 3.175);
}

TEST(HatchFamilies, AreLaidOutByTheHatchScaleAngleAndOrigin) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    Hatch h = hatch_of({});
    h.patternLines = {family(90, {1, 2}, {0.5, -0.25}, {1, 0}),
                      family(0, {1, 1e-10}), // spacing below 1e-9: left out
                      family(0, {0, -3})};
    h.scale = 2.0;
    h.angle = kPi / 2;
    h.origin = {5, 5};
    const std::vector<hatch::Family> fs = hatch::families(d, h);
    ASSERT_EQ(fs.size(), 2u);
    const hatch::Family& f = fs[0];
    EXPECT_NEAR(f.angle, kPi, 1e-12);
    EXPECT_NEAR(f.base.x, 5, 1e-12);
    EXPECT_NEAR(f.base.y, 7, 1e-12);
    EXPECT_NEAR(f.offset.x, -2, 1e-12);
    EXPECT_NEAR(f.offset.y, -4, 1e-12);
    EXPECT_DOUBLE_EQ(f.spacing, 4.0);
    EXPECT_DOUBLE_EQ(f.shift, 2.0);
    EXPECT_EQ(f.dashes, (std::vector<double>{1.0, -0.5}));
    EXPECT_DOUBLE_EQ(fs[1].spacing, 6.0); // the spacing is unsigned

    // A scale that is not usable counts as 1.
    for (double bad : {0.0, -2.0, 1e-10, std::nan("")}) {
        h.scale = bad;
        EXPECT_DOUBLE_EQ(hatch::families(d, h)[0].spacing, 2.0) << bad;
    }
}

// ---- the sweep ----

// ANSI31 (45 degrees, 0.125 apart) over a square with a hole, at two scales
// and angles. The origin (0.5, 0) keeps every line off the loops' corners.
TEST(HatchSweep, ANSI31IsClippedToASquareWithAHole) {
    Hatch h = square_with_hole();
    h.origin = {0.5, 0};
    h.scale = 16; // lines 2 apart
    // Lines y = x - 0.5 + 2·√2·k, from k = -3 up, each from lower left to
    // upper right; line 0 passes the hole.
    expect_pieces(sweep(h),
                  {
                      {{8.98528137424, 0}, {10, 1.01471862576}},
                      {{6.15685424949, 0}, {10, 3.84314575051}},
                      {{3.32842712475, 0}, {10, 6.67157287525}},
                      {{0.5, 0}, {4.5, 4}},
                      {{6, 5.5}, {10, 9.5}},
                      {{0, 2.32842712475}, {7.67157287525, 10}},
                      {{0, 5.15685424949}, {4.84314575051, 10}},
                      {{0, 7.98528137424}, {2.01471862576, 10}},
                  },
                  "scale 16, angle 0");

    // Turned by a further 45 degrees the lines stand upright at x = 0.5 - 2k,
    // swept from the right; each runs upwards.
    h.angle = kPi / 4;
    expect_pieces(sweep(h),
                  {
                      {{8.5, 0}, {8.5, 10}},
                      {{6.5, 0}, {6.5, 10}},
                      {{4.5, 0}, {4.5, 4}},
                      {{4.5, 6}, {4.5, 10}},
                      {{2.5, 0}, {2.5, 10}},
                      {{0.5, 0}, {0.5, 10}},
                  },
                  "scale 16, angle 45");
}

// A family along x, 1 apart, its dash pattern shifted by 0.5 on each line:
// dash 1, gap 0.5, dot, gap 0.5 over the rectangle (0, 0)-(4, 2.5).
TEST(HatchSweep, ManyLoopsGiveOneSpanPerLineAndRing) {
    // 2,500 cells of a square with a hole; a horizontal family 1 apart
    // crosses each cell's square on 16 lines, 8 of them through the hole.
    std::vector<Pts> loops;
    for (int i = 0; i < 2500; ++i) {
        const double x = (i % 50) * 20.0;
        const double y = (i / 50) * 20.0 + 0.5;
        loops.push_back(square(x, y, x + 16, y + 16));
        loops.push_back(square(x + 4, y + 4, x + 12, y + 12));
    }
    Hatch h = hatch_of(loops);
    h.patternLines = {family(0.0, {0.0, 1.0})};
    const std::vector<Piece> pieces = sweep(h);
    EXPECT_EQ(pieces.size(), 2500u * (8 + 2 * 8));
    double length = 0.0;
    for (const Piece& p : pieces) length += p.back().x - p.front().x;
    EXPECT_NEAR(length, 2500.0 * (16 * 16 - 8 * 8), 1e-6);
}

// The sweep meets on each line only the edges that span it; whatever way
// it finds them, the pieces are those of crossing every edge on every line.
// The edges' ends sit on the lines' own heights, just beside them (0.3 is
// not 3 times 0.1), between them, and so far out that neighbouring lines
// round to one height.
TEST(HatchSweep, LinesCrossTheSameEdgesAsCrossingEveryEdgeOnEveryLine) {
    const auto plain_sweep = [](const std::vector<Polygon>& rings, double spacing) {
        Bounds2 box;
        for (const Polygon& r : rings)
            for (Vec2 p : r) box.add(p);
        const double k0 = std::floor(box.min.y / spacing);
        const double k1 = std::ceil(box.max.y / spacing);
        std::vector<Piece> out;
        for (long long i = 0; i <= static_cast<long long>(k1 - k0); ++i) {
            const double y = (k0 + static_cast<double>(i)) * spacing;
            std::vector<double> xs;
            for (const Polygon& r : rings) {
                for (std::size_t j = 0; j < r.size(); ++j) {
                    const Vec2 a = r[j];
                    const Vec2 b = r[(j + 1) % r.size()];
                    if ((a.y > y) != (b.y > y))
                        xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(xs.begin(), xs.end(),
                      [](double p, double q) { return std::strong_order(p, q) < 0; });
            for (std::size_t j = 0; j + 1 < xs.size(); j += 2) out.push_back({{xs[j], y}, {xs[j + 1], y}});
        }
        return out;
    };
    struct Case {
        const char* name;
        double spacing;
        double y_off;
    };
    const Case cases[] = {
        {"whole lines", 1.0, 0.0},
        {"tenths", 0.1, 0.0},
        {"tenths below the origin", 0.1, -7.0},
        {"far out, lines sharing heights", 0.05, 1e15},
    };
    std::mt19937 rng(20261229);
    std::uniform_int_distribution<int> line(0, 60);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_real_distribution<double> real(0.0, 6.0);
    for (const Case& c : cases) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Pts> loops;
            for (int r = 0; r < 6; ++r) {
                Pts pts;
                for (int v = 0; v < 7; ++v) {
                    const int k = line(rng);
                    double y = 0.0;
                    switch (kind(rng)) {
                    case 0: // on a line's height as the sweep computes it
                        y = (std::floor(c.y_off / c.spacing) + k) * c.spacing;
                        break;
                    case 1: // the same height written the other way
                        y = c.y_off + k / (1.0 / c.spacing);
                        break;
                    default:
                        y = c.y_off + real(rng);
                    }
                    pts.push_back({real(rng) + r * 10.0, y});
                }
                loops.push_back(pts);
            }
            Hatch h = hatch_of(loops);
            h.patternLines = {family(0, {0, c.spacing})};
            const zendral_model::Drawing d = zendral_model::Drawing::bare();
            const std::vector<Polygon> rings = hatch::fill_loops(h, 0.01);
            const std::vector<Piece> got =
                hatch::pattern_lines_until(d, h, rings, std::nullopt, 0.0, nullptr);
            const std::vector<Piece> want = plain_sweep(rings, c.spacing);
            ASSERT_EQ(got.size(), want.size()) << c.name << " round " << round;
            for (std::size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(got[i].size(), 2u) << c.name << " round " << round;
                for (std::size_t j = 0; j < 2; ++j) {
                    EXPECT_EQ(got[i][j].x, want[i][j].x) << c.name << " round " << round << " piece " << i;
                    EXPECT_EQ(got[i][j].y, want[i][j].y) << c.name << " round " << round << " piece " << i;
                }
            }
        }
    }
}

TEST(HatchSweep, DashesAndDotsWalkFromTheShiftedPatternStart) {
    Hatch h = hatch_of({square(0, 0, 4, 2.5)});
    h.patternLines = {family(0, {0.5, 1}, {1, -0.5, 0, -0.5})};
    expect_pieces(sweep(h),
                  {
                      // line 0: the pattern starts at x = 0
                      {{0, 0}, {1, 0}},
                      {{1.5, 0}},
                      {{2, 0}, {3, 0}},
                      {{3.5, 0}},
                      // line 1: it starts at 0.5 - 2; the dot at 0 is on the span
                      {{0, 1}},
                      {{0.5, 1}, {1.5, 1}},
                      {{2, 1}},
                      {{2.5, 1}, {3.5, 1}},
                      // line 2: it starts at -1; the dash -1..0 is empty
                      {{0.5, 2}},
                      {{1, 2}, {2, 2}},
                      {{2.5, 2}},
                      {{3, 2}, {4, 2}},
                  },
                  "dashed");
}

// An offset of (0.5, -1) builds the same lines as (-0.5, 1): one step down
// is one step back up, so the stagger of the lines above runs backwards.
TEST(HatchSweep, AnOffsetDownwardsStaggersLikeItsMirror) {
    Hatch down = hatch_of({square(0, 0, 4, 2.5)});
    down.patternLines = {family(0, {0.5, -1}, {1, -0.5, 0, -0.5})};
    Hatch up = down;
    up.patternLines = {family(0, {-0.5, 1}, {1, -0.5, 0, -0.5})};
    const std::vector<Piece> want = sweep(up);
    ASSERT_FALSE(want.empty());
    expect_pieces(sweep(down), want, "offset downwards");
    // Line 1 starts its pattern at -0.5: dash -0.5..0.5, dot at 1.
    EXPECT_EQ(want[4], (Piece{{0, 1}, {0.5, 1}}));
    EXPECT_EQ(want[5], (Piece{{1, 1}}));
}

// Dashes (0.5, -0.25) repeat every 0.75: with 2h above that they run on.
TEST(HatchSweep, ShortRepeatsAreDrawnContinuous) {
    Hatch h = hatch_of({square(0, 0, 3, 1.5)});
    h.patternLines = {family(0, {0, 1}, {0.5, -0.25})};
    expect_pieces(sweep(h, 0.01, std::nullopt, 0.4), {{{0, 0}, {3, 0}}, {{0, 1}, {3, 1}}},
                  "2h = 0.8");
    EXPECT_EQ(sweep(h, 0.01, std::nullopt, 0.375).size(), 8u); // 2h = 0.75: dashed
    // A pattern of gaps only never runs on.
    h.patternLines = {family(0, {0, 1}, {-0.5})};
    EXPECT_TRUE(sweep(h, 0.01, std::nullopt, 0.4).empty());
}

TEST(HatchSweep, TooManyLinesLeaveTheFamilyOutUnlessAWindowLimitsThem) {
    Hatch h = hatch_of({square(0, 0, 10, 10)});
    h.origin = {0, 0.25};
    h.patternLines = {family(0, {0, 10 / 20000.5}), family(0, {0, 4})};
    // The first family needs lines -501 to 19501 and is left out whole; the
    // second shows its lines y = 0.25, 4.25 and 8.25.
    expect_pieces(sweep(h),
                  {{{0, 0.25}, {10, 0.25}}, {{0, 4.25}, {10, 4.25}}, {{0, 8.25}, {10, 8.25}}},
                  "full sweep");

    // The window takes the lines next to it as well, cut to its x range.
    const Bounds2 window{{1, 1}, {2, 2}};
    const std::vector<Piece> part = sweep(h, 0.01, window);
    ASSERT_EQ(part.size(), 2002u + 2u);
    for (const Piece& p : part) {
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0].x, 1, 1e-9);
        EXPECT_NEAR(p[1].x, 2, 1e-9);
    }
}

TEST(HatchSweep, StopsWhenCancelled) {
    const Hatch h = square_with_hole();
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(
        hatch::pattern_lines_until(d, h, hatch::fill_loops(h, 0.01), std::nullopt, 0.0, &cancel)
            .empty());
    cancel = false;
    EXPECT_FALSE(
        hatch::pattern_lines_until(d, h, hatch::fill_loops(h, 0.01), std::nullopt, 0.0, &cancel)
            .empty());
}

TEST(HatchSweep, BrokenValuesGiveNoPiecesAndNoCrash) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    Hatch h = hatch_of({square(0, 0, 10, 10)});
    h.patternLines = {family(nan, {0, 1}), family(0, {0, inf}), family(0, {nan, 1}, {1, -1})};
    EXPECT_NO_FATAL_FAILURE(sweep(h));
    h.patternLines = {family(0, {0, 1})};
    h.loops = {loop_of({{0, 0}, {nan, 5}, {10, 10}, {0, 10}})};
    for (const Piece& p : sweep(h)) {
        for (Vec2 v : p) EXPECT_TRUE(v.is_finite());
    }
}

// ---- density ----

TEST(HatchDensity, LinesCloserThanTheMinimumPatternLengthAreDense) {
    const zendral_model::Drawing d = zendral_model::Drawing::bare();
    struct Case {
        const char* name;
        std::vector<PatternLine> lines;
        double scale;
        double h;
        bool dense;
    };
    const Case cases[] = {
        {"plain lines closer than h", {family(0, {0, 0.125})}, 1, 0.2, true},
        {"plain lines wider than h", {family(0, {0, 0.125})}, 1, 0.1, false},
        {"the scale widens the lines", {family(0, {0, 0.125})}, 2, 0.2, false},
        {"three families weigh 2.1",
         {family(0, {0, 1}), family(60, {0, 1}), family(120, {0, 1})},
         1,
         0.7,
         true},
        {"three families weigh 1.8",
         {family(0, {0, 1}), family(60, {0, 1}), family(120, {0, 1})},
         1,
         0.6,
         false},
        {"a repeat shorter than 2h counts whole", {family(0, {0, 0.5}, {0.1, -0.5})}, 1, 1, true},
        {"a gap of at least h keeps the lines apart",
         {family(0, {0, 0.5}, {0.1, -5})},
         1,
         1,
         false},
        {"gaps only draw nothing", {family(0, {0, 0.5}, {-1})}, 1, 1, false},
        {"a spacing of 0 is not weighed", {family(0, {1, 0})}, 1, 1, false},
    };
    for (const Case& c : cases) {
        Hatch h = hatch_of({});
        h.patternLines = c.lines;
        h.scale = c.scale;
        EXPECT_EQ(hatch::dense(d, h, c.h), c.dense) << c.name;
    }
}

// ---- swatch ----

TEST(HatchSwatch, TheLongestPeriodRepeatsSixTimes) {
    // Spacing 3 at scale 60 / 18: lines 10 apart; the top edge has no span.
    std::vector<Piece> want;
    for (double y = 0; y < 60; y += 10) want.push_back({{0, y}, {60, y}});
    expect_pieces(hatch::pattern_swatch({family(0, {0, 3})}, 60), want, "one family");

    // A fine second family fills the swatch up to its 4000 pieces; the first
    // family's lines come first.
    const std::vector<Piece> many =
        hatch::pattern_swatch({family(0, {0, 3}), family(90, {0, 0.001})}, 60);
    ASSERT_EQ(many.size(), hatch::kMaxSwatchPieces);
    expect_pieces(std::vector<Piece>(many.begin(), many.begin() + 6), want, "first family of two");

    for (double side : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(hatch::pattern_swatch({family(0, {0, 3})}, side).empty()) << side;
    EXPECT_TRUE(hatch::pattern_swatch({family(0, {1, 0})}, 60).empty());
    EXPECT_TRUE(hatch::pattern_swatch({}, 60).empty());
}

} // namespace
} // namespace zendral_render::hatch_sweep_test

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zendral_geom/bounds.hpp"
#include "zendral_geom/region.hpp"

#include "geom_test_support.hpp"

namespace zendral_geom::region {
namespace {

using namespace zendral_geom::test;

using Lists = std::vector<std::vector<Vec2>>;
using Ids = std::vector<std::size_t>;
using Sources = std::map<EdgeKey, std::size_t>;

Sources sources_of(const Graph& g) {
    return {g.edge_sources.begin(), g.edge_sources.end()};
}

std::size_t edge_count(const Graph& g) {
    std::size_t sum = 0;
    for (const auto& nb : g.neighbors) sum += nb.size();
    return sum / 2;
}

// Symmetric, no repeats, no self-links, one list per vertex.
void expect_well_formed(const Graph& g) {
    ASSERT_EQ(g.neighbors.size(), g.positions.size());
    for (std::size_t v = 0; v < g.neighbors.size(); ++v) {
        const auto& nb = g.neighbors[v];
        EXPECT_EQ(std::set<std::size_t>(nb.begin(), nb.end()).size(), nb.size()) << "vertex " << v;
        for (const std::size_t w : nb) {
            ASSERT_LT(w, g.positions.size());
            EXPECT_NE(w, v);
            const auto& back = g.neighbors[w];
            EXPECT_NE(std::find(back.begin(), back.end(), v), back.end()) << v << "-" << w;
        }
    }
}

// ---- Building ----------------------------------------------------------------

TEST(RegionBuild, CrossingSegmentsAreCutAtTheCrossing) {
    const auto g = build_gap({{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}, {0, 2}, {2, 0}}));
    EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1}, {0, 2, 3, 4}, {1}, {1}, {1}}));
    EXPECT_EQ(g->starts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {3, 1}}));
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{1, 2}, 0}, {{1, 3}, 1}, {{1, 4}, 1}}));
}

TEST(RegionBuild, EndOnAnotherSegmentCutsIt) {
    struct Case {
        const char* name;
        double end_y; // where the upright segment stops above the base line
        bool joined;
    };
    // The crossing parameter may overshoot a segment by 1e-9 of its length.
    const Case cases[] = {
        {"touching", 0.0, true},
        {"within the parameter window", 3e-10, true},
        {"beyond the window", 3e-9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = build_gap({{{0, 0}, {4, 0}}, {{2, 1}, {2, c.end_y}}}, 1e-9, 0.0);
        ASSERT_TRUE(g);
        expect_well_formed(*g);
        if (c.joined) {
            EXPECT_EQ(points_text(g->positions),
                      points_text(std::vector<Vec2>{{0, 0}, {2, 0}, {4, 0}, {2, 1}}));
            EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{1, 2}, 0}, {{1, 3}, 1}}));
        } else {
            // The far end is the cut point at parameter 1, start + 1·(end − start).
            EXPECT_EQ(
                points_text(g->positions),
                points_text(std::vector<Vec2>{{0, 0}, {4, 0}, {2, 1}, {2, (c.end_y - 1) + 1}}));
            EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{2, 3}, 1}}));
        }
    }
}

TEST(RegionBuild, CollinearOverlapsAreNotCut) {
    const auto g = build_gap({{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{0, 0}, {2, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1}, {0}, {3}, {2}}));
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{2, 3}, 1}}));
}

TEST(RegionBuild, IdenticalSegmentsShareOneEdgeWithTheEarlierSource) {
    const auto g = build_gap({{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1}, {0}}));
    EXPECT_EQ(g->starts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}}));
}

TEST(RegionBuild, ClosedSquareGivesFourCornersInOrder) {
    const auto g = build_gap({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1, 3}, {0, 2}, {1, 3}, {2, 0}}));
    EXPECT_EQ(g->starts,
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(RegionBuild, ShortAndNonFinitePairsAreDropped) {
    // Source indices stay the positions of the lists, also of lists that add
    // nothing.
    const Lists lists = {
        {{5, 5}},
        {{0, 0}, {1e-10, 0}, {1, 0}, {kNaN, 5}, {2, 0}, {3, 0}, {kInf, 0}},
    };
    const auto g = build_gap(lists, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{1e-10, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(g->starts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {2, 1}}));
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 1}, {{2, 3}, 1}}));
}

TEST(RegionBuild, InputWithoutUsablePairGivesNoGraph) {
    const Lists cases[] = {
        {},
        {{}, {}},
        {{{1, 1}}},
        {{{0, 0}, {1e-10, 0}}},
        {{{kNaN, 0}, {1, 0}}, {{0, 0}, {kInf, 1}}, {{0, -kInf}, {0, 1}}},
        // A piece longer than the range of doubles has no finite direction.
        {{{-1e308, 0}, {1e308, 0}}},
    };
    for (const Lists& lists : cases) EXPECT_FALSE(build_gap(lists, 1e-9, 0.0));
}

TEST(RegionBuild, HugeCoordinatesKeepVerticesFinite) {
    const auto g =
        build_gap({{{-1e308, 0}, {1e308, 0}}, {{-1e308, 1}, {-1e308, 2}}, {{1e308, 1}, {1e308, 2}}},
                  1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{-1e308, 1}, {-1e308, 2}, {1e308, 1}, {1e308, 2}}));
}

TEST(RegionBuild, ToleranceRules) {
    // A NaN tolerance works as 1e-12: a pair 1e-11 long is kept.
    const auto fine = build_gap({{{0, 0}, {1e-11, 0}}}, kNaN, 0.0);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->positions.size(), 2u);

    // An infinite tolerance drops no pair for its length, but every point falls
    // on one grid key.
    const auto coarse = build_gap({{{0, 0}, {1, 0}, {1, 1}}}, kInf, 0.0);
    ASSERT_TRUE(coarse);
    EXPECT_EQ(points_text(coarse->positions), points_text(std::vector<Vec2>{{0, 0}}));
    EXPECT_EQ(coarse->neighbors, (std::vector<Ids>{{}}));
    EXPECT_EQ(coarse->starts, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 0}}));
}

TEST(RegionBuild, PointsMergeOnlyOnTheSameGridKey) {
    // With tolerance 1 the keys are the coordinates rounded, halves away from
    // zero, relative to the lower left corner (0, 0).
    const auto merged = build_gap({{{0, 0}, {10, 0}}, {{10.4, 0}, {10.4, 5}}}, 1.0, 0.0);
    ASSERT_TRUE(merged);
    EXPECT_EQ(points_text(merged->positions),
              points_text(std::vector<Vec2>{{0, 0}, {10, 0}, {10.4, 5}}));
    EXPECT_EQ(sources_of(*merged), (Sources{{{0, 1}, 0}, {{1, 2}, 1}}));

    // 0.1 apart, but on either side of a key boundary.
    const auto apart = build_gap({{{0, 0}, {10.45, 0}}, {{10.55, 0}, {10.55, 5}}}, 1.0, 0.0);
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->positions.size(), 4u);
    EXPECT_EQ(edge_count(*apart), 2u);
}

// Lays `count` short pieces out on a grid, one list each, far enough apart
// that none touches another.
Lists scattered_pieces(std::size_t count, double spacing) {
    Lists lists;
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (std::size_t k = 0; k < count; ++k) {
        const double x = static_cast<double>(k % side) * spacing;
        const double y = static_cast<double>(k / side) * spacing;
        lists.push_back({{x, y}, {x + 1, y}});
    }
    return lists;
}

TEST(RegionBuild, AtMostSixtyThousandSegments) {
    Lists lists = scattered_pieces(kMaxSegments, 10.0);
    const auto g = build_gap(lists, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->starts.size(), kMaxSegments);
    EXPECT_EQ(edge_count(*g), kMaxSegments);

    lists.push_back({{-5, -5}, {-4, -5}});
    EXPECT_FALSE(build_gap(lists, 1e-9, 0.0));
}

TEST(RegionBuild, AtMostTwentyMillionTestedPairs) {
    // k copies of one line share every cell, so exactly k·(k − 1)/2 pairs are
    // tested, each once however many cells the copies share.
    const auto copies = [](std::size_t k) { return Lists(k, std::vector<Vec2>{{0, 0}, {100, 0}}); };
    ASSERT_LE(6325u * 6324u / 2, kMaxTestedPairs);
    ASSERT_GT(6326u * 6325u / 2, kMaxTestedPairs);

    const auto g = build_gap(copies(6325), 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}}));
    EXPECT_FALSE(build_gap(copies(6326), 1e-9, 0.0));
}

// Fills a frame of side `side` with one tiny piece per grid cell of an n × n
// grid, so that the whole input has `total` segments and the grid is n wide.
void add_fillers(Lists& lists, std::size_t n, double side, std::size_t count) {
    const double cell = side / static_cast<double>(n);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = static_cast<double>(k % n) * cell;
        const double y = static_cast<double>(k / n % n) * cell;
        lists.push_back({{x + 0.30 * cell, y + 0.5 * cell}, {x + 0.35 * cell, y + 0.5 * cell}});
    }
}

TEST(RegionBuild, LongSegmentIsOnlyRegisteredInSampledCells) {
    // 16,386 segments make a grid of 129 × 129 cells of width 1 over the frame
    // (0, 0)–(129, 129). The diagonal spans all of them and is registered only
    // in every second row and column.
    Lists lists = {
        {{0, 0}, {129, 129}},
        {{1.2, 1.8}, {1.8, 1.2}}, // crosses it inside cell (1, 1), not sampled
        {{2.2, 2.8}, {2.8, 2.2}}, // crosses it inside cell (2, 2), sampled
    };
    for (std::size_t cy = 0; cy < 129 && lists.size() < 16386; ++cy) {
        for (std::size_t cx = 0; cx < 129 && lists.size() < 16386; ++cx) {
            if (cx + 3 > cy && cy + 3 > cx) continue; // keep clear of the diagonal
            for (const double dy : {0.3, 0.6}) {
                const double x = static_cast<double>(cx) + 0.1;
                const double y = static_cast<double>(cy) + dy;
                if (lists.size() < 16386) lists.push_back({{x, y}, {x + 0.1, y}});
            }
        }
    }
    ASSERT_EQ(lists.size(), 16386u);

    const auto g = build_gap(lists, 1e-9, 0.0);
    ASSERT_TRUE(g);
    const auto degree_at = [&](Vec2 p) -> std::optional<std::size_t> {
        for (std::size_t v = 0; v < g->positions.size(); ++v) {
            if (g->positions[v].dist(p) < 1e-9) return g->neighbors[v].size();
        }
        return std::nullopt;
    };
    EXPECT_EQ(degree_at({2.5, 2.5}), 4u);
    EXPECT_EQ(degree_at({1.5, 1.5}), std::nullopt);
    // The diagonal is cut once, the uncut short piece stays one edge.
    EXPECT_EQ(edge_count(*g), 16386u + 2);
}

// Deterministic pseudo-random numbers in [0, 1).
struct Lcg {
    std::uint64_t state;
    double next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    }
};

TEST(RegionBuild, EveryPairSharingACellIsTested) {
    // Long pieces in a large grid are registered in sampled cells with steps of
    // 2 or 3; a crossing is cut exactly when the two pieces share a registered
    // cell. The expectation follows the registration rule cell by cell.
    for (const std::size_t n : {129u, 193u}) {
        SCOPED_TRACE(n);
        const double side = 1000.0;
        Lcg rng{n};
        Lists lists;
        for (int k = 0; k < 60; ++k) { // across: full width
            lists.push_back(
                {{rng.next() * 4, rng.next() * side}, {side - rng.next() * 4, rng.next() * side}});
        }
        for (int k = 0; k < 60; ++k) { // upright: full height
            lists.push_back(
                {{rng.next() * side, rng.next() * 4}, {rng.next() * side, side - rng.next() * 4}});
        }
        for (int k = 0; k < 60; ++k) { // anywhere
            lists.push_back(
                {{rng.next() * side, rng.next() * side}, {rng.next() * side, rng.next() * side}});
        }
        const std::size_t long_count = lists.size();
        add_fillers(lists, n, side, (n - 1) * (n - 1) + 1 - long_count);
        ASSERT_EQ(static_cast<std::size_t>(std::ceil(std::sqrt(double(lists.size())))), n);

        // Registered cells of each piece: columns x0, x0 + sx, ... up to x1,
        // rows likewise.
        Bounds2 frame;
        for (const auto& l : lists) frame.add(l[0]), frame.add(l[1]);
        const double cw = frame.width() / double(n);
        const double ch = frame.height() / double(n);
        const auto index = [&](double v) {
            return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(v)), 0,
                                            std::int64_t(n) - 1);
        };
        struct Axis {
            std::int64_t lo, hi, step;
            bool has(std::int64_t v) const { return v >= lo && v <= hi && (v - lo) % step == 0; }
        };
        struct Cells {
            Axis x, y;
        };
        std::vector<Cells> cells;
        for (const auto& l : lists) {
            Cells c;
            c.x = {index((std::min(l[0].x, l[1].x) - frame.min.x) / cw),
                   index((std::max(l[0].x, l[1].x) - frame.min.x) / cw), 1};
            c.y = {index((std::min(l[0].y, l[1].y) - frame.min.y) / ch),
                   index((std::max(l[0].y, l[1].y) - frame.min.y) / ch), 1};
            if ((c.x.hi - c.x.lo + 1) * (c.y.hi - c.y.lo + 1) > 4096) {
                c.x.step = std::max<std::int64_t>(1, (c.x.hi - c.x.lo) / 64);
                c.y.step = std::max<std::int64_t>(1, (c.y.hi - c.y.lo) / 64);
            }
            cells.push_back(c);
        }
        const auto meet = [](const Axis& a, const Axis& b) {
            for (std::int64_t v = a.lo; v <= a.hi; v += a.step) {
                if (b.has(v)) return true;
            }
            return false;
        };

        std::size_t cut = 0;
        std::size_t missed = 0;
        std::set<std::int64_t> steps;
        for (std::size_t a = 0; a < long_count; ++a) {
            steps.insert(cells[a].x.step);
            for (std::size_t b = a + 1; b < lists.size(); ++b) {
                const Vec2 d1 = lists[a][1] - lists[a][0];
                const Vec2 d2 = lists[b][1] - lists[b][0];
                const Vec2 w = lists[b][0] - lists[a][0];
                const double c = d1.cross(d2);
                const double t = w.cross(d2) / c;
                const double u = w.cross(d1) / c;
                const bool inner = t > 1e-6 && t < 1 - 1e-6 && u > 1e-6 && u < 1 - 1e-6;
                const bool outer = t < -1e-6 || t > 1 + 1e-6 || u < -1e-6 || u > 1 + 1e-6;
                ASSERT_TRUE(inner || outer) << "crossing too close to an end";
                if (!inner) continue;
                const bool shared = meet(cells[a].x, cells[b].x) && meet(cells[a].y, cells[b].y);
                (shared ? cut : missed) += 1;
            }
        }
        // The fixture does exercise sampling and pieces that miss each other.
        EXPECT_GT(missed, 0u);
        EXPECT_GT(cut, 100u);
        EXPECT_TRUE(steps.count(2));
        if (n == 193) {
            EXPECT_TRUE(steps.count(3));
        }

        const auto g = build_gap(lists, 1e-9, 0.0);
        ASSERT_TRUE(g);
        expect_well_formed(*g);
        EXPECT_EQ(edge_count(*g), lists.size() + 2 * cut);
    }
}

// ---- Gap join ----------------------------------------------------------------

TEST(RegionGapJoin, JoinsOpenEndsWithinTheGap) {
    struct Case {
        double gap;
        double tol;
        bool joined;
    };
    const Case cases[] = {
        {1.0, 1e-9, true},   {0.4, 1e-9, false},  {0.5, 1e-9, true}, // exactly the distance
        {0.0, 1e-9, false},  {0.7, 0.7, false},                      // gap not above tol
        {kInf, 1e-9, false}, {kNaN, 1e-9, false}, {1.0, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap << " tol " << c.tol);
        const auto g = build_gap({{{0, 0}, {1, 0}}, {{1.5, 0}, {2.5, 0}}}, c.tol, c.gap);
        ASSERT_TRUE(g);
        if (c.joined) {
            EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1}, {0, 2}, {3, 1}, {2}}));
            EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{1, 2}, 0}, {{2, 3}, 1}}));
        } else {
            EXPECT_EQ(g->neighbors, (std::vector<Ids>{{1}, {0}, {3}, {2}}));
        }
    }
}

TEST(RegionGapJoin, NewEdgeTakesTheSourceOfTheEndThatSearched) {
    // Ends are taken in x order: the end at (1, 0), of list 1, searches first.
    const auto g = build_gap({{{1.5, 0}, {2.5, 0}}, {{0, 0}, {1, 0}}}, 1e-9, 1.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(g->positions),
              points_text(std::vector<Vec2>{{1.5, 0}, {2.5, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(sources_of(*g), (Sources{{{0, 1}, 0}, {{2, 3}, 1}, {{0, 3}, 1}}));
}

TEST(RegionGapJoin, NearestCandidateWinsAndTiesGoToTheEarlierInXOrder) {
    // The end (0, 0) finds candidates at distance 5.
    struct Case {
        const char* name;
        Lists lists;
        Vec2 winner;
    };
    const std::vector<Vec2> left = {{-10, 0}, {0, 0}};
    const Case cases[] = {
        {"nearer wins", {left, {{4, 3}, {40, 3}}, {{2, 2}, {2, 40}}}, {2, 2}},
        {"lower x wins", {left, {{4, 3}, {40, 3}}, {{3, 4}, {3, 40}}}, {3, 4}},
        {"same x: lower id wins", {left, {{3, -4}, {3, -40}}, {{3, 4}, {3, 40}}}, {3, -4}},
        {"same x: lower id wins, swapped", {left, {{3, 4}, {3, 40}}, {{3, -4}, {3, -40}}}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = build_gap(c.lists, 1e-9, 5.0);
        ASSERT_TRUE(g);
        expect_well_formed(*g);
        // (0, 0) is vertex 1; its second neighbour is the joined end.
        ASSERT_EQ(g->neighbors[1].size(), 2u);
        EXPECT_EQ(points_text({g->positions[g->neighbors[1][1]]}), points_text({c.winner}));
        EXPECT_EQ(edge_count(*g), 4u);
    }
}

TEST(RegionGapJoin, EndsOfAChainJoinButNotThoseOfOneSegment) {
    const auto chain = build_gap({{{0, 0}, {10, 5}, {0.3, 0}}}, 1e-9, 0.5);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->neighbors, (std::vector<Ids>{{1, 2}, {0, 2}, {1, 0}}));
    EXPECT_EQ(sources_of(*chain), (Sources{{{0, 1}, 0}, {{1, 2}, 0}, {{0, 2}, 0}}));

    const auto single = build_gap({{{0, 0}, {0.3, 0}}}, 1e-9, 0.5);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->neighbors, (std::vector<Ids>{{1}, {0}}));
}

TEST(RegionGapJoin, OnlyTheFirstFiftyThousandEndsAreConsidered) {
    // 24,999 pieces far apart, then two pieces whose ends are 0.5 apart. Placed
    // last, their ends have ids 49,998 to 50,001 and the second piece's ends
    // are not considered; placed first they are joined.
    const Lists far = scattered_pieces(24'999, 10.0);
    const std::vector<Vec2> a = {{-20, -20}, {-19, -20}};
    const std::vector<Vec2> b = {{-18.5, -20}, {-17.5, -20}};

    Lists last = far;
    last.push_back(a);
    last.push_back(b);
    const auto g_last = build_gap(last, 1e-9, 1.0);
    ASSERT_TRUE(g_last);
    EXPECT_EQ(g_last->neighbors[49'999], (Ids{49'998}));

    Lists first = {a, b};
    first.insert(first.end(), far.begin(), far.end());
    const auto g_first = build_gap(first, 1e-9, 1.0);
    ASSERT_TRUE(g_first);
    EXPECT_EQ(g_first->neighbors[1], (Ids{0, 2}));
    EXPECT_EQ(edge_count(*g_first), 25'002u);
}

// ---- Components, pruning, points ----------------------------------------------

std::vector<Vec2> square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

TEST(RegionComponents, LabelsFollowTheSmallestVertexOfEachComponent) {
    const auto g = build_gap({square(20, 0, 5), square(0, 0, 5)}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(components(*g), (Ids{0, 0, 0, 0, 1, 1, 1, 1}));

    // Isolated vertices are components of their own.
    Graph h;
    h.positions = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    h.neighbors = {{2}, {}, {0}, {}};
    EXPECT_EQ(components(h), (Ids{0, 1, 0, 2}));
    EXPECT_EQ(components(Graph{}), Ids{});
}

TEST(RegionPrune, RemovesDanglingChainsAndKeepsCycles) {
    struct Case {
        const char* name;
        Lists lists;
        std::vector<Ids> neighbors;
    };
    const Case cases[] = {
        {"triangle with a tail",
         {{{0, 0}, {4, 0}, {2, 3}, {0, 0}}, {{4, 0}, {6, 0}, {7, 1}}},
         {{1, 2}, {0, 2}, {1, 0}, {}, {}}},
        {"tree", {{{0, 0}, {2, 0}}, {{1, -1}, {1, 1}}, {{2, 0}, {3, 1}}}, {{}, {}, {}, {}, {}, {}}},
        {"two triangles and the path between them",
         {{{0, 0}, {2, 0}, {1, 2}, {0, 0}},
          {{2, 0}, {5, 0}, {6, 0}},
          {{6, 0}, {8, 0}, {7, 2}, {6, 0}},
          {{1, 2}, {1, 5}}},
         {{1, 2}, {0, 2, 3}, {1, 0}, {1, 4}, {3, 5, 6}, {4, 6}, {5, 4}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = build_gap(c.lists, 1e-9, 0.0);
        ASSERT_TRUE(g);
        const Graph before = *g;
        const Graph p = prune(*g);
        EXPECT_EQ(points_text(p.positions), points_text(g->positions));
        EXPECT_EQ(p.neighbors, c.neighbors);
        EXPECT_TRUE(p.starts.empty());
        EXPECT_TRUE(p.edge_sources.empty());
        EXPECT_EQ(g->neighbors, before.neighbors); // the input is left alone
    }
}

TEST(RegionPoints, MapsIdsToPositions) {
    const auto g = build_gap({{{0, 0}, {1, 0}, {1, 1}}}, 1e-9, 0.0);
    ASSERT_TRUE(g);
    EXPECT_EQ(points_text(points(*g, {2, 0, 2})),
              points_text(std::vector<Vec2>{{1, 1}, {0, 0}, {1, 1}}));
    EXPECT_EQ(points_text(points(*g, {})), "");
    EXPECT_FALSE(points(*g, {0, 3}));
}

} // namespace
} // namespace zendral_geom::region

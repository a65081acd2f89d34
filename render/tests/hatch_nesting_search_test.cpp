// The outer island style keeps the loops that lie inside at most one other,
// whichever way the loops around each probe are found: small loops through a
// grid, large ones through a tree, and everything through the tree when a
// far loop stretches the grid so that one cell would hold most loops.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "zendral_geom/curve.hpp"
#include "zendral_model/entity/hatch.hpp"
#include "zendral_render/hatch.hpp"

#include "hatch_pairwise.hpp"

namespace {

using zendral_geom::Vec2;
using zendral_model::Hatch;
using zendral_model::HatchLoop;
using zendral_render::hatch::Polygon;

HatchLoop square(Vec2 at, double side) {
    HatchLoop loop;
    for (const Vec2 p : {at, at + Vec2{side, 0}, at + Vec2{side, side}, at + Vec2{0, side}})
        loop.vertices.push_back(zendral_geom::PolyVertex::make(p));
    return loop;
}

// An outer square around `cells` by `cells` islands of side 2 on a pitch of
// 3, each with a square of side 1 inside it (two deep, so dropped), and,
// when asked, more rings around everything and a small loop far away.
struct Layout {
    std::size_t cells = 0;
    std::size_t rings = 0;
    bool far_loop = false;
};

Hatch hatch_of(const Layout& l) {
    Hatch h;
    h.style = 1;
    const double span = 3.0 * static_cast<double>(l.cells) + 1.0;
    h.loops.push_back(square({0, 0}, span));
    for (std::size_t r = 1; r <= l.rings; ++r) {
        const double d = static_cast<double>(r);
        h.loops.push_back(square({-d, -d}, span + 2.0 * d));
    }
    for (std::size_t i = 0; i < l.cells * l.cells; ++i) {
        const Vec2 at{1.0 + 3.0 * static_cast<double>(i % l.cells),
                      1.0 + 3.0 * static_cast<double>(i / l.cells)};
        h.loops.push_back(square(at, 2.0));
        h.loops.push_back(square(at + Vec2{0.5, 0.5}, 1.0));
    }
    if (l.far_loop) h.loops.push_back(square({1e6, 1e6}, 1.0));
    return h;
}

TEST(HatchNestingSearch, OuterStyleKeepsWhatEveryPairWouldKeep) {
    struct Case {
        std::string name;
        Layout layout;
        std::size_t kept;
    };
    const std::vector<Case> cases{
        {"islands in a grid", {20, 0, false}, 1 + 400},
        {"islands and a far loop", {20, 0, true}, 1 + 400 + 1},
        // Two rings around the outer square leave only those two.
        {"rings around the islands", {12, 2, false}, 2},
        {"rings, islands and a far loop", {12, 2, true}, 2 + 1},
        // Each ring is decided by the two rings found around the ring before.
        {"rings inside rings", {0, 40, false}, 2},
        {"rings inside rings and a far loop", {0, 40, true}, 2 + 1},
    };
    for (const Case& c : cases) {
        const Hatch h = hatch_of(c.layout);
        Hatch parity = h;
        parity.style = 0;
        const std::vector<Polygon> got = zendral_render::hatch::fill_loops(h, 0.01);
        EXPECT_EQ(got.size(), c.kept) << c.name;
        // At most one loop around: what the outer style keeps.
        EXPECT_EQ(got, zendral_render::test::kept_pairwise(
                           zendral_render::hatch::fill_loops(parity, 0.01), 1))
            << c.name;
    }
}

// The loops found around one probe are tried first for the next only where
// their boxes hold it: a ring of many points around every other loop, the
// loops after it inside and outside it by turns, is tested for the probes
// inside it alone. Testing it for the others too would pass the limit of
// points tested half way and keep the rest of the loops undecided.
TEST(HatchNestingSearch, LoopsFoundBeforeAreTriedOnlyWhereTheirBoxesHold) {
    constexpr std::size_t kRingPoints = 100'000;
    constexpr std::size_t kPairs = 150;
    static_assert(static_cast<double>(kRingPoints * kPairs) <=
                  zendral_render::hatch::kMaxIslandWork);
    static_assert(static_cast<double>(2 * kRingPoints * kPairs) >
                  zendral_render::hatch::kMaxIslandWork);
    Hatch h;
    h.style = 2;
    HatchLoop ring;
    for (std::size_t t = 0; t + 2 < kRingPoints; ++t)
        ring.vertices.push_back(zendral_geom::PolyVertex::make(
            {10.0 * static_cast<double>(t) / static_cast<double>(kRingPoints), 0.0}));
    ring.vertices.push_back(zendral_geom::PolyVertex::make({10.0, 10.0}));
    ring.vertices.push_back(zendral_geom::PolyVertex::make({0.0, 10.0}));
    h.loops.push_back(ring);
    for (std::size_t i = 0; i < kPairs; ++i) {
        const Vec2 at{0.5 + 0.7 * static_cast<double>(i % 12),
                      0.5 + 0.7 * static_cast<double>(i / 12)};
        h.loops.push_back(square(at, 0.5));
        h.loops.push_back(square(at + Vec2{20.0, 0.0}, 0.5));
    }
    const std::vector<Polygon> got = zendral_render::hatch::fill_loops(h, 0.01);
    ASSERT_EQ(got.size(), 1 + kPairs);
    for (std::size_t k = 1; k < got.size(); ++k) EXPECT_GE(got[k][0].x, 20.0) << "loop " << k;
}

} // namespace

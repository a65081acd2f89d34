// PEDIT's Join: pieces that touch either end merged in the order given,
// reversed as needed, within the fuzz distance; what is passed over; the
// refusals; and a long chain given in shuffled order and directions.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pedit_fixture.hpp"
#include "zendral_engine/cmd/objectedit/pedit.hpp"

namespace {

using namespace zendral_engine::pedit_test;
using json = nlohmann::json;
using zendral_engine::cmd::objectedit::pedit_join;
using zendral_geom::kPi;

// The vertices of a closed result agree with `want` from wherever the first
// of `want` lies: which vertex comes first depends on which end each piece
// joined at.
::testing::AssertionResult pedit_same_cycle(std::vector<PolyVertex> got,
                                            const std::vector<PolyVertex>& want) {
    if (!want.empty()) {
        auto first = std::find_if(got.begin(), got.end(),
                                  [&](const PolyVertex& v) { return v.p == want.front().p; });
        if (first != got.end()) std::rotate(got.begin(), first, got.end());
    }
    return pedit_same(got, want);
}

// A polyline from (0,0) to (10,0) and the pieces listed after it.
struct PeditJoinSheet : PeditSheet {
    Handle target;
    std::vector<Handle> pieces;
    explicit PeditJoinSheet(const std::vector<EntityKind>& kinds,
                            LwPolyline first = pedit_points({{0, 0}, {10, 0}})) {
        target = poly(std::move(first));
        for (const EntityKind& k : kinds) pieces.push_back(add(k));
    }
};

TEST(PeditJoin, PiecesGoOnTheEndTheyTouch) {
    struct Case {
        const char* name;
        std::vector<EntityKind> pieces;
        double fuzz;
        std::size_t joined;
        std::vector<PolyVertex> vertices;
        bool closed;
    };
    const double q = kPeditQuarterBulge;
    const Case cases[] = {
        {"a line from the end",
         {line_kind({10, 0}, {10, 5})},
         0,
         1,
         pedit_points({{0, 0}, {10, 0}, {10, 5}}).vertices,
         false},
        {"a line to the end is reversed",
         {line_kind({10, 5}, {10, 0})},
         0,
         1,
         pedit_points({{0, 0}, {10, 0}, {10, 5}}).vertices,
         false},
        {"a line to the start goes in front",
         {line_kind({-5, 0}, {0, 0})},
         0,
         1,
         pedit_points({{-5, 0}, {0, 0}, {10, 0}}).vertices,
         false},
        {"a line from the start goes in front, reversed",
         {line_kind({0, 0}, {0, -3})},
         0,
         1,
         pedit_points({{0, -3}, {0, 0}, {10, 0}}).vertices,
         false},
        {"three lines close a rectangle",
         {line_kind({0, 5}, {0, 0}), line_kind({10, 5}, {0, 5}), line_kind({10, 0}, {10, 5})},
         0,
         3,
         pedit_points({{0, 0}, {10, 0}, {10, 5}, {0, 5}}).vertices,
         true},
        {"an arc keeps its bend",
         {pedit_arc({10, 5}, 5, -kPi / 2, 0)},
         0,
         1,
         {PolyVertex::make({0, 0}), {{10, 0}, q, 0, 0}, PolyVertex::make({15, 5})},
         false},
        {"an arc run backwards bends the other way",
         {pedit_arc({10, -5}, 5, 0, kPi / 2)},
         0,
         1,
         {PolyVertex::make({0, 0}), {{10, 0}, -q, 0, 0}, PolyVertex::make({15, -5})},
         false},
        {"an open polyline joins with all its segments",
         {EntityKind{pedit_poly({{{20, 0}, 0, 0, 0}, {{15, 0}, 1, 0, 0}, {{10, 0}, 0, 0, 0}})}},
         0,
         1,
         {PolyVertex::make({0, 0}),
          {{10, 0}, -1, 0, 0},
          PolyVertex::make({15, 0}),
          PolyVertex::make({20, 0})},
         false},
        {"5e-7 away is touching without a fuzz",
         {line_kind({10.0000005, 0}, {10, 5})},
         0,
         1,
         pedit_points({{0, 0}, {10.0000005, 0}, {10, 5}}).vertices,
         false},
        {"0.01 away is not",
         {line_kind({10.01, 0}, {10, 5})},
         0,
         0,
         pedit_points({{0, 0}, {10, 0}}).vertices,
         false},
        {"0.01 away with a fuzz of 0.01: the line's start replaces the end vertex",
         {line_kind({10, 0.01}, {10, 5})},
         0.01,
         1,
         pedit_points({{0, 0}, {10, 0.01}, {10, 5}}).vertices,
         false},
        {"exactly the fuzz away, in the next cell of the end hash",
         {line_kind({12, 0}, {12, 4}), line_kind({-2, 0}, {-8, 0})},
         2,
         2,
         pedit_points({{-8, 0}, {0, 0}, {12, 0}, {12, 4}}).vertices,
         false},
        {"a negative fuzz is the least one",
         {line_kind({10.0000005, 0}, {10, 5})},
         -4,
         1,
         pedit_points({{0, 0}, {10.0000005, 0}, {10, 5}}).vertices,
         false},
        {"the first listed of two at one end wins",
         {line_kind({10, 0}, {10, -5}), line_kind({10, 0}, {10, 5})},
         0,
         1,
         pedit_points({{0, 0}, {10, 0}, {10, -5}}).vertices,
         false},
        {"the first listed wins whichever end it touches",
         {line_kind({0, 0}, {0, 5}), line_kind({10, 0}, {20, 0}), line_kind({20, 0}, {20, 3})},
         0,
         3,
         pedit_points({{0, 5}, {0, 0}, {10, 0}, {20, 0}, {20, 3}}).vertices,
         false},
        {"a piece that touches only after another joined",
         {line_kind({20, 0}, {20, 3}), line_kind({10, 0}, {20, 0})},
         0,
         2,
         pedit_points({{0, 0}, {10, 0}, {20, 0}, {20, 3}}).vertices,
         false},
        {"far away and not finite pieces touch nothing",
         {line_kind({1e300, 0}, {1e300, 1}), line_kind({NAN, 0}, {10, 0}),
          line_kind({-1e300, -1e300}, {-1e300, 5})},
         0,
         0,
         pedit_points({{0, 0}, {10, 0}}).vertices,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeditJoinSheet t(c.pieces);
        auto n = pedit_join(t.s, t.target, t.pieces, c.fuzz);
        ASSERT_TRUE(n.ok()) << error_text(n);
        EXPECT_EQ(*n, c.joined);
        const LwPolyline* got = t.pl(t.target);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(c.closed ? pedit_same_cycle(got->vertices, c.vertices)
                             : pedit_same(got->vertices, c.vertices));
        EXPECT_EQ(got->closed, c.closed);
        EXPECT_EQ(t.count(), 1 + c.pieces.size() - c.joined);
    }
}

TEST(PeditJoin, TheRectangleClosesWhateverTheOrder) {
    std::vector<EntityKind> sides = {line_kind({10, 0}, {10, 5}), line_kind({0, 5}, {10, 5}),
                                     line_kind({0, 0}, {0, 5})};
    std::vector<int> order = {0, 1, 2};
    do {
        std::vector<EntityKind> given;
        for (int i : order) given.push_back(sides[static_cast<std::size_t>(i)]);
        PeditJoinSheet t(given);
        auto n = pedit_join(t.s, t.target, t.pieces, 0);
        ASSERT_TRUE(n.ok()) << error_text(n);
        EXPECT_EQ(*n, 3u);
        const LwPolyline* got = t.pl(t.target);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->closed);
        EXPECT_TRUE(pedit_same_cycle(got->vertices,
                                     pedit_points({{0, 0}, {10, 0}, {10, 5}, {0, 5}}).vertices));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(PeditJoin, PassedOverAndRefused) {
    PeditSheet t;
    const Handle open = t.poly(pedit_points({{0, 0}, {10, 0}}));
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{10, 0, 0}, 0}});
    const Handle spline = t.add(EntityKind{zendral_model::Boxed<zendral_geom::Spline>(
        zendral_geom::Spline::from_control({{10, 0}, {12, 3}, {14, 0}}, 2))});
    const Handle closed = t.poly(pedit_points({{10, 0}, {12, 0}, {12, 2}}, true));
    const Handle missing{0xFFFF};
    const auto before = t.everything();
    auto n = pedit_join(t.s, open, std::vector<Handle>{circle, spline, closed, missing, open}, 0);
    ASSERT_TRUE(n.ok()) << error_text(n);
    EXPECT_EQ(*n, 0u);
    EXPECT_EQ(t.everything(), before);

    struct Refusal {
        Handle target;
        const char* message;
    };
    for (const Refusal& r :
         {Refusal{closed, "Cannot join to a closed polyline."},
          Refusal{circle, "Select a polyline."}, Refusal{missing, "no such object"}}) {
        auto got = pedit_join(t.s, r.target, std::vector<Handle>{open}, 0);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), r.message);
        EXPECT_EQ(t.everything(), before);
    }
}

TEST(PeditJoin, WidthsGoConstantWidthAndPropertiesStay) {
    LwPolyline wide = pedit_poly({{{0, 0}, 0, 1, 2}, {{10, 0}, 0, 0, 0}});
    wide.const_width = 0.25;
    wide.elevation = 2;
    wide.plinegen = true;
    PeditJoinSheet t({line_kind({10, 0}, {10, 5}), line_kind({10, 5}, {10, 5})}, wide);
    // A repeated handle is one piece.
    std::vector<Handle> listed = {t.pieces[0], t.pieces[0]};
    auto n = pedit_join(t.s, t.target, listed, 0);
    ASSERT_TRUE(n.ok()) << error_text(n);
    EXPECT_EQ(*n, 1u);
    const LwPolyline* got = t.pl(t.target);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(pedit_same(got->vertices, pedit_points({{0, 0}, {10, 0}, {10, 5}}).vertices));
    EXPECT_EQ(got->const_width, 0.25);
    EXPECT_EQ(got->elevation, 2);
    EXPECT_TRUE(got->plinegen);
}

TEST(PeditJoin, ThroughPeditApply) {
    PeditSheet t;
    const Handle line = t.line({0, 0}, {10, 0}, Space::model(), "Walls");
    const Handle a = t.line({10, 0}, {10, 5});
    const Handle b = t.add(pedit_arc({5, 5}, 5, 0, kPi)); // from (10,5) to (0,5)
    auto r = t.pedit(line, "j", {{"handles2", {a.hex(), "not a handle", b.value}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"handle", line.hex()}, {"joined", 2}}));
    const LwPolyline* got = t.pl(line);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(pedit_same(got->vertices, {PolyVertex::make({0, 0}),
                                           PolyVertex::make({10, 0}),
                                           {{10, 5}, 1, 0, 0},
                                           PolyVertex::make({0, 5})}));
    EXPECT_EQ(t.get(line)->common.layer, "Walls");
    EXPECT_EQ(t.count(), 1u);

    // `join` when there is no `handles2`; anything but a list joins nothing,
    // while the line still becomes a polyline.
    PeditSheet u;
    const Handle l2 = u.line({0, 0}, {1, 0});
    const Handle m2 = u.line({1, 0}, {1, 1});
    r = u.pedit(l2, "join", {{"join", {m2.hex()}}, {"handles2", "all"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["joined"], 0);
    EXPECT_NE(u.pl(l2), nullptr);
    r = u.pedit(l2, "join", {{"join", {m2.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["joined"], 1);
    // A fuzz given as text is no fuzz.
    const Handle far = u.line({1, 1.5}, {0, 3});
    r = u.pedit(l2, "join", {{"join", {far.hex()}}, {"fuzz", "1"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["joined"], 0);
    r = u.pedit(l2, "join", {{"join", {far.hex()}}, {"fuzz", 0.5}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get()["joined"], 1);
}

// A chain that carries on from the end of (0,0)-(10,0): lines of 3 east,
// each followed by a quarter circle of radius 2 that bends up or down in
// turn (the downward ones drawn from their far end), and the vertices the
// joined polyline must have.
std::vector<EntityKind> pedit_winding_chain(std::size_t count, std::vector<PolyVertex>& path) {
    std::vector<EntityKind> out;
    Vec2 at{10, 0};
    path = pedit_points({{0, 0}, {10, 0}}).vertices;
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 next;
        if (i % 2 == 0) {
            next = at + Vec2{3, 0};
            out.push_back(line_kind(at, next));
        } else if ((i / 2) % 2 == 0) {
            // Counter-clockwise from the bottom of its circle.
            const Vec2 centre = at + Vec2{0, 2};
            out.push_back(pedit_arc(centre, 2, -kPi / 2, 0));
            next = centre + Vec2{2, 0};
            path.back().bulge = kPeditQuarterBulge;
        } else {
            // Stored counter-clockwise from its far end, travelled clockwise.
            const Vec2 centre = at + Vec2{0, -2};
            out.push_back(pedit_arc(centre, 2, 0, kPi / 2));
            next = centre + Vec2{2, 0};
            path.back().bulge = -kPeditQuarterBulge;
        }
        at = next;
        path.push_back(PolyVertex::make(at));
    }
    return out;
}

TEST(PeditJoin, ALongChainInShuffledOrderAndDirections) {
    std::vector<PolyVertex> path;
    std::vector<EntityKind> pieces = pedit_winding_chain(400, path);
    std::mt19937 rng(67);
    for (EntityKind& k : pieces) {
        if (auto* l = k.get<zendral_model::Line>(); l && rng() % 2) std::swap(l->a, l->b);
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    PeditJoinSheet t(pieces);
    auto n = pedit_join(t.s, t.target, t.pieces, 0);
    ASSERT_TRUE(n.ok()) << error_text(n);
    EXPECT_EQ(*n, 400u);
    const LwPolyline* got = t.pl(t.target);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(pedit_same(got->vertices, path));
    EXPECT_EQ(t.count(), 1u);
}

} // namespace

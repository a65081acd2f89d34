// The spatial index: its answers against a plain scan of random drawings,
// the selections through it, reuse of chunk data after edits, the cache, and
// rectangles it cannot answer.
#include "zendral_engine/select/spatial.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "zendral_model/extents.hpp"
#include "zendral_engine/select/select.hpp"

#include "../engine_test_support.hpp"
#include "../entity_kinds.hpp"

namespace {

using namespace zendral_model;
using namespace zendral_engine;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using Positions = std::vector<std::uint32_t>;

using zendral_engine::test::kInf;
using zendral_engine::test::kNaN;

// Entities are appended, so in a fresh drawing the n-th call fills store position n - 1. Tests
// lean on this when they expect literal positions such as 300 for an entity added after 300 lines.
Handle add(Drawing& d, EntityKind kind, const Space& space = Space::model()) {
    auto h = d.add(space, Common{}, std::move(kind));
    EXPECT_TRUE(h);
    return *h;
}

using zendral_engine::test::line;

// Lines, circles, arcs, texts and now and then a ray, spread over a square.
Drawing random_drawing(std::uint32_t seed, std::size_t n, double size = 1000.0) {
    // The one generator drives kinds, places and sizes, so a seed reproduces the same drawing.
    // Adding or reordering a draw changes every entity after it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.0, size);
    std::uniform_real_distribution<double> len(0.1, size / 50.0);
    Drawing d = Drawing::bare();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 p{pos(rng), pos(rng)};
        switch (rng() % 10) {
        case 0:
            add(d, EntityKind{Circle{{p.x, p.y, 0}, len(rng)}});
            break;
        case 1:
            add(d, EntityKind{Arc{{p.x, p.y, 0}, len(rng), 0.3, 2.0}});
            break;
        case 2: {
            Text t;
            t.insert = {p.x, p.y, 0};
            t.height = len(rng) / 4;
            t.value = "T";
            add(d, EntityKind{t});
            break;
        }
        case 3:
            // A second draw makes about 1 entity in 80 a ray (1/10 times 1/8); the other seven
            // eighths of this case become lines.
            if (rng() % 8 == 0) {
                add(d, EntityKind{Ray{RayLine{{p.x, p.y, 0}, {1, 1, 0}}}});
                break;
            }
            [[fallthrough]];
        default:
            // With size 1000, len gives 0.1 to 20 and the y offset runs from -9.9 to 10, so lines
            // both rise and fall.
            add(d, line(p, p + Vec2{len(rng), len(rng) - size / 100.0}));
        }
    }
    return d;
}

// What the index should answer: every entity whose bounds meet the widened
// rectangle, and the rays when asked.
Positions scan(const Drawing& d, const EntityStore& store, const Bounds2& r, bool rays) {
    // The margin grows with the coordinates' magnitude and, more strongly, with the rectangle's
    // size. For {0,0}-{80,60} it is 140 * 1e-12 + 140 * 1e-9, about 1.4e-7. It has to follow the
    // widening the index applies, or entities right at an edge would make the two answers differ.
    const double m =
        (std::fabs(r.min.x) + std::fabs(r.min.y) + std::fabs(r.max.x) + std::fabs(r.max.y)) *
            1e-12 +
        ((r.max.x - r.min.x) + (r.max.y - r.min.y)) * 1e-9;
    Positions out;
    // Counts all entities, including those with no valid bounds, because the index numbers
    // entities by their place in the store.
    std::uint32_t p = 0;
    for (const EntityPtr& e : store.iter()) {
        const Bounds2 b = extents::entity_bounds(d, *e, 0);
        const KindId k = e->kind.id();
        const bool unbounded = k == KindId::Ray || k == KindId::XLine;
        const bool meets = b.is_valid() && b.min.x <= r.max.x + m && b.max.x >= r.min.x - m &&
                           b.min.y <= r.max.y + m && b.max.y >= r.min.y - m;
        // One test with an "or" lists a ray once even when its bounds meet the rectangle too. The
        // list comes out ascending, and since callers compare whole vectors, the index must answer
        // in that order as well.
        if (meets || (rays && unbounded)) out.push_back(p);
        ++p;
    }
    return out;
}

// Three drawings are probed with 40 rectangles each, asking for the rays on even turns, so that
// both forms of the query are compared.
TEST(SpatialIndex, QueriesMatchAPlainScan) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const Drawing d = random_drawing(seed, 3000);
        const spatial::IndexPtr ix = spatial::index_store(d, d.model);
        // The length counts rays too, not just the entities that have a place in a tree.
        EXPECT_EQ(ix->len, 3000u);
        std::mt19937 rng(seed * 7);
        // Corners fall up to 50 units outside the 0 to 1000 square, so some rectangles overlap the
        // drawing partly or miss it.
        std::uniform_real_distribution<double> pos(-50.0, 1050.0);
        for (int i = 0; i < 40; ++i) {
            const double x = pos(rng);
            const double y = pos(rng);
            // Sides are whole numbers from 0 to 199, so a rectangle of no width or height can
            // occur.
            const Bounds2 r{{x, y}, {x + (rng() % 200), y + (rng() % 200)}};
            const bool rays = (i % 2) == 0;
            EXPECT_EQ(*ix->query(r, rays), scan(d, d.model, r, rays));
        }
    }
}

TEST(SpatialIndex, SelectionsThroughTheIndexMatchAPlainScan) {
    const Drawing d = random_drawing(11, 2000);
    // Without an index the selections would scan the store, and the test would compare one scan
    // with another.
    ASSERT_TRUE(spatial::index(d, Space::model()));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0.0, 1000.0);
    for (int i = 0; i < 20; ++i) {
        const double x = pos(rng);
        const double y = pos(rng);
        const Bounds2 r{{x, y}, {x + 80, y + 60}};
        // This is 0.07, a thousandth of the mean side. select_window is given no tolerance, so the
        // one it works out itself has to lead to the same choices.
        const double tol = (80.0 + 60.0) / 2000.0;
        for (bool crossing : {false, true}) {
            std::vector<Handle> expected;
            for (const EntityPtr& e : d.model.iter())
                if (select::in_window(d, *e, std::nullopt, r, crossing, tol))
                    expected.push_back(e->handle);
            // Handles are compared as a list, so the selection must also keep store order.
            EXPECT_EQ(select::select_window(d, Space::model(), r, crossing), expected);
        }

        // The pick is the nearest entity of the whole store.
        const Vec2 q{pos(rng), pos(rng)};
        // The pick radius; a quarter of it, 0.75, goes to entity_distance as its tolerance, both
        // here and when the hit is measured below.
        const double t = 3.0;
        double nearest = kInf;
        for (const EntityPtr& e : d.model.iter())
            nearest = std::min(nearest, select::entity_distance(d, *e, q, 0.25 * t));
        const auto hit = select::pick(d, Space::model(), q.x, q.y, t);
        // An entity at exactly the radius still counts as hit, and nothing may be returned when
        // the nearest one is farther away.
        ASSERT_EQ(hit.has_value(), nearest <= t);
        if (hit) {
            // Distances are compared instead of handles, because two entities may be equally near
            // and either is a right answer.
            EXPECT_NEAR(select::entity_distance(d, **d.entity(*hit), q, 0.25 * t), nearest, 1e-12);
        }
    }
}

// Splines through fit points, each selected by a window exactly when every
// point of its fine tessellation lies in it, edges included: windows whose
// edges sit on a curve's extremes, and a hair inside them, pick the same
// curves through the index as the points say. The pick finds the nearest.
TEST(SpatialIndex, SplineWindowsAndPicksFollowTheirTessellation) {
    using zendral_geom::Spline;
    Drawing d = Drawing::bare();
    // The curves stand in 20 columns 30 apart and 20 rows 25 apart. One spans about 36 in x, so
    // neighbours in a row overlap and a window around one can cut into others.
    for (int i = 0; i < 400; ++i) {
        const Vec2 at{30.0 * (i % 20), 25.0 * (i / 20)};
        std::vector<Vec2> fit;
        for (int k = 0; k < 7; ++k)
            fit.push_back(at +
                          Vec2{6.0 * k + std::sin(5.0 * i + k), 8.0 * std::sin(1.3 * k + 0.7 * i)});
        add(d, EntityKind{Spline::fit_with(fit, i % 5 == 4, {})});
    }
    // Makes sure the windows and picks below really go through an index.
    ASSERT_TRUE(spatial::index(d, Space::model()));
    // Borrowed pointers into the drawing's entities, in store order, so curves[i] is the i-th
    // spline added. They hold because the drawing is not edited after this.
    std::vector<const Spline*> curves;
    for (const EntityPtr& e : d.model.iter()) curves.push_back(e->kind.get<Spline>());
    std::vector<Bounds2> windows;
    for (std::size_t i : {0u, 57u, 123u, 288u, 399u}) {
        const Spline& s = *curves[i];
        // Uses the same 0.001 tessellation as the expected answer below, so the window edges
        // coincide exactly with extreme points of the curve.
        const Bounds2 b = Bounds2::from_points(s.tessellate(0.001));
        const Vec2 grow{40, 30};
        // The exact box: the curve touches all four edges and must still be selected.
        windows.push_back({b.min, b.max});
        windows.push_back({b.min - grow, b.max + grow});
        // The left edge moves inwards by a single representable double, which is enough to leave
        // this curve out.
        windows.push_back({{std::nextafter(b.min.x, kInf), b.min.y - 30}, b.max + grow});
        // Likewise at the top: the window ends one double below the highest point, so the curve
        // drops out although the other sides have room.
        windows.push_back({b.min - grow, {b.max.x, std::nextafter(b.max.y, -kInf)}});
    }
    std::size_t found = 0;
    for (const Bounds2& w : windows) {
        std::vector<Handle> expected;
        for (const EntityPtr& e : d.model.iter()) {
            const std::vector<Vec2> pts = e->kind.get<Spline>()->tessellate(0.001);
            if (std::all_of(pts.begin(), pts.end(), [&](Vec2 p) {
                    return p.x >= w.min.x && p.x <= w.max.x && p.y >= w.min.y && p.y <= w.max.y;
                }))
                expected.push_back(e->handle);
        }
        found += expected.size();
        EXPECT_EQ(select::select_window(d, Space::model(), w, false), expected);
    }
    // Guards against a test that passes on empty lists. There are 5 * 4 = 20 windows, and the five
    // exact and five grown ones find at least their own curve, 10 in total; more than 10 means
    // neighbours were caught too.
    EXPECT_GT(found, windows.size() / 2);
    // The last point lies outside the grid, beyond the pick radius of the curves, so the case of
    // no hit is covered as well.
    for (const Vec2 q : {Vec2{3, 2}, Vec2{301.5, 120.25}, Vec2{570, 470}, Vec2{-20, -20}}) {
        double nearest = kInf;
        for (const EntityPtr& e : d.model.iter())
            nearest = std::min(nearest, select::entity_distance(d, *e, q, 0.5));
        const auto hit = select::pick(d, Space::model(), q.x, q.y, 2.0);
        ASSERT_EQ(hit.has_value(), nearest <= 2.0);
        if (hit) {
            EXPECT_NEAR(select::entity_distance(d, **d.entity(*hit), q, 0.5), nearest, 1e-12);
        }
    }
}

TEST(SpatialIndex, RectanglesItCannotAnswer) {
    Drawing d = Drawing::bare();
    // These take positions 0 to 299, which puts the XLine added next at 300.
    for (int i = 0; i < 300; ++i) add(d, line({double(i), 0}, {double(i) + 0.5, 1}));
    const Handle ray = add(d, EntityKind{XLine{RayLine{{5, 5, 0}, {1, 0, 0}}}});
    const spatial::IndexPtr ix = spatial::index_store(d, d.model);
    const std::uint32_t ray_at = 300;
    ASSERT_EQ((*ix->at(ray_at)->entity)->handle, ray);

    // An infinite side gives no value at all, which differs from an empty list: the caller learns
    // that it must find the answer another way.
    EXPECT_FALSE(ix->query({{0, 0}, {kInf, 10}}, true));
    EXPECT_FALSE(ix->query({{-kInf, 0}, {10, 10}}, false));
    // Empty and NaN rectangles answer only the unbounded entities.
    EXPECT_EQ(*ix->query({{10, 10}, {0, 0}}, true), Positions{ray_at});
    // Here the result does hold a value, an empty list: a reversed rectangle is answered, and
    // nothing matches it.
    EXPECT_EQ(*ix->query({{10, 10}, {0, 0}}, false), Positions{});
    EXPECT_EQ(*ix->query({{kNaN, 0}, {10, 10}}, true), Positions{ray_at});

    // Past the end and before any chunk a position names nothing.
    EXPECT_FALSE(ix->at(ix->len));
    EXPECT_FALSE(ix->at(std::numeric_limits<std::uint32_t>::max()));

    // An infinite window makes the selections scan the store instead.
    const auto all =
        select::select_window(d, Space::model(), {{-kInf, -kInf}, {kInf, kInf}}, false);
    // The 300 lines without the XLine, which is not inside even an infinite window.
    EXPECT_EQ(all.size(), 300u);
}

// A ray may be reachable both through its bounds and through the list of unbounded entities, and
// the two must be merged without a duplicate.
TEST(SpatialIndex, RayWithBoundsIsListedOnce) {
    Drawing d = Drawing::bare();
    // The lines lie at y = 100, clear of the rectangle queried around the ray's start, and push
    // the ray to position 300.
    for (int i = 0; i < 300; ++i) add(d, line({double(i), 100}, {double(i) + 0.5, 100}));
    add(d, EntityKind{Ray{RayLine{{0, 0, 0}, {1, 0, 0}}}});
    const spatial::IndexPtr ix = spatial::index_store(d, d.model);
    const Positions got = *ix->query({{-1, -1}, {1, 1}}, true);
    EXPECT_EQ(std::count(got.begin(), got.end(), 300u), 1);
}

TEST(SpatialIndex, TouchingAndNearlyTouchingRectanglesFindTheEntity) {
    Drawing d = Drawing::bare();
    // Line i covers x from 10i to 10i + 1 on y = 0: position 0 is 0 to 1, position 2 is 20 to 21.
    for (int i = 0; i < 300; ++i) add(d, line({double(i) * 10, 0}, {double(i) * 10 + 1, 0}));
    const spatial::IndexPtr ix = spatial::index_store(d, d.model);
    EXPECT_EQ(*ix->query({{1, -1}, {2, 1}}, false), Positions{0});
    // The gap of 1e-12 is far below the margin, about 3e-9 for this rectangle by the formula in
    // scan.
    EXPECT_EQ(*ix->query({{1 + 1e-12, -1}, {2, 1}}, false), Positions{0});
    // A gap of 0.01 is well beyond that margin, so the widening does not reach the line.
    EXPECT_EQ(*ix->query({{1.01, -1}, {2, 1}}, false), Positions{});
    // A degenerate rectangle, a point, still finds what it lies on.
    EXPECT_EQ(*ix->query({{20.5, 0}, {20.5, 0}}, false), Positions{2});
}

// index_store builds an index even for no entities, and its queries answer with an empty list,
// while spatial::index declines.
TEST(SpatialIndex, EmptyStore) {
    const Drawing d = Drawing::bare();
    const spatial::IndexPtr ix = spatial::index_store(d, d.model);
    EXPECT_TRUE(ix->chunks.empty());
    EXPECT_TRUE(ix->unbounded.empty());
    EXPECT_EQ(ix->len, 0u);
    EXPECT_EQ(*ix->query({{-1e9, -1e9}, {1e9, 1e9}}, true), Positions{});
    // Small stores and missing layouts get no index.
    EXPECT_FALSE(spatial::index(d, Space::model()));
    EXPECT_FALSE(spatial::index(d, Space::paper("Nowhere")));
}

// Ten chunks of lines; each test edits copies of it.
Drawing ten_chunks() {
    Drawing d = Drawing::bare();
    for (std::size_t i = 0; i < 10 * EntityStore::kChunkFill; ++i) {
        // A row holds 100 lines, 10 apart and 5 long: i = 250 starts at x = 500, y = 20.
        const double x = double(i % 100) * 10;
        const double y = double(i / 100) * 10;
        add(d, line({x, y}, {x + 5, y}));
    }
    return d;
}

// Identity is by address, so a chunk rebuilt with equal contents counts as new. The pointers are
// borrowed: the index must outlive the set.
std::set<const spatial::ChunkIx*> chunk_data(const spatial::SpatialIndex& ix) {
    std::set<const spatial::ChunkIx*> out;
    for (const auto& [base, c] : ix.chunks) out.insert(c.get());
    return out;
}

// Both indexes must be alive during the call, or a freed chunk's address could be taken again and
// pass for sharing.
std::size_t shared_count(const spatial::SpatialIndex& a, const spatial::SpatialIndex& b) {
    const auto x = chunk_data(a);
    const auto y = chunk_data(b);
    std::size_t n = 0;
    for (const auto* c : x) n += y.count(c);
    return n;
}

TEST(SpatialIndexUpkeep, AnEditReindexesOnlyItsChunk) {
    Drawing d = ten_chunks();
    // The counts below depend on the store having split into exactly ten chunks.
    ASSERT_EQ(d.model.chunk_slices().size(), 10u);
    const spatial::IndexPtr first = spatial::index_store(d, d.model);
    ASSERT_EQ(first->chunks.size(), 10u);
    // Asking again for the unchanged store gives the same index.
    EXPECT_EQ(spatial::index_store(d, d.model), first);

    // Move one line of the fourth chunk far away.
    const Handle moved = (*first->at(3 * EntityStore::kChunkFill + 7)->entity)->handle;
    // The edit puts a changed entity in the store and leaves the one held by the first index as it
    // was, which is what lets the old bounds be read from that index further down.
    ASSERT_TRUE(d.modify_entity(moved, [](Entity& e) {
        e.kind = line({5000, 5000}, {5001, 5001});
    }));
    const spatial::IndexPtr second = spatial::index_store(d, d.model);
    EXPECT_NE(second, first);
    // Nine of the ten chunks are carried over by pointer; the one holding the moved line is made
    // anew.
    EXPECT_EQ(shared_count(*first, *second), 9u);
    // The new entry must carry the key the store gives for that slice now, after the edit.
    EXPECT_EQ(second->chunks[3].second->key, d.model.chunk_slices()[3].first);
    // The updated tree knows the new place and forgets the old one.
    const std::uint32_t at = 3 * EntityStore::kChunkFill + 7;
    EXPECT_EQ(*second->query({{4999, 4999}, {5002, 5002}}, false), Positions{at});
    const Entity& before = **first->at(at)->entity;
    const Bounds2 old = extents::entity_bounds(d, before, 0);
    const Positions there = *second->query(old, false);
    EXPECT_EQ(std::count(there.begin(), there.end(), at), 0);
    // The line's neighbours at the old place must still be found, not just the moved one be gone.
    EXPECT_EQ(*second->query(old, false), scan(d, d.model, old, false));

    // An added entity shifts nothing before it and is found.
    add(d, line({-500, -500}, {-499, -499}));
    const spatial::IndexPtr third = spatial::index_store(d, d.model);
    // An append touches at most the last of the old chunks: nine stay shared if it is extended,
    // ten if a new one is opened.
    EXPECT_GE(shared_count(*second, *third), 9u);
    EXPECT_EQ(*third->query({{-501, -501}, {-498, -498}}, false), Positions{third->len - 1});

    // A removed entity shifts every position after it.
    const Handle gone = (*third->at(5)->entity)->handle;
    // Position 5 is in the first chunk, so entities in the later, unedited chunks all move down by
    // one. Reused data reporting the former positions would differ from the scan.
    ASSERT_TRUE(d.remove_entity(gone));
    const spatial::IndexPtr fourth = spatial::index_store(d, d.model);
    const Bounds2 probe{{0, 0}, {300, 300}};
    EXPECT_EQ(*fourth->query(probe, false), scan(d, d.model, probe, false));
}

TEST(SpatialIndexUpkeep, AChangedContextRebuildsEverything) {
    Drawing d = ten_chunks();
    const spatial::IndexPtr first = spatial::index_store(d, d.model);

    // A copy whose entities are untouched: just the header differs, so unchanged chunks alone are
    // not enough for reuse.
    Drawing scaled = d;
    scaled.header.set("DIMSCALE", HVal{HVal::Real{2.0}});
    EXPECT_FALSE(first->same_context(scaled));
    const spatial::IndexPtr rebuilt = spatial::index_store(scaled, scaled.model);
    EXPECT_EQ(shared_count(*first, *rebuilt), 0u);

    Drawing layer_off = d;
    layer_off.layers[0].on = false;
    EXPECT_FALSE(first->same_context(layer_off));

    Drawing new_block = d;
    // The block counts as a change of context although no entity refers to it.
    new_block.blocks["extra"] = std::make_shared<Block>();
    EXPECT_FALSE(first->same_context(new_block));

    Drawing all_visible = d;
    // With the variable unset the flag reads as true, so 0 is a real change.
    all_visible.header.set("ANNOALLVISIBLE", HVal{HVal::Int{0}});
    EXPECT_FALSE(first->same_context(all_visible));

    // A layer that was already shown, changed in a way that hides nothing,
    // keeps the context.
    Drawing recoloured = d;
    recoloured.layers[0].locked = true;
    EXPECT_TRUE(first->same_context(recoloured));
}

// Reuse looks at the most recently used index. Once that belongs to another drawing, an edited
// store starts afresh, even though nine of its chunks are unchanged and their data is still held
// here.
TEST(SpatialIndexUpkeep, ANewestIndexOfAnotherStoreIsNotReused) {
    Drawing d = ten_chunks();
    const spatial::IndexPtr first = spatial::index_store(d, d.model);
    const Drawing other = random_drawing(9, 400);
    // Called for its effect on the cache alone: it makes the other drawing's index the newest.
    spatial::index_store(other, other.model);
    ASSERT_TRUE(d.modify_entity((*first->at(0)->entity)->handle, [](Entity& e) {
        e.kind = line({1, 1}, {2, 2});
    }));
    const spatial::IndexPtr again = spatial::index_store(d, d.model);
    EXPECT_EQ(shared_count(*first, *again), 0u);
}

TEST(SpatialIndexCache, KeepsTheFourMostRecentlyUsed) {
    std::vector<Drawing> drawings;
    for (std::uint32_t i = 0; i < 5; ++i) drawings.push_back(random_drawing(100 + i, 260));
    // Holding the pointers keeps the first indexes alive after they leave the cache, so a rebuilt
    // one cannot land at the same address and look unchanged.
    std::vector<spatial::IndexPtr> first;
    for (int i = 0; i < 4; ++i)
        first.push_back(spatial::index_store(drawings[i], drawings[i].model));
    // Using the oldest makes it the newest; the fifth pushes out the second.
    EXPECT_EQ(spatial::index_store(drawings[0], drawings[0].model), first[0]);
    // Oldest first, the cache held 1, 2, 3, 0 before this call and holds 2, 3, 0, 4 after it.
    spatial::index_store(drawings[4], drawings[4].model);
    EXPECT_EQ(spatial::index_store(drawings[0], drawings[0].model), first[0]);
    EXPECT_EQ(spatial::index_store(drawings[2], drawings[2].model), first[2]);
    EXPECT_EQ(spatial::index_store(drawings[3], drawings[3].model), first[3]);
    // This check has to come last, since rebuilding the index of drawing 1 pushes another one out.
    EXPECT_NE(spatial::index_store(drawings[1], drawings[1].model), first[1]);
}

TEST(SpatialIndexContext, AnnoKeyAndDimscale) {
    Drawing d = Drawing::bare();
    EXPECT_EQ(spatial::anno_key(d), (std::pair{1.0, true}));
    // A value of the wrong type is ignored, and the flag falls back to true.
    d.header.set("ANNOALLVISIBLE", HVal{HVal::Str{"x"}});
    EXPECT_TRUE(spatial::anno_key(d).second);
    d.header.set("ANNOALLVISIBLE", HVal{HVal::Int{0}});
    EXPECT_FALSE(spatial::anno_key(d).second);

    struct Case {
        HVal value;
        double expected;
    };
    // Whole and real numbers count as they are, and text is read as a number with the blanks
    // around it dropped. Other text, an infinite value or a point gives the default 1.0.
    const Case cases[] = {
        {HVal{HVal::Int{3}}, 3.0},       {HVal{HVal::Real{2.5}}, 2.5},
        {HVal{HVal::Str{" 4.5 "}}, 4.5}, {HVal{HVal::Str{"big"}}, 1.0},
        {HVal{HVal::Real{kInf}}, 1.0},   {HVal{HVal::Point{{1, 2, 3}}}, 1.0},
    };
    for (const Case& c : cases) {
        d.header.set("DIMSCALE", c.value);
        EXPECT_EQ(spatial::dimscale(d), c.expected);
    }
}

} // namespace

/*
 * Checks how glyph outlines become triangle meshes, from the choice of detail through
 * simplification and filling to caching. A matrix and an output size select a Detail: the
 * untouched outline, a power-of-two tolerance, or just the bounding rectangle. Tests that go
 * through text::mesh share the one cache behind text::cache(), so they look entries up by key
 * rather than counting them. The limit tests fill their own Cache objects instead, and the build
 * and simplify tests call those functions directly with hand-made rings.
 */
#include "text_mesh.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "glyph_fixture.hpp"
#include "zendral_geom/bounds.hpp"

#include "render_test_support.hpp"

namespace zendral_render {
namespace {

using test::contours_of;
using test::glyph_of;
using test::ring_area;
using test::triangle_area;
using text::Detail;
using zendral_geom::Vec2;
using Pts = std::vector<Vec2>;
using Rings = std::vector<std::vector<Vec2>>;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;

// Rebuilds the key under which text::mesh is expected to store a glyph, so a test can look inside
// the shared cache. The font counts by the address and length of its bytes, not their content; a
// glyph without a font gets a null pointer and length 0.
text::Key key_of(const zendral_fonts::TextGlyph& g, Detail d) {
    return {g.font.get(), g.font ? g.font->size() : 0, g.face_index, g.glyph_id, d};
}

// Counts points over all rings; a closing point that repeats the first is counted too.
std::size_t point_count(const Rings& rings) {
    std::size_t n = 0;
    for (const auto& r : rings) n += r.size();
    return n;
}

// ---- detail levels ----

TEST(TextMeshDetail, FollowsTheOutputSizeOfTheGlyph) {
    // m is the matrix and size the output size, called a in the notes below; want is the expected
    // detail.
    struct Case {
        const char* name;
        std::array<double, 4> m;
        double size;
        Detail want;
    };
    // With k = a / 4J, the level is log2 of k rounded down, from -4 to 6. Degenerate input has to
    // be caught before the box rule: a zero matrix also satisfies 1000 J <= 2 a, yet must give
    // full detail. The box rule starts at k = 1000 / 8 = 125, so level 6 covers k from 64 up to
    // 125 and not up to 128.
    const Case cases[] = {
        {"zero size asks for full detail", {1, 0, 0, 1}, 0.0, Detail::full()},
        {"negative size", {1, 0, 0, 1}, -1.0, Detail::full()},
        {"size not a number", {1, 0, 0, 1}, kNaN, Detail::full()},
        {"infinite size", {1, 0, 0, 1}, kInf, Detail::full()},
        {"zero matrix", {0, 0, 0, 0}, 1.0, Detail::full()},
        {"matrix not a number", {kNaN, 0, 0, 1}, 1.0, Detail::full()},
        {"overflowing matrix", {1e200, 1e200, 0, 0}, 1.0, Detail::full()},
        // k = a / 4J; J is the Frobenius norm.
        {"k = 0.0624 is below the finest level", {1, 0, 0, 0}, 0.2496, Detail::full()},
        {"k = 0.0625 is the finest level", {1, 0, 0, 0}, 0.25, Detail::at(-4)},
        {"k = 1", {1, 0, 0, 0}, 4.0, Detail::at(0)},
        {"k just below 2 rounds down", {1, 0, 0, 0}, 7.999, Detail::at(0)},
        {"k = 2", {1, 0, 0, 0}, 8.0, Detail::at(1)},
        {"every entry counts in the norm", {0, 3, 4, 0}, 20.0, Detail::at(0)},
        {"k just below 125 is the coarsest level", {2, 0, 0, 0}, 999.99, Detail::at(6)},
        {"1000 J = 2 a is a box", {2, 0, 0, 0}, 1000.0, Detail::box()},
        {"1000 J < 2 a is a box", {1e-9, 0, 0, 0}, 1.0, Detail::box()},
    };
    for (const Case& c : cases) {
        const Detail got = text::detail_for(c.m, c.size);
        // Kind and level are compared separately, so a failure shows which half of the choice went
        // wrong.
        EXPECT_EQ(got.kind, c.want.kind) << c.name;
        EXPECT_EQ(got.level, c.want.level) << c.name;
    }
}

// ---- meshes of real glyphs ----

TEST(TextMesh, FullDetailFillsExactlyTheGlyphsEvenOddArea) {
    // "O" has a hole, "B" two; a fill that ignored the holes or the
    // even-odd rule would cover more than the glyph.
    for (const char32_t ch : {U'O', U'B', U'8'}) {
        // The size of 0.0 forces full detail whatever the matrix, so the contours must come back
        // unsimplified.
        const text::MeshPtr m = text::mesh(glyph_of(ch), {0.01, 0, 0, 0.01}, 0.0);
        ASSERT_NE(m, nullptr);
        // Vertices form a flat triangle list, three per triangle with no index buffer.
        EXPECT_EQ(m->vertices.size() % 3, 0u);
        EXPECT_EQ(*m->contours, contours_of(ch));
        const double area = ring_area(contours_of(ch));
        // The tolerance below is relative to this area. Without a lower bound, an empty outline
        // would match an empty mesh and prove nothing.
        ASSERT_GT(area, 1e5);
        EXPECT_NEAR(triangle_area(m->vertices), area, area * 1e-6)
            << "glyph " << static_cast<char>(ch);
    }
}

TEST(TextMesh, CoarserLevelsSimplifyEveryContourWithAPowerOfTwoTolerance) {
    // J = 0.01·√2, a = 0.5: k ≈ 8.8, level 3, tolerance 8 outline units.
    const std::array<double, 4> m{0.01, 0, 0, 0.01};
    // The tolerance of 8.0 used below is 2 to the power 3, so the test stops here if the level
    // rule changes.
    ASSERT_EQ(text::detail_for(m, 0.5), Detail::at(3));
    const text::MeshPtr coarse = text::mesh(glyph_of(U'B'), m, 0.5);

    // The expected contours come from simplifying each ring on its own, in the original order.
    const Rings& full = contours_of(U'B');
    Rings want;
    for (const auto& c : full) want.push_back(text::simplify(c, 8.0));
    EXPECT_EQ(*coarse->contours, want);
    // Without this check the test would also pass if simplification removed nothing.
    EXPECT_LT(point_count(want), point_count(full));
    EXPECT_NEAR(triangle_area(coarse->vertices), ring_area(want), ring_area(want) * 1e-6);
    // Compared with the untouched outline, simplification may change the filled area by at most 3
    // percent.
    EXPECT_NEAR(triangle_area(coarse->vertices), ring_area(full), ring_area(full) * 0.03);
}

TEST(TextMesh, GlyphsTooSmallToShowBecomeTheirBoundingRectangle) {
    // 1000 J = 2 a exactly.
    const text::MeshPtr m = text::mesh(glyph_of(U'O'), {0.002, 0, 0, 0}, 1.0);
    // The expected rectangle is the union of the bounds of every contour, holes included.
    zendral_geom::Bounds2 box;
    for (const auto& c : contours_of(U'O')) box.merge(zendral_geom::Bounds2::from_points(c));
    // The contour below has five points because the ring is closed by repeating its first corner,
    // while the fill needs just two triangles.
    ASSERT_EQ(m->vertices.size(), 6u); // two triangles
    EXPECT_EQ(*m->contours, (Rings{{{box.min.x, box.min.y},
                                    {box.max.x, box.min.y},
                                    {box.max.x, box.max.y},
                                    {box.min.x, box.max.y},
                                    {box.min.x, box.min.y}}}));
    EXPECT_NEAR(triangle_area(m->vertices), (box.max.x - box.min.x) * (box.max.y - box.min.y),
                1e-3);
}

TEST(TextMesh, SameGlyphAndDetailShareOneCachedMesh) {
    const zendral_fonts::TextGlyph g = glyph_of(U'Q');
    // J = 0.01·√2 gives k ≈ 8.8 and level 3.
    const std::array<double, 4> near{0.01, 0, 0, 0.01};
    // Both zooms give k between 8 and 16: one level, one mesh.
    const text::MeshPtr a = text::mesh(g, near, 0.5);
    // J = 0.009·√2 gives k ≈ 9.8, still level 3.
    const text::MeshPtr b = text::mesh(g, {0.009, 0, 0, 0.009}, 0.5);
    // Compares pointers, not contents: the second call must return the stored mesh instead of
    // building an equal one.
    EXPECT_EQ(a, b);
    EXPECT_EQ(text::mesh(g, near, 0.5), a);

    // Zooming out by 4 moves two levels up: a second entry beside the first.
    const text::MeshPtr far = text::mesh(g, {0.0025, 0, 0, 0.0025}, 0.5);
    EXPECT_NE(far, a);
    EXPECT_EQ(text::cache().find(key_of(g, Detail::at(3))), a);
    // k ≈ 35.4 lies between 32 and 64, hence level 5.
    EXPECT_EQ(text::cache().find(key_of(g, Detail::at(5))), far);

    // Detail size zero: full detail whatever the zoom.
    const text::MeshPtr full = text::mesh(g, {1e-6, 0, 0, 1e-6}, 0.0);
    // The two matrices differ by a factor of 10^8, yet they share one entry because the key holds
    // the detail and not the matrix.
    EXPECT_EQ(text::mesh(g, {100, 0, 0, 100}, 0.0), full);
    EXPECT_EQ(text::cache().find(key_of(g, Detail::full())), full);
}

TEST(TextMesh, GlyphWithoutContoursGivesAnEmptyMeshThatIsCached) {
    const zendral_fonts::TextGlyph space = glyph_of(U' ');
    // Glyph 0 is the font's missing-glyph entry, which may have an outline, so the test needs a
    // font that really maps the space.
    ASSERT_NE(space.glyph_id, 0);
    const text::MeshPtr m = text::mesh(space, {1, 0, 0, 1}, 0.0);
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->contours->empty());
    // The empty result is stored like any other, so a blank glyph is not built again on each
    // request.
    EXPECT_EQ(text::cache().find(key_of(space, Detail::full())), m);
}

TEST(TextMesh, FontBytesThatHoldNoFaceGiveAnEmptyMesh) {
    zendral_fonts::TextGlyph g = glyph_of(U'O');
    // The new buffer also changes the address and length in the key, so this request cannot hit a
    // cached mesh of the real "O".
    g.font = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{7});
    const text::MeshPtr m = text::mesh(g, {1, 0, 0, 1}, 0.0);
    // Unreadable font data gives a mesh without content, not a null pointer.
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->contours->empty());
}

TEST(TextMesh, OutlinesPastTheLimitsGiveNoMesh) {
    const Pts square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        const char* name;
        Rings outline;
        // Whether build returns a mesh at all; a refusal is an empty optional, which differs from
        // a mesh without triangles.
        bool meshed;
    };
    // Steps of 0.001 radians wind about 2.6 times round the unit circle, so this ring holds
    // exactly the permitted number of points and overlaps itself.
    Pts big_ring;
    for (std::size_t i = 0; i < text::kMaxPoints; ++i)
        big_ring.push_back({std::cos(i * 0.001), std::sin(i * 0.001)});
    Pts over_ring = big_ring;
    over_ring.push_back(big_ring.front());
    // Both limits are inclusive. The point limit applies to the sum over all rings, so even a
    // one-point ring that adds no area can exceed it. One bad coordinate refuses the whole
    // outline, including the valid square beside it.
    const Case cases[] = {
        {"a coordinate of 1,000,000", {{{0, 0}, {1'000'000, 0}, {0, 10}}}, true},
        {"a coordinate of 1,000,001", {{{0, 0}, {1'000'001, 0}, {0, 10}}}, false},
        {"a coordinate of -1,000,001", {square, {{0, 0}, {5, -1'000'001}, {0, 10}}}, false},
        {"a point that is not finite", {square, {{0, 0}, {kNaN, 0}, {0, 10}}}, false},
        {"16384 points", {big_ring}, true},
        {"16385 points over two rings", {big_ring, {{0, 0}}}, false},
        {"16385 points in one ring", {over_ring}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::build(c.outline, Detail::full()).has_value(), c.meshed) << c.name;
}

TEST(TextMesh, ContoursOfTwoPointsOrFewerAreNotFilled) {
    // The two-point ring stays in the contours but adds no triangles, so the area is that of the
    // 10 by 10 square alone.
    const std::optional<text::Mesh> m = text::build(
        {{{0, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, Detail::full());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->contours->size(), 2u);
    EXPECT_NEAR(triangle_area(m->vertices), 100.0, 1e-9);
    // An outline with no finite extent has no box.
    EXPECT_TRUE(text::build({}, Detail::box())->contours->empty());
}

TEST(TextMesh, ConcurrentBuildersAgreeOnEveryMesh) {
    // Glyphs at a detail no other test asks for, so the threads race to
    // build and store them.
    const std::u32string chars = U"abcdefghijklmnopqrstuvwxyz";
    const std::array<double, 4> m{0.01, 0, 0, 0.01}; // a = 0.02: k ≈ 0.35, level -2
    constexpr int kThreads = 8;
    // Sized before the threads start; each thread then writes to its own inner vector, so the
    // results need no lock.
    std::vector<std::vector<text::MeshPtr>> got(kThreads);
    // Holds every thread until all eight have arrived, which makes their builds overlap.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            got[t].resize(chars.size());
            for (std::size_t i = 0; i < chars.size(); ++i) {
                // Each thread starts three letters after the previous one, thread 1 at "d", and
                // wraps round, so the threads meet the same glyphs at different moments.
                const std::size_t at = (i + static_cast<std::size_t>(t) * 3) % chars.size();
                got[t][at] = text::mesh(glyph_of(chars[at]), m, 0.02);
            }
        });
    // The results may be read only after every thread has been joined.
    for (std::thread& th : threads) th.join();

    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A fresh glyph_of call finds the entry only if it returns the same font buffer as before,
        // since the key holds its address.
        const text::MeshPtr stored = text::cache().find(key_of(glyph_of(chars[i]), Detail::at(-2)));
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE(stored->vertices.empty());
        for (int t = 0; t < kThreads; ++t) {
            // Compares contents, not pointers, so a thread that lost the race to store may hold
            // its own equal copy.
            EXPECT_EQ(got[t][i]->vertices, stored->vertices);
            EXPECT_EQ(*got[t][i]->contours, *stored->contours);
        }
    }
}

// ---- the cache's limits ----

text::Key nth_key(std::uint32_t n) {
    // The upper 16 bits go into the face index and the lower 16 into the glyph id, so different n
    // give different keys: 65,536 becomes face 1, glyph 0.
    return {nullptr, 0, n >> 16, static_cast<std::uint16_t>(n), Detail::full()};
}

// Each call makes a new mesh, so a null result from find means a miss and pointers tell entries
// apart.
text::Entry entry() {
    return {nullptr, 0, std::make_shared<const text::Mesh>()};
}

TEST(TextMeshCache, EmptiesWhollyBeforeTheEntryThatWouldPassTheCount) {
    text::Cache c;
    // Fills the cache to exactly its entry limit, at 100 bytes each, which must not empty it yet.
    for (std::uint32_t i = 0; i < text::Cache::kMaxEntries; ++i) c.store(nth_key(i), entry(), 100);
    EXPECT_EQ(c.size(), 8192u);
    EXPECT_EQ(c.total(), 819'200u);
    EXPECT_NE(c.find(nth_key(0)), nullptr);

    // Entry 8193 would pass the limit: everything is dropped first, then this entry is stored,
    // leaving one entry of 100 bytes.
    c.store(nth_key(8192), entry(), 100);
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.total(), 100u);
    EXPECT_EQ(c.find(nth_key(0)), nullptr);
    EXPECT_NE(c.find(nth_key(8192)), nullptr);
}

TEST(TextMeshCache, EmptiesWhollyBeforeTheEntryThatWouldPassTheBytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    text::Cache c;
    c.store(nth_key(1), entry(), 40 * kMiB);
    c.store(nth_key(2), entry(), 24 * kMiB); // exactly 64 MiB: still fits
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c.total(), 64 * kMiB);

    // A single byte over the limit drops both earlier entries, not just the oldest.
    c.store(nth_key(3), entry(), 1);
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.total(), 1u);

    // A saturated estimate cannot wrap the total round to something small.
    c.store(nth_key(4), entry(), std::numeric_limits<std::uint64_t>::max());
    // An entry larger than the whole limit is still kept, alone. The previous total was 1, and 1
    // plus the 64-bit maximum would wrap to 0, so a plain sum would look as if it fitted.
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.total(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(c.find(nth_key(3)), nullptr);
}

TEST(TextMeshCache, FirstStoreOfAKeyWins) {
    text::Cache c;
    const text::Entry first = entry();
    c.store(nth_key(5), first, 100);
    // The second store must change neither the mesh nor the total, which would otherwise read 300
    // or 400.
    c.store(nth_key(5), entry(), 300);
    EXPECT_EQ(c.find(nth_key(5)), first.mesh);
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.total(), 100u);
    // The detail is part of the key.
    text::Key boxed = nth_key(5);
    boxed.detail = Detail::box();
    EXPECT_EQ(c.find(boxed), nullptr);
}

TEST(TextMeshCache, EstimateCountsPointsVerticesAndContours) {
    text::Mesh m;
    m.vertices.resize(6);
    // Nine points in two rings and six vertices give 16 · 15 + 24 · 2 + 96 = 384.
    m.contours = std::make_shared<const Rings>(Rings{Pts(5), Pts(4)});
    EXPECT_EQ(text::estimate(m), 16u * (9 + 6) + 24u * 2 + 96u);
    // The fixed 96 means that even meshes without content use up the byte limit.
    EXPECT_EQ(text::estimate(text::Mesh{}), 96u);
}

// ---- simplification ----

TEST(TextSimplify, DropsPointsWithinTheTolerance) {
    struct Case {
        const char* name;
        Pts in;
        double tolerance;
        Pts want;
    };
    // A closed ring has its first point again at the end, so this square has five points.
    const Pts square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    Pts line;
    for (int i = 0; i < 10; ++i) line.push_back({i * 1.0, i * 2.0});
    // A point is dropped when its distance is at most the tolerance. Inputs of four points, and
    // rings that would shrink too far, come back exactly as given, without a closing point. The
    // line shows the second case: only its two ends would survive.
    const Case cases[] = {
        {"four points stay",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         100.0,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"points on one line would leave too few", line, 0.1, line},
        {"edge midpoints go",
         {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}},
         0.5,
         square},
        {"an open ring comes back closed",
         {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}},
         0.5,
         square},
        {"a bump within the tolerance goes",
         {{0, 0}, {5, 0.4}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         0.5,
         square},
        {"a bump past the tolerance stays",
         {{0, 0}, {5, 0.6}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         0.5,
         {{0, 0}, {5, 0.6}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"a bump of exactly the tolerance goes",
         {{0, 0}, {5, 0.5}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         0.5,
         square},
        // (-3, 0) lies on the line through (0, 0) and (10, 0) but 3 units
        // off their segment: projections stop at the segment's ends.
        {"a point past the segment's end stays",
         {{0, 0}, {-3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         0.5,
         {{0, 0}, {-3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(text::simplify(c.in, c.tolerance), c.want) << c.name;
}

TEST(TextSimplify, GivesUpUnchangedPastAMillionDistances) {
    // A tolerance below zero keeps every point. Points that all sit at the
    // start of the segment they are measured from tie at distance 0, so each
    // split takes the first point of its range: about n² / 2 distances.
    auto stack = [](int n) {
        Pts p(static_cast<std::size_t>(n) - 1, Vec2{0, 0});
        p.push_back({1, 0});
        return p;
    };
    // Finishing the work adds the closing point and giving up does not, which is how the test
    // tells the two outcomes apart.
    const Pts within = stack(1400); // 979,301 distances
    Pts closed = within;
    closed.push_back(within.front());
    EXPECT_EQ(text::simplify(within, -1.0), closed);

    // 1,124,250 is the sum of 1 to 1499, just past the million.
    const Pts beyond = stack(1500); // 1,124,250 distances
    EXPECT_EQ(text::simplify(beyond, -1.0), beyond);
}

} // namespace
} // namespace zendral_render

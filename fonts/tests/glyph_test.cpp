// Glyph outlines: flattening through the pen, outlines of real faces, the
// outline cache, and placing glyphs as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "zendral_fonts/glyph.hpp"

namespace zendral_fonts {
namespace {

using V = std::vector<Vec2>;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

FontBytes share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// DejaVu Sans, loaded once for the whole test binary (as the font database
// would), so that cache keys stay stable between tests.
const Face& sans() {
    static const Face face{share(read_bytes(std::string(kDejaVu) + "DejaVuSans.ttf")), 0};
    return face;
}

// The byte offset of a table in a single-font file.
std::size_t table_offset(const std::vector<std::uint8_t>& d, const char* tag) {
    auto u16 = [&](std::size_t at) { return std::size_t(d[at] << 8 | d[at + 1]); };
    auto u32 = [&](std::size_t at) { return std::size_t(u16(at) << 16 | u16(at + 2)); };
    for (std::size_t i = 0, n = u16(4); i < n; ++i) {
        const std::size_t rec = 12 + 16 * i;
        if (std::memcmp(&d[rec], tag, 4) == 0) return u32(rec + 8);
    }
    return 0;
}

void expect_near(Vec2 got, Vec2 want, double tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

// ---------------------------------------------------------------- Pen

TEST(Pen, StraightContoursAreClosedRings) {
    Pen square;
    square.move_to(0, 0);
    square.line_to(10, 0);
    square.line_to(10, 10);
    square.line_to(0, 10);
    square.close();
    EXPECT_EQ(square.contours,
              (std::vector<Contour>{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}));
    EXPECT_TRUE(square.current.empty());

    Pen closed; // already ends on its first point: no extra point
    closed.move_to(0, 0);
    closed.line_to(10, 0);
    closed.line_to(10, 10);
    closed.line_to(0, 0);
    closed.close();
    EXPECT_EQ(closed.contours, (std::vector<Contour>{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}));

    Pen too_short; // a move and one line make no contour
    too_short.move_to(0, 0);
    too_short.line_to(10, 0);
    too_short.close();
    EXPECT_TRUE(too_short.contours.empty());

    Pen two; // a move ends the contour before it; flush ends the last
    two.move_to(0, 0);
    two.line_to(1, 0);
    two.line_to(1, 1);
    two.move_to(5, 5);
    two.line_to(6, 5);
    two.line_to(6, 6);
    two.flush();
    ASSERT_EQ(two.contours.size(), 2u);
    EXPECT_EQ(two.contours[0].back(), (Vec2{0, 0}));
    EXPECT_EQ(two.contours[1].front(), (Vec2{5, 5}));
    EXPECT_EQ(two.contours[1].back(), (Vec2{5, 5}));
}

TEST(Pen, QuadraticCurveIsSixChords) {
    Pen pen;
    pen.move_to(0, 0);
    pen.quad_to(500, 1000, 1000, 0);
    const V expected = {{0, 0},           {166.67, 277.78}, {333.33, 444.44}, {500, 500},
                        {666.67, 444.44}, {833.33, 277.78}, {1000, 0}};
    ASSERT_EQ(pen.current.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expect_near(pen.current[i], expected[i], 0.005, "point " + std::to_string(i));
    }
    EXPECT_EQ(pen.current.back(), (Vec2{1000, 0})); // the end point exactly

    Pen from_nothing; // with no current point the curve starts at the origin
    from_nothing.quad_to(500, 1000, 1000, 0);
    ASSERT_EQ(from_nothing.current.size(), 6u);
    expect_near(from_nothing.current[2], {500, 500}, 1e-9, "t = 1/2");
}

TEST(Pen, CubicCurveIsEightChords) {
    Pen pen;
    pen.move_to(0, 0);
    pen.curve_to(0, 800, 800, 800, 800, 0);
    ASSERT_EQ(pen.current.size(), 9u);
    // t = 1/8: 147/512 C1 + 21/512 C2 + 1/512 P
    expect_near(pen.current[1], {(21.0 + 1.0) / 512 * 800, (147.0 + 21.0) / 512 * 800}, 1e-9,
                "t = 1/8");
    expect_near(pen.current[4], {400, 600}, 1e-9, "t = 1/2");
    EXPECT_EQ(pen.current.back(), (Vec2{800, 0}));
    pen.close();
    ASSERT_EQ(pen.contours.size(), 1u);
    EXPECT_EQ(pen.contours[0].size(), 10u); // closed by repeating (0, 0)
}

// ---------------------------------------------------------------- outlines

TEST(GlyphOutline, RealGlyphsOfDejaVuSans) {
    ASSERT_TRUE(sans().font && !sans().font->empty()) << "fonts-dejavu-core is not installed";
    struct Case {
        char32_t ch;
        std::size_t contours;
        std::uint32_t glyph_id;
        double advance; // font units / 2048 * 1000
    };
    const Case cases[] = {
        {U'O', 2, 50, 1612 / 2.048},
        {U'l', 1, 79, 569 / 2.048},
        {U'H', 1, 43, 1540 / 2.048},
        {U' ', 0, 3, 651 / 2.048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.ch)));
        GlyphPtr o = ttf::outline(sans(), GlyphKey::Char{c.ch});
        EXPECT_TRUE(o->mapped);
        EXPECT_EQ(o->glyph_id, c.glyph_id);
        EXPECT_EQ(o->contours->size(), c.contours);
        EXPECT_NEAR(o->advance, c.advance, 1e-3);
        EXPECT_EQ(o->font, sans().font);
        EXPECT_EQ(o->face_index, 0u);
        for (const Contour& ring : *o->contours) {
            ASSERT_GE(ring.size(), 4u);
            EXPECT_EQ(ring.front(), ring.back());
        }
    }

    // "l" is a plain rectangle from the baseline to its top (1556 units).
    GlyphPtr l = ttf::outline(sans(), GlyphKey::Char{U'l'});
    double top = 0, bottom = 1e9;
    for (Vec2 p : (*l->contours)[0]) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    EXPECT_NEAR(top, 1556 / 2.048, 1.0 / 32);
    EXPECT_NEAR(bottom, 0.0, 1.0 / 32);
}

TEST(GlyphOutline, MissingCharactersAndGlyphIds) {
    GlyphPtr notdef = ttf::outline(sans(), GlyphKey::GlyphId{0});
    ASSERT_FALSE(notdef->contours->empty());

    // A character the face lacks draws the missing glyph and says so.
    GlyphPtr han = ttf::outline(sans(), GlyphKey::Char{U'\u4E00'});
    EXPECT_FALSE(han->mapped);
    EXPECT_EQ(han->glyph_id, 0u);
    EXPECT_EQ(*han->contours, *notdef->contours);

    // Asked for by id it counts as mapped; an id beyond the face has nothing.
    GlyphPtr beyond = ttf::outline(sans(), GlyphKey::GlyphId{60000});
    EXPECT_TRUE(beyond->mapped);
    EXPECT_EQ(beyond->glyph_id, 60000u);
    EXPECT_TRUE(beyond->contours->empty());
    EXPECT_EQ(beyond->advance, 500.0);

    // The same glyph asked for by character and by id is the same drawing.
    EXPECT_EQ(*ttf::outline(sans(), GlyphKey::GlyphId{50})->contours,
              *ttf::outline(sans(), GlyphKey::Char{U'O'})->contours);
}

TEST(GlyphOutline, CapHeightSources) {
    // Faces patched in memory: the metric of OS/2 version 2 and later wins;
    // a zero metric falls to the top of "H"; with no character map (so no
    // "H") the ascent (hhea 1901 of 2048) times 0.72 is used.
    const std::vector<std::uint8_t> math =
        read_bytes(std::string(kDejaVu) + "DejaVuMathTeXGyre.ttf");
    const std::vector<std::uint8_t> plain = read_bytes(std::string(kDejaVu) + "DejaVuSans.ttf");
    ASSERT_FALSE(math.empty());
    auto with_cap = [&](int cap) {
        std::vector<std::uint8_t> d = math;
        const std::size_t os2 = table_offset(d, "OS/2");
        d[os2 + 88] = static_cast<std::uint8_t>(cap >> 8);
        d[os2 + 89] = static_cast<std::uint8_t>(cap & 0xFF);
        return d;
    };
    std::vector<std::uint8_t> no_cmap = plain;
    for (std::size_t i = 0, n = std::size_t(no_cmap[4] << 8 | no_cmap[5]); i < n; ++i) {
        char* tag = reinterpret_cast<char*>(&no_cmap[12 + 16 * i]);
        if (std::memcmp(tag, "cmap", 4) == 0) tag[3] = 'q';
    }

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        double cap;
    };
    const Case cases[] = {
        {"metric 700 while H reaches 729", with_cap(700), 700.0},
        {"metric 0 falls to the top of H", with_cap(0), 729.0},
        {"no metric (OS/2 version 1): top of H", plain, 1493 / 2.048},
        {"no character map: 0.72 of the ascent", no_cmap, 0.72 * 1901 / 2.048},
    };
    for (const Case& c : cases) {
        const Face face{share(c.bytes), 0};
        GlyphPtr o = ttf::outline(face, GlyphKey::GlyphId{43});
        EXPECT_NEAR(o->cap_height, c.cap, 1.0 / 32) << c.what;
        EXPECT_FALSE(o->contours->empty()) << c.what;
    }

    // Without a character map no character is mapped.
    const Face bare{share(no_cmap), 0};
    EXPECT_FALSE(ttf::outline(bare, GlyphKey::Char{U'H'})->mapped);
}

TEST(GlyphOutline, FaceThatCannotBeOpenedGivesAnEmptyUncachedOutline) {
    const std::size_t before = ttf::glyph_cache().size();
    for (const Face& face :
         {Face{share({1, 2, 3, 4, 5, 6, 7, 8}), 0}, Face{nullptr, 0}, Face{sans().font, 7}}) {
        GlyphPtr o = ttf::outline(face, GlyphKey::Char{U'A'});
        EXPECT_TRUE(o->contours->empty());
        EXPECT_EQ(o->advance, 0.0);
        EXPECT_EQ(o->cap_height, 1.0);
        EXPECT_EQ(o->font, nullptr);
        EXPECT_EQ(o->glyph_id, 0u);
        EXPECT_FALSE(o->mapped);
        EXPECT_NE(ttf::outline(face, GlyphKey::Char{U'A'}), o); // built anew
    }
    EXPECT_EQ(ttf::glyph_cache().size(), before);
}

TEST(GlyphCache, SameGlyphIsTheSameSharedOutline) {
    GlyphPtr a = ttf::outline(sans(), GlyphKey::Char{U'O'});
    GlyphPtr b = ttf::outline(sans(), GlyphKey::Char{U'O'});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->contours, b->contours);

    // Keys differ by kind: character 50 is "2", glyph 50 is "O".
    EXPECT_NE(ttf::outline(sans(), GlyphKey::GlyphId{50}), a);
    // Equal bytes elsewhere in memory are another face.
    const Face copy{share(*sans().font), 0};
    GlyphPtr c = ttf::outline(copy, GlyphKey::Char{U'O'});
    EXPECT_NE(c, a);
    EXPECT_EQ(*c->contours, *a->contours);
}

TEST(GlyphCache, EmptiedPastItsLimitWhileHandedOutOutlinesStayValid) {
    GlyphCache cache;
    const Face face = sans();
    GlyphPtr kept = ttf::outline(face, GlyphKey::Char{U'O'});
    for (std::uint32_t id = 0; id <= GlyphCache::kMaxEntries; ++id) {
        cache.insert(face, GlyphKey::GlyphId{id}, kept);
    }
    EXPECT_EQ(cache.size(), GlyphCache::kMaxEntries + 1);
    EXPECT_EQ(cache.get(face, GlyphKey::GlyphId{7}), kept);

    auto fresh = std::make_shared<const GlyphOutline>();
    cache.insert(face, GlyphKey::Char{U'x'}, fresh);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.get(face, GlyphKey::GlyphId{7}), nullptr);
    EXPECT_EQ(cache.get(face, GlyphKey::Char{U'x'}), fresh);
    EXPECT_EQ(kept->contours->size(), 2u);

    // An insert under a key already there replaces it.
    cache.insert(face, GlyphKey::Char{U'x'}, kept);
    EXPECT_EQ(cache.get(face, GlyphKey::Char{U'x'}), kept);
    EXPECT_EQ(cache.size(), 1u);
}

TEST(GlyphCache, ThreadsBuildTheSameOutlines) {
    // Glyphs of a face copy no other test uses, so the threads race to build.
    const Face face{share(*sans().font), 0};
    constexpr int kThreads = 4;
    constexpr std::uint32_t kGlyphs = 300;
    std::vector<std::vector<std::size_t>> points(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t g = 0; g < kGlyphs; ++g) {
                GlyphPtr o = ttf::outline(face, GlyphKey::GlyphId{(g * 7 + t * 13) % kGlyphs});
                std::size_t n = 0;
                for (const Contour& c : *o->contours) n += c.size();
                points[t].push_back(n);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (std::uint32_t g = 0; g < kGlyphs; ++g) {
            std::size_t n = 0;
            for (const Contour& c :
                 *ttf::outline(face, GlyphKey::GlyphId{(g * 7 + t * 13) % kGlyphs})->contours) {
                n += c.size();
            }
            EXPECT_EQ(points[t][g], n) << "thread " << t << " glyph " << g;
        }
    }
}

// ---------------------------------------------------------------- placing

TEST(PlaceGlyph, ScalesWidensAndShearsByThePlacedHeight) {
    const std::vector<Contour> glyph = {{{0, 0}, {100, 700}, {0, 700}, {0, 0}}, {{50, 50}}};
    // x0 10, y0 2, scale 0.01, width factor 0.5, shear 0.1
    const auto placed = ttf::place_glyph_at(glyph, 10, 2, 0.01, 0.5, 0.1);
    ASSERT_EQ(placed.size(), 2u);
    const V first = {{10.2, 2}, {11.4, 9}, {10.9, 9}, {10.2, 2}};
    ASSERT_EQ(placed[0].size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        expect_near(placed[0][i], first[i], 1e-12, "point " + std::to_string(i));
    }
    ASSERT_EQ(placed[1].size(), 1u);
    expect_near(placed[1][0], {10.25 + 0.1 * 2.5, 2.5}, 1e-12, "second contour");
}

TEST(TextGlyphRecord, MatrixAndWhenNoRecordIsMade) {
    GlyphOutline o;
    o.font = sans().font;
    o.face_index = 0;
    o.glyph_id = 43;
    o.mapped = true;

    const auto rec = ttf::text_glyph_at(o, U'H', 3, 4, 0.002, 0.8, 0.25);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->font, sans().font);
    EXPECT_EQ(rec->origin, (Vec2{3, 4}));
    EXPECT_EQ(rec->matrix, (std::array<double, 4>{0.8 * 2.0, 0, 0.25 * 2.0, 2.0}));
    EXPECT_EQ(rec->ch, U'H');
    EXPECT_EQ(rec->glyph_id, 43);
    EXPECT_EQ(rec->fill_index, 0u);

    struct Case {
        const char* what;
        GlyphOutline outline;
        double scale;
    };
    GlyphOutline big = o;
    big.glyph_id = 70000;
    GlyphOutline unmapped = o;
    unmapped.mapped = false;
    GlyphOutline no_font = o;
    no_font.font = nullptr;
    const Case none[] = {
        {"scale 0", o, 0.0},
        {"negative scale", o, -1.0},
        {"infinite scale", o, INFINITY},
        {"NaN scale", o, NAN},
        {"glyph id beyond 16 bits", big, 0.002},
        {"unmapped", unmapped, 0.002},
        {"no font bytes", no_font, 0.002},
    };
    for (const Case& c : none) {
        EXPECT_FALSE(ttf::text_glyph_at(c.outline, U'H', 0, 0, c.scale, 1, 0)) << c.what;
    }
}

} // namespace
} // namespace zendral_fonts

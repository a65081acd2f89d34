// The page content stream: what a display list becomes as PDF operators.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content.hpp"
#include "../pdf_test_util.hpp"

namespace zendral_io::pdf {
namespace {

using test::ListMaker;
using test::Rgb3;
using zendral_geom::Vec2;

// Stands in for broken input in a clip edge, a polyline point and a glyph matrix, since any
// comparison with it is false and it would spread through the arithmetic.
constexpr double kStreamNaN = std::numeric_limits<double>::quiet_NaN();

// The clip is given as minimum x, minimum y, maximum x, maximum y. The other placement members
// keep their defaults, under which drawing coordinates reach the stream unchanged: a line to (100,
// 0) is expected as "100 0 l".
PagePlacement stream_page(double w = 200, double h = 100) {
    PagePlacement at;
    at.clip = {0, 0, w, h};
    return at;
}

// With the defaults there is no layer filter, so nothing is marked, and no text entries, so glyphs
// would be drawn as outlines. A test that needs the lists of transparencies or fonts calls
// content_stream itself.
std::string stream_of(const ListMaker& m, const PagePlacement& at = stream_page(),
                      std::vector<std::uint32_t> layers = {}, const TextMap& texts = {}) {
    return content_stream(m.list, at, layers, texts).bytes;
}

// Each glyph record of the list shown with the given font number.
TextMap stream_texts(const ListMaker& m, std::initializer_list<std::uint32_t> fonts) {
    // Font numbers are taken in step with the glyph records, and the last one repeats once they
    // run out, so {0, 1} over four glyphs gives 0, 1, 1, 1. The list of fonts must not be empty,
    // because its first element is read for the first glyph. Entries keep pointers to the records
    // in the list, which therefore has to outlive the map.
    TextMap out;
    auto f = fonts.begin();
    for (const auto& t : m.list.texts) {
        out[t.prim] = TextEntry{*f, &t};
        if (std::next(f) != fonts.end()) ++f;
    }
    return out;
}

// Fits only the default 200 by 100 page. Tests with another clip write out their own opening, and
// every expected stream still has to end with the matching "Q".
const std::string kStreamHead = "q\n1 J 1 j\n0 0 200 100 re W n\n";

TEST(PdfStream, EmptyListIsStateClipAndRestore) {
    const ListMaker m;
    EXPECT_EQ(stream_of(m), "q\n1 J 1 j\n0 0 200 100 re W n\nQ\n");
    const Content c = content_stream(m.list, stream_page(), {}, {});
    EXPECT_TRUE(c.transparencies.empty());
    EXPECT_TRUE(c.fonts.empty());
}

// One reversed axis empties both sizes: x from 50 to 10 gives "50 20 0 0", although y still spans
// 50. A clip without size hides everything, whereas a negative width would be read by PDF as a
// rectangle extending the other way. A NaN edge also moves the corner to 0 0.
TEST(PdfStream, ClipRectangleWithMinimaBeyondMaximaHasNoSize) {
    const ListMaker m;
    const struct {
        std::array<double, 4> clip;
        const char* line;
    } cases[] = {
        {{10, 20, 110, 70}, "10 20 100 50 re W n\n"},
        {{50, 20, 10, 70}, "50 20 0 0 re W n\n"},
        {{10, 70, 110, 20}, "10 70 0 0 re W n\n"},
        {{kStreamNaN, 0, 10, 10}, "0 0 0 0 re W n\n"},
    };
    for (const auto& c : cases) {
        PagePlacement at;
        at.clip = c.clip;
        EXPECT_EQ(stream_of(m, at), std::string("q\n1 J 1 j\n") + c.line + "Q\n");
    }
}

TEST(PdfStream, PrimitivesGolden) {
    ListMaker m;
    const Rgb3 red{255, 0, 0};
    m.line({{0, 0}, {10, 0}}, {.rgb = red, .width = 0.25f});
    m.line({{10, 0}, {10, 10}, {20, 10}}, {.rgb = red, .width = 0.25f});         // joins the path
    m.line({{20, 10}, {30, 10}}, {.rgb = red, .width = 0.25f, .transparency = 50}); // painted alone
    m.line({{30, 10}, {40, 10}}, {.rgb = {0, 0, 255}, .width = 0.25f});          // back to /T0
    m.line({{40, 10}, {50, 10}}, {.rgb = {0, 0, 255}, .width = 0.0f});           // width change only
    // Points are taken in threes, so these seven make two triangles with one point left over.
    m.fill({{0, 20}, {10, 20}, {0, 30}, {10, 20}, {10, 30}, {0, 30}, {5, 5}}, {.rgb = {0, 128, 0}});
    m.fill({{60, 60}, {70, 60}}, {.rgb = {255, 255, 0}});                          // colour, no path
    m.add(zendral_render::kMask, {{80, 80}, {90, 80}, {80, 90}}, {.rgb = {1, 2, 3}, .transparency = 40});
    m.add(zendral_render::kPoint, {{50, 50}}, {.rgb = {9, 9, 9}, .fg = true});    // black, 0.5 pt
    m.add(zendral_render::kPoint, {{60, 50}, {70, 50}}, {.rgb = {0, 0, 255}, .width = 1.0f});
    m.line({{0, 0}, {kStreamNaN, 1}}, {.rgb = red});                              // skipped
    m.line({{1, 1}, {2, 2}}, {.rgb = red, .transparency = 95});                   // capped at 90
    m.line({{3, 3}, {4, 4}}, {.rgb = red, .width = 50.0f, .transparency = 95});  // width capped at 100
    m.add(zendral_render::kPolyline, {{5, 5}}, {.rgb = red});                    // one point: nothing
    const Content c = content_stream(m.list, stream_page(), {}, {});
    test::expect_golden(c.bytes, "pdf_stream/primitives.txt");
    // States are listed in order of first use and once each. Both strokes of 95 share the entry
    // 90, the opaque strokes after the first transparent one bring in 0, and the mask's 40 adds
    // nothing.
    EXPECT_EQ(c.transparencies, (std::vector<std::uint8_t>{50, 0, 90}));
}

// Widths are in millimetres and leave as points: 0.35 × 2.8346 = 0.992. Colour, width and
// transparency all match, so each polyline adds only its own "m" and "l", and one "S" paints the
// three together.
TEST(PdfStream, SameStylePolylinesShareOnePath) {
    ListMaker m;
    for (int i = 0; i < 3; ++i)
        m.line({{0.0, i * 10.0}, {100.0, i * 10.0}}, {.rgb = {0, 0, 255}, .width = 0.35f});
    EXPECT_EQ(stream_of(m), kStreamHead +
                                "0 0 1 RG\n0.992 w\n"
                                "0 0 m\n100 0 l\n0 10 m\n100 10 l\n0 20 m\n100 20 l\nS\nQ\n");
}

// The first stroke needs no graphics state because the stream starts opaque. Going back to opaque
// after /T50 does need one, which is why 0 is listed, and listed after 50. The colour and width
// survive both changes and are not written again.
TEST(PdfStream, TransparentPathBetweenOpaqueOnes) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}}, {.rgb = {255, 0, 0}});
    m.line({{0, 1}, {1, 1}}, {.rgb = {255, 0, 0}, .transparency = 50});
    m.line({{0, 2}, {1, 2}}, {.rgb = {255, 0, 0}});
    const Content c = content_stream(m.list, stream_page(), {}, {});
    EXPECT_EQ(c.bytes, kStreamHead +
                           "1 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\n"
                           "/T50 gs\n0 1 m\n1 1 l\nS\n"
                           "/T0 gs\n0 2 m\n1 2 l\nS\nQ\n");
    EXPECT_EQ(c.transparencies, (std::vector<std::uint8_t>{50, 0}));
}

// Overlapping parts of one stroked path are composited once, while separately painted paths show
// through each other. Equal style is therefore no reason to merge transparent strokes, though the
// state, colour and width are still written just once.
TEST(PdfStream, ConsecutiveTransparentPathsArePaintedSeparately) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}}, {.transparency = 30});
    m.line({{0, 1}, {1, 1}}, {.transparency = 30});
    EXPECT_EQ(stream_of(m), kStreamHead + "/T30 gs\n0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\n0 1 m\n1 1 l\nS\nQ\n");
}

// The primitive's own colour and its transparency of 60 are both ignored: the fill is "1 1 1 rg"
// and no transparency state is requested.
TEST(PdfStream, MaskIsWhiteAndOpaque) {
    ListMaker m;
    m.add(zendral_render::kMask, {{0, 0}, {1, 0}, {0, 1}}, {.rgb = {10, 20, 30}, .transparency = 60});
    const Content c = content_stream(m.list, stream_page(), {}, {});
    EXPECT_EQ(c.bytes, kStreamHead + "1 1 1 rg\n0 0 m\n1 0 l\n0 1 l\nh\nf\nQ\n");
    EXPECT_TRUE(c.transparencies.empty());
}

TEST(PdfStream, PointSquares) {
    const struct {
        float width;
        const char* square;
    } cases[] = {
        {0.0f, "9.75 19.75 0.5 0.5 re f\n"},
        {1.0f, "8.583 18.583 2.835 2.835 re f\n"},
        {-3.0f, "9.75 19.75 0.5 0.5 re f\n"},
        {std::numeric_limits<float>::infinity(), "9.75 19.75 0.5 0.5 re f\n"},
    };
    for (const auto& c : cases) {
        ListMaker m;
        m.add(zendral_render::kPoint, {{10, 20}}, {.width = c.width});
        EXPECT_EQ(stream_of(m), kStreamHead + "0 0 0 rg\n" + c.square + "Q\n") << c.width;
    }
}

// The clip runs from (10, 20) to (110, 70), so (60, 45) is its centre. For the infinite kinds the
// second pair is a direction and not a second point.
TEST(PdfStream, ClippingGolden) {
    ListMaker m;
    const Rgb3 ink{0, 0, 0};
    // A construction line through the clip area, a ray up from its centre,
    // the further infinite kind, a construction line wholly outside, and a
    // ray pointing away from the area.
    m.add(zendral_render::kXLine, {{60, 45}, {1, 0}}, {.rgb = ink});
    m.add(zendral_render::kRay, {{60, 45}, {0, 1}}, {.rgb = ink});
    m.add(6, {{60, 45}, {-1, -1}}, {.rgb = {0, 0, 255}});
    m.add(zendral_render::kXLine, {{0, 500}, {1, 0}}, {.rgb = {255, 0, 0}});
    // Starts at y = 80, already above the clip's top of 70, and climbs, so no part of it can enter
    // the area.
    m.add(zendral_render::kRay, {{60, 80}, {0, 1}}, {.rgb = {255, 0, 0}});
    m.add(zendral_render::kRay, {{60, 45}}, {.rgb = {255, 0, 0}}); // no direction
    m.line({{0, 0}, {200, 100}}, {.rgb = ink});                    // drawn whole; the page clips it
    PagePlacement at;
    at.clip = {10, 20, 110, 70};
    test::expect_golden(stream_of(m, at), "pdf_stream/clipping.txt");
}

// Not even the red is written: a primitive clipped away completely leaves no trace between the
// opening and the restore.
TEST(PdfStream, LineWhollyOutsideTheClipDrawsNothing) {
    ListMaker m;
    m.add(zendral_render::kXLine, {{0, 500}, {1, 0}}, {.rgb = {255, 0, 0}});
    EXPECT_EQ(stream_of(m), kStreamHead + "Q\n");
}

TEST(PdfStream, PlacementMapsDrawingToPoints) {
    ListMaker m;
    m.line({{10, 20}, {15, 25}});
    PagePlacement at;
    at.origin = {10, 20};
    at.offset = {5, 7};
    at.scale = 2;
    at.unit = 2.834645669291339; // points per millimetre
    // The clip is already in points and does not pass through the origin, offset, scale or unit;
    // it appears in the stream merely rounded to three decimals.
    at.clip = {0, 0, 841.8897637795, 595.2755905512};
    // ((10,20) − origin) × 2 + (5,7) = (5,7) mm → (14.173, 19.843) pt;
    // ((15,25) − origin) × 2 + (5,7) = (15,17) mm → (42.52, 48.189) pt.
    EXPECT_EQ(stream_of(m, at), "q\n1 J 1 j\n0 0 841.89 595.276 re W n\n"
                                "0 0 0 RG\n0 w\n14.173 19.843 m\n42.52 48.189 l\nS\nQ\n");
}

// The golden file pins when text objects, fonts and marked content open and close. Operators such
// as BDC and path painting may not be mixed freely with an open text object, so the order of the
// closing operators matters as much as their presence.
TEST(PdfStream, TextGolden) {
    auto font_a = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1});
    auto font_b = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{2});
    ListMaker m;
    const Rgb3 ink{0, 0, 128};
    m.glyph(36, U'A', {10, 10}, 5, {.rgb = ink, .layer = 2}, font_a);
    m.glyph(37, U'B', {14, 10}, 5, {.rgb = ink, .layer = 2}, font_a);  // same text object
    m.glyph(3, U' ', {18, 10}, 5, {.rgb = ink, .layer = 2}, font_b);   // new Tf only
    m.glyph(0x1234, U'x', {22, 10}, 5, {.rgb = ink, .layer = 3}, font_b); // layer change: ET, EMC, BDC, BT
    m.line({{0, 0}, {50, 0}}, {.rgb = ink, .layer = 7});               // outside the filter
    m.glyph(40, U'C', {30, 10}, 5, {.rgb = ink, .layer = 3}, font_a);
    m.glyph(0x10000, U'D', {34, 10}, 5, {.rgb = ink, .layer = 3}, font_a); // no 2-byte id: outlines
    m.glyph(41, U'E', {38, 10}, 5, {.rgb = {255, 0, 0}, .layer = 3}, font_a); // new colour, new text object
    PagePlacement at = stream_page();
    at.scale = 2;
    // One number for each of the seven glyphs, in the order they were added. The stroke among them
    // has no glyph record and takes no number, but it does use up a primitive index, which is what
    // the map is keyed by.
    const TextMap texts = stream_texts(m, {0, 0, 1, 1, 0, 0, 0});
    const Content c = content_stream(m.list, at, std::vector<std::uint32_t>{2, 3}, texts);
    test::expect_golden(c.bytes, "pdf_stream/text.txt");
    // Each font appears once, in order of first use, although the glyphs return to font 0 after
    // font 1.
    EXPECT_EQ(c.fonts, (std::vector<std::uint32_t>{0, 1}));
}

TEST(PdfStream, TextEntryOnAStrokeIsIgnored) {
    // A glyph record naming a polyline cannot be shown: path operators are
    // not allowed inside a text object.
    ListMaker m;
    m.line({{0, 0}, {1, 0}});
    zendral_render::PlotText t;
    t.gid = 5;
    // With an identity matrix and a small glyph id the record is showable in itself, so only the
    // kind of primitive 0 can rule it out.
    t.matrix = {1, 0, 0, 1};
    TextMap texts{{0, TextEntry{0, &t}}};
    const Content c = content_stream(m.list, stream_page(), {}, texts);
    EXPECT_EQ(c.bytes.find("BT"), std::string::npos) << c.bytes;
    EXPECT_TRUE(c.fonts.empty());
}

TEST(PdfStream, GlyphWithNonFiniteMatrixFallsBackToItsOutline) {
    ListMaker m;
    m.glyph(7, U'a', {0, 0}, 1, {}, nullptr);
    auto& t = m.list.texts[0];
    // The reference reaches the list's own record, and the map entry points to the same one. The
    // triangle expected below is the outline the primitive carries anyway, so the glyph stays
    // visible.
    t.matrix[2] = kStreamNaN;
    const TextMap texts{{0, TextEntry{0, &t}}};
    EXPECT_EQ(stream_of(m, stream_page(), {}, texts), kStreamHead + "0 0 0 rg\n0 0 m\n1 0 l\n0 1 l\nh\nf\nQ\n");
}

// The stroke has to be painted before EMC, or it would fall outside its layer. It must then count
// as written, or the second stroke would paint it again. Ending marked content does not restore
// graphics state, so colour and width still hold afterwards.
TEST(PdfStream, LeavingTheFilterPaintsThePendingStrokeOnce) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}}, {.layer = 1});
    m.line({{0, 1}, {1, 1}}, {.layer = 9});
    EXPECT_EQ(stream_of(m, stream_page(), {1}),
              kStreamHead + "/OC /L1 BDC\n0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\nEMC\n0 1 m\n1 1 l\nS\nQ\n");
}

// The layer change is handled before the points are checked. The NaN line therefore ends layer 1
// and opens layer 2, and the empty pair must still be closed before the final "Q".
TEST(PdfStream, SkippedPrimitiveStillChangesMarkedContent) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}}, {.layer = 1});
    m.line({{kStreamNaN, 0}, {1, 0}}, {.layer = 2});
    EXPECT_EQ(stream_of(m, stream_page(), {1, 2}),
              kStreamHead + "/OC /L1 BDC\n0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\nEMC\n/OC /L2 BDC\nEMC\nQ\n");
}

TEST(PdfStream, WithoutAFilterNothingIsMarked) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}}, {.layer = 1});
    EXPECT_EQ(stream_of(m), kStreamHead + "0 0 0 RG\n0 w\n0 0 m\n1 0 l\nS\nQ\n");
}

TEST(PdfStream, BrokenRangesDrawNothing) {
    ListMaker m;
    m.line({{0, 0}, {1, 0}});
    m.line({{0, 0}, {1, 0}});
    m.list.prims[0].first = 3; // ends one past the point list
    // In 32 bits, 4294967295 + 2 wraps to 1, which would look like a range inside the list.
    m.list.prims[1].first = 0xFFFFFFFFu; // first + count overflows 32 bits
    m.fill({{0, 0}, {1, 0}, {0, 1}}, {.layer = 0});
    m.list.prims[2].count = 4;
    // The fill names layer 0 and the filter holds layer 0, yet no BDC is expected once the entries
    // no longer match the primitives.
    m.list.layers.pop_back(); // fewer layer entries than primitives: unmarked
    // The fill's range is empty, so only its colour is written.
    EXPECT_EQ(stream_of(m, stream_page(), {0}), kStreamHead + "0 0 0 rg\nQ\n");
}

// The red value changes with every stroke, which prevents merging and makes the stream long. Every
// 97th stroke is transparent, the layer changes every 1000 strokes with layer 2 outside the
// filter, and a glyph follows every 500th.
TEST(PdfStream, PiecesHandedToASinkMakeTheSameStream) {
    // Enough strokes for several pieces, with layers, transparency and glyphs
    // crossing the piece boundaries.
    auto face = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1});
    ListMaker m;
    for (int i = 0; i < 60000; ++i) {
        const double x = i % 400, y = i / 400.0;
        m.line({{x, y}, {x + 0.5, y + 0.25}}, {.rgb = {static_cast<std::uint8_t>(i % 5), 0, 0},
                                               .transparency = static_cast<std::uint8_t>(i % 97 == 0 ? 20 : 0),
                                               .layer = static_cast<std::uint32_t>(i / 1000 % 3)});
        if (i % 500 == 0) m.glyph(36 + i % 3, U'A', {x, y}, 2, {.layer = 1}, face);
    }
    // Filled only after the last glyph is added, because the entries keep addresses of records
    // that could move while the list grows.
    TextMap texts;
    for (const auto& t : m.list.texts) texts[t.prim] = TextEntry{0, &t};
    const std::vector<std::uint32_t> layers{0, 1};
    const Content whole = content_stream(m.list, stream_page(), layers, texts);
    // Guards the test itself: a stream of 2 MiB or less might not be split often enough to
    // exercise the boundaries.
    ASSERT_GT(whole.bytes.size(), 2u << 20);
    std::string joined;
    std::size_t pieces = 0;
    const Content streamed = content_stream(m.list, stream_page(), layers, texts, [&](std::string_view piece) {
        // The view is copied at once, so nothing here depends on the piece staying valid after the
        // call.
        joined += piece;
        ++pieces;
    });
    EXPECT_GT(pieces, 2u);
    EXPECT_TRUE(streamed.bytes.empty());
    // Compared as a plain condition so that a mismatch does not print megabytes of operators.
    EXPECT_TRUE(joined == whole.bytes);
    EXPECT_EQ(streamed.transparencies, whole.transparencies);
    EXPECT_EQ(streamed.fonts, whole.fonts);
}

} // namespace
} // namespace zendral_io::pdf

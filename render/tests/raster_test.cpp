#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <tbb/global_control.h>

#include "png_golden.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

#include "render_test_support.hpp"

namespace zendral_render::raster {
namespace {

using golden::add;
using golden::pixel;
using zendral_color::Rgb;
using Px4 = std::array<std::uint8_t, 4>;

using zendral_render::test::kNaN;
using zendral_render::test::kInf;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kDark{33, 40, 48};

// A view in which the drawing point (x, -y) lands on pixel position (x, y), so
// fixtures can be written in pixel coordinates through `at`.
View pixel_view(std::uint32_t w, std::uint32_t h) {
    View v;
    v.center = {w / 2.0, -(h / 2.0)};
    v.scale = 1.0;
    v.width = w;
    v.height = h;
    return v;
}
Vec2 at(double x, double y) {
    return {x, -y};
}

// An axis-aligned rectangle in pixel coordinates as two triangles of the same turn.
DPrim& rect(DisplayList& list, double x0, double y0, double x1, double y1, Rgb rgb = kWhite,
            std::uint8_t kind = kTris) {
    return add(list, kind, {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y0), at(x1, y1), at(x0, y1)},
               rgb);
}

RasterOptions opts(Rgb background, bool anti_alias = false, float lw_px_per_mm = 0.0f) {
    return {1.0f, lw_px_per_mm, background, anti_alias};
}

Px4 opaque(Rgb c) {
    return {c.r, c.g, c.b, 255};
}

Image must_render(const DisplayList& list, const View& view, const RasterOptions& o) {
    std::optional<Image> img = render(list, view, o);
    if (!img) ADD_FAILURE() << "no image";
    return img ? *img : Image{};
}

// The sum of the red channel down column x, in whole pixels of full coverage:
// the stroke width of a horizontal white line on black.
double column_coverage(const Image& img, std::uint32_t x) {
    double sum = 0.0;
    for (std::uint32_t y = 0; y < img.height; ++y) sum += pixel(img, x, y)[0];
    return sum / 255.0;
}

bool untouched(const Image& img, Rgb bg) {
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x)
            if (pixel(img, x, y) != opaque(bg)) return false;
    return true;
}

// ------------------------------------------------------------------ views

TEST(RasterView, FitScalesTheBoundsIntoTheImageLessTheMargin) {
    struct Case {
        Bounds2 bounds;
        std::uint32_t w, h;
        double margin;
        Vec2 center;
        double scale;
    };
    const Case cases[] = {
        {{{0, 0}, {100, 50}}, 1000, 1000, 0.05, {50, 25}, 9.5},
        {{{-10, 20}, {10, 30}}, 400, 400, 0.0, {0, 25}, 20.0}, // width limits
        {{{0, 0}, {10, 100}}, 800, 200, 0.5, {5, 50}, 1.0},    // height limits
        // A single point is scaled by its 1e-9 floor, still finite.
        {{{3, 4}, {3, 4}}, 100, 100, 0.0, {3, 4}, 1e11},
        // Invalid bounds and a scale that is not positive fall back.
        {Bounds2::empty(), 640, 480, 0.05, {0, 0}, 1.0},
        {{{kNaN, 0}, {1, 1}}, 640, 480, 0.05, {0, 0}, 1.0},
        {{{0, 0}, {100, 50}}, 1000, 1000, 1.0, {50, 25}, 1.0},
        {{{0, 0}, {100, 50}}, 1000, 1000, 1.5, {50, 25}, 1.0},
    };
    for (const Case& c : cases) {
        const View v = View::fit(c.bounds, c.w, c.h, c.margin);
        EXPECT_EQ(v.width, c.w);
        EXPECT_EQ(v.height, c.h);
        EXPECT_DOUBLE_EQ(v.scale, c.scale) << c.bounds.min.x << " " << c.margin;
        EXPECT_EQ(v.center, c.center);
    }
}

TEST(RasterView, OfWindowSizesTheImageByTheWindowAspect) {
    using Side = std::optional<std::uint32_t>;
    struct Case {
        Bounds2 window;
        Side w, h;
        std::uint32_t width, height;
        double scale;
        Vec2 center;
    };
    const Bounds2 wide{{0, 0}, {200, 100}};
    const Case cases[] = {
        {wide, {}, {}, 1600, 800, 8.0, {100, 50}},
        {wide, {}, 10, 20, 16, 0.1, {100, 50}}, // height clamped up to 16
        {wide, 300, {}, 300, 150, 1.5, {100, 50}},
        {wide, 401, {}, 401, 201, 2.005, {100, 50}},     // 200.5 rounds away from zero
        {wide, 100, 400, 100, 400, 0.5, {100, 50}},      // both given: the window fits inside
        {wide, 20000, {}, 8192, 8192, 40.96, {100, 50}}, // 10000 high before clamping
        {wide, 0, 0, 16, 16, 0.08, {100, 50}},
        // A window with no height has no aspect: square images.
        {{{0, 0}, {100, 0}}, {}, {}, 1600, 1600, 16.0, {50, 0}},
        // An invalid window keeps the computed size around (0, 0) at scale 1.
        {Bounds2::empty(), {}, {}, 1600, 1600, 1.0, {0, 0}},
        {Bounds2::empty(), 50, {}, 50, 50, 1.0, {0, 0}},
    };
    for (const Case& c : cases) {
        const View v = View::of_window(c.window, c.w, c.h);
        EXPECT_EQ(v.width, c.width) << c.window.max.x << " " << c.w.value_or(0);
        EXPECT_EQ(v.height, c.height) << c.window.max.x << " " << c.w.value_or(0);
        EXPECT_DOUBLE_EQ(v.scale, c.scale) << c.window.max.x << " " << c.w.value_or(0);
        EXPECT_EQ(v.center, c.center);
    }
}

TEST(RasterView, OfWindowSurvivesUnboundedWindows) {
    // Infinite sides give an infinite or undefined aspect; the sizes still
    // land in range and the scale falls back to 1.
    const Bounds2 windows[] = {{{-kInf, 0}, {kInf, 10}}, {{-kInf, -kInf}, {kInf, kInf}}};
    for (const Bounds2& w : windows) {
        for (const auto& [width, height] :
             {std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>{{}, {}},
              {100, {}},
              {{}, 100}}) {
            const View v = View::of_window(w, width, height);
            EXPECT_GE(v.width, 16u);
            EXPECT_LE(v.width, kMaxWindowSide);
            EXPECT_GE(v.height, 16u);
            EXPECT_LE(v.height, kMaxWindowSide);
            EXPECT_TRUE(std::isfinite(v.scale) && v.scale > 0);
        }
    }
}

// ------------------------------------------------------------ image basics

TEST(RasterRender, RefusesSidesOfZeroOrAboveTheLimit) {
    DisplayList list;
    add(list, kPolyline, {{0, 0}, {1, 1}});
    struct Case {
        std::uint32_t w, h;
        bool ok;
    };
    const Case cases[] = {{0, 10, false},    {10, 0, false},   {1, 16385, false},
                          {16385, 1, false}, {16384, 1, true}, {1, 1, true}};
    for (const Case& c : cases) {
        View v;
        v.width = c.w;
        v.height = c.h;
        const std::optional<Image> img = render(list, v, opts(kDark));
        EXPECT_EQ(img.has_value(), c.ok) << c.w << " x " << c.h;
        EXPECT_EQ(render_png(list, v, opts(kDark)).has_value(), c.ok) << c.w << " x " << c.h;
        if (img) {
            EXPECT_EQ(img->width, c.w);
            EXPECT_EQ(img->height, c.h);
            EXPECT_EQ(img->rgba.size(), std::size_t{c.w} * c.h * 4);
        }
    }
}

TEST(RasterRender, EmptyListGivesTheOpaqueBackground) {
    for (const Rgb bg : {kDark, kWhite, Rgb{1, 2, 3}}) {
        const Image img = must_render(DisplayList{}, pixel_view(7, 5), opts(bg));
        EXPECT_TRUE(untouched(img, bg)) << int(bg.r);
    }
}

TEST(RasterRender, PngIsEightBitRgbaOfTheRenderedPixels) {
    DisplayList list;
    rect(list, 2, 2, 10, 6, Rgb{200, 10, 20}).transparency = 50;
    add(list, kPolyline, {at(0, 0), at(15, 9)}, Rgb{0, 128, 255});
    const View v = pixel_view(16, 10);
    const RasterOptions o = opts(kDark, true);
    const std::optional<std::vector<std::uint8_t>> png = render_png(list, v, o);
    ASSERT_TRUE(png);
    ASSERT_GT(png->size(), 33u);
    // The header chunk: bit depth 8, colour type 6 (RGBA), no interlace.
    EXPECT_EQ((*png)[24], 8);
    EXPECT_EQ((*png)[25], 6);
    EXPECT_EQ((*png)[28], 0);
    const std::optional<Image> back = golden::decode_png(*png);
    ASSERT_TRUE(back);
    const Image img = must_render(list, v, o);
    EXPECT_EQ(back->width, 16u);
    EXPECT_EQ(back->height, 10u);
    EXPECT_EQ(back->rgba, img.rgba);
}

// ------------------------------------------------------------------ paint

TEST(RasterRender, ForegroundInkFollowsTheBackgroundBrightness) {
    struct Case {
        Rgb bg;
        Rgb ink;
    };
    const Case cases[] = {
        {kDark, kWhite},
        {kWhite, kBlack},
        {kBlack, kWhite},
        {Rgb{128, 128, 128}, kBlack}, // luminance just above one half
        {Rgb{127, 127, 127}, kWhite},
        {Rgb{0, 255, 0}, kBlack}, // green weighs most
        {Rgb{255, 0, 255}, kWhite},
    };
    for (const Case& c : cases) {
        DisplayList list;
        // The stored colour is ignored for foreground primitives.
        add(list, kPolyline, {at(0, 5.5), at(20, 5.5)}, Rgb{200, 0, 0}).fg = true;
        const Image img = must_render(list, pixel_view(20, 10), opts(c.bg));
        EXPECT_EQ(pixel(img, 10, 5), opaque(c.ink)) << int(c.bg.r) << "," << int(c.bg.g);
        EXPECT_EQ(pixel(img, 10, 2), opaque(c.bg));
    }
}

TEST(RasterRender, TransparencyBlendsWithTheAlphaOfItsPercent) {
    struct Case {
        std::uint8_t transparency;
        int alpha;
    };
    const Case cases[] = {{0, 255}, {1, 252}, {50, 128}, {89, 28}, {90, 26}, {95, 26}, {255, 26}};
    for (const Case& c : cases) {
        DisplayList list;
        rect(list, 2, 2, 8, 8).transparency = c.transparency;
        const Image img = must_render(list, pixel_view(10, 10), opts(kBlack));
        // White over black: every channel carries the alpha.
        const Px4 p = pixel(img, 5, 5);
        EXPECT_NEAR(p[0], c.alpha, 1) << int(c.transparency);
        EXPECT_NEAR(p[2], c.alpha, 1) << int(c.transparency);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(RasterRender, OneTrianglePrimitiveIsFilledOnceWhereItsTrianglesOverlap) {
    // Two squares of the same turn overlapping in columns 4..6, in one
    // primitive, then the same two as separate primitives.
    DisplayList one;
    add(one, kTris,
        {at(0, 0), at(6, 0), at(6, 4), at(0, 0), at(6, 4), at(0, 4), //
         at(4, 0), at(10, 0), at(10, 4), at(4, 0), at(10, 4), at(4, 4)})
        .transparency = 50;
    DisplayList two;
    rect(two, 0, 0, 6, 4).transparency = 50;
    rect(two, 4, 0, 10, 4).transparency = 50;

    const Image a = must_render(one, pixel_view(10, 4), opts(kBlack));
    EXPECT_NEAR(pixel(a, 1, 2)[0], 128, 1);
    EXPECT_NEAR(pixel(a, 5, 2)[0], 128, 1); // neither doubled nor cancelled
    const Image b = must_render(two, pixel_view(10, 4), opts(kBlack));
    EXPECT_NEAR(pixel(b, 5, 2)[0], 191, 1); // 128 + 127 × 0.5
}

TEST(RasterRender, TrianglesWithFarOrBrokenCornersFillWhatTheyCover) {
    // One primitive: a triangle reaching millions of pixels out whose hypotenuse
    // x + y = 16 runs through the image, and one with
    // a NaN corner, left out.
    DisplayList list;
    add(list, kTris,
        {at(-1e8, -1e8),
         at(1e8 + 16, -1e8),
         at(-1e8, 1e8 + 16), //
         at(0, 0),
         at(20, 20),
         {kNaN, 0}});
    const Image img = must_render(list, pixel_view(20, 20), opts(kBlack));
    EXPECT_EQ(pixel(img, 2, 2)[0], 255);
    EXPECT_EQ(pixel(img, 13, 1)[0], 255);
    EXPECT_EQ(pixel(img, 9, 9)[0], 0);
    EXPECT_EQ(pixel(img, 18, 18)[0], 0);
}

TEST(RasterRender, LaterPrimitivesPaintOverEarlierOnes) {
    DisplayList list;
    rect(list, 0, 0, 6, 6, Rgb{255, 0, 0});
    rect(list, 3, 3, 10, 10, Rgb{0, 0, 255});
    const Image img = must_render(list, pixel_view(10, 10), opts(kBlack));
    EXPECT_EQ(pixel(img, 1, 1), opaque({255, 0, 0}));
    EXPECT_EQ(pixel(img, 4, 4), opaque({0, 0, 255}));
    EXPECT_EQ(pixel(img, 8, 1), opaque(kBlack));
}

TEST(RasterRender, MaskPaintsTheBackgroundWhateverItsColourAndTransparency) {
    DisplayList list;
    rect(list, 0, 0, 20, 20, Rgb{0, 255, 0});
    add(list, kPolyline, {at(0, 10), at(20, 10)}, Rgb{255, 255, 0});
    rect(list, 5, 5, 15, 15, Rgb{255, 0, 0}, kMask).transparency = 50;
    const Image img = must_render(list, pixel_view(20, 20), opts(kDark, true));
    EXPECT_EQ(pixel(img, 10, 10), opaque(kDark));
    EXPECT_EQ(pixel(img, 7, 12), opaque(kDark));
    EXPECT_EQ(pixel(img, 2, 2), opaque({0, 255, 0}));
}

TEST(RasterRender, AntiAliasingIsOnlyUsedWhenAsked) {
    DisplayList list;
    add(list, kPolyline, {at(0, 0), at(40, 13)});
    rect(list, 5.3, 20.3, 30.7, 28.6);
    for (const bool aa : {false, true}) {
        const Image img = must_render(list, pixel_view(40, 30), opts(kBlack, aa));
        int partial = 0;
        for (std::uint32_t y = 0; y < img.height; ++y)
            for (std::uint32_t x = 0; x < img.width; ++x) {
                const int r = pixel(img, x, y)[0];
                partial += r != 0 && r != 255;
            }
        if (aa)
            EXPECT_GT(partial, 20);
        else
            EXPECT_EQ(partial, 0);
    }
}

// -------------------------------------------------------------- polylines

TEST(RasterRender, PolylineWidthFollowsLineweightWhenShown) {
    struct Case {
        float line_px;
        float lw_px_per_mm;
        float width_mm;
        double px;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, 1.0},                          // lineweights off
        {1.0f, 4.0f, 0.5f, 2.0}, {1.0f, 4.0f, 0.1f, 1.0}, // never below the base width
        {1.0f, 4.0f, 0.0f, 1.0}, {1.0f, 10.0f, 2.11f, 21.1},
        {3.0f, 0.0f, 0.5f, 3.0}, {3.0f, 4.0f, 0.5f, 3.0},
    };
    for (const Case& c : cases) {
        DisplayList list;
        add(list, kPolyline, {at(5, 20), at(35, 20)}).width = c.width_mm;
        const RasterOptions o{c.line_px, c.lw_px_per_mm, kBlack, true};
        const Image img = must_render(list, pixel_view(40, 40), o);
        EXPECT_NEAR(column_coverage(img, 20), c.px, 0.05)
            << c.line_px << " " << c.lw_px_per_mm << " " << c.width_mm;
    }
}

TEST(RasterRender, PolylinesHaveRoundCapsAndJoins) {
    // A 10 px wide corner: the round join leaves the outer corner square's tip
    // empty, the round cap reaches 5 px past the end point only in its middle.
    DisplayList list;
    add(list, kPolyline, {at(10, 30), at(30, 30), at(30, 10)}).width = 1.0f;
    const Image img = must_render(list, pixel_view(50, 50), {1.0f, 10.0f, kBlack, false});
    EXPECT_EQ(pixel(img, 30, 30)[0], 255); // the corner itself
    EXPECT_EQ(pixel(img, 34, 34)[0], 0);   // a miter would cover this
    EXPECT_EQ(pixel(img, 32, 33)[0], 255); // inside the round join's radius 5
    EXPECT_EQ(pixel(img, 6, 30)[0], 255);  // cap past the start
    EXPECT_EQ(pixel(img, 5, 26)[0], 0);    // a square cap would cover this
}

TEST(RasterRender, DenseCurvesStayWithinATenthOfAPixel) {
    // A circle of radius 20 px through 20,000 vertices, 1 px wide, without
    // anti-aliasing: pixel centres clearly inside the stroke are inked, those
    // clearly outside are not, however many vertices were merged on the way.
    DisplayList list;
    DPrim& d = add(list, kPolyline, {});
    const int n = 20000;
    for (int i = 0; i <= n; ++i) {
        const double a = zendral_geom::kTau * i / n;
        list.points.push_back(at(32 + 20 * std::cos(a), 32 + 20 * std::sin(a)));
    }
    d.count = n + 1;
    const Image img = must_render(list, pixel_view(64, 64), opts(kBlack));
    int inked = 0;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const double off = std::abs(std::hypot(x + 0.5 - 32, y + 0.5 - 32) - 20);
            const int r = pixel(img, x, y)[0];
            if (off < 0.35) {
                EXPECT_EQ(r, 255) << x << "," << y;
            } else if (off > 0.65) {
                EXPECT_EQ(r, 0) << x << "," << y;
            }
            inked += r == 255;
        }
    EXPECT_NEAR(inked, 126, 8); // about the circumference
}

TEST(RasterRender, PolylinesKeepTheirTurnsAndReversals) {
    struct Case {
        std::initializer_list<Vec2> points;
        std::uint32_t x, y; // a pixel the path must reach
    };
    const Case cases[] = {
        // Out along a line and back over part of it: the far end stays.
        {{at(2, 10.5), at(30, 10.5), at(10, 10.5)}, 29, 10},
        {{at(2, 10.5), at(30, 10.5), at(10, 10.5), at(10, 10.5)}, 29, 10},
        // A spike two pixels high on a dense run of vertices.
        {{at(2, 10.5), at(19.9, 10.5), at(20, 10.5), at(20.05, 8.5), at(20.1, 10.5), at(38, 10.5)},
         20,
         8},
        // The last of many vertices within a tenth of a pixel of each other.
        {{at(2, 10.5), at(2.05, 10.5), at(2.1, 10.5), at(2.12, 10.5), at(36.5, 10.5)}, 36, 10},
    };
    for (const Case& c : cases) {
        DisplayList list;
        add(list, kPolyline, c.points);
        const Image img = must_render(list, pixel_view(40, 20), opts(kBlack));
        EXPECT_EQ(pixel(img, c.x, c.y)[0], 255) << c.x << "," << c.y;
    }
}

TEST(RasterRender, PolylineOutsideTheWindowIsSkippedWhole) {
    // Just above the image with a stroke wide enough to reach into it: the
    // bounding box decides, not the stroke.
    DisplayList list;
    add(list, kPolyline, {at(0, -3), at(20, -3)}).width = 5.0f;
    add(list, kPolyline, {at(-30, -30), at(-5, -10), at(-1, 50)});
    const Image img = must_render(list, pixel_view(20, 20), {1.0f, 4.0f, kDark, true});
    EXPECT_TRUE(untouched(img, kDark));

    // The same wide line with its box touching the window is drawn.
    DisplayList touching;
    add(touching, kPolyline, {at(0, -3), at(20, 0)}).width = 5.0f;
    EXPECT_FALSE(
        untouched(must_render(touching, pixel_view(20, 20), {1.0f, 4.0f, kDark, true}), kDark));
}

TEST(RasterRender, PolylineWithFarVerticesIsDrawnWhereItCrossesTheImage) {
    // Vertices millions of pixels out must still give the exact crossing.
    struct Case {
        Vec2 a, b;
        std::uint32_t x, y;   // a pixel on the line
        std::uint32_t ox, oy; // a pixel off it
    };
    const Case cases[] = {
        {at(-1e9, 10.5), at(1e9, 10.5), 3, 10, 3, 14},
        {at(-1e7, 10.5), at(1e7, 10.5), 17, 10, 17, 6},
        {at(-1e8 + 10.5, -1e8 + 10.5), at(1e8 + 10.5, 1e8 + 10.5), 4, 4, 4, 12},
        {at(10.5, 10.5), at(10.5, 1e12), 10, 18, 12, 18},
    };
    for (const Case& c : cases) {
        DisplayList list;
        add(list, kPolyline, {c.a, c.b});
        const Image img = must_render(list, pixel_view(20, 20), opts(kBlack));
        EXPECT_EQ(pixel(img, c.x, c.y)[0], 255) << c.a.x;
        EXPECT_EQ(pixel(img, c.ox, c.oy)[0], 0) << c.a.x;
    }
}

TEST(RasterRender, NonFiniteVerticesBreakAPolylineWithoutLosingTheRest) {
    DisplayList list;
    add(list, kPolyline, {at(0, 2.5), at(9, 2.5), {kNaN, 0}, at(11, 6.5), at(20, 6.5), {kInf, 1}});
    const Image img = must_render(list, pixel_view(20, 10), opts(kBlack));
    EXPECT_EQ(pixel(img, 4, 2)[0], 255);
    EXPECT_EQ(pixel(img, 15, 6)[0], 255);
    EXPECT_EQ(pixel(img, 10, 4)[0], 0); // no bridge over the gap

    // A line with one end not finite keeps only a point, which strokes nothing.
    DisplayList lines;
    add(lines, kPolyline, {at(5, 5.5), {kNaN, 0}});
    add(lines, kPolyline, {{kInf, 1}, at(15, 5.5)});
    add(lines, kPolyline, {at(2, 8.5), at(18, 8.5)});
    const Image half = must_render(lines, pixel_view(20, 10), opts(kBlack, true));
    for (std::uint32_t x = 0; x < 20; ++x) EXPECT_EQ(pixel(half, x, 5)[0], 0) << x;
    EXPECT_EQ(pixel(half, 10, 8)[0], 255); // the whole line beside them
}

TEST(RasterRender, RunsOutsideTheirVertexListDrawNothing) {
    DisplayList list;
    list.points = {at(0, 5), at(20, 5)};
    list.tris = {at(0, 0), at(20, 0), at(20, 10)};
    const auto prim = [](std::uint8_t kind, std::uint32_t first, std::uint32_t count) {
        DPrim d;
        d.kind = kind;
        d.first = first;
        d.count = count;
        d.rgb = {255, 255, 255};
        return d;
    };
    list.prims = {prim(kPolyline, 1, 2), prim(kPolyline, 0xFFFFFFFFu, 2),
                  prim(kTris, 0, 6),     prim(kMask, 3, 3),
                  prim(kPoint, 2, 1),    prim(kXLine, 0xFFFFFFFFu, 2),
                  prim(kRay, 1, 2),      prim(kPolyline, 0, 1),
                  prim(kTris, 0, 2),     prim(99, 0, 2)};
    const Image img = must_render(list, pixel_view(20, 10), opts(kBlack, true));
    EXPECT_TRUE(untouched(img, kBlack));
}

TEST(RasterRender, TallImagesShowNoSeamsBetweenTheirBands) {
    // Tall images are painted in bands of rows. Moving the view by 13 rows
    // moves every band edge across the picture; the pixels must move with
    // the view. Cairo steps anti-aliased edges from the top of the surface, so
    // an edge crossing a band edge may round a level or two differently.
    DisplayList list;
    add(list, kPolyline, {at(3, 20), at(60, 230), at(10, 240)}, Rgb{255, 200, 0});
    add(list, kPolyline, {at(5, 60), at(58, 70)}, Rgb{0, 200, 255}).width = 2.5f; // 10 px
    add(list, kPolyline, {at(10, 58), at(50, 58)}).width = 4.0f; // 16 px, across a band edge
    rect(list, 8, 100, 40, 200, Rgb{255, 0, 0}).transparency = 40;
    add(list, kTris, {at(0, 127.25), at(64, 128.75), at(0, 193)}, Rgb{0, 255, 0});
    add(list, kMask, {at(20, 150), at(50, 150), at(35, 190)}, Rgb{0, 0, 255});
    add(list, kXLine, {at(0, 30), Vec2{1, -3}.unit()}, Rgb{255, 0, 255});
    for (int i = 0; i < 6; ++i) add(list, kPoint, {at(50, 60.0 + i * 1.5)});
    const View a = pixel_view(64, 280);
    View b = a;
    b.center.y -= 13;
    const RasterOptions o{1.0f, 4.0f, kDark, true};
    const Image ia = must_render(list, a, o);
    const Image ib = must_render(list, b, o);
    int worst = 0;
    for (std::uint32_t y = 0; y + 13 < 280; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const Px4 pa = pixel(ia, x, y + 13);
            const Px4 pb = pixel(ib, x, y);
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(pa[c] - pb[c]));
        }
    EXPECT_LE(worst, 3);
}

// A band paints every primitive that reaches its rows and nothing else, in
// the order of the list, wherever in a long list it comes from: each
// band of a tall image is the picture of a view of just its 64 rows. The
// fixture's coordinates are whole or half pixels, so that both views map them
// to the same positions; its strokes cross band edges or keep well clear of
// them.
TEST(RasterRender, EachBandPaintsWhatReachesItsRowsInListOrder) {
    DisplayList list;
    rect(list, 4, 50, 30, 140, Rgb{255, 0, 0}); // bands 0-2
    add(list, kPolyline, {at(3, 20), at(60, 230), at(10, 250)}, Rgb{255, 200, 0});
    add(list, kPolyline, {at(10, 128), at(50, 128)}).width = 4.0f; // on an edge
    add(list, kPolyline, {at(5, 100.5), at(58, 90)}, Rgb{0, 200, 255}).width = 2.5f;
    add(list, kTris, {at(0, 127.5), at(64, 128.5), at(0, 193)}, Rgb{0, 255, 0}).transparency = 30;
    add(list, kMask, {at(20, 150), at(50, 150), at(35, 190)}, Rgb{0, 0, 255});
    for (int i = 0; i < 6; ++i) add(list, kPoint, {at(50, 60.0 + i * 1.5)});
    // Far out of sight, enough that what follows is in later runs of the list.
    for (int i = 0; i < 40'000; ++i)
        add(list, kPolyline, {at(-5000.0 - i, 10), at(-4998.0 - i, 12)});
    rect(list, 20, 60, 44, 300, Rgb{0, 0, 255}).transparency = 20; // over the red
    add(list, kPolyline, {at(2, 300), at(62, 64), at(40, 10)}, Rgb{255, 0, 255});

    const RasterOptions o{1.0f, 4.0f, kDark, true};
    const Image tall = must_render(list, pixel_view(64, 320), o);
    for (std::uint32_t band = 0; band < 5; ++band) {
        View v = pixel_view(64, 64);
        v.center.y -= 64.0 * band;
        const Image own = must_render(list, v, o);
        int differ = 0;
        for (std::uint32_t y = 0; y < 64; ++y)
            for (std::uint32_t x = 0; x < 64; ++x)
                differ += pixel(tall, x, 64 * band + y) != pixel(own, x, y);
        EXPECT_EQ(differ, 0) << "band " << band;
    }
    // The later rectangle lies over the earlier one.
    const Px4 over = pixel(tall, 28, 70);
    EXPECT_GT(over[2], 150);
    EXPECT_LT(over[0], 100);
}

// The PNG of a tall image is encoded band by band as the bands are painted;
// every row of it is the row of the finished picture, as is every row of the
// finished picture encoded alone.
TEST(RasterRender, PngOfManyBandsHoldsEveryFinishedRow) {
    DisplayList list;
    for (int i = 0; i < 200; ++i) {
        const double y = 3.0 + i * 7.0;
        add(list, kPolyline, {at(1, y), at(300, y + 5)},
            Rgb{static_cast<std::uint8_t>(i), 200, static_cast<std::uint8_t>(255 - i)});
        rect(list, (i * 37) % 280, y, (i * 37) % 280 + 15, y + 4, Rgb{255, 0, 0}).transparency =
            static_cast<std::uint8_t>(i % 60);
    }
    const View v = pixel_view(301, 1413); // 23 bands, the last one short
    const RasterOptions o = opts(kDark, true);
    const Image img = must_render(list, v, o);
    for (int round = 0; round < 3; ++round) {
        const std::optional<std::vector<std::uint8_t>> png = render_png(list, v, o);
        ASSERT_TRUE(png);
        const std::optional<Image> back = golden::decode_png(*png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->height, 1413u);
        EXPECT_TRUE(back->rgba == img.rgba) << round;
        const std::optional<std::vector<std::uint8_t>> alone = detail::encode(img);
        ASSERT_TRUE(alone);
        const std::optional<Image> alone_back = golden::decode_png(*alone);
        ASSERT_TRUE(alone_back);
        EXPECT_TRUE(alone_back->rgba == img.rgba) << round;
    }
    Image torn = img;
    torn.rgba.pop_back();
    EXPECT_FALSE(detail::encode(torn));
    EXPECT_FALSE(render_png(list, pixel_view(0, 100), o));
}

// Bands painted side by side on worker threads give the picture of the same
// bands painted one after another on one thread, to the last bit, for a
// drawing whose lines, wide polylines, fills, masks, points and anti-aliased
// edges cross band edges, in colours that change from one primitive to the next.
TEST(RasterRender, BandsPaintedTogetherMatchBandsPaintedOneByOne) {
    DisplayList list;
    for (int i = 0; i < 400; ++i) {
        const double y = 1.0 + i * 1.37;
        const Rgb c{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i % 200),
                    static_cast<std::uint8_t>(i % 3 * 100)};
        add(list, kPolyline, {at(0.3, y), at(199.7, y + 40.5)}, c).transparency =
            static_cast<std::uint8_t>(i % 4 * 20);
        if (i % 9 == 0) {
            DPrim& wide = add(list, kPolyline,
                              {at(5 + i % 50, 60.0 + i), at(150, 64.0 + i), at(190, 128.0 + i)}, c);
            wide.width = 2.0f + i % 5; // 8 to 24 px across the edges at 64, 128, ...
        }
        if (i % 13 == 0) {
            rect(list, i % 170, y + 30, i % 170 + 25, y + 90, c).transparency = 35;
            add(list, kMask,
                {at(i % 150, 62.5 + i), at(i % 150 + 30, 65.5 + i), at(40, 130.0 + i)});
        }
        if (i % 17 == 0) add(list, kPoint, {at(100.5, 63.25 + i)});
    }
    add(list, kXLine, {at(0, 10), Vec2{1, -5}.unit()}, Rgb{255, 0, 255});
    const View v = pixel_view(200, 700); // 11 bands, the last one short
    const RasterOptions o{1.0f, 4.0f, kDark, true};
    const Image together = must_render(list, v, o);
    std::optional<std::vector<std::uint8_t>> png_together = render_png(list, v, o);
    Image alone;
    std::optional<std::vector<std::uint8_t>> png_alone;
    {
        const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        alone = must_render(list, v, o);
        png_alone = render_png(list, v, o);
    }
    ASSERT_EQ(together.rgba.size(), alone.rgba.size());
    EXPECT_TRUE(together.rgba == alone.rgba);
    ASSERT_TRUE(png_together && png_alone);
    const std::optional<Image> back_together = golden::decode_png(*png_together);
    const std::optional<Image> back_alone = golden::decode_png(*png_alone);
    ASSERT_TRUE(back_together && back_alone);
    EXPECT_TRUE(back_together->rgba == together.rgba);
    EXPECT_TRUE(back_alone->rgba == alone.rgba);
    EXPECT_FALSE(untouched(together, kDark));
}

// Each paint's source pattern is made once in a band, however often the
// colour changes between primitives: patterns come from a pool every
// painting thread shares.
TEST(RasterRender, ABandMakesEachSourcePatternOnce) {
    DisplayList list;
    const std::array<Rgb, 3> colours{Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}};
    for (int i = 0; i < 600; ++i)
        add(list, kPolyline, {at(1, 1 + i % 37), at(38, 3 + i % 35)}, colours[i % 3]);
    add(list, kPolyline, {at(2, 2), at(30, 30)}).fg = true;
    const detail::PaintCounts before = detail::paint_counts();
    const Image img = must_render(list, pixel_view(40, 40), opts(kDark, true)); // one band
    const detail::PaintCounts after = detail::paint_counts();
    EXPECT_EQ(after.sources - before.sources, 4u);
    EXPECT_GE(after.strokes - before.strokes, 100u);
    EXPECT_FALSE(untouched(img, kDark));
}

// --------------------------------------------------------- infinite lines

TEST(RasterRender, RaysRunForwardAndConstructionLinesBothWays) {
    struct Case {
        std::uint8_t kind;
        Vec2 base, dir;
        bool left, right; // pixels (2, 10) and (37, 10) inked
    };
    const Case cases[] = {
        {kRay, at(20, 10.5), {1, 0}, false, true},
        {kRay, at(20, 10.5), {-1, 0}, true, false},
        {kXLine, at(20, 10.5), {1, 0}, true, true},
        // Bases far away still give the exact line through the window.
        {kRay, at(-1e12, 10.5), {1, 0}, true, true},
        {kRay, at(1e12, 10.5), {1, 0}, false, false},
        {kXLine, at(1e12, 10.5), {1, 0}, true, true},
        {kXLine, at(20, 10.5), {0, 0}, false, false},
        {kXLine, {kNaN, 0}, {1, 0}, false, false},
    };
    for (const Case& c : cases) {
        DisplayList list;
        add(list, c.kind, {c.base, c.dir}).width = 3.0f; // widths are ignored
        const Image img = must_render(list, pixel_view(40, 20), {1.0f, 4.0f, kBlack, false});
        EXPECT_EQ(pixel(img, 2, 10)[0] == 255, c.left) << int(c.kind) << " " << c.base.x;
        EXPECT_EQ(pixel(img, 37, 10)[0] == 255, c.right) << int(c.kind) << " " << c.base.x;
        EXPECT_EQ(pixel(img, 20, 8)[0], 0) << "one pixel wide";
        EXPECT_EQ(pixel(img, 20, 12)[0], 0) << "one pixel wide";
    }
}

TEST(RasterRender, RayStartsAtItsBasePoint) {
    DisplayList list;
    add(list, kRay, {at(10.5, 10.5), Vec2{1, -1}.unit()});
    const Image img = must_render(list, pixel_view(40, 40), opts(kBlack, true));
    EXPECT_GT(pixel(img, 15, 15)[0], 128);
    EXPECT_GT(pixel(img, 39, 39)[0], 128); // to the image corner and beyond
    EXPECT_EQ(pixel(img, 8, 8)[0], 0);
}

// ------------------------------------------------------------------ points

TEST(RasterRender, PointIsASquareOneAndAHalfPixelsWide) {
    // Scale 2 around (100, 100): the drawing point (102.5, 97.5) maps to pixel
    // position (20, 20), whose square spans 19.5..21 on both axes.
    DisplayList list;
    add(list, kPoint, {{102.5, 97.5}});
    add(list, kPoint, {{kNaN, 0}});
    add(list, kPoint, {{1e300, 1e300}});
    View v;
    v.center = {100, 100};
    v.scale = 2.0;
    v.width = 30;
    v.height = 30;
    const Image img = must_render(list, v, opts(kBlack, true));
    EXPECT_EQ(pixel(img, 20, 20)[0], 255);
    EXPECT_NEAR(pixel(img, 19, 19)[0], 64, 2); // a quarter of the pixel
    EXPECT_NEAR(pixel(img, 19, 20)[0], 128, 2);
    EXPECT_EQ(pixel(img, 21, 21)[0], 0);
    EXPECT_EQ(pixel(img, 21, 20)[0], 0);
    double total = 0.0;
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 30; ++x) total += pixel(img, x, y)[0];
    EXPECT_NEAR(total / 255.0, 2.25, 0.02);
}

// ------------------------------------------------- sub-pixel polylines

// Paints with runs of tiny polylines gathered (the default) or with every
// primitive stroked on its own, for as long as it lives.
struct MergeTiny {
    explicit MergeTiny(bool on) { detail::set_merge_tiny(on); }
    ~MergeTiny() { detail::set_merge_tiny(true); }
    MergeTiny(const MergeTiny&) = delete;
    MergeTiny& operator=(const MergeTiny&) = delete;
};

Image render_merged(const DisplayList& list, const View& view, const RasterOptions& o, bool on) {
    const MergeTiny merge(on);
    return must_render(list, view, o);
}

// Cairo calls made while painting the list.
detail::PaintCounts calls_for(const DisplayList& list, const View& view, const RasterOptions& o) {
    const detail::PaintCounts before = detail::paint_counts();
    must_render(list, view, o);
    const detail::PaintCounts after = detail::paint_counts();
    return {after.strokes - before.strokes, after.fills - before.fills};
}

// A polyline of two vertices `len` pixels apart, centred on (x, y).
DPrim& dash(DisplayList& list, double x, double y, double len, Rgb rgb = kWhite) {
    return add(list, kPolyline, {at(x - len / 2, y), at(x + len / 2, y)}, rgb);
}

// Tiny polylines are only gathered when a list holds many; this many at
// (x, y), painted first, make any list qualify.
void crowd(DisplayList& list, double x, double y) {
    for (int i = 0; i < 10'000; ++i) dash(list, x, y, 0.1);
}

TEST(RasterTiny, OrdinaryPrimitivesArePaintedOneByOneAsBefore) {
    // Everything here is at least 0.6 px long or not a polyline, including
    // short overlapping translucent strokes of one colour, which would cover
    // their overlap once if they were stroked together.
    DisplayList list;
    crowd(list, 62, 148);
    add(list, kPolyline, {at(3, 20), at(60, 130), at(10, 140)}, Rgb{255, 200, 0});
    add(list, kPolyline, {at(5, 60), at(58, 70)}, Rgb{0, 200, 255}).width = 2.5f;
    rect(list, 8, 80, 40, 120, Rgb{255, 0, 0}).transparency = 40;
    add(list, kMask, {at(20, 90), at(50, 90), at(35, 110)}, Rgb{0, 0, 255});
    add(list, kXLine, {at(0, 30), Vec2{1, -3}.unit()}, Rgb{255, 0, 255});
    for (int i = 0; i < 6; ++i) add(list, kPoint, {at(50, 40.0 + i * 1.5)});
    for (int i = 0; i < 40; ++i) {
        DPrim& d = dash(list, 20.0 + (i % 8) * 0.3, 10.0 + (i / 8) * 0.3, 0.6, Rgb{0, 255, 0});
        d.transparency = 50;
        d.width = 0.5f;
    }
    add(list, kPolyline, {at(40, 10), at(40.1, 10.7)}, Rgb{0, 255, 0}).transparency = 50;
    add(list, kPolyline, {at(40, 10), at(40.7, 10.1)}, Rgb{0, 255, 0}).transparency = 50;
    for (const bool aa : {true, false}) {
        const RasterOptions o{1.0f, 4.0f, kDark, aa};
        const Image merged = render_merged(list, pixel_view(64, 150), o, true);
        const Image single = render_merged(list, pixel_view(64, 150), o, false);
        int differ = 0;
        for (std::uint32_t y = 0; y < 144; ++y) // all but the crowd's corner
            for (std::uint32_t x = 0; x < 64; ++x) differ += pixel(merged, x, y) != pixel(single, x, y);
        EXPECT_EQ(differ, 0) << aa;
    }
    // Every primitive still has its own stroke or fill.
    const detail::PaintCounts n = calls_for(list, pixel_view(64, 150), opts(kDark, true));
    EXPECT_GE(n.strokes, 45u);
}

TEST(RasterTiny, RunsOfTinyPolylinesAreStrokedTogether) {
    // 200,000 polylines of a fifth of a pixel at different places over four
    // bands of rows, in four runs of one colour, width and transparency:
    // stroked a few hundred at a time instead of one by one.
    DisplayList list;
    const Rgb colours[] = {kWhite, Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{0, 255, 0}};
    for (int i = 0; i < 200'000; ++i) {
        const int k = i / 50'000;
        DPrim& d = dash(list, 2.0 + (i % 500) / 2.0, 2.0 + (i / 500 % 100) * 2.5, 0.2, colours[k]);
        if (i % 3 == 0) list.points[d.first].y -= 0.3; // a diagonal
    }
    const View v = pixel_view(256, 256);
    const detail::PaintCounts n = calls_for(list, v, opts(kDark, true));
    EXPECT_LE(n.strokes, 200'000u / 100);
    EXPECT_GE(n.strokes, 4u);
    EXPECT_EQ(n.fills, 0u);

    // A change of paint state ends a run, whatever the state; repeats at one
    // place are painted once.
    DisplayList mixed;
    crowd(mixed, 10, 10);
    for (int i = 0; i < 100; ++i) {
        DPrim& d = dash(mixed, 10.0 + i % 10, 10.0 + i / 10, 0.2);
        switch (i / 20) {
        case 1: d.fg = true; break;
        case 2: d.transparency = 30; break;
        case 3: d.width = 1.0f; break;
        case 4: d.rgb = {1, 2, 3}; break;
        default: break;
        }
    }
    EXPECT_EQ(calls_for(mixed, pixel_view(30, 30), opts(kDark, true, 4.0f)).strokes, 5u);
}

// References of one block placed a hair apart draw the same line many times
// over; an opaque line is stroked once until something else is painted.
TEST(RasterRepeats, ALineRepeatedAHairApartIsStrokedOnceUntilSomethingElseIsPainted) {
    const View v = pixel_view(40, 40); // one band of rows
    DisplayList repeated;
    for (int i = 0; i < 1000; ++i) {
        const double d = i * 1e-4;
        add(repeated, kPolyline, {at(2 + d, 3), at(30 + d, 35)});
    }
    add(repeated, kPolyline, {at(30, 35), at(2, 3)}); // the same line backwards
    EXPECT_EQ(calls_for(repeated, v, opts(kDark, true)).strokes, 1u);

    DisplayList once;
    add(once, kPolyline, {at(2, 3), at(30, 35)});
    const Image a = must_render(repeated, v, opts(kDark, true));
    const Image b = must_render(once, v, opts(kDark, true));
    EXPECT_EQ(a.rgba, b.rgba);

    struct Case {
        const char* name;
        std::function<void(DisplayList&)> between;
        std::uint64_t strokes;
        std::uint64_t fills;
    };
    const Case cases[] = {
        {"another colour",
         [](DisplayList& l) { add(l, kPolyline, {at(2, 3), at(30, 35)}, Rgb{255, 0, 0}); }, 3, 0},
        {"another width",
         [](DisplayList& l) { add(l, kPolyline, {at(2, 3), at(30, 35)}).width = 0.5f; }, 3, 0},
        {"a fill", [](DisplayList& l) { rect(l, 5, 5, 20, 20, Rgb{0, 0, 255}); }, 2, 1},
        {"see-through copies",
         [](DisplayList& l) { add(l, kPolyline, {at(2, 3), at(30, 35)}).transparency = 50; }, 3,
         0},
    };
    for (const Case& c : cases) {
        DisplayList l;
        add(l, kPolyline, {at(2, 3), at(30, 35)});
        c.between(l);
        add(l, kPolyline, {at(2, 3), at(30, 35)});
        const detail::PaintCounts n = calls_for(l, v, opts(kDark, true, 4.0f));
        EXPECT_EQ(n.strokes, c.strokes) << c.name;
        EXPECT_EQ(n.fills, c.fills) << c.name;
    }
}

TEST(RasterTiny, TinyPolylinesKeepTheirPlaceInTheDrawingOrder) {
    // 4 px wide dots (the stroke of a polyline of 0.2 px). At p red, green,
    // red; at q green, red, green, with runs of one colour spanning both
    // places; at r a tiny red dot under a blue square, at s one over it.
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    DisplayList list;
    crowd(list, 2, 38);
    const auto dot = [&](double x, double y, Rgb c) { dash(list, x, y, 0.2, c).width = 1.0f; };
    dot(10, 10, red);
    dot(10, 10, green);
    dot(30, 10, green);
    dot(10, 10, red);
    dot(30, 10, red);
    dot(30, 10, green);
    dot(10, 30, red);
    rect(list, 5, 25, 35, 35, blue);
    dot(30, 30, red);
    const RasterOptions o{1.0f, 4.0f, kBlack, true};
    const Image merged = render_merged(list, pixel_view(40, 40), o, true);
    EXPECT_EQ(pixel(merged, 10, 10), opaque(red));
    EXPECT_EQ(pixel(merged, 30, 10), opaque(green));
    EXPECT_EQ(pixel(merged, 10, 30), opaque(blue));
    EXPECT_EQ(pixel(merged, 30, 30), opaque(red));
    const Image single = render_merged(list, pixel_view(40, 40), o, false);
    for (const auto& [x, y] : {std::pair{10u, 10u}, {30u, 10u}, {10u, 30u}, {30u, 30u}})
        EXPECT_EQ(pixel(single, x, y), pixel(merged, x, y)) << x << "," << y;
}

TEST(RasterTiny, FewTinyPolylinesArePaintedExactlyAsBefore) {
    DisplayList list;
    for (int i = 0; i < 2000; ++i)
        dash(list, 4.0 + (i * 37 % 560) / 10.0, 4.0 + (i * 53 % 560) / 10.0, 0.3);
    const RasterOptions o = opts(kBlack, true);
    EXPECT_EQ(render_merged(list, pixel_view(64, 64), o, true).rgba,
              render_merged(list, pixel_view(64, 64), o, false).rgba);
    EXPECT_GE(calls_for(list, pixel_view(64, 64), o).strokes, 2000u);
}

TEST(RasterTiny, CrowdedTinyPolylinesLookLikeTheirOneByOnePicture) {
    // Opaque dots, many overlapping: where a pixel is covered by several, one
    // by one they blend their partial coverage, together it is covered once.
    // Either way the ink lands in the same places.
    DisplayList list;
    for (int i = 0; i < 30'000; ++i)
        dash(list, 4.0 + (i * 37 % 560) / 10.0, 4.0 + (i * 53 % 560) / 10.0, 0.3);
    const RasterOptions o = opts(kBlack, true);
    const Image merged = render_merged(list, pixel_view(64, 64), o, true);
    const Image single = render_merged(list, pixel_view(64, 64), o, false);
    double ink_merged = 0.0, ink_single = 0.0;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            ink_merged += pixel(merged, x, y)[0];
            ink_single += pixel(single, x, y)[0];
            if (pixel(merged, x, y)[0] == 0) continue;
            // Dots move by at most a quarter pixel: inked next to ink.
            bool near = false;
            for (std::uint32_t v = std::max(y, 1u) - 1; v <= std::min(y + 1, 63u); ++v)
                for (std::uint32_t u = std::max(x, 1u) - 1; u <= std::min(x + 1, 63u); ++u)
                    near = near || pixel(single, u, v)[0] != 0;
            EXPECT_TRUE(near) << x << "," << y;
        }
    // Each place is hit about fifty times; one by one the partial coverage at
    // the dots' edges adds up, together it is counted once: lighter, not gone.
    EXPECT_GT(ink_merged, 0.1 * ink_single);
    EXPECT_LE(ink_merged, ink_single);
}

// ------------------------------------------------ strokes over their own ink

// Paints with strokes over pixels already of their colour left out (the
// default) or with every stroke painted, for as long as it lives.
struct SkipCovered {
    explicit SkipCovered(bool on) { detail::set_skip_covered(on); }
    ~SkipCovered() { detail::set_skip_covered(true); }
    SkipCovered(const SkipCovered&) = delete;
    SkipCovered& operator=(const SkipCovered&) = delete;
};

struct Painting {
    Image image;
    std::uint64_t strokes = 0;
};

Painting paint_skipping(const DisplayList& list, const View& v, const RasterOptions& o, bool on) {
    const SkipCovered skip(on);
    const detail::PaintCounts before = detail::paint_counts();
    Image img = must_render(list, v, o);
    return {std::move(img), detail::paint_counts().strokes - before.strokes};
}

DPrim& polyline(DisplayList& list, const std::vector<Vec2>& vertices, Rgb rgb) {
    DPrim d;
    d.kind = kPolyline;
    d.first = static_cast<std::uint32_t>(list.points.size());
    d.count = static_cast<std::uint32_t>(vertices.size());
    d.rgb = {rgb.r, rgb.g, rgb.b};
    list.points.insert(list.points.end(), vertices.begin(), vertices.end());
    list.prims.push_back(d);
    return list.prims.back();
}

std::size_t differing_bytes(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size());
    std::size_t n = 0;
    for (std::size_t k = 0; k < a.rgba.size(); ++k) n += a.rgba[k] != b.rgba[k];
    return n;
}

// A fixed sequence in [0, 1): the same fixtures on every run.
struct Sequence {
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
};

TEST(RasterCovered, LinesOverInkOfTheirColourAreStrokedOnlyNearWhatTheyCanChange) {
    // A white sheet of ten bands with a dark hole, and white lines across the
    // whole sheet. Painted whole, each line is stroked in every band it
    // crosses; only the pieces that can reach the hole may still change a
    // pixel, in the two bands the hole lies in.
    const View v = pixel_view(160, 640);
    DisplayList list;
    rect(list, -4, -4, 164, 644);
    rect(list, 60, 300, 100, 340, kWhite, kMask);
    Sequence r;
    int near_hole = 0;
    for (int i = 0; i < 200; ++i) {
        const double y0 = 640 * r.next();
        const double y1 = 640 * r.next();
        add(list, kPolyline, {at(-10, y0), at(170, y1)}, kWhite);
        near_hole += std::max(y0, y1) > 296 && std::min(y0, y1) < 344;
    }
    const RasterOptions o = opts(kDark, true);
    const Painting whole = paint_skipping(list, v, o, false);
    const Painting skipping = paint_skipping(list, v, o, true);
    EXPECT_EQ(differing_bytes(skipping.image, whole.image), 0u);
    EXPECT_GE(whole.strokes, 200u);
    EXPECT_LE(skipping.strokes, 2u * near_hole);
    EXPECT_GT(skipping.strokes, 0u);
}

TEST(RasterCovered, LinesEndingInOneColumnAreStrokedOnlyWhileTheirEndsCanChangeIt) {
    // Many lines across a sheet from one column to another, as a drawing's
    // edge makes them. Once the sheet is inked, the pixels just past the ends
    // keep a level short of the ink: only the round caps reach them, and a
    // cap covers too little of a pixel to change it. A line whose ends can
    // change nothing is left out, and the picture is the one every stroke
    // gives.
    const View v = pixel_view(160, 128);
    DisplayList list;
    Sequence r;
    constexpr int kLines = 20'000;
    for (int i = 0; i < kLines; ++i)
        add(list, kPolyline, {at(20, 128 * r.next()), at(140, 128 * r.next())}).fg = true;
    const RasterOptions o = opts(kDark, true);
    const Painting whole = paint_skipping(list, v, o, false);
    const Painting skipping = paint_skipping(list, v, o, true);
    EXPECT_EQ(differing_bytes(skipping.image, whole.image), 0u);
    EXPECT_GE(whole.strokes, std::uint64_t{kLines});
    // Every stroke that reaches an end would be painted if those pixels
    // counted as still to be inked: over half of them.
    EXPECT_LE(skipping.strokes, whole.strokes / 5) << whole.strokes;
    // The column just past the start is inked short of the ink, and stays so.
    EXPECT_GT(pixel(skipping.image, 19, 64)[0], 200);
    EXPECT_LT(pixel(skipping.image, 19, 64)[0], 255);
}

TEST(RasterCovered, LeavingOutStrokesOverTheirOwnInkKeepsEveryPixel) {
    // Drawings dense enough that their ink covers whole areas, painted over
    // bands of rows, checked to the last bit against the picture in which
    // every stroke is painted.
    constexpr double kW = 120, kH = 400;
    // Lines in the foreground ink from beyond the left edge to beyond the right.
    const auto across = [](DisplayList& l, Sequence& r, int n) {
        for (int i = 0; i < n; ++i)
            add(l, kPolyline, {at(-8, kH * r.next()), at(kW + 8, kH * r.next())}).fg = true;
    };
    struct Case {
        const char* name;
        std::function<void(DisplayList&, Sequence&)> fill;
        RasterOptions o;
    };
    const Case cases[] = {
        {"ink across the bands", [&](DisplayList& l, Sequence& r) { across(l, r, 3000); },
         opts(kDark, true)},
        {"black ink on white", [&](DisplayList& l, Sequence& r) { across(l, r, 3000); },
         opts(kWhite, true)},
        {"without anti-aliasing", [&](DisplayList& l, Sequence& r) { across(l, r, 3000); },
         opts(kDark, false)},
        {"wide pens in every direction",
         [](DisplayList& l, Sequence& r) {
             for (int i = 0; i < 1500; ++i) {
                 const Vec2 a = at(kW * r.next(), kH * r.next());
                 const Vec2 b = at(kW * r.next(), kH * r.next());
                 add(l, kPolyline, {a, b}, Rgb{200, 40, 90}).width =
                     static_cast<float>(0.2 + 2.0 * r.next());
             }
         },
         opts(kDark, true, 3.0f)},
        {"dashes and dots along lines",
         [](DisplayList& l, Sequence& r) {
             // As a linetype lays them out: every 9 px a dash of 5 px and a
             // dot 2 px after it, each line starting at a phase of its own.
             for (int i = 0; i < 500; ++i) {
                 const double y0 = kH * r.next();
                 const double y1 = kH * r.next();
                 const double len = std::hypot(kW + 16, y1 - y0);
                 const auto point = [&](double t) {
                     return at(-8 + (kW + 16) * t / len, y0 + (y1 - y0) * t / len);
                 };
                 for (double t = 0.37 * i; t + 5 < len; t += 9) {
                     add(l, kPolyline, {point(t), point(t + 5)}, kWhite).fg = true;
                     add(l, kPolyline, {point(t + 7), point(t + 7)}, kWhite).fg = true;
                 }
             }
         },
         opts(kDark, true)},
        {"lines ending in one column, and steep ones in one row",
         [](DisplayList& l, Sequence& r) {
             // Ends on whole pixels, on half and on quarter pixels, and ends
             // on the rows where bands meet.
             const double starts[] = {10.0, 30.5, 50.25, 70.75};
             for (int i = 0; i < 4000; ++i) {
                 const double x0 = starts[i % 4];
                 const double y0 = i % 5 == 0 ? 64.0 * (1 + i % 6) : kH * r.next();
                 if (i % 3 == 0)
                     add(l, kPolyline, {at(kW * r.next(), 128.0), at(kW * r.next(), 320.5)}).fg =
                         true;
                 else
                     add(l, kPolyline, {at(x0, y0), at(kW - x0 / 2, kH * r.next())}).fg = true;
             }
         },
         opts(kDark, true)},
        {"coloured wide pens ending in one column",
         [](DisplayList& l, Sequence& r) {
             for (int i = 0; i < 3000; ++i) {
                 const double y0 = kH * r.next();
                 add(l, kPolyline, {at(15.5, y0), at(105, y0 + 60 * (r.next() - 0.5))},
                     Rgb{200, 40, 90})
                     .width = static_cast<float>(0.1 + 1.5 * (i % 4));
             }
         },
         opts(kWhite, true, 1.0f)},
        {"curves among fills, masks, points and see-through lines",
         [](DisplayList& l, Sequence& r) {
             for (int i = 0; i < 1200; ++i) {
                 const double cx = 30 + 60 * r.next(), cy = 40 + 320 * r.next();
                 const double rad = 4 + 20 * r.next();
                 std::vector<Vec2> ring;
                 for (int k = 0; k <= 32; ++k)
                     ring.push_back(
                         at(cx + rad * std::cos(k * 0.19635), cy + rad * std::sin(k * 0.19635)));
                 polyline(l, ring, Rgb{40, 220, 120}).width = 0.5f;
                 switch (i % 60) {
                 case 10: rect(l, cx, cy, cx + 12, cy + 7, Rgb{0, 0, 255}); break;
                 case 20: rect(l, cx, cy, cx + 9, cy + 9, kWhite, kMask); break;
                 case 30: add(l, kPoint, {at(cx, cy)}, Rgb{40, 220, 120}); break;
                 case 40:
                     add(l, kPolyline, {at(0, cy), at(kW, cy + 30)}, Rgb{40, 220, 120})
                         .transparency = 50;
                     break;
                 case 50: add(l, kXLine, {at(cx, cy), Vec2{0.6, 0.8}}, Rgb{255, 0, 0}); break;
                 default: break;
                 }
             }
         },
         opts(kDark, true, 3.0f)},
    };
    const View v = pixel_view(static_cast<std::uint32_t>(kW), static_cast<std::uint32_t>(kH));
    for (const Case& c : cases) {
        DisplayList list;
        Sequence r;
        c.fill(list, r);
        const Painting whole = paint_skipping(list, v, c.o, false);
        const Painting skipping = paint_skipping(list, v, c.o, true);
        EXPECT_EQ(differing_bytes(skipping.image, whole.image), 0u) << c.name;
        // The ink did cover areas: some strokes were left out.
        EXPECT_LT(skipping.strokes, whole.strokes) << c.name;
    }
}

} // namespace
} // namespace zendral_render::raster

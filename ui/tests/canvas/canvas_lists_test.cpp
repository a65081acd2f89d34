// The canvas's view mapping and what it makes of display lists, without a
// window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../canvas_list_fixture.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas {
namespace {

using zendral_render::DisplayList;

// 200 × 100 points showing the world from (0, 0) to (20, 10).
ViewMap fixture_view() {
    // A height of 10 units on 100 points makes one unit 10 points, and the 200 points of width
    // then show 20 units. The screen coordinates expected in the tests below follow from that
    // scale.
    return ViewMap::of_view(Rect{0, 0, 200, 100}, zendral_engine::View{{10.0, 5.0}, 10.0});
}

// Compares with a tolerance because the mapping multiplies and divides doubles, so an exact
// comparison could fail on rounding.
void expect_near(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(CanvasView, MapsWorldToScreenWithYDown) {
    const ViewMap m = fixture_view();
    EXPECT_DOUBLE_EQ(m.scale, 10.0);
    expect_near(m.to_screen({10, 5}), {100, 50});
    // One unit right and one up from the centre: x is 100 + 10 and y is 50 - 10, since screen y
    // grows downwards.
    expect_near(m.to_screen({11, 6}), {110, 40});
    expect_near(m.to_screen({0, 0}), {0, 100});
    expect_near(m.to_world({0, 0}), {0, 10});
    // The point lies outside the view on purpose: the mapping is not clamped, so the round trip
    // holds there too.
    expect_near(m.to_world(m.to_screen({3.25, -7.5})), {3.25, -7.5});
    const Bounds2 v = m.visible();
    expect_near(v.min, {0, 0});
    expect_near(v.max, {20, 10});
}

TEST(CanvasView, DegenerateViewsStayUsable) {
    // A zero height counts as 1e-12.
    const ViewMap tiny = ViewMap::of_view(Rect{0, 0, 100, 100}, zendral_engine::View{{0, 0}, 0.0});
    // 100 points over 1e-12 units gives a scale of 1e14, huge but finite, where a plain division
    // by zero would give infinity.
    EXPECT_DOUBLE_EQ(tiny.scale, 100.0 / 1e-12);
    // A corner mapping to NaN is replaced by the other one.
    ViewMap m = fixture_view();
    m.center = {std::numeric_limits<double>::quiet_NaN(), 5.0};
    // Both corners take their x from the centre, so here both are NaN and neither can stand in for
    // the other. The result is an empty rectangle, not one with NaN sides that passes for a real
    // area.
    EXPECT_TRUE(m.visible().is_empty());
}

TEST(CanvasView, TileRectanglesKeepTwoPointGaps) {
    // Tile corners are fractions of the canvas, so 0.5 in x is 50 points here.
    const Rect canvas{0, 0, 100, 50};
    const ModelTile tiles[] = {
        {{0.0, 0.0}, {0.5, 1.0}, {}, 1.0, true},
        {{0.5, 0.0}, {1.0, 1.0}, {}, 1.0, false},
        {{-1.0, 0.5}, {2.0, 3.0}, {}, 1.0, false}, // clamped to the canvas
    };
    const std::vector<Rect> r = tile_rects(canvas, tiles);
    ASSERT_EQ(r.size(), 3u);
    // Each tile gives up one point on every side. Two tiles that meet at x = 50 therefore end at
    // 49 and start at 51, and the outer edges of the canvas lose one point as well.
    EXPECT_EQ(r[0], (Rect{1, 1, 49, 49}));
    EXPECT_EQ(r[1], (Rect{51, 1, 99, 49}));
    // Clamping leaves the fractions (0, 0.5) to (1, 1). They count y upwards, so this is the top
    // half of the canvas, 0 to 25 points down, and 1 to 24 after the inset.
    EXPECT_EQ(r[2], (Rect{1, 1, 99, 24}));
}

// Sets only what the colour depends on. Kind and vertices stay at their defaults, so the result is
// not fit for a display list.
DPrim prim(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t transparency, bool fg) {
    DPrim p;
    p.rgb = {r, g, b};
    p.transparency = transparency;
    p.fg = fg;
    return p;
}

TEST(CanvasColours, ContrastTransparencyAndPremultiplication) {
    struct Case {
        DPrim prim;
        std::array<std::uint8_t, 3> bg;
        Color32 want;
    };
    // With fg set the primitive's own rgb is ignored: it turns black when the background's
    // luminance is above one half and white below. Other colours are multiplied by their opacity:
    // at 50 % transparency 200, 100, 7 become 100, 50 and 3.5, rounded to 4, with alpha 127.5
    // rounded to 128. At the cap of 90 % a tenth of 255 is left, 25.5, rounded to 26.
    const Case cases[] = {
        {prim(10, 20, 30, 0, true), {128, 128, 128}, {0, 0, 0, 255}},       // luminance 0.502
        {prim(10, 20, 30, 0, true), {127, 127, 127}, {255, 255, 255, 255}}, // luminance 0.498
        {prim(10, 20, 30, 0, true), {34, 40, 47}, {255, 255, 255, 255}},
        {prim(200, 100, 7, 0, false), {0, 0, 0}, {200, 100, 7, 255}},
        {prim(200, 100, 7, 50, false), {0, 0, 0}, {100, 50, 4, 128}},
        {prim(255, 255, 255, 90, false), {0, 0, 0}, {26, 26, 26, 26}},
        {prim(255, 255, 255, 95, false), {0, 0, 0}, {26, 26, 26, 26}}, // capped at 90 %
        {prim(255, 255, 255, 100, true), {255, 255, 255}, {0, 0, 0, 26}},
    };
    for (const Case& c : cases) {
        // The casts make the failure text show numbers, as std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(prim_color32(c.prim, c.bg), c.want)
            << int(c.prim.rgb[0]) << " t" << int(c.prim.transparency) << " bg" << int(c.bg[0]);
    }
}

// The flag chooses a ray (true), whose first end is its base, or a line (false), which runs on at
// both sides. The ends may lie off screen, but an open end must pass the edge or the line would
// visibly stop short.
TEST(CanvasInfinite, RaysAndLinesReachPastTheView) {
    const ViewMap m = fixture_view();
    // A ray far to the right pointing back across the view.
    auto [a, b] = clip_infinite(m, true, {1000, 5}, {-1, 0});
    // The base stays where it is, 10,000 points across, although the view ends at 200.
    expect_near(a, m.to_screen({1000, 5}));
    EXPECT_LT(b.x, 0.0); // beyond the left edge
    EXPECT_NEAR(b.y, 50.0, 1e-9);
    // A construction line through the centre, upwards: both ends leave the view.
    std::tie(a, b) = clip_infinite(m, false, {10, 5}, {0, 1});
    // The first end lies against the direction and the second along it: for an upward line that is
    // below the view, then above it.
    EXPECT_GT(a.y, 100.0);
    EXPECT_LT(b.y, 0.0);
    // A ray pointing away from the view still starts at its base.
    std::tie(a, b) = clip_infinite(m, true, {-500, 5}, {-1, 0});
    expect_near(a, m.to_screen({-500, 5}));
    EXPECT_LT(b.x, a.x);
}

// One primitive of each kind, plus the awkward ones.
struct ListFixture {
    DisplayList list;
    // The return value is a copy. Changing it does not touch the list, so tests that alter a
    // stored primitive go through list.prims.
    DPrim add(std::uint8_t kind, std::vector<Vec2> v, std::uint64_t handle = 1) {
        return test::add_prim(list, kind, v, {200, 10, 10}, handle);
    }
};

template <class T>
const T& as(const Shape& s) {
    // A wrong kind of shape is recorded as a failure, and the caller gets a default object instead
    // of a null pointer. That object is static, so the returned reference stays valid after the
    // call.
    EXPECT_TRUE(std::holds_alternative<T>(s));
    static const T empty{};
    const T* p = std::get_if<T>(&s);
    return p ? *p : empty;
}

TEST(CanvasDrawList, EachKindBecomesItsShape) {
    ListFixture f;
    f.add(zendral_render::kPolyline, {{1, 1}, {5, 1}});                  // segment
    f.add(zendral_render::kPolyline, {{1, 1}, {5, 1}, {5, 4}});          // path
    // The largest extent is 0.05 units, half a point on screen, too small to show as a line.
    f.add(zendral_render::kPolyline, {{2, 2}, {2.01, 2.02}, {2.05, 2}}); // under a point: square
    f.add(zendral_render::kPolyline, {{50, 50}, {60, 60}});              // outside: nothing
    f.add(zendral_render::kPoint, {{3, 3}});
    f.add(zendral_render::kPoint, {{30, 3}});                       // outside: nothing
    f.add(zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}, {5, 5}}); // the fourth is dropped
    f.add(zendral_render::kMask, {{0, 0}, {1, 0}, {0, 1}});
    // The first vertex is a point on the line and the second a direction, not another point.
    f.add(zendral_render::kXLine, {{10, 5}, {1, 0}});
    f.add(zendral_render::kRay, {{10, 5}}); // too few points
    f.add(zendral_render::kPolyline, {{1, 1}, {2, 2}});
    // The count claims more vertices than the list holds. Such a primitive must be skipped, as
    // drawing it would read past the end.
    f.list.prims.back().count = 50; // runs past the point list

    Shapes out;
    draw_list(out, fixture_view(), f.list, {34, 40, 47}, false);
    // Eleven primitives give seven shapes in list order. The polyline and the point outside, the
    // ray with one vertex and the polyline with the overlong count give none.
    ASSERT_EQ(out.size(), 7u);
    const Color32 red{200, 10, 10, 255};
    const Segment& seg = as<Segment>(out[0]);
    expect_near(seg.a, {10, 90});
    expect_near(seg.b, {50, 90});
    EXPECT_EQ(seg.width, 1.0f);
    EXPECT_EQ(seg.color, red);
    EXPECT_EQ(as<Path>(out[1]).points.size(), 3u);
    const FilledRect& dot = as<FilledRect>(out[2]);
    EXPECT_NEAR(dot.max.x - dot.min.x, 1.0, 1e-9);
    const FilledRect& point = as<FilledRect>(out[3]);
    // A point entity is drawn 1.5 points wide, centred on its position, while a shrunken polyline
    // gets a square of 1 point.
    EXPECT_NEAR(point.max.x - point.min.x, 1.5, 1e-9);
    expect_near((point.min + point.max) / 2.0, {30, 70});
    const Mesh& tris = as<Mesh>(out[4]);
    EXPECT_EQ(tris.vertices.size(), 3u);
    EXPECT_EQ(tris.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(tris.colors[0], red);
    // The fixture gave the mask the same red as the rest. It is painted in the background colour
    // instead, so it hides what was drawn before it.
    EXPECT_EQ(as<Mesh>(out[5]).colors[0], (Color32{34, 40, 47, 255})); // the background
    const Segment& xl = as<Segment>(out[6]);
    EXPECT_LT(xl.a.x, 0.0);
    EXPECT_GT(xl.b.x, 200.0);
}

TEST(CanvasDrawList, SpecksShowEachColourOnceOnAScreenPoint) {
    ListFixture f;
    const auto tiny = [&](std::uint8_t kind, Vec2 at, std::array<std::uint8_t, 3> rgb) {
        // The legs are 0.02 units long, a fifth of a point, so each polyline, triangle or mask
        // counts as a speck.
        f.add(kind, {at, at + Vec2{0.02, 0}, at + Vec2{0, 0.02}});
        f.list.prims.back().rgb = rgb;
    };
    const std::array<std::uint8_t, 3> red{200, 10, 10};
    const std::array<std::uint8_t, 3> blue{10, 10, 200};
    // Within the screen point from (20, 80) to (21, 81).
    tiny(zendral_render::kPolyline, {2.01, 1.91}, red);
    tiny(zendral_render::kPolyline, {2.04, 1.95}, red);  // same colour: nothing
    tiny(zendral_render::kTris, {2.02, 1.93}, blue);     // another colour
    tiny(zendral_render::kPolyline, {2.03, 1.94}, red);  // red again on top
    tiny(zendral_render::kMask, {2.01, 1.92}, red);      // the background's colour
    tiny(zendral_render::kPolyline, {2.05, 1.92}, blue); // a fifth speck there: too many
    tiny(zendral_render::kPolyline, {5.01, 1.91}, red);  // another point
    f.add(zendral_render::kPoint, {{5.02, 1.93}});       // a point of the same colour there
    f.add(zendral_render::kPoint, {{5.02, 1.93}});
    f.list.prims.back().rgb = blue;
    Shapes out;
    draw_list(out, fixture_view(), f.list, {34, 40, 47}, false);
    // A speck is dropped when its colour is the one last painted on that screen point, or when
    // four are there already. The first point takes red, blue, red and background. The second
    // takes red, drops the red point entity and takes the blue one, which makes six.
    ASSERT_EQ(out.size(), 6u);
    const Color32 want[] = {{200, 10, 10, 255}, {10, 10, 200, 255}, {200, 10, 10, 255},
                            {34, 40, 47, 255},  {200, 10, 10, 255}, {10, 10, 200, 255}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const FilledRect& r = as<FilledRect>(out[i]);
        EXPECT_EQ(r.color, want[i]) << i;
        EXPECT_NEAR(r.max.x - r.min.x, i == 5 ? 1.5 : 1.0, 1e-9) << i;
    }
    // The same list with boxes worked out beforehand paints the same.
    Shapes again;
    // The boxes match the primitives by position, so they must come from this same list, unchanged
    // since.
    draw_list(again, fixture_view(), f.list, {34, 40, 47}, false, prim_boxes(f.list));
    EXPECT_EQ(again.size(), out.size());
}

TEST(CanvasDrawList, FillsOutsideTheViewAreSkipped) {
    ListFixture f;
    // The view covers x from 0 to 20 and y from 0 to 10. This triangle starts at x = 21 and the
    // mask ends at y = -1, so neither can show.
    f.add(zendral_render::kTris, {{21, 0}, {29, 0}, {21, 9}});
    f.add(zendral_render::kMask, {{0, -5}, {9, -5}, {0, -1}});
    f.add(zendral_render::kTris, {{19, 9}, {29, 9}, {19, 19}}); // a corner shows
    Shapes out;
    draw_list(out, fixture_view(), f.list, {34, 40, 47}, false);
    ASSERT_EQ(out.size(), 1u);
    // The triangle that reaches in at (19, 9) keeps its three vertices: fills are skipped whole or
    // passed on whole, not cut at the edge.
    EXPECT_EQ(as<Mesh>(out[0]).vertices.size(), 3u);
}

TEST(CanvasDrawList, BoxesFollowTheFiniteVerticesOfEachPrimitive) {
    ListFixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.add(zendral_render::kPolyline, {{1, 2}, {nan, 0}, {-3, 4}});
    f.add(zendral_render::kTris, {{0, 0}, {2, 0}, {0, 5}});
    f.add(zendral_render::kXLine, {{10, 5}, {1, 0}});
    f.add(zendral_render::kPoint, {{nan, nan}});
    f.add(zendral_render::kPolyline, {{1, 1}, {2, 2}});
    f.list.prims.back().count = 50; // runs past the point list
    const std::vector<Bounds2> b = prim_boxes(f.list);
    ASSERT_EQ(b.size(), 5u);
    // The vertex with the NaN is left out entirely. Its y of 0 does not count either, or the box
    // would start at y = 0 instead of 2.
    EXPECT_EQ(b[0], (Bounds2{{-3, 2}, {1, 4}}));
    EXPECT_EQ(b[1], (Bounds2{{0, 0}, {2, 5}}));
    // An empty box does not mean there is nothing to draw. A construction line has no finite
    // extent and its second vertex is a direction, so it gets one too, like a primitive without a
    // finite vertex or with an overlong count.
    EXPECT_TRUE(b[2].is_empty());
    EXPECT_TRUE(b[3].is_empty());
    EXPECT_TRUE(b[4].is_empty());
}

// References of one block placed a hair apart draw the same line many
// times over; what lands on the same screen points in one opaque colour is
// drawn once, unless something else was drawn over it meanwhile.
TEST(CanvasDrawList, RepeatsOfASegmentAreDrawnOnceUntilSomethingElseIsDrawn) {
    ListFixture f;
    for (int i = 0; i < 1000; ++i) {
        // The last copy is shifted by 999 × 1e-5 units, about 0.1 points, so the whole run stays
        // on the same screen points.
        const double dx = i * 1e-5; // a thousandth of a point apart
        f.add(zendral_render::kPolyline, {{1 + dx, 1}, {9 + dx, 1}});
    }
    // The same two ends in the other order cover the same points, so this counts as a repeat.
    f.add(zendral_render::kPolyline, {{9, 1}, {1, 1}});     // reversed
    f.add(zendral_render::kPolyline, {{1, 1.1}, {9, 1.1}}); // a point away
    Shapes out;
    draw_list(out, fixture_view(), f.list, {34, 40, 47}, false);
    // Of 1002 primitives two are left: the first line, and the one 0.1 units higher, which is a
    // full point away at y = 89.
    ASSERT_EQ(out.size(), 2u);
    expect_near(as<Segment>(out[1]).a, {10, 89});

    struct Case {
        const char* name;
        std::uint8_t between; // kind drawn between two copies of the line
        std::array<std::uint8_t, 3> rgb;
        std::uint8_t transparency;
        std::size_t shapes;
    };
    // Each case draws the line, something else, then the line again, and all three must appear.
    // Dropping the last would leave the middle one on top. The see-through copy lies in the same
    // place with the same rgb, but it blends with what is below, so it is no repeat.
    const Case cases[] = {
        {"another colour between", zendral_render::kPolyline, {10, 200, 10}, 0, 3},
        {"a fill between", zendral_render::kTris, {200, 10, 10}, 0, 3},
        {"see-through line", zendral_render::kPolyline, {200, 10, 10}, 50, 3},
    };
    for (const Case& c : cases) {
        ListFixture g;
        g.add(zendral_render::kPolyline, {{1, 1}, {9, 1}});
        if (c.between == zendral_render::kTris)
            g.add(zendral_render::kTris, {{0, 0}, {5, 0}, {0, 5}});
        else
            g.add(zendral_render::kPolyline, {{1, 1}, {9, 1}});
        // This must come before the last copy is added, while back() is still the primitive in the
        // middle.
        g.list.prims.back().rgb = c.rgb;
        g.list.prims.back().transparency = c.transparency;
        g.add(zendral_render::kPolyline, {{1, 1}, {9, 1}});
        Shapes got;
        draw_list(got, fixture_view(), g.list, {34, 40, 47}, false);
        EXPECT_EQ(got.size(), c.shapes) << c.name;
    }
}

TEST(CanvasDrawList, LineweightsWidenWhenShown) {
    ListFixture f;
    DPrim p = f.add(zendral_render::kPolyline, {{1, 1}, {5, 1}});
    f.list.prims[0].width = 0.5f;
    // The copy was taken before the width was set and refers to the same vertices, so both lines
    // lie in one place and differ in width only.
    f.list.prims.push_back(p);
    f.list.prims[1].width = 9.0f; // clamped to 12 points
    Shapes on;
    draw_list(on, fixture_view(), f.list, {0, 0, 0}, true);
    EXPECT_FLOAT_EQ(as<Segment>(on[0]).width, 0.5f * 3.78f);
    // 9 × 3.78 would be 34.02 points, so the limit of 12 applies. The first line, at 1.89, stays
    // below it.
    EXPECT_FLOAT_EQ(as<Segment>(on[1]).width, 12.0f);
    Shapes off;
    draw_list(off, fixture_view(), f.list, {0, 0, 0}, false);
    // With lineweights off the stored 0.5 plays no part and the line is 1 point wide.
    EXPECT_FLOAT_EQ(as<Segment>(off[0]).width, 1.0f);
}

TEST(CanvasHighlight, DashesStartWithADashAndFillsComeLast) {
    ListFixture f;
    f.add(zendral_render::kPolyline, {{0, 5}, {2, 5}}, 7); // 20 points long
    // Two triangles share the diagonal from (0, 0) to (1, 1). The four outer sides are 10 points
    // each.
    f.add(zendral_render::kTris, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}, 8); // a square
    f.add(zendral_render::kPoint, {{3, 3}}, 9);
    const Color32 blue{74, 143, 255, 255};
    const ViewMap m = fixture_view();

    Shapes dashed;
    // Highlights name primitives by their position in the list. A position past the end is passed
    // over, so an outdated selection does no harm to the rest.
    const std::uint32_t line[] = {0, 99}; // 99 is no primitive
    draw_highlight(dashed, m, f.list, line, blue, 1.5f, true);
    // A dash of 6 points and a gap of 4 repeat every 10 points. The gap after the second dash ends
    // with the line, so no third dash starts.
    ASSERT_EQ(dashed.size(), 2u); // dashes 0–6 and 10–16, gap to 20
    expect_near(as<Path>(dashed[0]).points.front(), {0, 50});
    expect_near(as<Path>(dashed[0]).points.back(), {6, 50});
    expect_near(as<Path>(dashed[1]).points.front(), {10, 50});
    expect_near(as<Path>(dashed[1]).points.back(), {16, 50});

    // The square's outline, dashed: 40 points around, no fill.
    Shapes hatch_dashed;
    const std::uint32_t hatch[] = {1};
    draw_highlight(hatch_dashed, m, f.list, hatch, blue, 1.5f, true);
    ASSERT_FALSE(hatch_dashed.empty());
    for (const Shape& s : hatch_dashed) EXPECT_TRUE(std::holds_alternative<Path>(s));

    // Undashed: the outline of the point, the line, then the half-strength fill.
    Shapes solid;
    // The fill stands in the middle of the request but comes out last, while the point and the
    // line keep the order asked for.
    const std::uint32_t all[] = {2, 1, 0};
    draw_highlight(solid, m, f.list, all, blue, 2.0f, false);
    ASSERT_EQ(solid.size(), 3u);
    const Circle& c = as<Circle>(solid[0]);
    EXPECT_FLOAT_EQ(c.radius, 3.0f);
    // The ring around a point does not take the stroke width of 2 that was passed in.
    EXPECT_FLOAT_EQ(c.width, 1.0f);
    EXPECT_EQ(as<Path>(solid[1]).width, 2.0f);
    const Mesh& fill = as<Mesh>(solid[2]);
    EXPECT_EQ(fill.vertices.size(), 6u);
    // Half strength scales all four channels, as the colour is premultiplied: 74, 143, 255 and 255
    // become 37, 71.5, 127.5 and 127.5, the halves rounded up.
    EXPECT_EQ(fill.colors[0], (Color32{37, 72, 128, 128}));
}

TEST(CanvasHighlight, NoStrokeWithoutWidthOrColour) {
    ListFixture f;
    f.add(zendral_render::kPolyline, {{0, 5}, {2, 5}});
    const std::uint32_t idx[] = {0};
    Shapes out;
    // Both calls add to the same list, so the one check at the end covers the zero width and the
    // fully transparent colour.
    draw_highlight(out, fixture_view(), f.list, idx, Color32{1, 2, 3, 255}, 0.0f, false);
    draw_highlight(out, fixture_view(), f.list, idx, Color32{0, 0, 0, 0}, 1.0f, false);
    EXPECT_TRUE(out.empty());
}

TEST(CanvasPrimIndex, FindsEveryPrimitiveOfTheHandlesOnce) {
    ListFixture f;
    f.add(zendral_render::kPolyline, {{0, 0}, {1, 1}}, 30);
    f.add(zendral_render::kPolyline, {{0, 0}, {1, 1}}, 10);
    f.add(zendral_render::kPoint, {{0, 0}}, 30);
    f.add(zendral_render::kPoint, {{0, 0}}, 20);
    PrimIndex index;
    // Without handles there is nothing to look up, so the index is not built and its generation
    // stays unset.
    EXPECT_TRUE(index.prims(1, f.list, {}).empty());
    EXPECT_FALSE(index.generation); // left as it was
    // 30 is asked for twice and 99 is not in the list. The result holds positions in rising order,
    // each once, whatever the order of the handles.
    const Handle twice[] = {Handle{30}, Handle{10}, Handle{30}, Handle{99}};
    EXPECT_EQ(index.prims(1, f.list, twice), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(index.generation, 1u);
    // A new generation rebuilds from the new list.
    f.list.prims[1].handle = 30;
    const Handle one[] = {Handle{30}};
    // The index goes by the generation number and does not notice that the list changed. Whoever
    // changes a list must pass a new generation, or lookups keep answering for the old one.
    EXPECT_EQ(index.prims(1, f.list, one), (std::vector<std::uint32_t>{0, 2})); // stale, same gen
    EXPECT_EQ(index.prims(2, f.list, one), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Every primitive of the handles, each once, however the list and the
// handles are ordered: a selection in handle order is met in one walk along
// the index, any other by a search for each handle.
TEST(CanvasPrimIndex, LargeSelectionsInAnyOrderFindTheSamePrimitives) {
    ListFixture f;
    // 300 objects, every third drawn as two primitives, a few out of order.
    for (std::uint64_t h = 1; h <= 300; ++h) {
        // 50, 100 and so on up to 300 become 950, 900 down to 700, so the list is not sorted by
        // handle and the index has to sort for itself.
        const std::uint64_t handle = h % 50 == 0 ? 1000 - h : h;
        f.add(zendral_render::kPolyline, {{0, 0}, {1, 1}}, handle);
        if (h % 3 == 0) f.add(zendral_render::kPoint, {{0, 0}}, handle);
    }
    // The plain reference answer: it walks the list in order and stops at the first matching
    // handle, so positions rise and a repeated handle adds nothing.
    const auto brute = [&](std::span<const Handle> handles) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < f.list.prims.size(); ++i) {
            for (const Handle h : handles)
                if (f.list.prims[i].handle == h.value) {
                    out.push_back(i);
                    break;
                }
        }
        return out;
    };
    std::vector<Handle> rising;
    // Even handles only. 0 and those from 302 to 698, among others, belong to no primitive, so the
    // walk has to step over handles without a match.
    for (std::uint64_t h = 0; h <= 1100; h += 2) rising.push_back(Handle{h}); // some absent
    std::vector<Handle> repeated = rising;
    // Doubles the handle 80 right beside itself. The order is still rising, so this tests that a
    // repeat does not return its primitives twice.
    repeated.insert(repeated.begin() + 40, rising[40]);
    const std::vector<Handle> falling(rising.rbegin(), rising.rend());
    std::vector<Handle> all;
    // Holds a handle twice where an object was drawn as two primitives, and out of order where the
    // handles were swapped.
    for (const DPrim& p : f.list.prims) all.push_back(Handle{p.handle});
    const struct {
        const char* what;
        const std::vector<Handle>& handles;
    } cases[] = {{"rising", rising},
                 {"rising with a repeat", repeated},
                 {"falling", falling},
                 {"in the list's order", all}};
    // One index serves all cases under one generation, so it is built by the first and only read
    // by the others. A lookup must not change what the next one finds.
    PrimIndex index;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(index.prims(1, f.list, c.handles), brute(c.handles));
    }
}

TEST(CanvasKeys, MeshKeyChangesWithEachInput) {
    const ListKey k{1, 2, 3, -4, -5, false, true, 6};
    // The inputs are the list's key, its generation, the background, whether lineweights show, and
    // the mesh origin. Equal inputs must give an equal key, and a change in just one a different
    // key, or an outdated mesh would be taken for a current one.
    const std::uint64_t base = list_mesh_key(k, 7, {1, 2, 3}, false, {0.5, 0.25});
    EXPECT_EQ(base, list_mesh_key(k, 7, {1, 2, 3}, false, {0.5, 0.25}));
    ListKey other = k;
    other.finest = -6;
    EXPECT_NE(base, list_mesh_key(other, 7, {1, 2, 3}, false, {0.5, 0.25}));
    EXPECT_NE(base, list_mesh_key(k, 8, {1, 2, 3}, false, {0.5, 0.25}));
    EXPECT_NE(base, list_mesh_key(k, 7, {1, 2, 4}, false, {0.5, 0.25}));
    EXPECT_NE(base, list_mesh_key(k, 7, {1, 2, 3}, true, {0.5, 0.25}));
    // Only the sign of one coordinate differs, so the origin has to enter the key with its sign.
    EXPECT_NE(base, list_mesh_key(k, 7, {1, 2, 3}, false, {0.5, -0.25}));
}

TEST(CanvasKeys, DetailLevelIsTheFloorOfLog2) {
    struct Case {
        double per_point;
        std::int32_t want;
    };
    // 0.75 has a log2 of about -0.4: the floor is -1, where cutting off the fraction would give 0.
    // Zero, NaN and infinity need fixed answers because their logarithms cannot be converted to an
    // integer.
    const Case cases[] = {
        {1.0, 0},     {0.5, -1},
        {0.75, -1},   {3.0, 1},
        {1024.0, 10}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.0, -997},  {std::numeric_limits<double>::infinity(), INT32_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(detail_level(c.per_point), c.want) << c.per_point;
}

TEST(CanvasKeys, InstallAlwaysMovesTheGeneration) {
    CanvasState s;
    ListFixture f;
    f.add(zendral_render::kPoint, {{0, 0}});
    const ListKey k{1, 2, 3, 0, 0, false, true, 6};
    s.install(k, std::nullopt, rebuild::Built{f.list, 4.5, std::nullopt, {}});
    EXPECT_EQ(s.list_generation, 1u);
    EXPECT_EQ(s.list_key, k);
    EXPECT_DOUBLE_EQ(s.build_ms, 4.5);
    ASSERT_TRUE(s.main_list);
    EXPECT_EQ(s.main_list->prims.size(), 1u);
    // The key is the same as before, yet the generation moves on. What was derived from the old
    // list is recognised by that number, so it must change even when the key does not.
    s.install(k, Bounds2{{0, 0}, {1, 1}}, rebuild::Built{});
    EXPECT_EQ(s.list_generation, 2u);
    EXPECT_TRUE(s.main_list->prims.empty());
    EXPECT_TRUE(s.built_rect);
}

TEST(CanvasKeys, InstallPutsTheMeshBuiltWithTheList) {
    CanvasState s;
    ListFixture f;
    f.add(zendral_render::kPolyline, {{0, 0}, {4, 0}});
    const ListKey k{1, 2, 3, 0, 0, false, true, 6};
    s.install(k, std::nullopt, rebuild::Built{f.list, 1.0, std::nullopt, {}});
    // A value that the mesh below does not have, to show that install replaces the old entries
    // instead of adding to them.
    s.main_infinite = {7};

    rebuild::BuiltMesh m;
    // The arguments here must agree with the background, lineweight flag and origin set below,
    // since the key is formed from those fields and has to describe this mesh.
    m.mesh = gpu::build_mesh(f.list, {255, 255, 255}, true, {2, 0});
    m.infinite = {0};
    m.origin = {2, 0};
    m.mesh_ms = 3.5;
    m.show_lineweights = true;
    m.background = {255, 255, 255};
    // Copied now because m is moved into install, after which its contents can no longer be relied
    // on.
    const std::vector<std::uint8_t> bytes = m.mesh.lines;
    s.install(k, std::nullopt, rebuild::Built{f.list, 2.0, std::move(m), {}});
    EXPECT_EQ(s.list_generation, 2u);
    // The key names the list as installed: its key and the new generation.
    EXPECT_EQ(s.main_mesh_key, list_mesh_key(k, 2, {255, 255, 255}, true, {2, 0}));
    EXPECT_EQ(s.main_mesh_origin, (Vec2{2, 0}));
    EXPECT_EQ(s.main_infinite, std::vector<std::uint32_t>{0});
    EXPECT_DOUBLE_EQ(s.mesh_ms, 3.5);
    {
        // The mesh is read under its mutex, and the inner block releases it before the next
        // install.
        std::lock_guard lock(s.main_mesh->mutex);
        ASSERT_TRUE(s.main_mesh->mesh);
        EXPECT_EQ(s.main_mesh->mesh->lines, bytes);
    }

    // A list without a mesh leaves the mesh and its key alone; the key no
    // longer matches the new generation, so the canvas builds a new one.
    const auto key_before = s.main_mesh_key;
    s.install(k, std::nullopt, rebuild::Built{f.list, 2.0, std::nullopt, {}});
    EXPECT_EQ(s.main_mesh_key, key_before);
    EXPECT_NE(s.main_mesh_key, list_mesh_key(k, 3, {255, 255, 255}, true, {2, 0}));
}

// Half of the larger side, 20 / 2 = 10, is added on all four sides: (0, 0) to (20, 10) becomes
// (-10, -10) to (30, 20).
TEST(CanvasBuildArea, GrowsEachViewByHalfItsLargerSide) {
    const std::pair<Bounds2, double> one[] = {{Bounds2{{0, 0}, {20, 10}}, 0.1}};
    const auto a = build_area(one);
    ASSERT_TRUE(a);
    expect_near(a->min, {-10, -10});
    expect_near(a->max, {30, 20});
    const std::pair<Bounds2, double> with_empty[] = {{Bounds2{{0, 0}, {20, 10}}, 0.1},
                                                     {Bounds2{}, 0.1}};
    // One empty view is enough to give no area at all, even though the other view is usable.
    EXPECT_FALSE(build_area(with_empty));
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite side cannot be grown by half its length into a finite area, so this gives none
    // either.
    const std::pair<Bounds2, double> unbounded[] = {{Bounds2{{0, 0}, {inf, 10}}, 0.1}};
    EXPECT_FALSE(build_area(unbounded));
}

} // namespace
} // namespace zendral_ui::canvas

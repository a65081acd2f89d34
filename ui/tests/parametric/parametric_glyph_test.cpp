// The constraint glyphs, the padlock and the arrowhead as canvas shapes:
// where each picture's strokes land on its 16 × 16 grid, which sizes follow
// the cell and which stay fixed, and the degenerate cases.
#include <gtest/gtest.h>

#include <cmath>

#include "parametric/parametric_glyph.hpp"

namespace zendral_ui::parametric {
namespace glyph_test {

using canvas::Circle;
using canvas::FilledRect;
using canvas::Mesh;
using canvas::Path;
using canvas::Segment;

// The painters must hand this colour on unchanged, since the strokes are compared with it exactly.
constexpr Color32 kInk{38, 43, 51, 255};

// Copies out the shapes of one type and keeps their paint order, so front() is the first one
// painted. Callers that take front() need at least one such shape.
template <class T>
std::vector<T> of(const Shapes& shapes) {
    std::vector<T> out;
    for (const canvas::Shape& s : shapes)
        if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
    return out;
}

void expect_near(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

TEST(ParametricGlyph, EveryKindDrawsItsOwnStrokesOnTheGrid) {
    // A 16-point cell at (100, 50): grid units are points.
    const Rect r{100, 50, 116, 66};
    struct Case {
        const char* kind;
        std::size_t segments, paths, rings, dots, meshes, rects;
    };
    // A kind without a picture falls back to a single ring. That covers "Distance", the empty text
    // and the lower-case "parallel", so a ring count of 1 with nothing else marks the fallback.
    const Case cases[] = {
        {"Equal", 2, 0, 0, 0, 0, 0},        {"Smooth", 0, 1, 0, 0, 0, 0},
        {"Tangent", 1, 0, 1, 0, 0, 0},      {"Parallel", 2, 0, 0, 0, 0, 0},
        {"Vertical", 3, 0, 0, 0, 0, 0},     {"Collinear", 1, 0, 0, 3, 0, 0},
        {"Symmetric", 3, 0, 0, 0, 2, 0},    {"Coincident", 2, 0, 0, 1, 0, 0},
        {"Horizontal", 3, 0, 0, 0, 0, 0},   {"Concentric", 0, 0, 2, 0, 0, 0},
        {"Perpendicular", 2, 0, 0, 0, 0, 0}, {"Fix", 0, 1, 0, 0, 0, 1},
        {"Distance", 0, 0, 1, 0, 0, 0},     {"", 0, 0, 1, 0, 0, 0},
        {"parallel", 0, 0, 1, 0, 0, 0}, // names are case-sensitive
    };
    for (const Case& c : cases) {
        Shapes out;
        paint_glyph(out, r, c.kind, kInk);
        std::size_t rings = 0;
        std::size_t dots = 0;
        // Rings and dots are the same shape type and differ only in the filled flag, so they have
        // to be counted apart here.
        for (const Circle& k : of<Circle>(out)) (k.filled ? dots : rings)++;
        EXPECT_EQ(of<Segment>(out).size(), c.segments) << c.kind;
        EXPECT_EQ(of<Path>(out).size(), c.paths) << c.kind;
        EXPECT_EQ(rings, c.rings) << c.kind;
        EXPECT_EQ(dots, c.dots) << c.kind;
        EXPECT_EQ(of<Mesh>(out).size(), c.meshes) << c.kind;
        EXPECT_EQ(of<FilledRect>(out).size(), c.rects) << c.kind;
        for (const Segment& s : of<Segment>(out)) {
            EXPECT_EQ(s.color, kInk) << c.kind;
            EXPECT_FLOAT_EQ(s.width, std::string_view(c.kind) == "Equal" ? 1.6f : 1.4f) << c.kind;
        }
    }

    Shapes par;
    paint_glyph(par, r, "Parallel", kInk);
    const auto lines = of<Segment>(par);
    expect_near(lines[0].a, {103, 63}, "first stroke from (3, 13)");
    expect_near(lines[0].b, {109, 53}, "to (9, 3)");
    expect_near(lines[1].a, {107, 63}, "second stroke from (7, 13)");

    Shapes smooth;
    paint_glyph(smooth, r, "Smooth", kInk);
    const Path wave = of<Path>(smooth).front();
    // Thirteen points make twelve steps from x 2 to x 14, one grid unit each, so index 3 is a
    // quarter of the period and index 12 its end.
    ASSERT_EQ(wave.points.size(), 13u);
    expect_near(wave.points[0], {102, 58}, "starts on the middle line");
    // Screen y grows downwards, so rising means a smaller y: 58 - 4.5 = 53.5.
    expect_near(wave.points[3], {105, 53.5}, "rises first, 4.5 up at a quarter");
    expect_near(wave.points[12], {114, 58}, "one full period");
    EXPECT_FALSE(wave.closed);

    Shapes sym;
    paint_glyph(sym, r, "Symmetric", kInk);
    const Mesh left = of<Mesh>(sym).front();
    ASSERT_EQ(left.vertices.size(), 3u);
    expect_near(left.vertices[2], {101.5, 58}, "the left triangle points left");
    EXPECT_EQ(left.indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ParametricGlyph, RadiiFollowTheWidthAndLinesStretchWithTheCell) {
    // 14 × 14: W = 0.875.
    Shapes square;
    paint_glyph(square, {0, 0, 14, 14}, "Concentric", kInk);
    const auto rings = of<Circle>(square);
    ASSERT_EQ(rings.size(), 2u);
    // The outer radius is 6 grid units: 6 * 0.875 = 5.25.
    EXPECT_FLOAT_EQ(rings[0].radius, 5.25f);
    EXPECT_FLOAT_EQ(rings[1].radius, 2.6f * 0.875f);
    expect_near(rings[0].center, {7, 7}, "centre (8, 8)");

    // 32 wide and 16 high: lines stretch, the ring keeps W = 2.
    Shapes wide;
    paint_glyph(wide, {0, 0, 32, 16}, "Tangent", kInk);
    const Circle ring = of<Circle>(wide).front();
    // Positions scale by 2 across and by 1 down, but a radius uses the width alone, so 4 units
    // become 8 and the ring stays round instead of turning into an ellipse.
    EXPECT_FLOAT_EQ(ring.radius, 8.0f);
    EXPECT_FLOAT_EQ(ring.width, 1.4f) << "line widths do not scale";
    expect_near(ring.center, {16, 10}, "(8, 10)");
    const Segment bar = of<Segment>(wide).front();
    // Only x is stretched: 1.5 becomes 3 and 14.5 becomes 29, while y stays at 5.6.
    expect_near(bar.a, {3, 5.6}, "(1.5, 5.6)");
    expect_near(bar.b, {29, 5.6}, "(14.5, 5.6)");

    Shapes fallback;
    paint_glyph(fallback, {10, 20, 30, 30}, "Aligned", kInk);
    const Circle c = of<Circle>(fallback).front();
    expect_near(c.center, {20, 25}, "the centre of the rectangle");
    // The fallback ring also takes its scale from the width: 5 * 20 / 16 = 6.25, whatever the
    // height.
    EXPECT_FLOAT_EQ(c.radius, 5.0f * 20.0f / 16.0f);
    EXPECT_FALSE(c.filled);
}

TEST(ParametricGlyph, ThePadlockShackleHasAFloorOnItsWidth) {
    struct Case {
        double side;
        float width;
    };
    // The stroke is 1.4 times the scale but not below 1.12. A side of 14 gives 1.4 * 0.875 =
    // 1.225; a side of 8 would give 0.7 and is raised to 1.12. The floor takes over below a side
    // of 12.8.
    const Case cases[] = {{14, 1.225f}, {13, 1.1375f}, {8, 1.12f}, {4, 1.12f}, {32, 2.8f}};
    for (const Case& c : cases) {
        Shapes out;
        // lock takes a corner and a scale instead of a rectangle, so grid points land at 10 plus
        // the scale times the grid coordinate.
        lock(out, {10, 10}, c.side / 16.0, kInk);
        const auto shackle = of<Path>(out);
        ASSERT_EQ(shackle.size(), 1u);
        EXPECT_NEAR(shackle[0].width, c.width, 1e-5) << c.side;
        // Eleven points are ten steps, which puts index 5 exactly on the top of the shackle.
        ASSERT_EQ(shackle[0].points.size(), 11u);
        const double w = c.side / 16.0;
        expect_near(shackle[0].points[0], {10 + 11 * w, 10 + 7 * w}, "from (11, 7)");
        expect_near(shackle[0].points[5], {10 + 8 * w, 10 + 3 * w}, "over (8, 3)");
        expect_near(shackle[0].points[10], {10 + 5 * w, 10 + 7 * w}, "to (5, 7)");
        const FilledRect body = of<FilledRect>(out).front();
        expect_near(body.min, {10 + 3.5 * w, 10 + 7 * w}, "body from (3.5, 7)");
        expect_near(body.max, {10 + 12.5 * w, 10 + 14 * w}, "to (12.5, 14)");
        // The rounding of the body stays at 1 point for sides from 4 to 32; it does not follow the
        // scale.
        EXPECT_FLOAT_EQ(body.rounding, 1.0f);
    }

    // The Fix glyph is the padlock of the glyph cell.
    Shapes fix;
    paint_glyph(fix, {0, 0, 14, 14}, "Fix", kInk);
    // The width matches the 14-point case above, which ties the Fix glyph to the same scaling as
    // lock.
    EXPECT_FLOAT_EQ(of<Path>(fix).front().width, 1.225f);
}

TEST(ParametricGlyph, ArrowheadsAreEightPointsLongWhateverTheDistance) {
    struct Case {
        Vec2 tip, from, base_left, base_right;
    };
    // The head runs back 8 points from the tip towards the from point and is 5 wide at its base.
    // In the second case the from point is only 0.5 away, so the base at x 2 lies well beyond it.
    const Case cases[] = {
        {{10, 0}, {0, 0}, {2, 2.5}, {2, -2.5}},
        {{10, 0}, {9.5, 0}, {2, 2.5}, {2, -2.5}}, // length does not matter
        {{0, 0}, {0, -100}, {-2.5, -8}, {2.5, -8}},
    };
    for (const Case& c : cases) {
        Shapes out;
        arrow(out, kInk, c.tip, c.from);
        const auto tri = of<Mesh>(out);
        ASSERT_EQ(tri.size(), 1u);
        ASSERT_EQ(tri[0].vertices.size(), 3u);
        expect_near(tri[0].vertices[0], c.tip, "the point");
        // The order of the two base corners is checked too: the second and third vertices may not
        // be swapped.
        EXPECT_NEAR(tri[0].vertices[1].x, c.base_left.x, 1e-5);
        EXPECT_NEAR(tri[0].vertices[1].y, c.base_left.y, 1e-5);
        EXPECT_NEAR(tri[0].vertices[2].x, c.base_right.x, 1e-5);
        EXPECT_NEAR(tri[0].vertices[2].y, c.base_right.y, 1e-5);
    }
    // Tip on the from point: a degenerate triangle at the tip, not a failure.
    Shapes out;
    arrow(out, kInk, {5, 5}, {5, 5});
    const Mesh m = of<Mesh>(out).front();
    // With no distance there is no direction, and an unguarded division by the length would give
    // NaN, which these comparisons reject.
    for (const Vec2& v : m.vertices) expect_near(v, {5, 5}, "collapsed onto the tip");
}

} // namespace glyph_test
} // namespace zendral_ui::parametric

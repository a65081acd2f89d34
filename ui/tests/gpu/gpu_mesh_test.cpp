// Canvas meshes: which bytes a display list becomes, where masks cut the
// stacking order, and how large meshes split into buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "../canvas_list_fixture.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::gpu {
namespace {

using canvas::test::add_prim;
using zendral_render::DisplayList;

constexpr std::array<std::uint8_t, 3> kDark{34, 40, 47};
constexpr std::array<std::uint8_t, 3> kLight{255, 255, 255};

float f32_at(const std::vector<std::uint8_t>& b, std::size_t off) {
    float v = 0.0f;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

std::array<std::uint8_t, 4> rgba_at(const std::vector<std::uint8_t>& b, std::size_t off) {
    return {b[off], b[off + 1], b[off + 2], b[off + 3]};
}

struct Quad {
    float ax, ay, bx, by;
    std::array<std::uint8_t, 4> rgba;
    float width, start;
};

Quad quad_at(const std::vector<std::uint8_t>& b, std::size_t i) {
    const std::size_t o = i * kQuadStride;
    return {f32_at(b, o),      f32_at(b, o + 4),  f32_at(b, o + 8), f32_at(b, o + 12),
            rgba_at(b, o + 16), f32_at(b, o + 20), f32_at(b, o + 24)};
}

TEST(GpuMesh, LineweightsDecideThinLinesOrQuadsOfTheirWidth) {
    struct Case {
        float mm;
        bool shown;
        float quad_width; // 0: drawn thin
    };
    const Case cases[] = {
        {0.25f, true, 0.0f},   // 0.945 points, clamped to 1: thin
        {0.30f, true, 1.134f}, // a quad of its width
        {5.0f, true, 12.0f},   // capped
        {5.0f, false, 0.0f},   // lineweights off: thin whatever the width
        {0.0f, true, 0.0f},
        {-1.0f, true, 0.0f},
        {std::nanf(""), true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mm << " mm, shown " << c.shown);
        DisplayList list;
        add_prim(list, zendral_render::kPolyline, {{0, 0}, {10, 0}, {10, 5}}, {255, 0, 0}, 1);
        list.prims.back().width = c.mm;
        const MeshData m = build_mesh(list, kDark, c.shown, {0, 0});
        if (c.quad_width == 0.0f) {
            ASSERT_EQ(m.lines.size(), 4 * kLineStride);
            EXPECT_TRUE(m.quads.empty());
            EXPECT_EQ(f32_at(m.lines, 2 * kLineStride), 10.0f); // second segment starts at (10, 0)
            EXPECT_EQ(f32_at(m.lines, 3 * kLineStride + 4), 5.0f);
        } else {
            EXPECT_TRUE(m.lines.empty());
            ASSERT_EQ(m.quads.size(), 2 * kQuadStride);
            const Quad q = quad_at(m.quads, 1);
            EXPECT_NEAR(q.width, c.quad_width, 1e-5);
            EXPECT_EQ(q.start, 0.0f);
            EXPECT_EQ(q.ax, 10.0f);
            EXPECT_EQ(q.by, 5.0f);
        }
    }
}

TEST(GpuMesh, ColoursFollowContrastAndTransparency) {
    struct Case {
        bool fg;
        std::uint8_t transparency;
        std::array<std::uint8_t, 3> background;
        std::array<std::uint8_t, 4> expected;
    };
    const Case cases[] = {
        {true, 0, kDark, {255, 255, 255, 255}},
        {true, 0, kLight, {0, 0, 0, 255}},
        {false, 0, kDark, {255, 10, 0, 255}},
        {false, 50, kDark, {128, 5, 0, 128}},
        {false, 90, kDark, {26, 1, 0, 26}},
        {false, 100, kDark, {26, 1, 0, 26}}, // at most 90 % transparent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fg " << c.fg << ", " << int(c.transparency) << " %");
        DisplayList list;
        add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}}, {255, 10, 0}, 1);
        list.prims.back().fg = c.fg;
        list.prims.back().transparency = c.transparency;
        const MeshData m = build_mesh(list, c.background, true, {0, 0});
        ASSERT_EQ(m.lines.size(), 2 * kLineStride);
        EXPECT_EQ(rgba_at(m.lines, 8), c.expected);
        EXPECT_EQ(rgba_at(m.lines, kLineStride + 8), c.expected);
    }
}

TEST(GpuMesh, MaskCutsTheStackingOrderAndTakesTheBackground) {
    DisplayList list;
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}}, {255, 0, 0}, 1);
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}}, {0, 255, 0}, 2);
    add_prim(list, zendral_render::kMask, {{0, 0}, {2, 0}, {0, 2}}, {9, 9, 9}, 3);
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {0, 1}}, {0, 0, 255}, 4);
    add_prim(list, zendral_render::kMask, {}, {9, 9, 9}, 5); // empty, still cuts
    const MeshData m = build_mesh(list, kDark, false, {0, 0});
    ASSERT_EQ(m.cuts.size(), 3u);
    EXPECT_EQ(m.cuts[0], (Cut{0, 2, 0})); // the triangle lies above the first line
    EXPECT_EQ(m.cuts[1], (Cut{3, 2, 0})); // the first line and the triangle lie below the mask
    EXPECT_EQ(m.cuts[2], (Cut{6, 4, 0}));
    ASSERT_EQ(m.fills.size(), 6 * kLineStride);
    EXPECT_EQ(rgba_at(m.fills, 3 * kLineStride + 8), (std::array<std::uint8_t, 4>{34, 40, 47, 255}));
    EXPECT_EQ(rgba_at(m.fills, 8), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(rgba_at(m.lines, 2 * kLineStride + 8), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

// A segment draws its fills, then its lines, then its wide lines and points:
// a fill that comes after any of those in the list starts a new segment, so
// that it covers them as the list's order says; fills in a row, and strokes
// after fills, need none.
TEST(GpuMesh, AFillAfterStrokesStartsASegmentAboveThem) {
    DisplayList list;
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}}, {1, 1, 1}, 1);
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}}, {2, 2, 2}, 2);
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}}, {3, 3, 3}, 3);
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}}, {4, 4, 4}, 4);
    add_prim(list, zendral_render::kPoint, {{5, 5}}, {5, 5, 5}, 5);
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}}, {6, 6, 6}, 6); // no triangle
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}}, {7, 7, 7}, 7);
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}}, {8, 8, 8}, 8);
    const MeshData m = build_mesh(list, kDark, false, {0, 0});
    ASSERT_EQ(m.cuts.size(), 2u);
    EXPECT_EQ(m.cuts[0], (Cut{3, 2, 0})); // below: the first fill and the line
    EXPECT_EQ(m.cuts[1], (Cut{9, 2, 1})); // below: both fills after it and the point
    EXPECT_EQ(m.fills.size(), 12 * kLineStride);
    EXPECT_EQ(m.lines.size(), 4 * kLineStride);
}

TEST(GpuMesh, SkipsWhatHasNoGeometryAndDropsPartialTriangles) {
    DisplayList list;
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 5}, {5, 6}, {9, 9}},
             {1, 2, 3}, 1);
    add_prim(list, zendral_render::kPolyline, {{7, 7}}, {1, 2, 3}, 2); // one point
    add_prim(list, zendral_render::kPoint, {}, {1, 2, 3}, 3);          // no point
    add_prim(list, zendral_render::kXLine, {{0, 0}, {1, 0}}, {1, 2, 3}, 4);
    add_prim(list, zendral_render::kRay, {{0, 0}, {1, 0}}, {1, 2, 3}, 5);
    zendral_render::DPrim outside;
    outside.kind = zendral_render::kPolyline;
    outside.first = 0;
    outside.count = 50; // reaches past the point list
    list.prims.push_back(outside);
    const MeshData m = build_mesh(list, kDark, true, {0, 0});
    EXPECT_EQ(m.fills.size(), 6 * kLineStride);
    EXPECT_TRUE(m.lines.empty());
    EXPECT_TRUE(m.quads.empty());
    EXPECT_TRUE(m.cuts.empty());

    const MeshData empty = build_mesh(DisplayList{}, kDark, true, {0, 0});
    EXPECT_TRUE(empty.lines.empty() && empty.fills.empty() && empty.quads.empty());
    EXPECT_FALSE(empty.uploaded);
}

TEST(GpuMesh, PointsAreSquaresAndCoordinatesAreRelativeToTheOrigin) {
    DisplayList list;
    add_prim(list, zendral_render::kPoint, {{1e6 + 0.25, -3.5}}, {7, 8, 9}, 1);
    add_prim(list, zendral_render::kPolyline, {{1e6 + 1.0, 2.0}, {1e6 + 3.0, 2.0}}, {7, 8, 9}, 2);
    const MeshData m = build_mesh(list, kDark, false, {1e6, 0.0});
    ASSERT_EQ(m.quads.size(), kQuadStride);
    const Quad q = quad_at(m.quads, 0);
    EXPECT_EQ(q.ax, 0.25f); // a large coordinate keeps its fraction near the origin
    EXPECT_EQ(q.ay, -3.5f);
    EXPECT_EQ(q.bx, q.ax);
    EXPECT_EQ(q.by, q.ay);
    EXPECT_EQ(q.width, 1.5f);
    EXPECT_EQ(f32_at(m.lines, 0), 1.0f);
    EXPECT_EQ(f32_at(m.lines, kLineStride), 3.0f);
}

// A small generator of coordinates, the same on every run.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    double unit() { // in [0, 1)
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

TEST(GpuMeshDetail, DenseDrawingBecomesAtMostOneSpeckPerPointAndColour) {
    // 120,000 segments shorter than a point in three colours over a view of
    // 80 x 50 points, and as many again outside the area the mesh serves.
    constexpr int kCols = 80;
    constexpr int kRows = 50;
    const std::array<std::array<std::uint8_t, 3>, 3> colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    DisplayList list;
    Lcg rng;
    for (std::uint64_t i = 0; i < 240'000; ++i) {
        const double off = i % 2 == 0 ? 0.0 : 500.0; // odd ones lie outside
        const Vec2 a{off + rng.unit() * (kCols - 0.5), rng.unit() * (kRows - 0.5)};
        const Vec2 b{a.x + rng.unit() * 0.45, a.y + rng.unit() * 0.45};
        add_prim(list, zendral_render::kPolyline, {a, b}, colours[i % 3], i + 1);
    }
    MeshDetail detail;
    detail.speck = 1.0; // world units per point at the finest zoom served
    detail.window = Bounds2{{0.0, 0.0}, {double{kCols}, double{kRows}}};

    const MeshData full = build_mesh(list, kDark, false, {0, 0});
    EXPECT_EQ(full.lines.size(), 240'000 * 2 * kLineStride);

    const MeshData m = build_mesh(list, kDark, false, {0, 0}, detail);
    EXPECT_TRUE(m.lines.empty());
    EXPECT_TRUE(m.fills.empty());
    const std::size_t specks = m.quads.size() / kQuadStride;
    // Cells two specks wide: one speck per point at the coarsest zoom served.
    const std::size_t cells = std::size_t{kCols / 2} * (kRows / 2) * colours.size();
    EXPECT_LE(specks, cells);
    EXPECT_GT(specks, cells * 9 / 10); // dense: nearly every cell of each colour shows
    for (std::size_t i = 0; i < specks; ++i) {
        const Quad q = quad_at(m.quads, i);
        ASSERT_TRUE(q.ax >= 0.0f && q.ax <= kCols && q.ay >= 0.0f && q.ay <= kRows) << i;
        ASSERT_EQ(q.ax, q.bx);
        ASSERT_EQ(q.ay, q.by);
        ASSERT_EQ(q.width, 1.0f);
    }
}

TEST(GpuMeshDetail, WhatIsAPointOrLargerStaysByteForByte) {
    // Every segment at least a speck long, every triangle at least a speck
    // across: the simplified mesh is the full one, so the picture is too.
    DisplayList list;
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}}, {255, 0, 0}, 1);
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {0, 1.5}, {2, 1.5}, {2, 5}}, {0, 9, 0}, 2);
    add_prim(list, zendral_render::kPolyline, {{-3, -3}, {3, 3}}, {1, 2, 3}, 3);
    add_prim(list, zendral_render::kTris, {{0, 0}, {1, 0}, {0, 1}, {4, 4}, {5, 4}, {4, 6}},
             {0, 255, 0}, 4);
    add_prim(list, zendral_render::kMask, {{0, 0}, {0.1, 0}, {0, 0.1}}, {9, 9, 9}, 5);
    add_prim(list, zendral_render::kPoint, {{2.5, 2.5}}, {7, 8, 9}, 6);
    add_prim(list, zendral_render::kPolyline, {{6, 0}, {6, 2}}, {4, 4, 4}, 7);
    list.prims.back().width = 1.0f; // a quad with lineweights shown
    add_prim(list, zendral_render::kXLine, {{0, 0}, {1, 0}}, {1, 2, 3}, 8);
    struct Case {
        bool lineweights;
        std::optional<Bounds2> window;
    };
    const Case cases[] = {
        {false, std::nullopt},
        {true, std::nullopt},
        {true, Bounds2{{-3, -3}, {6, 6}}}, // touches every primitive's box
    };
    for (const Case& c : cases) {
        MeshDetail detail;
        detail.speck = 1.0;
        detail.window = c.window;
        const MeshData full = build_mesh(list, kDark, c.lineweights, {1, 1});
        const MeshData m = build_mesh(list, kDark, c.lineweights, {1, 1}, detail);
        EXPECT_EQ(m.lines, full.lines) << c.lineweights;
        EXPECT_EQ(m.fills, full.fills) << c.lineweights;
        EXPECT_EQ(m.quads, full.quads) << c.lineweights;
        EXPECT_EQ(m.cuts, full.cuts) << c.lineweights;
    }
}

TEST(GpuMeshDetail, ThinsCloseVerticesAndCullsOutsideButKeepsMasks) {
    DisplayList list;
    // Vertices closer than a speck to the one kept before them go; the last stays.
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {0.3, 0}, {0.6, 0.2}, {3, 0}, {3.2, 0}},
             {1, 1, 1}, 1);
    // Two tiny ones of one colour in one cell (two specks wide): one speck;
    // a tiny triangle: a speck.
    add_prim(list, zendral_render::kPolyline, {{10.1, 0.1}, {10.2, 0.2}}, {5, 5, 5}, 2);
    add_prim(list, zendral_render::kPolyline, {{11.6, 0.5}, {11.7, 0.7}}, {5, 5, 5}, 3);
    add_prim(list, zendral_render::kTris, {{12.1, 0.1}, {12.5, 0.1}, {12.1, 0.5}}, {6, 6, 6}, 4);
    // Outside the window: left out, except the mask, which cuts the order.
    add_prim(list, zendral_render::kPolyline, {{100, 100}, {120, 100}}, {1, 1, 1}, 5);
    add_prim(list, zendral_render::kTris, {{100, 100}, {120, 100}, {100, 120}}, {1, 1, 1}, 6);
    add_prim(list, zendral_render::kPoint, {{100, 100}}, {1, 1, 1}, 7);
    add_prim(list, zendral_render::kMask, {{100, 100}, {120, 100}, {100, 120}}, {1, 1, 1}, 8);
    MeshDetail detail;
    detail.speck = 1.0;
    detail.window = Bounds2{{-1, -1}, {20, 20}};
    const MeshData m = build_mesh(list, kDark, false, {0, 0}, detail);
    ASSERT_EQ(m.lines.size(), 4 * kLineStride); // (0,0)-(3,0) and (3,0)-(3.2,0)
    EXPECT_EQ(f32_at(m.lines, 0), 0.0f);
    EXPECT_EQ(f32_at(m.lines, kLineStride), 3.0f);
    EXPECT_EQ(f32_at(m.lines, 2 * kLineStride), 3.0f);
    EXPECT_EQ(f32_at(m.lines, 3 * kLineStride), 3.2f);
    ASSERT_EQ(m.quads.size(), 2 * kQuadStride);
    EXPECT_FLOAT_EQ(quad_at(m.quads, 0).ax, 10.15f);
    EXPECT_EQ(quad_at(m.quads, 0).rgba, (std::array<std::uint8_t, 4>{5, 5, 5, 255}));
    EXPECT_FLOAT_EQ(quad_at(m.quads, 1).ax, 12.3f);
    ASSERT_EQ(m.fills.size(), 3 * kLineStride); // the mask only
    ASSERT_EQ(m.cuts.size(), 1u);
    EXPECT_EQ(m.cuts[0], (Cut{0, 4, 2}));

    // Without a speck size nothing is simplified; a speck that is not a number neither.
    for (const double speck : {0.0, std::nan(""), -1.0}) {
        MeshDetail none;
        none.speck = speck;
        const MeshData a = build_mesh(list, kDark, false, {0, 0}, none);
        const MeshData b = build_mesh(list, kDark, false, {0, 0});
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.quads, b.quads);
        EXPECT_EQ(a.fills, b.fills);
    }
}

TEST(GpuMesh, HighlightStartDistancesRunAlongThePath) {
    DisplayList list;
    add_prim(list, zendral_render::kPolyline, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1, 1, 1}, 1);
    add_prim(list, zendral_render::kTris, {{0, 0}, {4, 0}, {0, 3}}, {1, 1, 1}, 2);
    add_prim(list, zendral_render::kPoint, {{5, 5}}, {1, 1, 1}, 3);
    const Color32 colour{201, 100, 0, 255};
    const std::uint32_t prims[] = {0, 7, 2}; // 7 lies outside the list
    const MeshData m = build_highlight_mesh(list, prims, colour, false, {0, 0}, 1.5f);
    EXPECT_TRUE(m.lines.empty());
    EXPECT_TRUE(m.cuts.empty());
    ASSERT_EQ(m.quads.size(), 4 * kQuadStride);
    for (int i = 0; i < 3; ++i) {
        const Quad q = quad_at(m.quads, i);
        EXPECT_EQ(q.start, float(i));
        EXPECT_EQ(q.width, 1.5f);
        EXPECT_EQ(q.rgba, (std::array<std::uint8_t, 4>{201, 100, 0, 255}));
    }
    EXPECT_EQ(quad_at(m.quads, 3).width, 3.0f); // the point
    EXPECT_TRUE(m.fills.empty());               // triangle 1 was not asked for

    // Filled triangles in half the colour, rounded half away from zero, or
    // outlined with the distance running on around the loop.
    const std::uint32_t tri[] = {1};
    const MeshData filled = build_highlight_mesh(list, tri, colour, false, {0, 0}, 1.5f);
    ASSERT_EQ(filled.fills.size(), 3 * kLineStride);
    EXPECT_EQ(rgba_at(filled.fills, 8), (std::array<std::uint8_t, 4>{101, 50, 0, 128}));
    const MeshData outlined = build_highlight_mesh(list, tri, colour, true, {0, 0}, 1.5f);
    EXPECT_TRUE(outlined.fills.empty());
    ASSERT_EQ(outlined.quads.size(), 3 * kQuadStride);
    std::vector<float> starts;
    for (int i = 0; i < 3; ++i) starts.push_back(quad_at(outlined.quads, i).start);
    std::sort(starts.begin(), starts.end());
    // The loop's edges are 3, 4 and 5 long; wherever it starts, the second
    // and third edges begin at partial sums of those lengths.
    EXPECT_EQ(starts[0], 0.0f);
    EXPECT_TRUE(starts[1] == 3.0f || starts[1] == 4.0f || starts[1] == 5.0f);
    EXPECT_TRUE(starts[2] == 7.0f || starts[2] == 8.0f || starts[2] == 9.0f);
}

TEST(GpuMesh, MasksAreAlwaysOutlinedInHighlights) {
    DisplayList list;
    add_prim(list, zendral_render::kMask, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}},
             {0, 0, 0}, 1);
    const std::uint32_t prims[] = {0};
    const MeshData m = build_highlight_mesh(list, prims, Color32{9, 9, 9, 255}, false, {0, 0}, 2.0f);
    EXPECT_TRUE(m.fills.empty());
    EXPECT_EQ(m.quads.size(), 4 * kQuadStride); // the square's four sides, not its diagonal
}

TEST(GpuMesh, PushInstanceWritesSevenValues) {
    std::vector<std::uint8_t> bytes;
    push_instance(bytes, {1.0f, 2.0f}, {3.0f, 4.0f}, Color32{5, 6, 7, 8}, 9.0f);
    ASSERT_EQ(bytes.size(), kQuadStride);
    const Quad q = quad_at(bytes, 0);
    EXPECT_EQ(q.ax, 1.0f);
    EXPECT_EQ(q.by, 4.0f);
    EXPECT_EQ(q.rgba, (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
    EXPECT_EQ(q.width, 9.0f);
    EXPECT_EQ(q.start, 0.0f);
}

TEST(GpuMesh, LargeListsSplitIntoBoundedBuffers) {
    // 2,097,151 thin segments: 4,194,302 vertices.
    EXPECT_EQ(batch_chunks(4'194'302 * kLineStride, kLineStride),
              (std::vector<Chunk>{{0, 4'194'300}, {50'331'600, 2}}));
    EXPECT_EQ(batch_chunks(4'194'300 * kQuadStride + 1 * kQuadStride, kQuadStride),
              (std::vector<Chunk>{{0, 4'194'300}, {117'440'400, 1}}));
    // A trailing piece shorter than one element makes no buffer.
    EXPECT_EQ(batch_chunks(4'194'300 * kLineStride + 5, kLineStride),
              (std::vector<Chunk>{{0, 4'194'300}}));
    EXPECT_EQ(batch_chunks(5, kLineStride), std::vector<Chunk>{});
    EXPECT_EQ(batch_chunks(0, kQuadStride), std::vector<Chunk>{});
    EXPECT_EQ(kBatchElements % 6, 0u);
}

TEST(GpuMesh, OriginStaysAtTheListCentreUnlessTheListIsHugeInView) {
    const Bounds2 small{{0, 0}, {100, 50}};
    EXPECT_EQ(mesh_origin(small, {1e9, 1e9}, 1.0), (Vec2{50, 25}));
    EXPECT_EQ(mesh_origin(Bounds2{}, {3, 4}, 1.0), (Vec2{0, 0}));
    const Bounds2 huge{{-1e6, -1e6}, {1e6, 1e6}};
    // 2e6 wide > 2000 × 10: the view centre rounded to steps of 640.
    EXPECT_EQ(mesh_origin(huge, {1000.0, -320.0}, 10.0), (Vec2{1280.0, -640.0}));
    EXPECT_EQ(mesh_origin(huge, {319.0, 0.0}, 10.0), (Vec2{0.0, 0.0}));
    // Not more than 2000 visible heights, an unknown view or no height: the centre.
    EXPECT_EQ(mesh_origin(huge, {1000.0, 0.0}, 1000.0), (Vec2{0, 0}));
    EXPECT_EQ(mesh_origin(Bounds2{{10, 10}, {1e7, 20}}, {NAN, 0.0}, 1.0), (Vec2{(10 + 1e7) / 2, 15}));
    EXPECT_EQ(mesh_origin(Bounds2{{10, 10}, {1e7, 20}}, {0.0, 0.0}, 0.0), (Vec2{(10 + 1e7) / 2, 15}));
}

TEST(GpuView, UniformHoldsTheViewInDevicePixels) {
    CanvasCallback cb;
    cb.offset = {1.5f, -2.0f};
    cb.center = {400.0f, 300.0f};
    cb.transform = {0.5f, 0.25f, -0.25f, 0.5f};
    cb.translation = {7.0f, 8.0f};
    cb.scale = 3.0f;
    cb.dash = 10.0f;
    const std::array<float, 20> u = view_uniform(cb, 1600.0f, 1200.0f, 2.0f, true);
    const std::array<float, 20> expected{1.5f,  -2.0f, 6.0f,  1.0f,  800.0f, 600.0f, 1600.0f,
                                         1200.0f, 2.0f, 10.0f, 0.0f,  0.0f,   0.5f,   0.25f,
                                         -0.25f, 0.5f,  7.0f,  8.0f,  0.0f,   0.0f};
    EXPECT_EQ(u, expected);
    // A plain target takes colours as they are; an empty one counts as one pixel.
    const std::array<float, 20> flat = view_uniform(cb, 0.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(flat[3], 0.0f);
    EXPECT_EQ(flat[6], 1.0f);
    EXPECT_EQ(flat[7], 1.0f);
    EXPECT_EQ(sizeof(u), 80u);
}

// A highlight meshed in pieces on every core is the one-pass highlight, byte
// for byte, whatever the piece size and with indices repeated, out of order
// or outside the list.
TEST(GpuMesh, HighlightInPiecesIsTheOnePassHighlight) {
    DisplayList list;
    for (int i = 0; i < 50; ++i) {
        const double x = i * 3.0;
        add_prim(list, zendral_render::kPolyline, {{x, 0}, {x + 1, 2}, {x + 2, 1}}, {1, 1, 1}, 1);
        add_prim(list, zendral_render::kTris, {{x, 0}, {x + 4, 0}, {x, 3}}, {1, 1, 1}, 2);
        add_prim(list, zendral_render::kPoint, {{x, 5}}, {1, 1, 1}, 3);
        add_prim(list, zendral_render::kMask,
                 {{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 0}, {x + 1, 1}, {x, 1}}, {0, 0, 0}, 4);
    }
    std::vector<std::uint32_t> prims;
    for (std::uint32_t i = 0; i < list.prims.size(); ++i) prims.push_back((i * 7) % 200);
    prims.push_back(9999); // outside the list
    prims.push_back(3);    // again
    const Color32 colour{201, 100, 0, 255};
    for (const bool outline : {false, true}) {
        const MeshData whole =
            build_highlight_mesh(list, prims, colour, outline, {1, 2}, 1.5f, prims.size());
        ASSERT_FALSE(whole.quads.empty());
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
            const MeshData parts =
                build_highlight_mesh(list, prims, colour, outline, {1, 2}, 1.5f, piece);
            EXPECT_EQ(parts.quads, whole.quads) << "piece " << piece << " outline " << outline;
            EXPECT_EQ(parts.fills, whole.fills) << "piece " << piece << " outline " << outline;
            EXPECT_TRUE(parts.lines.empty());
            EXPECT_TRUE(parts.cuts.empty());
        }
    }
}

} // namespace
} // namespace zendral_ui::gpu

// Large shapes reach the toolkit's 16-bit draw lists whole: long paths and
// big meshes are handed over in chunks that each fit the index range.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "../../src/canvas/canvas_paint.hpp"
#include "../canvas_list_fixture.hpp"

namespace zendral_ui::canvas {
namespace {

// A toolkit context with a frame open inside one window, as the shell has
// it (the renderer honours vertex offsets).
struct Toolkit {
    ImGuiContext* ctx = ImGui::CreateContext();
    Toolkit() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.DisplaySize = ImVec2(1000, 1000);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 1000));
        ImGui::Begin("zd_test");
    }
    ~Toolkit() {
        ImGui::End();
        ImGui::Render();
        ImGui::DestroyContext(ctx);
    }
};

using Tri = std::tuple<float, float, float, float, float, float>;

TEST(CanvasPaint, BigMeshesArriveWholeThroughVertexOffsets) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::size_t vtx_before = static_cast<std::size_t>(dl->VtxBuffer.Size);
    const std::size_t idx_before = static_cast<std::size_t>(dl->IdxBuffer.Size);
    const int cmds_before = dl->CmdBuffer.Size;

    // 40 000 separate triangles: 120 000 vertices, far past 65 536.
    Mesh m;
    std::set<Tri> want;
    for (int i = 0; i < 40000; ++i) {
        const float x = static_cast<float>(i % 200) * 5.0f;
        const float y = static_cast<float>(i / 200) * 5.0f;
        for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {4.0f, 0.0f}, {0.0f, 4.0f}}) {
            m.indices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({x + dx, y + dy});
            m.colors.push_back(Color32{200, 10, 10, 255});
        }
        want.insert({x, y, x + 4, y, x, y + 4});
    }
    paint(dl, Shapes{m});

    // Rebuild the triangles from the draw commands added.
    std::set<Tri> got;
    std::size_t triangles = 0;
    for (int c = cmds_before == 0 ? 0 : cmds_before - 1; c < dl->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl->CmdBuffer[c];
        for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
            const std::size_t at = cmd.IdxOffset + e;
            if (at < idx_before) continue; // from before the mesh
            ImVec2 p[3];
            for (int k = 0; k < 3; ++k) {
                const std::size_t v = dl->IdxBuffer[static_cast<int>(at) + k] + cmd.VtxOffset;
                ASSERT_LT(v, static_cast<std::size_t>(dl->VtxBuffer.Size));
                ASSERT_GE(v, vtx_before);
                p[k] = dl->VtxBuffer[static_cast<int>(v)].pos;
            }
            got.insert({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y});
            ++triangles;
        }
    }
    EXPECT_EQ(triangles, 40000u);
    EXPECT_EQ(got, want);
    EXPECT_GT(dl->CmdBuffer.Size, cmds_before + 1); // split into several commands
}

TEST(CanvasPaint, LongPathsAndBadTrianglesDoNotBreakTheList) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    Path zigzag{{}, 2.0f, Color32{255, 255, 255, 255}, true};
    for (int i = 0; i < 50000; ++i) {
        zigzag.points.push_back({static_cast<double>(i % 1000), (i % 2) ? 10.0 : 20.0});
    }
    Mesh bad;
    bad.vertices = {{0, 0}, {1, 0}, {0, 1}};
    bad.colors = {Color32{}, Color32{}, Color32{}};
    bad.indices = {0, 1, 7, 0, 1, 2, 2}; // a missing vertex, and a stray index
    const std::size_t idx_before = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint(dl, Shapes{zigzag, bad});
    // Every index of every command stays inside the vertex buffer.
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        for (unsigned e = 0; e < cmd.ElemCount; ++e) {
            const std::size_t v =
                dl->IdxBuffer[static_cast<int>(cmd.IdxOffset + e)] + cmd.VtxOffset;
            ASSERT_LT(v, static_cast<std::size_t>(dl->VtxBuffer.Size));
        }
    }
    // The path took many vertices; the bad mesh added just its one good triangle.
    EXPECT_GT(static_cast<std::size_t>(dl->IdxBuffer.Size) - idx_before, 50000u * 6u);
}

} // namespace
} // namespace zendral_ui::canvas

namespace zendral_ui::canvas {
namespace {

// A list of primitives of every kind, each in its own colour.
struct ListRig {
    DisplayList list;
    void add(std::uint8_t kind, std::vector<Vec2> v, std::array<std::uint8_t, 3> rgb) {
        test::add_prim(list, kind, v, rgb, list.prims.size() + 1);
    }
};

// 200 × 100 points showing the world from (0, 0) to (20, 10).
ViewMap rig_view() {
    return ViewMap::of_view(Rect{0, 0, 200, 100}, zendral_engine::View{{10.0, 5.0}, 10.0});
}

constexpr std::array<std::uint8_t, 3> kBackground{34, 40, 47};

// Every triangle that the draw commands from `first_cmd` on give the GPU, as
// the three vertices it reads (position, texture position, colour), in order.
using Vertex = std::tuple<float, float, float, float, ImU32>;
std::vector<Vertex> drawn(const ImDrawList* dl, std::size_t idx_from) {
    std::vector<Vertex> out;
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        for (unsigned e = 0; e < cmd.ElemCount; ++e) {
            const std::size_t at = cmd.IdxOffset + e;
            if (at < idx_from) continue;
            const std::size_t v = dl->IdxBuffer[static_cast<int>(at)] + cmd.VtxOffset;
            EXPECT_LT(v, static_cast<std::size_t>(dl->VtxBuffer.Size));
            if (v >= static_cast<std::size_t>(dl->VtxBuffer.Size)) return out;
            const ImDrawVert& d = dl->VtxBuffer[static_cast<int>(v)];
            out.emplace_back(d.pos.x, d.pos.y, d.uv.x, d.uv.y, d.col);
        }
    }
    return out;
}

TEST(CanvasPaintList, DrawsWhatTheShapesOfEachPrimitiveDraw) {
    Toolkit tk;
    ListRig rig;
    rig.add(zendral_render::kPolyline, {{1, 1}, {5, 1}}, {200, 10, 10});         // a line
    rig.add(zendral_render::kPolyline, {{1, 2}, {5, 2}, {5, 6}}, {10, 200, 10}); // a polyline
    rig.add(zendral_render::kTris, {{6, 6}, {9, 6}, {6, 9}}, {10, 10, 200});     // a fill
    rig.add(zendral_render::kMask, {{12, 1}, {14, 1}, {12, 3}}, {1, 2, 3});      // a wipeout
    rig.add(zendral_render::kPoint, {{15, 5}}, {250, 250, 0});
    rig.add(zendral_render::kXLine, {{10, 8}, {1, 0}}, {0, 250, 250});
    const ViewMap m = rig_view();

    // The same drawing as shapes written out by hand.
    const auto at = [&](double x, double y) { return m.to_screen({x, y}); };
    Mesh fill;
    fill.vertices = {at(6, 6), at(9, 6), at(6, 9)};
    fill.colors.assign(3, Color32{10, 10, 200, 255});
    fill.indices = {0, 1, 2};
    Mesh mask;
    mask.vertices = {at(12, 1), at(14, 1), at(12, 3)};
    mask.colors.assign(3, Color32{34, 40, 47, 255});
    mask.indices = {0, 1, 2};
    const auto [xa, xb] = clip_infinite(m, false, {10, 8}, {1, 0});
    const Shapes want_shapes{
        Segment{at(1, 1), at(5, 1), 1.0f, Color32{200, 10, 10, 255}},
        Path{{at(1, 2), at(5, 2), at(5, 6)}, 1.0f, Color32{10, 200, 10, 255}, false},
        fill,
        mask,
        FilledRect{at(15, 5) - Vec2{0.75, 0.75}, at(15, 5) + Vec2{0.75, 0.75},
                   Color32{250, 250, 0, 255}},
        Segment{xa, xb, 1.0f, Color32{0, 250, 250, 255}},
    };
    ImDrawList* dl = ImGui::GetWindowDrawList();
    std::size_t from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint(dl, want_shapes);
    const std::vector<Vertex> want = drawn(dl, from);
    ASSERT_FALSE(want.empty());

    ListPaint cache;
    for (int round = 0; round < 2; ++round) { // painted, then handed over again
        from = static_cast<std::size_t>(dl->IdxBuffer.Size);
        paint_list(dl, cache, m, rig.list, 1, {}, kBackground, false);
        EXPECT_EQ(drawn(dl, from), want) << "round " << round;
    }
    EXPECT_EQ(cache.repaints, 1u);
}

TEST(CanvasPaintList, AnUnchangedListAndViewArePaintedOnce) {
    Toolkit tk;
    ListRig rig;
    for (int i = 0; i < 100; ++i) {
        const double x = 0.1 * i;
        rig.add(zendral_render::kPolyline, {{x, 0}, {x + 3, 4}, {x + 6, 1}}, {200, 10, 10});
    }
    PrimBoxes boxes;
    ListPaint cache;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ViewMap m = rig_view();
    std::size_t from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_list(dl, cache, m, rig.list, 7, boxes.of(7, rig.list), kBackground, false);
    const std::vector<Vertex> first = drawn(dl, from);
    EXPECT_EQ(cache.visited, 100u);
    for (int frame = 0; frame < 3; ++frame) {
        from = static_cast<std::size_t>(dl->IdxBuffer.Size);
        paint_list(dl, cache, m, rig.list, 7, boxes.of(7, rig.list), kBackground, false);
        EXPECT_EQ(drawn(dl, from), first);
    }
    EXPECT_EQ(cache.repaints, 1u);
    EXPECT_EQ(cache.visited, 100u); // no primitive looked at again
    EXPECT_EQ(boxes.builds, 1u);
}

TEST(CanvasPaintList, ANewListOrViewOrOptionIsPaintedAnew) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ListRig rig;
    rig.add(zendral_render::kPolyline, {{1, 1}, {5, 1}}, {200, 10, 10});
    PrimBoxes boxes;
    ListPaint cache;
    const ViewMap m = rig_view();
    paint_list(dl, cache, m, rig.list, 1, boxes.of(1, rig.list), kBackground, false);
    ASSERT_EQ(cache.repaints, 1u);

    // A new list (a new generation) shows its own content: a vertical line.
    ListRig next;
    next.add(zendral_render::kPolyline, {{3, 0}, {3, 9}}, {10, 200, 10});
    std::size_t from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_list(dl, cache, m, next.list, 2, boxes.of(2, next.list), kBackground, false);
    EXPECT_EQ(cache.repaints, 2u);
    EXPECT_EQ(boxes.builds, 2u);
    std::size_t green = 0;
    for (const auto& v : drawn(dl, from)) {
        EXPECT_NEAR(std::get<0>(v), 30.0f, 2.5f); // x = 3 is 30 points in, with its fringe
        if ((std::get<4>(v) & 0x00FFFFFFu) == IM_COL32(10, 200, 10, 0)) ++green;
    }
    EXPECT_GT(green, 0u);

    // Each of the view's parts and the paint options paints again.
    ViewMap panned = m;
    panned.center.x += 1.0;
    ViewMap zoomed = m;
    zoomed.scale *= 2.0;
    ViewMap resized = m;
    resized.rect.max_x = 300.0f;
    std::uint64_t want = 2;
    for (const ViewMap& v : {panned, zoomed, resized}) {
        paint_list(dl, cache, v, next.list, 2, boxes.of(2, next.list), kBackground, false);
        EXPECT_EQ(cache.repaints, ++want);
    }
    paint_list(dl, cache, resized, next.list, 2, boxes.of(2, next.list), {0, 0, 0}, false);
    EXPECT_EQ(cache.repaints, ++want);
    paint_list(dl, cache, resized, next.list, 2, boxes.of(2, next.list), {0, 0, 0}, true);
    EXPECT_EQ(cache.repaints, ++want);
    EXPECT_EQ(boxes.builds, 2u);
}

TEST(CanvasPaintList, PrimitivesOutsideTheCanvasEmitNothing) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ListRig rig;
    rig.add(zendral_render::kPolyline, {{30, 1}, {35, 1}}, {200, 10, 10});
    rig.add(zendral_render::kPolyline, {{-9, -9}, {-5, -4}, {-1, -7}}, {200, 10, 10});
    rig.add(zendral_render::kTris, {{21, 0}, {29, 0}, {21, 9}}, {10, 10, 200});
    rig.add(zendral_render::kMask, {{0, 11}, {9, 11}, {0, 19}}, {0, 0, 0});
    rig.add(zendral_render::kPoint, {{5, -0.5}}, {250, 250, 0});
    ListPaint cache;
    PrimBoxes boxes;
    const int vtx = dl->VtxBuffer.Size;
    paint_list(dl, cache, rig_view(), rig.list, 1, boxes.of(1, rig.list), kBackground, false);
    EXPECT_TRUE(cache.vertices.empty());
    EXPECT_EQ(dl->VtxBuffer.Size, vtx);
    EXPECT_EQ(cache.visited, 5u);
}

TEST(CanvasPaintList, AMillionSpecksCostAtMostAFewVerticesAPoint) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A million polylines far below a screen point (a tenth of a world unit
    // is a point), spread over the view, in three colours.
    ListRig rig;
    const std::array<std::uint8_t, 3> colours[] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    constexpr std::size_t kCount = 1000000;
    rig.list.prims.reserve(kCount);
    rig.list.points.reserve(2 * kCount);
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (std::size_t i = 0; i < kCount; ++i) {
        const Vec2 a{next() * 20.0, next() * 10.0};
        rig.add(zendral_render::kPolyline, {a, a + Vec2{0.02, 0.03}}, colours[i % 3]);
    }
    ListPaint cache;
    PrimBoxes boxes;
    paint_list(dl, cache, rig_view(), rig.list, 1, boxes.of(1, rig.list), kBackground, false);
    EXPECT_EQ(cache.visited, kCount);
    // The view and its one-point border hold 202 × 102 screen points; each
    // takes at most four specks of four vertices.
    const std::size_t cells = 202 * 102;
    EXPECT_GT(cache.vertices.size(), cells); // the view is covered
    EXPECT_LE(cache.vertices.size(), cells * 4 * 4);
    // Every batch fits 16-bit indices, and the draw list holds them all.
    for (const ListPaint::Batch& b : cache.batches) EXPECT_LT(b.vertex_count, 65536u);
}

TEST(CanvasPaintList, OutputPastSixteenBitIndicesIsHandedOverWhole) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // 30 000 visible lines: 120 000 vertices.
    ListRig rig;
    // Each line on screen points of its own: 300 heights 0.3 points apart,
    // 100 lengths.
    for (int i = 0; i < 30000; ++i) {
        const double y = 0.1 + 0.03 * (i % 300);
        const double x = 9.0 + 0.03 * (i / 300);
        rig.add(zendral_render::kPolyline, {{1, y}, {x, y}}, {200, 10, 10});
    }
    ListPaint cache;
    const ViewMap m = rig_view();
    std::size_t from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_list(dl, cache, m, rig.list, 1, {}, kBackground, false);
    const std::vector<Vertex> first = drawn(dl, from);
    EXPECT_GT(cache.batches.size(), 1u);
    EXPECT_GE(first.size(), 30000u * 6u); // at least two triangles a line
    from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_list(dl, cache, m, rig.list, 1, {}, kBackground, false);
    EXPECT_EQ(drawn(dl, from), first);
    EXPECT_EQ(cache.repaints, 1u);
}

} // namespace
} // namespace zendral_ui::canvas

namespace zendral_ui::canvas {
namespace {

// The dash paths that touch the rectangle, as (first, last) points.
std::vector<std::pair<Vec2, Vec2>> dashes_in(const Shapes& shapes, const Rect& r) {
    std::vector<std::pair<Vec2, Vec2>> out;
    for (const Shape& s : shapes) {
        const Path& p = std::get<Path>(s);
        bool touches = false;
        for (const Vec2& q : p.points) touches = touches || r.contains(q);
        if (touches) out.emplace_back(p.points.front(), p.points.back());
    }
    return out;
}

TEST(CanvasDashes, ClippedDashesMatchTheWholePatternNearTheView) {
    const Rect view{0, 0, 200, 100};
    // A zigzag that starts far to the left, crosses the view twice and ends
    // far to the right: 10^5 points of path outside the view.
    const std::vector<Vec2> pts{{-50003.5, 50}, {100, 50}, {150, -300}, {120, 90}, {60000, 90}};
    Shapes whole;
    dashed_path(whole, pts, 6.0, 4.0, 1.0f, Color32{1, 2, 3, 255});
    Shapes clipped;
    dashed_path(clipped, pts, 6.0, 4.0, 1.0f, Color32{1, 2, 3, 255}, &view);
    EXPECT_GT(whole.size(), 10000u);
    EXPECT_LT(clipped.size(), 200u);
    const auto want = dashes_in(whole, view);
    const auto got = dashes_in(clipped, view);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // A dash cut at the grown border starts or ends there; inside the
        // view each dash lies on the whole pattern's.
        const auto& [ga, gb] = got[i];
        const auto& [wa, wb] = want[i];
        if (view.contains(wa)) {
            EXPECT_NEAR(ga.dist(wa), 0.0, 1e-6) << i;
        }
        if (view.contains(wb)) {
            EXPECT_NEAR(gb.dist(wb), 0.0, 1e-6) << i;
        }
    }
}

TEST(CanvasDashes, AHugeHighlightIsDashedUpToABudgetThenSolid) {
    // 20 000 lines across the whole view, each good for 20 dashes.
    DisplayList list;
    std::vector<std::uint32_t> all;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        DPrim p;
        p.kind = zendral_render::kPolyline;
        p.first = static_cast<std::uint32_t>(list.points.size());
        p.count = 2;
        const double y = 0.1 + 9.8 * i / 20000.0;
        list.points.push_back({0, y});
        list.points.push_back({20, y});
        list.prims.push_back(p);
        all.push_back(i);
    }
    const ViewMap m =
        ViewMap::of_view(Rect{0, 0, 200, 100}, zendral_engine::View{{10.0, 5.0}, 10.0});
    Shapes out;
    draw_highlight(out, m, list, all, Color32{74, 143, 255, 255}, 1.5f, true);
    std::size_t solid = 0;
    for (const Shape& s : out) {
        const Path& p = std::get<Path>(s);
        if (p.points.front().dist(p.points.back()) > 100.0) ++solid;
    }
    EXPECT_LE(out.size(), 100000u + 20000u);
    EXPECT_GT(solid, 10000u); // the lines past the budget, whole
}

TEST(CanvasPaintHighlight, AKeptHighlightDoesNotLookUpItsPrimitives) {
    Toolkit tk;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ListRig rig;
    rig.add(zendral_render::kPolyline, {{1, 1}, {5, 1}}, {200, 10, 10});
    rig.add(zendral_render::kPolyline, {{1, 3}, {5, 3}}, {200, 10, 10});
    ListPaint cache;
    int lookups = 0;
    const auto indices = [&lookups] {
        ++lookups;
        return std::vector<std::uint32_t>{1};
    };
    const Color32 blue{74, 143, 255, 255};
    const ViewMap m = rig_view();
    std::size_t from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_highlight(dl, cache, 42, m, rig.list, indices, {}, blue, 1.5f, false);
    const std::vector<Vertex> first = drawn(dl, from);
    ASSERT_FALSE(first.empty());
    for (const auto& v : first) EXPECT_NEAR(std::get<1>(v), 70.0f, 2.5f); // only y = 3
    from = static_cast<std::size_t>(dl->IdxBuffer.Size);
    paint_highlight(dl, cache, 42, m, rig.list, indices, {}, blue, 1.5f, false);
    EXPECT_EQ(drawn(dl, from), first);
    EXPECT_EQ(lookups, 1);
    // Another identity, colour or dash paints anew.
    paint_highlight(dl, cache, 43, m, rig.list, indices, {}, blue, 1.5f, false);
    paint_highlight(dl, cache, 43, m, rig.list, indices, {}, Color32{1, 1, 1, 255}, 1.5f, false);
    paint_highlight(dl, cache, 43, m, rig.list, indices, {}, Color32{1, 1, 1, 255}, 1.5f, true);
    EXPECT_EQ(lookups, 4);
    EXPECT_EQ(cache.repaints, 4u);
}

} // namespace
} // namespace zendral_ui::canvas

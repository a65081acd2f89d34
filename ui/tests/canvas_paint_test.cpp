// Large shapes reach the toolkit's 16-bit draw lists whole: long paths and
// big meshes are handed over in chunks that each fit the index range.
#include <gtest/gtest.h>
#include <imgui.h>

#include <set>
#include <tuple>

#include "../src/canvas_paint.hpp"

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

/*
 * Turns canvas shapes into ImGui draw list calls in list order, so a later shape covers an earlier
 * one. Segments, rectangles and circles take one call each, while paths and triangle meshes go
 * through helpers that split large ones into chunks. Colours are converted from premultiplied to
 * straight alpha and points narrowed from double to float on the way to each call. Nothing is kept
 * from one call to the next.
 */
#include "canvas_paint.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace zendral_ui::canvas {

namespace {

// The toolkit blends straight (not premultiplied) alpha.
ImU32 straight(Color32 c) {
    // Full transparency has to leave early, since the conversion below divides by alpha.
    if (c.a == 0) return 0;
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
    // cap covers a channel larger than its alpha, which would otherwise overflow a byte.
    const auto un = [a = c.a](std::uint8_t v) {
        return static_cast<unsigned>(std::min(255u, (v * 255u + a / 2u) / a));
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

ImVec2 iv(Vec2 p) {
    return ImVec2(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Points of one polyline chunk; a thick antialiased polyline takes up to
// four vertices a point, which keeps a chunk far below 65536.
constexpr std::size_t kPathChunk = 4096;
// Indices of one mesh chunk (at most as many vertices).
constexpr std::size_t kMeshChunk = 3 * 8192;

void add_path(ImDrawList* dl, const Path& p) {
    const std::size_t n = p.points.size();
    if (n < 2) return;
    const ImU32 col = straight(p.color);
    std::vector<ImVec2> pts;
    if (n <= kPathChunk) {
        pts.reserve(n);
        for (const Vec2& v : p.points) pts.push_back(iv(v));
        dl->AddPolyline(pts.data(), static_cast<int>(n), col,
                        p.closed ? ImDrawFlags_Closed : ImDrawFlags_None, p.width);
        return;
    }
    // Chunks share their end points so the line stays unbroken.
    for (std::size_t start = 0; start + 1 < n; start += kPathChunk - 1) {
        // With 5000 points the chunks cover points 0 to 4095 and 4095 to 4999. The loop condition
        // needs a point after `start`, so no chunk is left with a single point.
        const std::size_t end = std::min(n, start + kPathChunk);
        pts.clear();
        for (std::size_t i = start; i < end; ++i) pts.push_back(iv(p.points[i]));
        dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, ImDrawFlags_None, p.width);
    }
    // The chunks are drawn open, so the closing edge is added on its own.
    if (p.closed) dl->AddLine(iv(p.points.back()), iv(p.points.front()), col, p.width);
}

void add_mesh(ImDrawList* dl, const Mesh& m) {
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const std::size_t whole = m.indices.size() / 3 * 3;
    // Maps a mesh vertex to its position within the current chunk, with -1 for one not met yet, so
    // triangles sharing a vertex write it once.
    std::vector<int> local(m.vertices.size(), -1);
    std::vector<std::uint32_t> used;
    std::vector<ImDrawIdx> idx;
    for (std::size_t start = 0; start < whole; start += kMeshChunk) {
        const std::size_t end = std::min(whole, start + kMeshChunk);
        used.clear();
        idx.clear();
        for (std::size_t i = start; i < end; i += 3) {
            // A triangle naming a missing vertex is skipped.
            if (m.indices[i] >= m.vertices.size() || m.indices[i + 1] >= m.vertices.size() ||
                m.indices[i + 2] >= m.vertices.size()) {
                continue;
            }
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t v = m.indices[i + k];
                if (local[v] < 0) {
                    local[v] = static_cast<int>(used.size());
                    used.push_back(v);
                }
                idx.push_back(static_cast<ImDrawIdx>(local[v]));
            }
        }
        if (!idx.empty()) {
            dl->PrimReserve(static_cast<int>(idx.size()), static_cast<int>(used.size()));
            // Read after `PrimReserve`, which may start a new vertex offset and reset this
            // counter, and before `PrimWriteVtx`, which advances it.
            const unsigned base = dl->_VtxCurrentIdx;
            for (const std::uint32_t v : used) {
                const Color32 c = v < m.colors.size() ? m.colors[v] : Color32{};
                dl->PrimWriteVtx(iv(m.vertices[v]), uv, straight(c));
            }
            for (const ImDrawIdx i : idx) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        }
        // Resets just the entries this chunk touched, which is cheaper than refilling the table
        // for each chunk.
        for (const std::uint32_t v : used) local[v] = -1;
    }
}

} // namespace

void paint(ImDrawList* dl, const Shapes& shapes) {
    for (const Shape& s : shapes) {
        if (const auto* seg = std::get_if<Segment>(&s)) {
            dl->AddLine(iv(seg->a), iv(seg->b), straight(seg->color), seg->width);
        } else if (const auto* p = std::get_if<Path>(&s)) {
            add_path(dl, *p);
        } else if (const auto* r = std::get_if<FilledRect>(&s)) {
            dl->AddRectFilled(iv(r->min), iv(r->max), straight(r->color));
        } else if (const auto* c = std::get_if<Circle>(&s)) {
            dl->AddCircle(iv(c->center), c->radius, straight(c->color), 0, c->width);
        } else if (const auto* m = std::get_if<Mesh>(&s)) {
            add_mesh(dl, *m);
        }
    }
}

void label(ImDrawList* dl, Vec2 pos, float size, Color32 color, std::string_view text) {
    // `AddText` without an end pointer reads up to a terminating null, which a string view need
    // not have.
    const std::string t(text);
    dl->AddText(ImGui::GetFont(), size, iv(pos), straight(color), t.c_str());
}

} // namespace zendral_ui::canvas

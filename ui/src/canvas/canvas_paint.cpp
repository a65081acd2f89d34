#include "canvas_paint.hpp"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "../chrome/chrome_paint.hpp"
#include "siphash.hpp"

namespace zendral_ui::canvas {

namespace {

// The toolkit blends straight (not premultiplied) alpha.
ImU32 straight(Color32 c) {
    return chrome::detail::col(c);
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
        const std::size_t end = std::min(n, start + kPathChunk);
        pts.clear();
        for (std::size_t i = start; i < end; ++i) pts.push_back(iv(p.points[i]));
        dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, ImDrawFlags_None, p.width);
    }
    if (p.closed) dl->AddLine(iv(p.points.back()), iv(p.points.front()), col, p.width);
}

// A line one point wide along a pixel row or column (the grid's, the axes',
// the crosshair's) as the one-pixel rectangle it sets, when it runs through
// the centres of that row's or column's pixels at one pixel a point; none
// for any other line. The toolkit's line is a quad three pixels wide whose
// texture sets the middle pixels whole and leaves the two outer columns as
// they were (coverage 0 at their centres): the rectangle sets the same
// pixels to the same colours, while the rasteriser shades a third of the
// pixels (on the processor, a good part of the frame of a canvas with its
// grid shown).
std::optional<std::pair<ImVec2, ImVec2>> pixel_line(const Segment& seg) {
    if (seg.width != 1.0f) return std::nullopt;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    if (scale.x != 1.0f || scale.y != 1.0f) return std::nullopt;
    // The toolkit strokes a line between its ends moved half a pixel.
    const ImVec2 a(static_cast<float>(seg.a.x) + 0.5f, static_cast<float>(seg.a.y) + 0.5f);
    const ImVec2 b(static_cast<float>(seg.b.x) + 0.5f, static_cast<float>(seg.b.y) + 0.5f);
    const auto centre = [](float v) { return std::isfinite(v) && v - 0.5f == std::floor(v); };
    const auto finite = [](float v) { return std::isfinite(v); };
    if (a.x == b.x && a.y != b.y && centre(a.x) && finite(a.y) && finite(b.y))
        return std::pair{ImVec2(a.x - 0.5f, std::min(a.y, b.y)),
                         ImVec2(a.x + 0.5f, std::max(a.y, b.y))};
    if (a.y == b.y && a.x != b.x && centre(a.y) && finite(a.x) && finite(b.x))
        return std::pair{ImVec2(std::min(a.x, b.x), a.y - 0.5f),
                         ImVec2(std::max(a.x, b.x), a.y + 0.5f)};
    return std::nullopt;
}

void add_mesh(ImDrawList* dl, const Mesh& m) {
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const std::size_t whole = m.indices.size() / 3 * 3;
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
            const unsigned base = dl->_VtxCurrentIdx;
            for (const std::uint32_t v : used) {
                const Color32 c = v < m.colors.size() ? m.colors[v] : Color32{};
                dl->PrimWriteVtx(iv(m.vertices[v]), uv, straight(c));
            }
            for (const ImDrawIdx i : idx) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        }
        for (const std::uint32_t v : used) local[v] = -1;
    }
}

// Kept output is copied byte for byte between the toolkit's vertices and ours.
static_assert(sizeof(ImDrawVert) == sizeof(PaintVertex));
static_assert(offsetof(ImDrawVert, pos) == offsetof(PaintVertex, x));
static_assert(offsetof(ImDrawVert, uv) == offsetof(PaintVertex, u));
static_assert(offsetof(ImDrawVert, col) == offsetof(PaintVertex, color));
static_assert(sizeof(ImDrawIdx) == sizeof(std::uint16_t));

// What kept toolkit output depends on: what was painted (`what`, the
// caller's values), the view, and how the draw list tessellates
// (antialiasing flags, fringe, the font atlas's white pixel and line
// texture, which a rebuilt atlas moves).
std::uint64_t paint_key(const ImDrawList* dl, const ViewMap& view,
                        std::initializer_list<std::uint64_t> what) {
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    const ImVec4 line = ImGui::GetIO().Fonts->TexUvLines[1];
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale; // lines one pixel wide
    auto h = detail::sip_key(what.size() + 17);
    for (const std::uint64_t v : what) h.u64(v);
    h.f64(view.rect.min_x).f64(view.rect.min_y).f64(view.rect.max_x).f64(view.rect.max_y);
    h.f64(view.center.x).f64(view.center.y).f64(view.scale);
    h.u64(static_cast<std::uint64_t>(dl->Flags)).f64(dl->_FringeScale);
    h.f64(white.x).f64(white.y).f64(line.x).f64(line.y).f64(line.z).f64(line.w);
    h.f64(scale.x).f64(scale.y);
    return h.finish();
}

// Takes the whole output of a draw list of its own into the cache, one batch
// per vertex offset of its commands.
void keep_output(const ImDrawList& from, ListPaint& cache) {
    cache.vertices.resize(static_cast<std::size_t>(from.VtxBuffer.Size));
    if (!cache.vertices.empty()) {
        std::memcpy(static_cast<void*>(cache.vertices.data()), from.VtxBuffer.Data,
                    cache.vertices.size() * sizeof(PaintVertex));
    }
    cache.indices.assign(from.IdxBuffer.Data, from.IdxBuffer.Data + from.IdxBuffer.Size);
    cache.batches.clear();
    for (const ImDrawCmd& cmd : from.CmdBuffer) {
        if (cmd.ElemCount == 0) continue;
        if (!cache.batches.empty()) {
            ListPaint::Batch& last = cache.batches.back();
            if (last.first_vertex == cmd.VtxOffset &&
                last.first_index + last.index_count == cmd.IdxOffset) {
                last.index_count += cmd.ElemCount;
                continue;
            }
        }
        cache.batches.push_back(ListPaint::Batch{cmd.VtxOffset, 0, cmd.IdxOffset, cmd.ElemCount});
    }
    // A batch's vertices run up to the next batch's first one.
    for (std::size_t i = 0; i < cache.batches.size(); ++i) {
        const std::size_t end = i + 1 < cache.batches.size() ? cache.batches[i + 1].first_vertex
                                                             : cache.vertices.size();
        cache.batches[i].vertex_count =
            static_cast<std::uint32_t>(end - std::min<std::size_t>(end, cache.batches[i].first_vertex));
    }
}

// Hands kept output to the toolkit again; each batch goes in whole and takes
// a new vertex offset where the draw list's 16-bit indices would run out.
void hand_over(ImDrawList* dl, const ListPaint& cache) {
    for (const ListPaint::Batch& b : cache.batches) {
        if (b.vertex_count == 0 || b.index_count == 0) continue;
        if (std::size_t{b.first_vertex} + b.vertex_count > cache.vertices.size() ||
            std::size_t{b.first_index} + b.index_count > cache.indices.size()) {
            continue;
        }
        dl->PrimReserve(static_cast<int>(b.index_count), static_cast<int>(b.vertex_count));
        const unsigned base = dl->_VtxCurrentIdx;
        std::memcpy(static_cast<void*>(dl->_VtxWritePtr), cache.vertices.data() + b.first_vertex,
                    std::size_t{b.vertex_count} * sizeof(ImDrawVert));
        dl->_VtxWritePtr += b.vertex_count;
        dl->_VtxCurrentIdx += b.vertex_count;
        const std::uint16_t* idx = cache.indices.data() + b.first_index;
        for (std::uint32_t k = 0; k < b.index_count; ++k) {
            dl->_IdxWritePtr[k] = static_cast<ImDrawIdx>(base + idx[k]);
        }
        dl->_IdxWritePtr += b.index_count;
    }
}

} // namespace

namespace {

// Paints the shapes into a draw list of its own, with the same options as
// `dl`, and keeps the whole output.
void keep_painted(const ImDrawList* dl, ListPaint& cache, std::uint64_t key, const Shapes& shapes) {
    ImDrawList own(ImGui::GetDrawListSharedData());
    own._ResetForNewFrame();
    own.Flags = dl->Flags;
    own._FringeScale = dl->_FringeScale;
    paint(&own, shapes);
    keep_output(own, cache);
    cache.key = key;
    ++cache.repaints;
}

std::uint64_t rgb_bits(std::array<std::uint8_t, 3> c) {
    return std::uint64_t{c[0]} | std::uint64_t{c[1]} << 8 | std::uint64_t{c[2]} << 16;
}

} // namespace

void paint_list(ImDrawList* dl, ListPaint& cache, const ViewMap& view, const DisplayList& list,
                std::uint64_t generation, std::span<const Bounds2> boxes,
                std::array<std::uint8_t, 3> background, bool lineweights) {
    const std::uint64_t key =
        paint_key(dl, view, {generation, rgb_bits(background), std::uint64_t{lineweights}});
    if (cache.key != key) {
        Shapes shapes;
        draw_list(shapes, view, list, background, lineweights, boxes);
        keep_painted(dl, cache, key, shapes);
        cache.visited += list.prims.size();
    }
    hand_over(dl, cache);
}

void paint_kept(ImDrawList* dl, ListPaint& cache, std::uint64_t what,
                const std::function<Shapes()>& shapes) {
    const std::uint64_t key = paint_key(dl, ViewMap{}, {what});
    if (cache.key != key) keep_painted(dl, cache, key, shapes());
    hand_over(dl, cache);
}

void paint_highlight(ImDrawList* dl, ListPaint& cache, std::uint64_t identity, const ViewMap& view,
                     const DisplayList& list,
                     const std::function<std::vector<std::uint32_t>()>& indices,
                     std::span<const Bounds2> boxes, Color32 color, float width, bool dashed) {
    const std::uint64_t look = rgb_bits({color.r, color.g, color.b}) |
                               std::uint64_t{color.a} << 24 |
                               std::uint64_t{std::bit_cast<std::uint32_t>(width)} << 32;
    const std::uint64_t key = paint_key(dl, view, {identity, look, std::uint64_t{dashed}});
    if (cache.key != key) {
        const std::vector<std::uint32_t> idx = indices ? indices() : std::vector<std::uint32_t>{};
        Shapes shapes;
        draw_highlight(shapes, view, list, idx, color, width, dashed, boxes);
        keep_painted(dl, cache, key, shapes);
        cache.visited += idx.size();
    }
    hand_over(dl, cache);
}

void paint(ImDrawList* dl, const Shapes& shapes) {
    for (const Shape& s : shapes) {
        if (const auto* seg = std::get_if<Segment>(&s)) {
            if (const auto box = pixel_line(*seg)) {
                dl->AddRectFilled(box->first, box->second, straight(seg->color));
            } else {
                dl->AddLine(iv(seg->a), iv(seg->b), straight(seg->color), seg->width);
            }
        } else if (const auto* p = std::get_if<Path>(&s)) {
            add_path(dl, *p);
        } else if (const auto* r = std::get_if<FilledRect>(&s)) {
            dl->AddRectFilled(iv(r->min), iv(r->max), straight(r->color), r->rounding);
        } else if (const auto* c = std::get_if<Circle>(&s)) {
            if (c->filled) {
                dl->AddCircleFilled(iv(c->center), c->radius, straight(c->color));
            } else {
                dl->AddCircle(iv(c->center), c->radius, straight(c->color), 0, c->width);
            }
        } else if (const auto* m = std::get_if<Mesh>(&s)) {
            add_mesh(dl, *m);
        } else if (const auto* t = std::get_if<Text>(&s)) {
            label(dl, t->pos, t->size, t->color, t->text);
        }
    }
}

void label(ImDrawList* dl, Vec2 pos, float size, Color32 color, std::string_view text) {
    dl->AddText(ImGui::GetFont(), size, iv(pos), straight(color), text.data(),
                text.data() + text.size());
}

Vec2 text_size(std::string_view text, float size) {
    const ImVec2 s =
        ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

bool begin_bar(const char* id, Vec2 pos, Vec2 pivot, Color32 background, Color32 border,
               int extra_flags) {
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(pos.x), static_cast<float>(pos.y)),
                            ImGuiCond_Always,
                            ImVec2(static_cast<float>(pivot.x), static_cast<float>(pivot.y)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, chrome::detail::col_vec(background));
    ImGui::PushStyleColor(ImGuiCol_Border, chrome::detail::col_vec(border));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f, 6.0f));
    constexpr ImGuiWindowFlags kFlags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoFocusOnAppearing;
    return ImGui::Begin(id, nullptr, kFlags | extra_flags);
}

void end_bar() {
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

} // namespace zendral_ui::canvas

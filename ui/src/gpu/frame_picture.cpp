// The picture a frame draws, compared with the last one drawn.
#include "zendral_ui/gpu/frame_picture.hpp"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace zendral_ui::gpu {

namespace {

std::atomic<std::uint64_t> g_changes{0};
std::atomic<std::uint64_t> g_drawn_whole{0};
std::atomic<std::uint64_t> g_drawn_in_part{0};
// Set by the window's loop on its thread only, around the renderer's pass.
std::optional<PixelBox> g_drawn_box;

template <typename T>
void copy_bytes(const ImVector<T>& from, std::vector<std::uint8_t>& to) {
    const std::size_t n = static_cast<std::size_t>(from.Size) * sizeof(T);
    to.resize(n);
    if (n > 0) std::memcpy(to.data(), from.Data, n);
}

// The pixels the renderer's scissor covers for a clip rectangle, as it rounds
// them: the start and the size cut towards zero.
PixelBox scissor_of(const std::array<float, 4>& clip, const FramePicture& p) {
    const float x0 = (clip[0] - p.display_pos[0]) * p.scale[0];
    const float y0 = (clip[1] - p.display_pos[1]) * p.scale[1];
    const float x1 = (clip[2] - p.display_pos[0]) * p.scale[0];
    const float y1 = (clip[3] - p.display_pos[1]) * p.scale[1];
    if (x1 <= x0 || y1 <= y0) return {};
    const int fb_h = p.framebuffer[1];
    const int left = static_cast<int>(x0);
    const int bottom = static_cast<int>(static_cast<float>(fb_h) - y1); // GL rows, from below
    const int width = static_cast<int>(x1 - x0);
    const int height = static_cast<int>(y1 - y0);
    return {left, fb_h - bottom - height, left + width, fb_h - bottom};
}

bool empty(const PixelBox& b) {
    return b.x1 <= b.x0 || b.y1 <= b.y0;
}

bool meets(const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool holds(const PixelBox& outer, const PixelBox& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

ImVec2 vertex_pos(const std::vector<std::uint8_t>& vertices, std::size_t i) {
    ImDrawVert v;
    std::memcpy(&v, vertices.data() + i * sizeof(ImDrawVert), sizeof v);
    return v.pos;
}

// Pixels a changed picture may differ in beyond its triangles' corners: the
// toolkit's antialiased edges reach about a pixel past them.
constexpr int kChangeMargin = 2;
// A change over more of the framebuffer than this share is drawn whole.
constexpr int kMostChangedShare = 16;

} // namespace

std::optional<PixelBox> changed_pixels(const FramePicture& last, const FramePicture& next) {
    if (!last.taken || !next.taken || last.unknown_callback || next.unknown_callback) return {};
    if (last.framebuffer != next.framebuffer || last.display_pos != next.display_pos ||
        last.display_size != next.display_size || last.scale != next.scale ||
        last.changes != next.changes || last.count != next.count) {
        return {};
    }
    const int fb_w = next.framebuffer[0];
    const int fb_h = next.framebuffer[1];
    if (fb_w <= 0 || fb_h <= 0) return {};
    // The changed triangles' corners, in display points.
    float lo_x = FLT_MAX;
    float lo_y = FLT_MAX;
    float hi_x = -FLT_MAX;
    float hi_y = -FLT_MAX;
    bool changed = false;
    std::vector<bool> moved;
    for (std::size_t l = 0; l < next.count; ++l) {
        const DrawListCopy& a = last.lists[l];
        const DrawListCopy& b = next.lists[l];
        if (a.indices != b.indices || a.commands != b.commands ||
            a.vertices.size() != b.vertices.size()) {
            return {};
        }
        if (a.vertices == b.vertices) continue;
        const std::size_t n = b.vertices.size() / sizeof(ImDrawVert);
        moved.assign(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            moved[i] =
                std::memcmp(a.vertices.data() + i * sizeof(ImDrawVert),
                            b.vertices.data() + i * sizeof(ImDrawVert), sizeof(ImDrawVert)) != 0;
        }
        const std::size_t indices = b.indices.size() / sizeof(ImDrawIdx);
        for (const DrawCommand& c : b.commands) {
            if (c.callback != 0) continue;
            for (std::size_t t = 0; t + 3 <= c.elements; t += 3) {
                std::size_t corner[3];
                bool any = false;
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t at = c.index_offset + t + k;
                    if (at >= indices) return {};
                    ImDrawIdx idx;
                    std::memcpy(&idx, b.indices.data() + at * sizeof(ImDrawIdx), sizeof idx);
                    corner[k] = c.vertex_offset + idx;
                    if (corner[k] >= n) return {};
                    any = any || moved[corner[k]];
                }
                if (!any) continue;
                changed = true;
                for (const std::size_t v : corner) {
                    for (const ImVec2 p : {vertex_pos(a.vertices, v), vertex_pos(b.vertices, v)}) {
                        lo_x = std::min(lo_x, p.x);
                        lo_y = std::min(lo_y, p.y);
                        hi_x = std::max(hi_x, p.x);
                        hi_y = std::max(hi_y, p.y);
                    }
                }
            }
        }
    }
    if (!changed || !std::isfinite(lo_x) || !std::isfinite(lo_y) || !std::isfinite(hi_x) ||
        !std::isfinite(hi_y)) {
        return {};
    }
    const auto px = [](float v, float origin, float scale) {
        return static_cast<double>(v - origin) * static_cast<double>(scale);
    };
    PixelBox box{
        static_cast<int>(std::max(
            std::floor(px(lo_x, next.display_pos[0], next.scale[0])) - kChangeMargin, 0.0)),
        static_cast<int>(std::max(
            std::floor(px(lo_y, next.display_pos[1], next.scale[1])) - kChangeMargin, 0.0)),
        static_cast<int>(
            std::min(std::ceil(px(hi_x, next.display_pos[0], next.scale[0])) + kChangeMargin,
                     static_cast<double>(fb_w))),
        static_cast<int>(
            std::min(std::ceil(px(hi_y, next.display_pos[1], next.scale[1])) + kChangeMargin,
                     static_cast<double>(fb_h)))};
    if (empty(box)) return {};
    const long long area = static_cast<long long>(box.x1 - box.x0) * (box.y1 - box.y0);
    if (area * kMostChangedShare > static_cast<long long>(fb_w) * fb_h) return {};
    // Drawn alone, the box must be drawn by every command exactly as in the
    // whole frame: no command's scissor may end inside it.
    for (std::size_t l = 0; l < next.count; ++l) {
        for (const DrawCommand& c : next.lists[l].commands) {
            const PixelBox s = scissor_of(c.clip, next);
            if (!empty(s) && meets(s, box) && !holds(s, box)) return {};
        }
    }
    return box;
}

void clip_to(ImDrawData& data, const PixelBox& box) {
    // Clip rectangles that the renderer's rounding turns into exactly the
    // box: its start a quarter pixel in, its size a tenth of a pixel over.
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const auto point = [](double px, float origin, float s) {
        return static_cast<float>(px / static_cast<double>(s) + static_cast<double>(origin));
    };
    const ImVec4 cut(point(box.x0 + 0.25, pos.x, scale.x), point(box.y0 - 0.4, pos.y, scale.y),
                     point(box.x1 + 0.35, pos.x, scale.x), point(box.y1 - 0.3, pos.y, scale.y));
    const ImVec4 none(cut.x, cut.y, cut.x, cut.y);
    const float fb_h = data.DisplaySize.y * scale.y;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        ImDrawList& list = *data.CmdLists[l];
        for (ImDrawCmd& cmd : list.CmdBuffer) {
            // A callback keeps its clip rectangle: the canvas finds its kept
            // pictures by it, and cuts what it lays on the target to
            // `drawn_box` itself.
            if (cmd.UserCallback != nullptr) continue;
            FramePicture at;
            at.framebuffer = {static_cast<int>(data.DisplaySize.x * scale.x),
                              static_cast<int>(fb_h)};
            at.display_pos = {pos.x, pos.y};
            at.scale = {scale.x, scale.y};
            const PixelBox s =
                scissor_of({cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w}, at);
            cmd.ClipRect = !empty(s) && meets(s, box) ? cut : none;
        }
    }
}

bool same_picture(const FramePicture& last, const FramePicture& next) {
    if (!last.taken || !next.taken || last.unknown_callback || next.unknown_callback) return false;
    if (last.framebuffer != next.framebuffer || last.display_pos != next.display_pos ||
        last.display_size != next.display_size || last.scale != next.scale ||
        last.changes != next.changes || last.count != next.count) {
        return false;
    }
    for (std::size_t i = 0; i < next.count; ++i) {
        if (!(last.lists[i] == next.lists[i])) return false;
    }
    return true;
}

void take_picture(const ImDrawData& data, int width, int height, FramePicture& out) {
    out.taken = true;
    out.framebuffer = {width, height};
    out.display_pos = {data.DisplayPos.x, data.DisplayPos.y};
    out.display_size = {data.DisplaySize.x, data.DisplaySize.y};
    out.scale = {data.FramebufferScale.x, data.FramebufferScale.y};
    out.changes = picture_changes();
    out.unknown_callback = false;
    const std::size_t count =
        data.CmdListsCount > 0 ? static_cast<std::size_t>(data.CmdListsCount) : 0;
    if (out.lists.size() < count) out.lists.resize(count);
    out.count = count;
    const std::uintptr_t canvas = canvas_callback_id();
    const auto reset = reinterpret_cast<std::uintptr_t>(ImDrawCallback_ResetRenderState);
    for (std::size_t l = 0; l < count; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        DrawListCopy& copy = out.lists[l];
        copy_bytes(list.VtxBuffer, copy.vertices);
        copy_bytes(list.IdxBuffer, copy.indices);
        copy.commands.resize(static_cast<std::size_t>(list.CmdBuffer.Size));
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            DrawCommand& d = copy.commands[static_cast<std::size_t>(c)];
            d.clip = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            d.texture = reinterpret_cast<std::uintptr_t>(cmd.TextureId);
            d.vertex_offset = cmd.VtxOffset;
            d.index_offset = cmd.IdxOffset;
            d.elements = cmd.ElemCount;
            d.callback = reinterpret_cast<std::uintptr_t>(cmd.UserCallback);
            d.callback_data = reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData);
            if (d.callback != 0 && d.callback != reset && d.callback != canvas)
                out.unknown_callback = true;
        }
    }
}

void set_drawn_box(std::optional<PixelBox> box) {
    g_drawn_box = box;
}

std::optional<PixelBox> drawn_box() {
    return g_drawn_box;
}

void count_drawn(bool whole) {
    (whole ? g_drawn_whole : g_drawn_in_part).fetch_add(1, std::memory_order_relaxed);
}

DrawnFrames drawn_frames() {
    return {g_drawn_whole.load(std::memory_order_relaxed),
            g_drawn_in_part.load(std::memory_order_relaxed)};
}

void picture_changed() {
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t picture_changes() {
    return g_changes.load(std::memory_order_relaxed);
}

} // namespace zendral_ui::gpu

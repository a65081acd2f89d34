// The picture a frame draws, compared with the last one drawn.
#include "gpu/frame_picture.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace zendral_ui::gpu {

namespace {

std::atomic<std::uint64_t> g_changes{0};
std::atomic<std::uint64_t> g_drawn_whole{0};
std::atomic<std::uint64_t> g_drawn_in_part{0};
std::atomic<std::uint64_t> g_fills_cleared{0};
std::atomic<std::uint64_t> g_rects_as_lines{0};
std::atomic<double> g_frame_ms{0.0};
// Set by the window's loop on its thread only, around the renderer's pass.
std::optional<PixelBox> g_drawn_box;

template <typename T>
void copy_bytes(const ImVector<T>& from, std::vector<std::uint8_t>& to) {
    const std::size_t n = static_cast<std::size_t>(from.Size) * sizeof(T);
    to.resize(n);
    if (n > 0) std::memcpy(to.data(), from.Data, n);
}

// The scissor the renderer sets for a clip rectangle of a picture placed as
// `p`, as it rounds it: the start and the size cut towards zero.
RendererScissor gl_scissor(const std::array<float, 4>& clip, const FramePicture& p) {
    const float x0 = (clip[0] - p.display_pos[0]) * p.scale[0];
    const float y0 = (clip[1] - p.display_pos[1]) * p.scale[1];
    const float x1 = (clip[2] - p.display_pos[0]) * p.scale[0];
    const float y1 = (clip[3] - p.display_pos[1]) * p.scale[1];
    // GL counts rows from below.
    const int bottom = static_cast<int>(static_cast<float>(p.framebuffer[1]) - y1);
    return {{static_cast<int>(x0), bottom, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)},
            x1 > x0 && y1 > y0};
}

// The pixels that scissor covers, rows counted from the top.
PixelBox scissor_of(const std::array<float, 4>& clip, const FramePicture& p) {
    const RendererScissor s = gl_scissor(clip, p);
    if (!s.drawn) return {};
    const int fb_h = p.framebuffer[1];
    const auto [left, bottom, width, height] = s.box;
    return {left, fb_h - bottom - height, left + width, fb_h - bottom};
}

PixelBox scissor_of(const ImVec4& clip, const FramePicture& p) {
    return scissor_of(std::array<float, 4>{clip.x, clip.y, clip.z, clip.w}, p);
}

// Where `data` draws: its framebuffer, origin and scale, all `scissor_of`
// reads of a picture.
FramePicture placement_of(const ImDrawData& data) {
    FramePicture at;
    at.framebuffer = framebuffer_of(data);
    at.display_pos = {data.DisplayPos.x, data.DisplayPos.y};
    at.scale = {data.FramebufferScale.x, data.FramebufferScale.y};
    return at;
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
    const FramePicture at = placement_of(data);
    for (int l = 0; l < data.CmdListsCount; ++l) {
        ImDrawList& list = *data.CmdLists[l];
        for (ImDrawCmd& cmd : list.CmdBuffer) {
            // A callback keeps its clip rectangle: the canvas finds its kept
            // pictures by it, and cuts what it lays on the target to
            // `drawn_box` itself.
            if (cmd.UserCallback != nullptr) continue;
            const PixelBox s = scissor_of(cmd.ClipRect, at);
            cmd.ClipRect = !empty(s) && meets(s, box) ? cut : none;
        }
    }
}

namespace {

// How near a row of pixel centres a fill's edge may come and still be taken
// as lying between rows: the rasteriser holds corners to a 256th of a pixel,
// and the toolkit's projection moves them by far less than that.
constexpr double kNearCentre = 1.0 / 64.0;

// The toolkit's rectangle of one colour in the texel `white_uv` that the six
// indices from `first` of `list` draw (corners a, b, c, d clockwise from the
// top left, triangles a-b-c and a-c-d): its edges in framebuffer pixels
// (left, top, right, bottom) and its colour.
struct ToolkitRect {
    std::array<double, 4> edges{};
    ImU32 col = 0;
};

std::optional<ToolkitRect> toolkit_rect(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first,
                                        const ImVec2& white_uv, const ImDrawData& data) {
    if (std::size_t{cmd.IdxOffset} + first + 6 > static_cast<std::size_t>(list.IdxBuffer.Size))
        return std::nullopt;
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset + first;
    const ImDrawIdx a = idx[0];
    if (idx[1] != a + 1 || idx[2] != a + 2 || idx[3] != a || idx[4] != a + 2 || idx[5] != a + 3)
        return std::nullopt;
    const std::size_t at = std::size_t{cmd.VtxOffset} + a;
    if (at + 4 > static_cast<std::size_t>(list.VtxBuffer.Size)) return std::nullopt;
    const ImDrawVert* v = list.VtxBuffer.Data + at;
    const ImU32 col = v[0].col;
    for (int k = 0; k < 4; ++k) {
        if (v[k].col != col || v[k].uv.x != white_uv.x || v[k].uv.y != white_uv.y)
            return std::nullopt;
    }
    const ImVec2 lo = v[0].pos;
    const ImVec2 hi = v[2].pos;
    if (v[1].pos.x != hi.x || v[1].pos.y != lo.y || v[3].pos.x != lo.x || v[3].pos.y != hi.y)
        return std::nullopt;
    const ImVec2 pos = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    return ToolkitRect{{static_cast<double>(lo.x - pos.x) * scale.x,
                        static_cast<double>(lo.y - pos.y) * scale.y,
                        static_cast<double>(hi.x - pos.x) * scale.x,
                        static_cast<double>(hi.y - pos.y) * scale.y},
                       col};
}

// The pixels a rectangle with these edges sets: those whose centres lie
// inside it. An edge between two rows of centres (on a whole pixel, as a
// panel of whole points has, or at a fraction, as a docked panel of a split
// often has) sets whole rows: the first row whose centre lies past it. An
// edge through the centres is settled by the rasteriser's tie rule (`ties`,
// when it is known), and one within a hair of them by how it rounds the
// corner: none for such a rectangle, which is drawn as it is.
std::optional<PixelBox> pixels_set(const std::array<double, 4>& edges, const EdgeTies* ties) {
    int edge[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const double p = edges[static_cast<std::size_t>(k)];
        if (!(std::abs(p) < 1e7)) return std::nullopt;
        const double from_centre = p - std::floor(p) - 0.5;
        if (from_centre == 0.0 && ties != nullptr) {
            // The pixel whose centre the edge runs through is the
            // rectangle's when the rule takes it for that edge.
            const bool taken = k == 0 ? ties->left : k == 1 ? ties->top : k == 2 ? ties->right
                                                                                  : ties->bottom;
            const int through = static_cast<int>(std::floor(p));
            edge[k] = k < 2 ? (taken ? through : through + 1) : (taken ? through + 1 : through);
            continue;
        }
        if (std::abs(from_centre) < kNearCentre) return std::nullopt;
        edge[k] = static_cast<int>(std::floor(p + 0.5));
    }
    const PixelBox box{edge[0], edge[1], edge[2], edge[3]};
    if (empty(box)) return std::nullopt;
    return box;
}

// The opaque rectangle of one colour that the six indices from `first` of
// `list` draw: the pixels it sets and its colour.
std::optional<SolidFill> solid_rectangle(const ImDrawList& list, const ImDrawCmd& cmd,
                                         unsigned first, const ImVec2& white_uv,
                                         const ImDrawData& data) {
    const std::optional<ToolkitRect> r = toolkit_rect(list, cmd, first, white_uv, data);
    if (!r || (r->col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return std::nullopt;
    const std::optional<PixelBox> box = pixels_set(r->edges, nullptr);
    if (!box) return std::nullopt;
    SolidFill fill;
    fill.box = *box;
    fill.rgb = {static_cast<std::uint8_t>((r->col >> IM_COL32_R_SHIFT) & 0xFF),
                static_cast<std::uint8_t>((r->col >> IM_COL32_G_SHIFT) & 0xFF),
                static_cast<std::uint8_t>((r->col >> IM_COL32_B_SHIFT) & 0xFF)};
    return fill;
}

// The one row or column of pixels that the rectangle from `first` sets,
// when it sets one and is seen at all.
std::optional<PixelBox> pixel_rect(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first,
                                   const ImVec2& white_uv, const ImDrawData& data,
                                   const EdgeTies& ties) {
    const std::optional<ToolkitRect> r = toolkit_rect(list, cmd, first, white_uv, data);
    if (!r || (r->col & IM_COL32_A_MASK) == 0) return std::nullopt;
    const std::optional<PixelBox> box = pixels_set(r->edges, &ties);
    if (!box || (box->x1 - box->x0 != 1 && box->y1 - box->y0 != 1)) return std::nullopt;
    return box;
}

PixelBox common(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
            std::min(a.y1, b.y1)};
}

// Keeps the command's indices [from, to) as a command of their own, drawn as
// they were.
void keep_part(ImVector<ImDrawCmd>& out, const ImDrawCmd& cmd, unsigned from, unsigned to) {
    if (to <= from) return;
    ImDrawCmd part = cmd;
    part.IdxOffset = cmd.IdxOffset + from;
    part.ElemCount = to - from;
    out.push_back(part);
}

// Whether the command draws at least `least` indices of the list in the
// atlas (`white_texture`), all of them within the list.
bool drawn_from_atlas(const ImDrawList& list, const ImDrawCmd& cmd, std::uintptr_t white_texture,
                      std::size_t least) {
    return cmd.UserCallback == nullptr &&
           reinterpret_cast<std::uintptr_t>(cmd.TextureId) == white_texture &&
           cmd.ElemCount >= least &&
           static_cast<std::size_t>(cmd.IdxOffset) + cmd.ElemCount <=
               static_cast<std::size_t>(list.IdxBuffer.Size);
}

// Builds each list's commands again from what `rewrite(list, cmd, out)` puts
// in `out` for each command, which returns whether it changed that command;
// a list whose commands all stay keeps them.
template <typename Rewrite>
void rewrite_commands(ImDrawData& data, Rewrite&& rewrite) {
    ImVector<ImDrawCmd> out;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        ImDrawList& list = *data.CmdLists[l];
        bool split = false;
        out.resize(0);
        for (const ImDrawCmd& cmd : list.CmdBuffer) split = rewrite(list, cmd, out) || split;
        if (split) list.CmdBuffer.swap(out);
    }
}

} // namespace

void fills_as_clears(ImDrawData& data, std::uintptr_t white_texture, std::array<float, 2> white_uv,
                     void (*clear)(const ImDrawList*, const ImDrawCmd*), std::size_t min_pixels) {
    if (min_pixels == 0 || clear == nullptr) return;
    const ImVec2 uv(white_uv[0], white_uv[1]);
    const FramePicture at = placement_of(data);
    const PixelBox frame{0, 0, at.framebuffer[0], at.framebuffer[1]};
    rewrite_commands(data, [&](const ImDrawList& list, const ImDrawCmd& cmd,
                               ImVector<ImDrawCmd>& out) {
        if (!drawn_from_atlas(list, cmd, white_texture, 6)) {
            out.push_back(cmd);
            return false;
        }
        bool split = false;
        const PixelBox scissor = common(scissor_of(cmd.ClipRect, at), frame);
        // The triangles from `from` on are still to be drawn as they are.
        unsigned from = 0;
        for (unsigned t = 0; t + 6 <= cmd.ElemCount; t += 3) {
            const std::optional<SolidFill> fill = solid_rectangle(list, cmd, t, uv, data);
            if (!fill) continue;
            const PixelBox shown = common(fill->box, scissor);
            if (empty(shown) ||
                static_cast<std::size_t>(shown.x1 - shown.x0) *
                        static_cast<std::size_t>(shown.y1 - shown.y0) <
                    min_pixels) {
                continue;
            }
            keep_part(out, cmd, from, t);
            ImDrawCmd cleared = cmd;
            cleared.ClipRect = ImVec4(static_cast<float>(shown.x0), static_cast<float>(shown.y0),
                                      static_cast<float>(shown.x1), static_cast<float>(shown.y1));
            cleared.ElemCount = 0;
            cleared.UserCallback = clear;
            cleared.UserCallbackData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                (std::uint32_t{fill->rgb[0]} << 16) | (std::uint32_t{fill->rgb[1]} << 8) |
                fill->rgb[2]));
            out.push_back(cleared);
            g_fills_cleared.fetch_add(1, std::memory_order_relaxed);
            from = t + 6;
            t += 3; // the loop's step passes the rectangle's second triangle
            split = true;
        }
        keep_part(out, cmd, from, cmd.ElemCount);
        return split;
    });
}

void pixel_rects_as_lines(ImDrawData& data, std::uintptr_t white_texture,
                          std::array<float, 2> white_uv,
                          const EdgeTies& ties, void (*lines)(const ImDrawList*, const ImDrawCmd*),
                          void* lines_data, std::size_t min_run) {
    if (min_run == 0 || lines == nullptr) return;
    const ImVec2 uv(white_uv[0], white_uv[1]);
    rewrite_commands(data, [&](const ImDrawList& list, const ImDrawCmd& cmd,
                               ImVector<ImDrawCmd>& out) {
        if (!drawn_from_atlas(list, cmd, white_texture, 6 * min_run) ||
            !(cmd.ClipRect.z > cmd.ClipRect.x && cmd.ClipRect.w > cmd.ClipRect.y)) {
            out.push_back(cmd);
            return false;
        }
        bool split = false;
        // The triangles from `from` on are still to be drawn as they are;
        // a run of one-pixel rectangles begins at `run`.
        unsigned from = 0;
        const auto end_run = [&](unsigned run, unsigned end) {
            if ((end - run) / 6 < min_run) return;
            keep_part(out, cmd, from, run);
            // The callback reads the rectangles its indices name.
            ImDrawCmd drawn = cmd;
            drawn.IdxOffset = cmd.IdxOffset + run;
            drawn.ElemCount = end - run;
            drawn.UserCallback = lines;
            drawn.UserCallbackData = lines_data;
            out.push_back(drawn);
            g_rects_as_lines.fetch_add((end - run) / 6, std::memory_order_relaxed);
            from = end;
            split = true;
        };
        unsigned t = 0;
        while (t + 6 <= cmd.ElemCount) {
            const unsigned run = t;
            while (t + 6 <= cmd.ElemCount && pixel_rect(list, cmd, t, uv, data, ties)) t += 6;
            if (t == run) {
                t += 3; // no rectangle starts here: try the next triangle
                continue;
            }
            end_run(run, t);
        }
        keep_part(out, cmd, from, cmd.ElemCount);
        return split;
    });
}

void pixel_lines_of(const ImDrawData& data, const ImDrawList& list, const ImDrawCmd& cmd,
                    const EdgeTies& ties, std::vector<PixelLine>& out) {
    out.clear();
    const int fb_h = framebuffer_of(data)[1];
    for (unsigned t = 0; t + 6 <= cmd.ElemCount; t += 6) {
        // Read as the pass read them; the texel is the one the first corner
        // names, which the pass found to be the white one.
        const std::size_t first = std::size_t{cmd.IdxOffset} + t;
        if (first >= static_cast<std::size_t>(list.IdxBuffer.Size)) break;
        const std::size_t corner = std::size_t{cmd.VtxOffset} + list.IdxBuffer.Data[first];
        if (corner >= static_cast<std::size_t>(list.VtxBuffer.Size)) continue;
        const std::optional<ToolkitRect> r =
            toolkit_rect(list, cmd, t, list.VtxBuffer.Data[corner].uv, data);
        if (!r) continue;
        const std::optional<PixelBox> box = pixels_set(r->edges, &ties);
        if (!box) continue;
        // GL counts rows from the bottom. By the diamond-exit rule a line
        // sets the pixel its start lies in and not the one its end lies in:
        // starting and ending a quarter pixel past the first and past the
        // last pixel's near edge, it sets exactly the rectangle's pixels.
        const float bottom = static_cast<float>(fb_h - box->y1);
        const float top = static_cast<float>(fb_h - box->y0);
        PixelLine line;
        line.col = r->col;
        if (box->x1 - box->x0 == 1) {
            const float x = static_cast<float>(box->x0) + 0.5f;
            line.ends = {x, bottom + 0.25f, x, top + 0.25f};
        } else {
            const float y = bottom + 0.5f;
            line.ends = {static_cast<float>(box->x0) + 0.25f, y,
                         static_cast<float>(box->x1) + 0.25f, y};
        }
        out.push_back(line);
    }
}

std::uint64_t rects_drawn_as_lines() {
    return g_rects_as_lines.load(std::memory_order_relaxed);
}

namespace {

// `box` less the pixels of `covers`, as rectangles that do not overlap; none
// when `covers` take all of it, and `box` itself when the rest would be cut
// into more than `most` rectangles (a few large clears are cheaper than
// many slivers).
std::vector<PixelBox> uncovered(const PixelBox& box, const std::vector<PixelBox>& covers,
                                std::size_t most) {
    std::vector<PixelBox> rest{box};
    std::vector<PixelBox> next;
    for (const PixelBox& c : covers) {
        next.clear();
        for (const PixelBox& r : rest) {
            const PixelBox in = common(r, c);
            if (empty(in)) {
                next.push_back(r);
                continue;
            }
            // The bands above and below the cover, then left and right of it.
            if (r.y0 < in.y0) next.push_back({r.x0, r.y0, r.x1, in.y0});
            if (in.y1 < r.y1) next.push_back({r.x0, in.y1, r.x1, r.y1});
            if (r.x0 < in.x0) next.push_back({r.x0, in.y0, in.x0, in.y1});
            if (in.x1 < r.x1) next.push_back({in.x1, in.y0, r.x1, in.y1});
        }
        if (next.size() > most) return {box};
        rest.swap(next);
        if (rest.empty()) break;
    }
    return rest;
}

} // namespace

void leave_out_covered_clears(ImDrawData& data, void (*clear)(const ImDrawList*, const ImDrawCmd*)) {
    if (clear == nullptr) return;
    // The clears of the frame, last first: each one's pixels that a later
    // clear sets again are left out of it. Whatever is drawn between the two
    // over those pixels is set again too, so nothing shown changes.
    struct Place {
        int list = 0;
        int cmd = 0;
    };
    std::vector<Place> clears;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (int c = 0; c < list.CmdBuffer.Size; ++c)
            if (list.CmdBuffer[c].UserCallback == clear) clears.push_back({l, c});
    }
    if (clears.size() < 2) return;
    constexpr std::size_t kMostPieces = 8;
    std::vector<PixelBox> covers;
    // For each list, what its clears become: (command, pieces), in order.
    std::vector<std::vector<std::pair<int, std::vector<PixelBox>>>> changes(
        static_cast<std::size_t>(data.CmdListsCount));
    for (auto at = clears.rbegin(); at != clears.rend(); ++at) {
        const PixelBox box = fill_of(data.CmdLists[at->list]->CmdBuffer[at->cmd]).box;
        std::vector<PixelBox> pieces = uncovered(box, covers, kMostPieces);
        if (pieces.size() != 1 || pieces.front() != box)
            changes[static_cast<std::size_t>(at->list)].emplace_back(at->cmd, std::move(pieces));
        covers.push_back(box);
    }
    ImVector<ImDrawCmd> out;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        auto& mine = changes[static_cast<std::size_t>(l)];
        if (mine.empty()) continue;
        std::reverse(mine.begin(), mine.end()); // gathered last first
        ImDrawList& list = *data.CmdLists[l];
        out.resize(0);
        std::size_t next = 0;
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            if (next >= mine.size() || mine[next].first != c) {
                out.push_back(cmd);
                continue;
            }
            for (const PixelBox& piece : mine[next].second) {
                ImDrawCmd part = cmd;
                part.ClipRect = ImVec4(static_cast<float>(piece.x0), static_cast<float>(piece.y0),
                                       static_cast<float>(piece.x1), static_cast<float>(piece.y1));
                out.push_back(part);
            }
            ++next;
        }
        list.CmdBuffer.swap(out);
    }
}

namespace {

// The pixels a command may set: a clear's own; a drawn command's triangles'
// bounds within its scissor, while `budget` indices are left to read (its
// whole scissor after); any other callback its whole scissor. None for the
// renderer's state reset, which draws nothing.
PixelBox footprint(const ImDrawList& list, const ImDrawCmd& cmd, const FramePicture& at,
                   void (*clear)(const ImDrawList*, const ImDrawCmd*), std::size_t& budget) {
    if (cmd.UserCallback == clear) return fill_of(cmd).box;
    if (cmd.UserCallback == ImDrawCallback_ResetRenderState) return {};
    const PixelBox scissor = scissor_of(cmd.ClipRect, at);
    if (cmd.UserCallback != nullptr || cmd.ElemCount > budget) return scissor;
    budget -= cmd.ElemCount;
    const std::size_t end = std::size_t{cmd.IdxOffset} + cmd.ElemCount;
    if (end > static_cast<std::size_t>(list.IdxBuffer.Size)) return scissor;
    float lo[2] = {FLT_MAX, FLT_MAX};
    float hi[2] = {-FLT_MAX, -FLT_MAX};
    for (std::size_t i = cmd.IdxOffset; i < end; ++i) {
        const std::size_t v = std::size_t{cmd.VtxOffset} + list.IdxBuffer[static_cast<int>(i)];
        if (v >= static_cast<std::size_t>(list.VtxBuffer.Size)) return scissor;
        const ImVec2 q = list.VtxBuffer[static_cast<int>(v)].pos;
        lo[0] = std::min(lo[0], q.x);
        lo[1] = std::min(lo[1], q.y);
        hi[0] = std::max(hi[0], q.x);
        hi[1] = std::max(hi[1], q.y);
    }
    if (!(lo[0] <= hi[0]) || !(lo[1] <= hi[1])) return {};
    // Whole pixels around the triangles, a pixel wider each way.
    const auto px = [&](float v, int axis) {
        return static_cast<double>(v - at.display_pos[axis]) * at.scale[axis];
    };
    const double b[4] = {std::floor(px(lo[0], 0)) - 1.0, std::floor(px(lo[1], 1)) - 1.0,
                         std::ceil(px(hi[0], 0)) + 1.0, std::ceil(px(hi[1], 1)) + 1.0};
    for (const double v : b)
        if (!(std::abs(v) < 1e7)) return scissor;
    return common(scissor, {static_cast<int>(b[0]), static_cast<int>(b[1]), static_cast<int>(b[2]),
                            static_cast<int>(b[3])});
}

} // namespace

std::array<std::uint8_t, 3> take_first_clear(ImDrawData& data,
                                             void (*clear)(const ImDrawList*, const ImDrawCmd*),
                                             const PixelBox& frame) {
    constexpr std::array<std::uint8_t, 3> kBlack{0, 0, 0};
    if (clear == nullptr || empty(frame)) return kBlack;
    const FramePicture at = placement_of(data);
    struct Candidate {
        int list = 0;
        int cmd = 0;
        SolidFill fill;
    };
    // Where the last clear is: what comes after it is under none.
    int last_list = -1;
    int last_cmd = -1;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            if (list.CmdBuffer[c].UserCallback != clear) continue;
            last_list = l;
            last_cmd = c;
        }
    }
    // The clears with nothing set under them before, in the frame's order,
    // and the boxes of every clear. The triangles of a frame's commands are
    // read up to a bound: a large drawing painted by the toolkit counts as
    // its scissor.
    std::size_t budget = std::size_t{1} << 16;
    std::vector<Candidate> free_clears;
    std::vector<PixelBox> cleared;
    std::vector<PixelBox> touched;
    for (int l = 0; l <= last_list; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        const int end = l == last_list ? last_cmd + 1 : list.CmdBuffer.Size;
        for (int c = 0; c < end; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            const PixelBox box = common(footprint(list, cmd, at, clear, budget), frame);
            if (cmd.UserCallback == clear && !empty(box)) {
                cleared.push_back(box);
                const bool under = std::any_of(touched.begin(), touched.end(),
                                               [&](const PixelBox& t) { return meets(t, box); });
                if (!under) free_clears.push_back({l, c, fill_of(cmd)});
            }
            if (!empty(box)) touched.push_back(box);
        }
    }
    // The first clear's colour must show nowhere but where those clears are:
    // every pixel of the frame is set again by a clear.
    constexpr std::size_t kMostPieces = 4096;
    if (free_clears.empty() || !uncovered(frame, cleared, kMostPieces).empty()) return kBlack;
    // The colour those clears set over the most pixels.
    std::vector<std::pair<std::array<std::uint8_t, 3>, long long>> areas;
    for (const Candidate& k : free_clears) {
        const PixelBox b = common(k.fill.box, frame);
        const long long area = static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
        const auto it = std::find_if(areas.begin(), areas.end(),
                                     [&](const auto& a) { return a.first == k.fill.rgb; });
        if (it == areas.end()) {
            areas.emplace_back(k.fill.rgb, area);
        } else {
            it->second += area;
        }
    }
    const std::array<std::uint8_t, 3> colour =
        std::max_element(areas.begin(), areas.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    // Left out, last first so that the places of the others hold.
    for (auto k = free_clears.rbegin(); k != free_clears.rend(); ++k) {
        if (k->fill.rgb != colour) continue;
        ImVector<ImDrawCmd>& cmds = data.CmdLists[k->list]->CmdBuffer;
        cmds.erase(cmds.begin() + k->cmd);
    }
    return colour;
}

SolidFill fill_of(const ImDrawCmd& cmd) {
    const auto rgb = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
    return {{static_cast<int>(cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.y),
             static_cast<int>(cmd.ClipRect.z), static_cast<int>(cmd.ClipRect.w)},
            {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
             static_cast<std::uint8_t>(rgb)}};
}

std::uint64_t fills_cleared() {
    return g_fills_cleared.load(std::memory_order_relaxed);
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

std::array<int, 2> framebuffer_of(const ImDrawData& data) {
    return {static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x),
            static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y)};
}

RendererScissor renderer_scissor(const ImDrawData& data, const ImVec4& clip) {
    return gl_scissor({clip.x, clip.y, clip.z, clip.w}, placement_of(data));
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

void count_frame_ms(double ms) {
    g_frame_ms.store(ms, std::memory_order_relaxed);
}

double frame_ms() {
    return g_frame_ms.load(std::memory_order_relaxed);
}

void picture_changed() {
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t picture_changes() {
    return g_changes.load(std::memory_order_relaxed);
}

} // namespace zendral_ui::gpu

// The canvas's own GL drawing: mesh buffers, the shader and its pipeline
// state sets, the layer slots and the paint callback that the toolkit's
// renderer calls inside its frame.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/frame_picture.hpp"
#include "gpu/gl_program.hpp"
#include "zendral_base/log.hpp"
#include "zendral_ui/gpu/gpu_canvas.hpp"
#include "zendral_ui/gpu/gpu_faults.hpp"
#include "zendral_ui/gpu/gpu_line_picture.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::gpu {

namespace {

// Which GL context buffers belong to: raised whenever the pipelines are
// installed into a (possibly new) context, so that a buffer of an ended
// context is never deleted by name in another one.
std::atomic<std::uint64_t> g_context{1};

// The installed pipelines, whose paint the window asks about before it
// draws a frame. Only the interface thread makes and drops them.
std::vector<Resources*> g_installed;

bool context_alive(std::uint64_t context) {
    return context == g_context.load() && SDL_GL_GetCurrentContext() != nullptr;
}

// Reports every pending GL error; true when there was one.
bool check_gl(GpuFaults* faults, const char* what) {
    bool any = false;
    for (int i = 0; i < 16; ++i) { // a lost context may report errors forever
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        any = true;
        if (faults != nullptr) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e));
            faults->error(std::string("GL error ") + code + " in " + what);
        }
    }
    return any;
}

std::vector<Batch> upload_list(std::vector<std::uint8_t>& bytes, std::size_t stride,
                               GpuFaults* faults, const char* label) {
    std::vector<Batch> out;
    for (const Chunk& c : batch_chunks(bytes.size(), stride)) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::size_t{c.count} * stride),
                     bytes.data() + c.offset, GL_STATIC_DRAW);
        out.push_back(Batch{Buffer(name, g_context.load()), c.count});
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    check_gl(faults, label);
    // Uploaded meshes keep no CPU copy.
    std::vector<std::uint8_t>().swap(bytes);
    return out;
}

} // namespace

Buffer& Buffer::operator=(Buffer&& o) noexcept {
    if (this != &o) {
        Buffer old(std::move(*this));
        name_ = o.name_;
        context_ = o.context_;
        o.name_ = 0;
    }
    return *this;
}

Buffer::~Buffer() {
    if (name_ != 0 && context_alive(context_)) {
        const GLuint n = name_;
        glDeleteBuffers(1, &n);
    }
}

void MeshData::upload_now(GpuFaults* faults) {
    Uploaded u;
    u.lines = upload_list(lines, kLineStride, faults, "cad_lines");
    u.fills = upload_list(fills, kLineStride, faults, "cad_fills");
    u.quads = upload_list(quads, kQuadStride, faults, "cad_quads");
    uploaded = std::move(u);
}

void MeshSlot::put(MeshData m) {
    const std::lock_guard lock(mutex);
    mesh = std::move(m);
}

// --- Pipelines ---

namespace {

constexpr const char* kLog = "zendral_ui::gpu";

// The shared part of both vertex stages and the fragment stage: the view
// uniform and the mapping from mesh coordinates to device pixels (y down)
// and on to clip space.
constexpr const char* kCommon = R"(#version 330 core
layout(std140) uniform View {
    vec4 a; // offset x, offset y, device pixels per world unit, linear output
    vec4 b; // canvas centre x, y in device pixels, target width, height
    vec4 c; // pixels per point, dash period in points
    vec4 d; // linear transform a, b, c, d
    vec4 e; // translation x, y
} view;
)";

constexpr const char* kVertexCommon = R"(
out vec4 v_color;
out float v_dash;

vec2 device_pixels(vec2 p) {
    vec2 q = vec2(view.d.x * p.x + view.d.z * p.y, view.d.y * p.x + view.d.w * p.y) + view.e.xy;
    vec2 w = (q + view.a.xy) * view.a.z;
    return vec2(view.b.x + w.x, view.b.y - w.y);
}

vec4 clip_space(vec2 px) {
    return vec4(px.x / view.b.z * 2.0 - 1.0, 1.0 - px.y / view.b.w * 2.0, 0.0, 1.0);
}

// Colours arrive premultiplied and sRGB-encoded; an sRGB target encodes
// what it is given, so it must be given linear colour.
vec4 output_color(vec4 c) {
    if (view.a.w <= 0.5) return c;
    vec3 s = c.rgb / max(c.a, 0.0001);
    vec3 lin = mix(pow((s + 0.055) / 1.055, vec3(2.4)), s / 12.92, lessThanEqual(s, vec3(0.04045)));
    return vec4(lin * c.a, c.a);
}
)";

constexpr const char* kLineVertex = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
void main() {
    gl_Position = clip_space(device_pixels(position));
    v_color = output_color(color);
    v_dash = 0.0;
}
)";

// Six vertices per instance (triangles 0-1-2 and 3-4-5) widen a segment to a
// quad that reaches half a width beyond both ends.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec2 start_point;
layout(location = 1) in vec2 end_point;
layout(location = 2) in vec4 color;
layout(location = 3) in float width;
layout(location = 4) in float start_distance;
void main() {
    vec2 pa = device_pixels(start_point);
    vec2 pb = device_pixels(end_point);
    vec2 d = pb - pa;
    float len = length(d);
    vec2 dir = len > 0.0001 ? d / len : vec2(1.0, 0.0);
    vec2 n = vec2(-dir.y, dir.x);
    float hw = 0.5 * width * view.c.x;
    int i = gl_VertexID;
    float t = (i == 1 || i == 4 || i == 5) ? 1.0 : 0.0;
    float s = (i == 2 || i == 3 || i == 5) ? 1.0 : -1.0;
    vec2 p = mix(pa - dir * hw, pb + dir * hw, t) + n * hw * s;
    gl_Position = clip_space(p);
    v_color = output_color(color);
    v_dash = start_distance * view.a.z + mix(-hw, len + hw, t);
}
)";

// Dashes: 60 % of each period drawn, 40 % left open.
constexpr const char* kFragment = R"(
in vec4 v_color;
in float v_dash;
out vec4 frag_color;
void main() {
    if (view.c.y > 0.0 && fract(v_dash / (view.c.y * view.c.x)) > 0.6) discard;
    frag_color = v_color;
}
)";

// The canvas's programs as their faults name them.
constexpr std::string_view kShader = "the canvas shader";

GLuint link(const char* vertex_body, std::string& error) {
    const GLuint prog = link_program(std::string(kCommon) + kVertexCommon + vertex_body,
                                     std::string(kCommon) + kFragment, kShader, error);
    if (prog == 0) return 0;
    const GLuint block = glGetUniformBlockIndex(prog, "View");
    if (block == GL_INVALID_INDEX) {
        error = "the canvas shader has no view block";
        glDeleteProgram(prog);
        return 0;
    }
    glUniformBlockBinding(prog, block, 0);
    return prog;
}

// The seven pipelines as GL state sets over two programs.
enum class Stencil : std::uint8_t { Unused, Invert, Equal };
struct Pipeline {
    const char* label;
    bool quads;   // the quad program over instances, else the line program
    GLenum mode;  // topology of the line program
    Stencil stencil;
    bool color;   // writes colour
};
constexpr Pipeline kLines{"cad_lines", false, GL_LINES, Stencil::Unused, true};
constexpr Pipeline kFills{"cad_fills", false, GL_TRIANGLES, Stencil::Unused, true};
constexpr Pipeline kQuads{"cad_quads", true, GL_TRIANGLES, Stencil::Unused, true};
constexpr Pipeline kClipMask{"cad_clip_mask", false, GL_TRIANGLES, Stencil::Invert, false};
constexpr Pipeline kClipLines{"cad_clip_lines", false, GL_LINES, Stencil::Equal, true};
constexpr Pipeline kClipFills{"cad_clip_fills", false, GL_TRIANGLES, Stencil::Equal, true};
constexpr Pipeline kClipQuads{"cad_clip_quads", true, GL_TRIANGLES, Stencil::Equal, true};

void apply(const Resources& res, const Pipeline& p) {
    glUseProgram(p.quads ? res.quad_program : res.line_program);
    glBindVertexArray(p.quads ? res.quad_vao : res.line_vao);
    switch (p.stencil) {
    case Stencil::Unused:
        glDisable(GL_STENCIL_TEST);
        break;
    case Stencil::Invert: // bit 0 flips per covered fragment: even-odd inside
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        glStencilMask(1);
        break;
    case Stencil::Equal:
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0);
        break;
    }
    const GLboolean c = p.color ? GL_TRUE : GL_FALSE;
    glColorMask(c, c, c, c);
}

// Points the bound vertex array at a batch's buffer from element `first`.
void bind_batch(const Batch& b, bool quads, std::size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, b.buffer.name());
    if (quads) {
        const std::size_t base = first * kQuadStride;
        const auto at = [base](std::size_t off) {
            return reinterpret_cast<const void*>(base + off);
        };
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kQuadStride, at(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kQuadStride, at(8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kQuadStride, at(16));
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, kQuadStride, at(20));
        glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, kQuadStride, at(24));
    } else {
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kLineStride, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kLineStride,
                              reinterpret_cast<const void*>(std::size_t{8}));
    }
}

// Whether the quad program is there, linked on the first call. Without it
// the wide lines and points are left out, and the reason is reported.
bool quads_ready(Resources& res) {
    if (!res.quad_tried) {
        res.quad_tried = true;
        std::string error;
        res.quad_program = link(kQuadVertex, error);
        if (res.quad_program == 0 && res.faults) res.faults->error(error);
    }
    return res.quad_program != 0;
}

// Waits until everything drawn so far is rasterised.
void finish(Resources& res) {
    glFinish();
    res.unfinished = 0;
}

// Draws elements [from, to) of one kind; element numbers run on through
// the batches, so the range is one draw per batch it touches.
void draw_range(Resources& res, const Pipeline& p, const std::vector<Batch>& batches,
                std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    if (p.quads && !quads_ready(res)) return;
    apply(res, p);
    std::uint64_t base = 0;
    for (const Batch& b : batches) {
        const std::uint64_t lo = std::max(from, base);
        const std::uint64_t hi = std::min(to, base + b.count);
        base += b.count;
        if (lo >= hi) continue;
        // Pieces end on a multiple of 6 elements, so none splits a segment or
        // a triangle.
        const std::uint64_t piece =
            res.finish_every > 0 ? std::max<std::uint64_t>(res.finish_every / 6 * 6, 6) : hi - lo;
        for (std::uint64_t at = lo; at < hi; at += piece) {
            const std::uint64_t end = std::min(hi, at + piece);
            if (res.finish_every > 0 && res.unfinished > 0 &&
                res.unfinished + (end - at) > res.finish_every) {
                finish(res);
            }
            if (p.quads) {
                bind_batch(b, true, at - (base - b.count));
                glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(end - at));
            } else {
                bind_batch(b, false, 0);
                glDrawArrays(p.mode, static_cast<GLint>(at - (base - b.count)),
                             static_cast<GLsizei>(end - at));
            }
            ++res.draw_calls;
            res.unfinished += end - at;
        }
    }
}

std::uint64_t total(const std::vector<Batch>& batches) {
    std::uint64_t n = 0;
    for (const Batch& b : batches) n += b.count;
    return n;
}

// Draws a layer into the bound picture on from where `at` stands, in the
// order the whole draw takes (the cut segments, in each the fills, lines and
// quads): everything, or with `spread` pieces until this frame's share is
// used, one piece at least, sized by the layer's own recent pace `pace`
// (0 until measured: the frame's pace then). True when the layer is drawn
// whole.
bool draw_on(Resources& res, const Layer& l, Resources::Picture::Progress& at, bool spread,
             double& pace) {
    std::vector<Cut> ends = l.cuts;
    ends.push_back(Cut{static_cast<std::uint32_t>(total(l.fills)),
                       static_cast<std::uint32_t>(total(l.lines)),
                       static_cast<std::uint32_t>(total(l.quads))});
    const std::uint64_t layer_elements =
        std::uint64_t{ends.back().fills} + ends.back().lines + ends.back().quads;
    bool drew = false;
    while (at.segment < ends.size()) {
        const Cut& to = ends[at.segment];
        const Pipeline* p = nullptr;
        const std::vector<Batch>* batches = nullptr;
        std::uint32_t* drawn = nullptr;
        std::uint32_t upto = 0;
        if (at.drawn.fills < to.fills) {
            p = &kFills;
            batches = &l.fills;
            drawn = &at.drawn.fills;
            upto = to.fills;
        } else if (at.drawn.lines < to.lines) {
            p = &kLines;
            batches = &l.lines;
            drawn = &at.drawn.lines;
            upto = to.lines;
        } else if (at.drawn.quads < to.quads) {
            p = &kQuads;
            batches = &l.quads;
            drawn = &at.drawn.quads;
            upto = to.quads;
        } else {
            ++at.segment;
            continue;
        }
        std::uint64_t n = upto - *drawn;
        if (spread) {
            constexpr double kBeforeDrawingMs = 10.0;
            const double late =
                std::clamp(res.frame_before_ms - kBeforeDrawingMs, 0.0, res.frame_budget_ms / 2);
            const double left_ms =
                res.frame_budget_ms - late - res.frame_spent_ms - res.frame_uploaded_ms;
            // A layer of up to twice a frame's share of elements is drawn
            // in one frame when the time left allows: cut at the share, a
            // small drawing's picture took a second frame for its last few
            // elements.
            const std::uint64_t share =
                layer_elements <= 2 * res.frame_elements ? 2 * res.frame_elements
                                                         : res.frame_elements;
            const std::uint64_t left = share > res.frame_drawn ? share - res.frame_drawn : 0;
            // One piece at least each time, so that every picture gets whole;
            // none in a frame whose uploads alone took its share, unless the
            // frame before drew none either.
            const bool may_stop = drew || (res.frame_uploads > 0 &&
                                           res.frame_uploaded_ms >= res.frame_budget_ms &&
                                           res.drew_last_frame);
            if (may_stop && (left_ms <= 0.0 || left < 6)) {
                res.frame_stopped_early = !drew;
                return false;
            }
            // As many as the time left takes at the recent pace, in whole
            // multiples of 6 so that no piece splits a segment or a triangle.
            const double per = pace > 0.0 ? pace : res.element_ms;
            const double fit = std::max(left_ms, 0.0) / std::max(per, 1e-9);
            std::uint64_t piece =
                fit < static_cast<double>(left) ? static_cast<std::uint64_t>(fit) : left;
            // On a busy machine the rasterising threads get little time: a
            // few hundred elements can take a frame's share, and sized by
            // time alone the pieces shrink until a picture takes hundreds of
            // frames, the window redrawing all the while. The frame's first
            // piece is therefore at least a 64th of the layer (within the
            // frame's cap), so that every picture gets whole within some 64
            // frames however slow; not in a frame that sent a mesh, which
            // has taken in a new list and done enough already, nor after
            // another layer's pieces, which had the frame's share.
            if (!drew && res.frame_uploads == 0 && res.frame_drawn == 0)
                piece = std::max(piece, std::min(layer_elements / 64, left));
            piece = std::max<std::uint64_t>(piece / 6 * 6, 6);
            n = std::min(n, piece);
        }
        const auto start = std::chrono::steady_clock::now();
        draw_range(res, *p, *batches, *drawn, *drawn + n);
        if (spread) {
            finish(res); // the piece's time is the time until it is in the picture
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
            res.frame_spent_ms += ms;
            res.frame_drawn += n;
            // Tiny pieces time mostly the finish, not the elements; but one
            // that took less time an element than the pace says shows the
            // pace too slow (a machine no longer busy), or pieces sized by a
            // slow pace would stay tiny.
            const double now = ms / static_cast<double>(n);
            if (n >= 600 || now < res.element_ms) res.element_ms = 0.5 * res.element_ms + 0.5 * now;
            if (pace <= 0.0)
                pace = now;
            else if (n >= 600 || now < pace)
                pace = 0.5 * pace + 0.5 * now;
        }
        *drawn += static_cast<std::uint32_t>(n);
        drew = true;
    }
    return true;
}

bool from_this_context(const MeshData& m) {
    if (!m.uploaded) return true;
    for (const auto* list : {&m.uploaded->lines, &m.uploaded->fills, &m.uploaded->quads}) {
        for (const Batch& b : *list) {
            if (b.buffer.context() != g_context.load()) return false;
        }
    }
    return true;
}

// Sends a mesh's bytes to GL, its time counted with the frame's: with the
// rasteriser on the processor, sending a million lines takes as long as a
// frame's share of drawing.
void upload(Resources& res, MeshData& mesh) {
    const auto start = std::chrono::steady_clock::now();
    mesh.upload_now(res.faults.get());
    ++res.uploads;
    ++res.frame_uploads;
    res.frame_uploaded_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
}

// Uploads the mesh a layer holds on the processor, if any.
void send_waiting(Resources& res, Layer& layer) {
    if (!layer.waiting) return;
    upload(res, *layer.waiting);
    layer.lines = std::move(layer.waiting->uploaded->lines);
    layer.fills = std::move(layer.waiting->uploaded->fills);
    layer.quads = std::move(layer.waiting->uploaded->quads);
    layer.cuts = std::move(layer.waiting->cuts);
    layer.waiting.reset();
}

// The elements a layer draws, uploaded or not.
std::uint64_t elements_of(const Layer& layer) {
    if (layer.waiting) {
        const MeshData& m = *layer.waiting;
        return (m.fills.size() + m.lines.size()) / kLineStride + m.quads.size() / kQuadStride;
    }
    return total(layer.fills) + total(layer.lines) + total(layer.quads);
}

// Takes a waiting mesh into the layer when the layer holds another one;
// `before_upload`, when given, sees a mesh that is still on the processor
// before its bytes go to GL, and keeps it there (until the layer is first
// drawn) by answering true.
void take_pending(Resources& res, Layer& layer, const std::shared_ptr<MeshSlot>& pending,
                  std::uint64_t key,
                  const std::function<bool(const MeshData&)>& before_upload = nullptr) {
    if (layer.valid && layer.key == key) return;
    if (!pending) return;
    std::optional<MeshData> mesh;
    {
        const std::lock_guard lock(pending->mutex);
        mesh.swap(pending->mesh);
    }
    if (!mesh || !from_this_context(*mesh)) return;
    layer.waiting.reset();
    if (!mesh->uploaded) {
        if (before_upload && before_upload(*mesh)) {
            layer.lines.clear();
            layer.fills.clear();
            layer.quads.clear();
            layer.cuts.clear();
            layer.waiting = std::move(*mesh);
            layer.valid = true;
            layer.key = key;
            ++res.installs;
            return;
        }
        upload(res, *mesh);
    }
    layer.lines = std::move(mesh->uploaded->lines);
    layer.fills = std::move(mesh->uploaded->fills);
    layer.quads = std::move(mesh->uploaded->quads);
    layer.cuts = std::move(mesh->cuts);
    layer.valid = true;
    layer.key = key;
    ++res.installs;
}

// The scissor rectangle {x, y, width, height} cut to a target of `width` by
// `height` pixels.
PixelRect on_target(const std::array<int, 4>& scissor, int width, int height) {
    const int x_lo = std::clamp(scissor[0], 0, std::max(width, 0));
    const int y_lo = std::clamp(scissor[1], 0, std::max(height, 0));
    const int x_hi = std::clamp(scissor[0] + std::max(scissor[2], 0), x_lo, std::max(width, 0));
    const int y_hi = std::clamp(scissor[1] + std::max(scissor[3], 0), y_lo, std::max(height, 0));
    return {x_lo, y_lo, x_hi - x_lo, y_hi - y_lo};
}

// Deletes the picture's framebuffer and texture (what `sized_target` made).
void drop_target(const Resources::Picture& pic) {
    if (pic.framebuffer != 0) glDeleteFramebuffers(1, &pic.framebuffer);
    if (pic.texture != 0) glDeleteTextures(1, &pic.texture);
}

// Gives a picture a texture of `width` by `height` pixels and a framebuffer
// drawing into it, when it has none of that size; false when no complete
// framebuffer can be made (its size is then forgotten).
bool sized_target(Resources::Picture& pic, int width, int height) {
    if (pic.width != width || pic.height != height || pic.texture == 0) {
        if (pic.texture == 0) glGenTextures(1, &pic.texture);
        if (pic.framebuffer == 0) glGenFramebuffers(1, &pic.framebuffer);
        glBindTexture(GL_TEXTURE_2D, pic.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The copy fetches texels; a stretched picture is filtered.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        GLint target = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pic.framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               pic.texture, 0);
        const bool complete =
            glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
        if (!complete) {
            pic.width = 0;
            return false;
        }
        pic.width = width;
        pic.height = height;
    }
    return true;
}

// The kept picture of a layer in a view: the one that matches, else the
// least recently used one made over (at most four); none when every one is
// used in this frame or no framebuffer can be made, and the layer is then
// drawn straight onto the target.
Resources::Picture* picture_for(Resources& res, std::size_t layer, std::uint64_t key,
                                const std::array<float, 20>& view,
                                const std::array<int, 4>& scissor, int width, int height) {
    for (Resources::Picture& p : res.pictures) {
        if ((p.valid || p.partial) && !p.quick && p.layer == layer && p.key == key &&
            p.view == view && p.scissor == scissor && p.width == width && p.height == height) {
            p.used = res.frames;
            return &p;
        }
    }
    constexpr std::size_t kPictures = 4;
    Resources::Picture* pic = nullptr;
    // A slot that shows nothing is taken before a new one is made: the
    // warm-up leaves one of the window's size, so that a drawing's first
    // picture need not wait for its texture's memory.
    for (Resources::Picture& p : res.pictures) {
        if (!p.valid && !p.partial && (pic == nullptr || (p.width == width && p.height == height)))
            pic = &p;
    }
    if (pic == nullptr && res.pictures.size() < kPictures) {
        pic = &res.pictures.emplace_back();
    } else if (pic == nullptr) {
        // A slot that shows nothing goes first, then a picture left half
        // drawn, then the one used longest ago: the whole pictures are what
        // frames are shown from while others are drawn. A picture this
        // frame has already drawn into or shown is never taken: two layers
        // drawn over frames (a large drawing and the highlight of all of it
        // after a move) would otherwise take the one slot from each other in
        // every frame, each starting again, and neither would ever be whole.
        const auto rank = [](const Resources::Picture& p) {
            return p.valid ? 2 : p.partial ? 1 : 0;
        };
        for (Resources::Picture& p : res.pictures) {
            if (p.used == res.frames && (p.valid || p.partial)) continue;
            if (pic == nullptr || rank(p) < rank(*pic) ||
                (rank(p) == rank(*pic) && p.used < pic->used)) {
                pic = &p;
            }
        }
        if (pic == nullptr) return nullptr;
    }
    if (!sized_target(*pic, width, height)) {
        pic->valid = false;
        pic->partial.reset();
        return nullptr;
    }
    pic->layer = layer;
    pic->key = key;
    pic->view = view;
    pic->scissor = scissor;
    pic->valid = false;
    pic->quick = false;
    pic->partial.reset();
    pic->patched.reset();
    pic->used = res.frames;
    return pic;
}

// Copies a kept picture to the same pixels of the target: one triangle
// over the whole target, cut to the clip rectangle by the scissor.
constexpr const char* kCopyVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
constexpr const char* kCopyFragment = R"(#version 330 core
uniform sampler2D picture;
out vec4 frag_color;
void main() {
    frag_color = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);
}
)";

// A kept picture scaled by `scale_by` and moved by `shift` (device pixels,
// y down, as the canvas maps the world): each target pixel shows the
// picture where it came from, and nothing where that lies off the picture.
constexpr const char* kStretchFragment = R"(#version 330 core
uniform sampler2D picture;
uniform float scale_by;
uniform vec2 shift;
uniform vec2 target;
out vec4 frag_color;
void main() {
    vec2 device = vec2(gl_FragCoord.x, target.y - gl_FragCoord.y);
    vec2 from = (device - shift) / scale_by;
    vec2 uv = vec2(from.x, target.y - from.y) / target;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) discard;
    frag_color = texture(picture, uv);
}
)";

GLuint link_copy(std::string& error) {
    return link_program(kCopyVertex, kCopyFragment, kShader, error);
}

// Whether the copy program is there, linked on the first call. Without it,
// large layers are drawn every frame like small ones.
bool copy_ready(Resources& res) {
    if (!res.copy_tried) {
        res.copy_tried = true;
        std::string error;
        res.copy_program = link_copy(error);
        if (res.copy_program != 0) glGenVertexArrays(1, &res.copy_vao);
        res.stretch_program = link_program(kCopyVertex, kStretchFragment, kShader, error);
    }
    return res.copy_program != 0;
}

// The scratch picture an edit patch draws its region into, of the target's
// size; false without one (no copy program, or no framebuffer).
bool region_scratch(Resources& res, int width, int height) {
    return copy_ready(res) && sized_target(res.patch_region, width, height);
}

// The picture a stretched frame shows: the one of this layer, target and
// clip rectangle used last, drawn with the same linear transform, pixel
// size and colour encoding; none when there is none.
Resources::Picture* stretch_source(Resources& res, std::size_t layer,
                                   const std::array<float, 20>& view,
                                   const std::array<int, 4>& scissor, int width, int height,
                                   std::optional<std::uint64_t> scene = std::nullopt,
                                   std::optional<std::uint64_t> key = std::nullopt) {
    Resources::Picture* best = nullptr;
    for (Resources::Picture& p : res.pictures) {
        if (!p.valid || p.layer != layer || p.width != width || p.height != height ||
            p.scissor != scissor || p.view[2] <= 0.0f || (scene && p.scene != *scene) ||
            (key && p.key != *key)) {
            continue;
        }
        // linear output, pixels per point, transform and translation
        bool same = p.view[3] == view[3] && p.view[8] == view[8];
        for (std::size_t i = 12; i < 18; ++i) same = same && p.view[i] == view[i];
        if (same && (best == nullptr || p.used > best->used)) best = &p;
    }
    return best;
}

// Draws the bound program of the copy's kind over the whole target with
// `texture`: one triangle that covers it.
void lay_over(const Resources& res, std::uint32_t texture) {
    glBindVertexArray(res.copy_vao);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Lays `pic` over the target, scaled and moved from the view it was drawn in
// to `view` (the uniform of the frame, whose canvas centre lies on the world
// point `center`).
void stretch_picture(Resources& res, const Resources::Picture& pic,
                     const std::array<float, 20>& view, std::array<double, 2> center) {
    // A world point w lies at c + (w - vc)·s across and c − (w − vc)·s down;
    // from the picture's view to this one a device point p goes to k·p + t.
    const double s0 = pic.view[2];
    const double s1 = view[2];
    const double k = s1 / s0;
    const double tx = view[4] - k * pic.view[4] + (pic.view_center[0] - center[0]) * s1;
    const double ty = view[5] - k * pic.view[5] - (pic.view_center[1] - center[1]) * s1;
    glUseProgram(res.stretch_program);
    glUniform1i(glGetUniformLocation(res.stretch_program, "picture"), 0);
    glUniform1f(glGetUniformLocation(res.stretch_program, "scale_by"), static_cast<float>(k));
    glUniform2f(glGetUniformLocation(res.stretch_program, "shift"), static_cast<float>(tx),
                static_cast<float>(ty));
    glUniform2f(glGetUniformLocation(res.stretch_program, "target"),
                static_cast<float>(pic.width), static_cast<float>(pic.height));
    lay_over(res, pic.texture);
    ++res.pictures_stretched;
}

// The blending every canvas draw uses: premultiplied colour laid over, no
// depth and no culling.
void set_canvas_blend() {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied colour
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// Thin lines of about a text stroke's length at random angles, packed over a
// square of `side` pixels: `count` segments as the line pipeline takes them.
std::vector<std::uint8_t> pace_lines(std::size_t count, float side) {
    std::vector<std::uint8_t> bytes(count * 2 * kLineStride);
    constexpr float kLength = 10.0f;
    constexpr std::uint32_t kColor = 0xFFFFFFFFu;
    std::uint32_t seed = 0x9E3779B9u;
    const auto next = [&seed] { // xorshift: the same lines on every run
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed & 0xFFFFFF) / static_cast<float>(0x1000000);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const float x = next() * (side - 2 * kLength) + kLength;
        const float y = next() * (side - 2 * kLength) + kLength;
        const float a = next() * 6.2831853f;
        const float ends[4] = {x, y, x + kLength * std::cos(a), y + kLength * std::sin(a)};
        for (int e = 0; e < 2; ++e) {
            std::uint8_t* v = bytes.data() + (2 * i + e) * kLineStride;
            std::memcpy(v, &ends[2 * e], 8);
            std::memcpy(v + 8, &kColor, 4);
        }
    }
    return bytes;
}

// What one element of thin lines takes this GL, in milliseconds, drawn into
// a scratch picture of the kind kept pictures are: the first picture of a
// drawing is cut into frames by this pace before any piece of its own was
// timed. Two runs of different sizes, each finished, so that the finish's own
// wait falls out of the difference. Leaves the pace as it was when a run
// fails or times nothing, and the GL state as it found it but for the
// program, vertex array and buffers, which every draw sets for itself.
void measure_pace(Resources& res) {
    if (res.pace_measured) return;
    res.pace_measured = true;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    set_canvas_blend();
    constexpr int kSide = 256;
    constexpr std::size_t kFew = 2'000;
    constexpr std::size_t kMany = 22'000;
    Resources::Picture scratch;
    GLuint view = 0;
    if (sized_target(scratch, kSide, kSide)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratch.framebuffer);
        // Mesh units are pixels: no offset, one pixel a unit, y up from the
        // bottom edge, the identity transform.
        const float side = static_cast<float>(kSide);
        const float uniform[20] = {0, 0, 1, 0, 0, side, side, side, 1, 0,
                                   0, 0, 1, 0, 0, 1,    0,    0,    0, 0};
        glGenBuffers(1, &view);
        glBindBuffer(GL_UNIFORM_BUFFER, view);
        glBufferData(GL_UNIFORM_BUFFER, sizeof uniform, uniform, GL_STATIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, view);
        const std::vector<std::uint8_t> bytes = pace_lines(kMany, side);
        GLuint name = 0;
        glGenBuffers(1, &name);
        const Batch lines{Buffer(name, g_context.load()), static_cast<std::uint32_t>(2 * kMany)};
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                     GL_STATIC_DRAW);
        glViewport(0, 0, kSide, kSide);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        apply(res, kLines);
        bind_batch(lines, false, 0);
        const auto timed = [&](std::size_t segments) {
            finish(res);
            const auto start = std::chrono::steady_clock::now();
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * segments));
            finish(res);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        };
        (void)timed(kFew); // the first draw of this state compiles it
        const double few = timed(kFew);
        const double many = timed(kMany);
        // A run cut short by the scheduler can make the difference tiny: the
        // pace is kept to at least a quarter of the large run's average.
        const double average = many / static_cast<double>(2 * kMany);
        const double per =
            std::max((many - few) / static_cast<double>(2 * (kMany - kFew)), average / 4);
        if (!check_gl(res.faults.get(), "measuring the canvas pace") && per > 0.0)
            res.element_ms = per;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor == GL_TRUE) glEnable(GL_SCISSOR_TEST);
    if (blend == GL_FALSE) glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    if (view != 0) glDeleteBuffers(1, &view);
    drop_target(scratch);
}

// What painting one layer in a frame works with: the target, the layer's
// view, the clip rectangle and the pipelines its clip mode draws with, made
// by `begin_paint` and used by each step after it.
struct PaintStep {
    PaintStep(Resources& r, const CanvasCallback& c, Layer& l) : res(r), cb(c), layer(l) {}
    Resources& res;
    const CanvasCallback& cb;
    Layer& layer;
    int fb_w = 0;
    int fb_h = 0;
    std::array<float, 20> u{};    // the layer's view uniform, as written
    std::array<int, 4> scissor{}; // the command's clip rectangle, in GL's rows
    // The part of it this frame draws onto the target: all of it, or what
    // changed when the frame draws only that. Kept pictures are still made
    // and found by the whole clip rectangle.
    std::array<int, 4> shown{};
    const Pipeline* fills = &kFills; // none: the clip mode draws no such elements
    const Pipeline* lines = &kLines;
    const Pipeline* quads = &kQuads;
    // The layer's mesh is that of `cb.moved`, from before a move of
    // everything: drawn as from a view whose centre lies back by the
    // displacement.
    bool moved_mesh = false;
    std::array<double, 2> moved_center{};
    // The first kept picture, drawn on the processor before the mesh was
    // uploaded, and the target pixels it covers.
    std::optional<LinePixels> quick;
    PixelRect quick_rect;
    // The edit patch drawn into the layer's picture, once its meshes are
    // built, and its two layers.
    const PatchDraw* patch = nullptr;
    Layer* region = nullptr;
    Layer* overlay = nullptr;
    std::uint64_t elements = 0; // the layer's

    void scissor_shown() const { glScissor(shown[0], shown[1], shown[2], shown[3]); }
    std::array<double, 2> center_of(const Resources::Picture& p) const {
        return cb.moved && p.key == cb.moved->key ? moved_center : cb.view_center;
    }
};

// Draws the first kept picture of a pending mesh on the processor, when it
// may be: a stand-in bound for a rasteriser on the processor (or a
// drawing's first picture, which GL draws again after) is drawn here, on
// every core, before its mesh is uploaded: GL would set up and bin its
// lines one by one on this thread. True when `s.quick` holds it.
bool draw_quick(PaintStep& s, const MeshData& m) {
    Resources& res = s.res;
    const CanvasCallback& cb = s.cb;
    const std::size_t elements =
        (m.lines.size() + m.fills.size()) / kLineStride + m.quads.size() / kQuadStride;
    if (!cb.quick_picture || !res.processor_rasteriser || cb.patch ||
        cb.clip != ClipMode::None || elements < res.keep_from || !copy_ready(res)) {
        return false;
    }
    // A stretched picture shown instead needs none.
    if (cb.stretch && res.stretch_program != 0 &&
        stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h) != nullptr) {
        return false;
    }
    // Nor a list whose last whole picture of the same scene (or the one
    // from before a move) stands in while GL draws it.
    if (cb.quick_until_exact &&
        (cb.moved || res.stretch_program == 0 ||
         stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h, cb.scene) != nullptr)) {
        return false;
    }
    s.quick = line_picture(m, s.u, s.quick_rect);
    return s.quick.has_value();
}

// Prepare: install the mesh, write the view, pick the pipelines and set the
// GL state the layer is drawn with. False when nothing is to be painted.
bool begin_paint(PaintStep& s, const ImDrawCmd& cmd) {
    Resources& res = s.res;
    const CanvasCallback& cb = s.cb;
    Layer& layer = s.layer;
    const ImDrawData* dd = ImGui::GetDrawData();
    if (dd == nullptr) return false;
    const float sx = dd->FramebufferScale.x;
    const std::array<int, 2> fb = framebuffer_of(*dd);
    s.fb_w = fb[0];
    s.fb_h = fb[1];
    const int fb_w = s.fb_w;
    const int fb_h = s.fb_h;
    s.u = view_uniform(cb, static_cast<float>(fb_w), static_cast<float>(fb_h), sx,
                       res.linear_output);
    // The toolkit leaves clipping of callbacks to them.
    const RendererScissor scissor = renderer_scissor(*dd, cmd.ClipRect);
    s.scissor = scissor.box;
    s.quick_rect = on_target(s.scissor, fb_w, fb_h);
    take_pending(res, layer, cb.pending, cb.key,
                 [&s](const MeshData& m) { return draw_quick(s, m); });
    s.moved_mesh = cb.moved && layer.valid && layer.key == cb.moved->key;
    s.moved_center = cb.moved ? std::array<double, 2>{cb.view_center[0] - cb.moved->by[0],
                                                      cb.view_center[1] - cb.moved->by[1]}
                              : cb.view_center;
    if (s.moved_mesh) {
        s.u[0] = static_cast<float>(static_cast<double>(s.u[0]) + cb.moved->by[0]);
        s.u[1] = static_cast<float>(static_cast<double>(s.u[1]) + cb.moved->by[1]);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, layer.view_buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.u, s.u.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    if (!layer.valid || layer.key != cb.key || fb_w <= 0 || fb_h <= 0) {
        check_gl(res.faults.get(), "the canvas view uniform");
        return false;
    }
    switch (cb.clip) {
    case ClipMode::None:
        break;
    case ClipMode::WriteMask:
        if (!res.clip) return false;
        s.fills = &kClipMask;
        s.lines = nullptr;
        s.quads = nullptr;
        break;
    case ClipMode::Clipped:
        if (!res.clip) return false;
        s.fills = &kClipFills;
        s.lines = &kClipLines;
        s.quads = &kClipQuads;
        break;
    }
    if (!scissor.drawn) return false;
    s.shown = s.scissor;
    if (const std::optional<PixelBox> box = drawn_box()) {
        const int x0s = std::max(s.scissor[0], box->x0);
        const int y0s = std::max(s.scissor[1], fb_h - box->y1);
        const int x1s = std::min(s.scissor[0] + s.scissor[2], box->x1);
        const int y1s = std::min(s.scissor[1] + s.scissor[3], fb_h - box->y0);
        s.shown = {x0s, y0s, std::max(x1s - x0s, 0), std::max(y1s - y0s, 0)};
    }
    // A drawing large enough to be kept in a picture before the window's
    // warm-up: its picture is cut into frames by the measured pace, not a
    // guess.
    if (res.processor_rasteriser && !res.pace_measured && elements_of(layer) >= res.keep_from)
        measure_pace(res);
    glEnable(GL_SCISSOR_TEST);
    s.scissor_shown();
    glViewport(0, 0, fb_w, fb_h);
    // A clip mask is written into a stencil cleared within the pixels it and
    // the content it clips are drawn in: the frame does not clear the
    // stencil, and the mask drawn in an earlier frame would otherwise be
    // inverted again by this one (the mask is laid by the even-odd rule).
    if (cb.clip == ClipMode::WriteMask) {
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    set_canvas_blend();
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, layer.view_buffer);
    s.elements = elements_of(layer);
    return true;
}

// Draws a layer's mesh with the step's pipelines. Segments between the
// cuts keep the stacking order: all before a cut (fills, then lines, then
// quads) lies below all after it.
void draw_mesh(const PaintStep& s, const Layer& l) {
    const Cut end{static_cast<std::uint32_t>(total(l.fills)),
                  static_cast<std::uint32_t>(total(l.lines)),
                  static_cast<std::uint32_t>(total(l.quads))};
    Cut prev;
    const auto segment = [&](const Cut& to) {
        draw_range(s.res, *s.fills, l.fills, prev.fills, to.fills);
        if (s.lines != nullptr) draw_range(s.res, *s.lines, l.lines, prev.lines, to.lines);
        if (s.quads != nullptr) draw_range(s.res, *s.quads, l.quads, prev.quads, to.quads);
        prev = to;
    };
    for (const Cut& c : l.cuts) segment(c);
    segment(end);
}

// An edit patch: its meshes installed; drawn only once both are built,
// until then the layer as it is.
void install_patch(PaintStep& s) {
    s.patch = s.cb.clip == ClipMode::None ? s.cb.patch.get() : nullptr;
    if (s.patch == nullptr) return;
    s.region = &s.res.layers[kRegionLayer];
    s.overlay = &s.res.layers[kOverlayLayer];
    take_pending(s.res, *s.region, s.patch->region, s.patch->key);
    take_pending(s.res, *s.overlay, s.patch->overlay, s.patch->key + 1);
    if (!(s.region->valid && s.region->key == s.patch->key && s.overlay->valid &&
          s.overlay->key == s.patch->key + 1)) {
        s.patch = nullptr; // not built yet: the layer as it is
    }
}

// Draws a patch mesh with a view of the patch's own origin, in the overlay
// layer's view buffer, and binds the layer's view again.
void draw_patch_mesh(const PaintStep& s, const PatchDraw& p, const Layer& l) {
    std::array<float, 20> patch_view = s.u;
    patch_view[0] = static_cast<float>(p.origin[0] - s.cb.view_center[0]);
    patch_view[1] = static_cast<float>(p.origin[1] - s.cb.view_center[1]);
    const Layer& overlay = s.res.layers[kOverlayLayer];
    glBindBuffer(GL_UNIFORM_BUFFER, overlay.view_buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof patch_view, patch_view.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, overlay.view_buffer);
    draw_mesh(s, l);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, s.layer.view_buffer);
}

// Clears each erase rectangle of the bound target (within the clip
// rectangle) and draws the region mesh there again: once into the
// scratch picture, whose pixels each rectangle then takes, or, without
// one, into each rectangle.
void patch_picture(const PaintStep& s, const std::array<int, 4>& clip) {
    Resources& res = s.res;
    const PatchDraw& patch = *s.patch;
    const double s1 = s.u[2];
    GLint into = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &into);
    const bool scratch = region_scratch(res, s.fb_w, s.fb_h);
    if (scratch) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, res.patch_region.framebuffer);
        glScissor(clip[0], clip[1], clip[2], clip[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_patch_mesh(s, patch, *s.region);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(into));
    }
    for (const auto& r : patch.rects) {
        // World to device pixels (y down), then to the target's rows.
        const double dx0 = s.u[4] + (r[0] - s.cb.view_center[0]) * s1;
        const double dx1 = s.u[4] + (r[2] - s.cb.view_center[0]) * s1;
        const double dy0 = s.u[5] - (r[3] - s.cb.view_center[1]) * s1;
        const double dy1 = s.u[5] - (r[1] - s.cb.view_center[1]) * s1;
        const double lo_x = std::max<double>(std::floor(dx0), clip[0]);
        const double hi_x = std::min<double>(std::ceil(dx1), clip[0] + clip[2]);
        const double lo_y = std::max<double>(s.fb_h - std::ceil(dy1), clip[1]);
        const double hi_y = std::min<double>(s.fb_h - std::floor(dy0), clip[1] + clip[3]);
        if (!(hi_x > lo_x && hi_y > lo_y)) continue;
        glScissor(static_cast<GLint>(lo_x), static_cast<GLint>(lo_y),
                  static_cast<GLsizei>(hi_x - lo_x), static_cast<GLsizei>(hi_y - lo_y));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!scratch) {
            draw_patch_mesh(s, patch, *s.region);
            continue;
        }
        // Over the cleared pixels the premultiplied copy gives the
        // region's pixels as drawing it there would have.
        glUseProgram(res.copy_program);
        lay_over(res, res.patch_region.texture);
    }
    glScissor(clip[0], clip[1], clip[2], clip[3]);
    ++res.pictures_patched;
}

// Lays a kept picture over the target as it is.
void copy_picture(Resources& res, const Resources::Picture& p) {
    glUseProgram(res.copy_program);
    lay_over(res, p.texture);
    ++res.pictures_copied;
}

// The pixels drawn on the processor go straight into the picture's
// texture, before anything is drawn into it this frame, so that GL has
// nothing to finish first. They cover what the clear and the drawing
// would: the clip rectangle within the target.
void upload_quick(PaintStep& s, Resources::Picture& pic) {
    Resources& res = s.res;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, pic.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, s.quick_rect.x, s.quick_rect.y, s.quick_rect.width,
                    s.quick_rect.height, GL_RGBA, GL_UNSIGNED_BYTE, s.quick->data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ++res.pictures_quick;
    pic.valid = !check_gl(res.faults.get(), "a kept canvas picture drawn on the processor");
    if (pic.valid && s.cb.quick_until_exact) {
        // Shown whole now, but where GL's rule for a line's end
        // pixels differs from the processor's: GL draws it again from
        // the next frame on, and until then no frame is settled.
        pic.quick = true;
        res.unfinished_frame = res.frames;
        shell::wake();
    }
}

// Draws the layer into its kept picture by GL: whole, or its next pieces
// when it is drawn over frames; and an edit patch into it. Premultiplied
// "over" is associative: the layer drawn over a clear picture and the
// picture laid over the target give what drawing the layer straight onto
// the target gives.
void draw_into(PaintStep& s, Resources::Picture& pic) {
    Resources& res = s.res;
    const CanvasCallback& cb = s.cb;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pic.framebuffer);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    if (!pic.valid) {
        if (!pic.partial) {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Not emplace(): clang does not count a nested struct with
            // member initialisers as default-constructible for it.
            pic.partial = Resources::Picture::Progress{};
        }
        send_waiting(res, s.layer);
        // An edit patch is drawn into a whole picture only.
        const bool spread = res.frame_elements > 0 && s.patch == nullptr;
        const auto drawn = [](const Resources::Picture::Progress& at) {
            return std::uint64_t{at.drawn.fills} + at.drawn.lines + at.drawn.quads;
        };
        const std::uint64_t before = drawn(*pic.partial);
        const bool whole =
            draw_on(res, s.layer, *pic.partial, spread, res.layer_element_ms[cb.layer]);
        res.picture_elements[cb.layer] += (whole ? s.elements : drawn(*pic.partial)) - before;
        if (whole) {
            pic.partial.reset();
            ++res.pictures_drawn;
            // GL's picture of the layer is whole: what the processor
            // drew for it goes.
            for (Resources::Picture& q : res.pictures) {
                if (q.quick && q.layer == cb.layer) {
                    q.quick = false;
                    q.valid = false;
                }
            }
        } else {
            ++res.pictures_spread;
        }
    }
    if (s.patch != nullptr) {
        patch_picture(s, s.scissor);
        pic.patched = cb.patch;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    s.scissor_shown();
    if (check_gl(res.faults.get(), "drawing a kept canvas picture")) {
        pic.partial.reset(); // drawn again from the start
        pic.valid = false;
    } else {
        pic.valid = !pic.partial;
    }
}

// A kept picture not whole yet: the frames go on until it is, showing the
// last whole picture of the layer (with the overlay of the edit patched
// into it) or, without one, what is drawn so far. Gives the patch whose
// overlay then lies over what the frame shows.
const PatchDraw* show_unfinished(PaintStep& s, Resources::Picture& pic, const PatchDraw* over) {
    Resources& res = s.res;
    const CanvasCallback& cb = s.cb;
    res.unfinished_frame = res.frames;
    res.painting_unfinished = true;
    shell::wake();
    // After a move of everything, only a picture from before it,
    // moved, is the content as it stands.
    Resources::Picture* last =
        cb.scene == 0 ? nullptr
        : cb.moved    ? stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h, cb.scene,
                                       cb.moved->key)
                      : stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h, cb.scene);
    if (last == nullptr) {
        copy_picture(res, pic);
        return over;
    }
    last->used = res.frames;
    stretch_picture(res, *last, s.u, s.center_of(*last));
    const PatchDraw* p = last->patched.get();
    if (p != nullptr) {
        s.overlay = &res.layers[kOverlayLayer];
        if (s.overlay->valid && s.overlay->key == p->key + 1) return p;
    }
    return over;
}

// Shows the layer: a whole picture stretched or moved in its place, its kept
// picture (drawn first where it is not whole), or the layer drawn straight
// onto the target. Gives the patch whose overlay lies over what it shows.
const PatchDraw* show_layer(PaintStep& s) {
    Resources& res = s.res;
    const CanvasCallback& cb = s.cb;
    const PatchDraw* over = s.patch;
    Resources::Picture* from = nullptr;
    const bool may_stretch = cb.clip == ClipMode::None && copy_ready(res) && res.stretch_program != 0;
    if (s.moved_mesh && may_stretch) {
        // The mesh from before the move: a whole picture of it, moved, is
        // the content as it stands, and nothing of it is drawn again.
        from = stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h, std::nullopt,
                              cb.moved->key);
        if (from != nullptr) res.unfinished_frame = res.frames;
    } else if (cb.stretch && may_stretch) {
        from = stretch_source(res, cb.layer, s.u, s.scissor, s.fb_w, s.fb_h);
    }
    Resources::Picture* pic = nullptr;
    const std::uint64_t keep_from = cb.layer == kHighlightLayer
                                        ? std::min(res.keep_from, res.highlight_keep_from)
                                        : res.keep_from;
    if (from == nullptr && cb.clip == ClipMode::None &&
        (s.elements >= keep_from || s.patch != nullptr) && copy_ready(res)) {
        pic = picture_for(res, cb.layer, s.layer.key, s.u, s.scissor, s.fb_w, s.fb_h);
        if (pic != nullptr) {
            pic->view_center = s.moved_mesh ? s.moved_center : cb.view_center;
            pic->scene = cb.scene;
        }
    }
    if (from != nullptr) {
        from->used = res.frames;
        stretch_picture(res, *from, s.u, s.center_of(*from));
        return over;
    }
    if (pic == nullptr) {
        send_waiting(res, s.layer);
        draw_mesh(s, s.layer);
        return over;
    }
    if (!pic->valid && !pic->partial && s.quick && s.patch == nullptr) {
        upload_quick(s, *pic);
    } else if (!pic->valid || s.patch != nullptr) {
        draw_into(s, *pic);
    }
    if (pic->valid) {
        copy_picture(res, *pic);
    } else if (pic->partial) {
        over = show_unfinished(s, *pic, over);
    }
    return over;
}

void paint(Resources& res, const CanvasCallback& cb, const ImDrawCmd& cmd) {
    if (cb.layer >= kLayers) return;
    PaintStep s{res, cb, res.layers[cb.layer]};
    if (!begin_paint(s, cmd)) return;
    install_patch(s);
    // What the edit added or changed lies over the picture; it is never
    // kept in it, so that patching again gives the same picture.
    if (const PatchDraw* over = show_layer(s)) draw_patch_mesh(s, *over, res.layers[kOverlayLayer]);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A kept picture that failed is drawn again in the next frame.
    if (check_gl(res.faults.get(), "the canvas draw")) res.painting_unfinished = true;
}

void callback(const ImDrawList*, const ImDrawCmd* cmd) {
    auto* rec = static_cast<std::pair<Resources*, CanvasCallback>*>(cmd->UserCallbackData);
    if (rec != nullptr) paint(*rec->first, rec->second, *cmd);
}

// Whether painting would take a mesh that waits in `slot` into `layer`.
bool mesh_waits(const Layer& layer, const std::shared_ptr<MeshSlot>& slot, std::uint64_t key) {
    if ((layer.valid && layer.key == key) || !slot) return false;
    const std::lock_guard lock(slot->mutex);
    return slot->mesh.has_value();
}

} // namespace

bool paints_as_before(const Resources& res) {
    if (!res.last_whole || res.frame.size() != res.last_painted.size()) return false;
    std::size_t i = 0;
    for (const auto& [owner, cb] : res.frame) {
        if (!(cb == res.last_painted[i++]) || cb.layer >= kLayers) return false;
        if (mesh_waits(res.layers[cb.layer], cb.pending, cb.key)) return false;
        // A picture drawn on the processor waits for GL's.
        if (std::any_of(res.pictures.begin(), res.pictures.end(),
                        [&](const Resources::Picture& p) {
                            return p.quick && p.layer == cb.layer && p.key == cb.key;
                        })) {
            return false;
        }
        if (cb.patch && cb.clip == ClipMode::None &&
            (mesh_waits(res.layers[kRegionLayer], cb.patch->region, cb.patch->key) ||
             mesh_waits(res.layers[kOverlayLayer], cb.patch->overlay, cb.patch->key + 1))) {
            return false;
        }
    }
    return true;
}

void painted(Resources& res) {
    res.last_painted.clear();
    for (const auto& [owner, cb] : res.frame) res.last_painted.push_back(cb);
    res.last_whole = !res.painting_unfinished;
    res.painting_unfinished = false;
}

bool whole_picture(const Resources& res, std::size_t layer, std::uint64_t key) {
    return std::any_of(res.pictures.begin(), res.pictures.end(), [&](const Resources::Picture& p) {
        return p.valid && !p.quick && p.layer == layer && p.key == key;
    });
}

bool canvas_paints_as_before() {
    for (const Resources* res : g_installed) {
        if (!paints_as_before(*res)) return false;
    }
    return true;
}

void canvas_painted() {
    for (Resources* res : g_installed) painted(*res);
}

bool canvas_shown_whole() {
    return std::all_of(g_installed.begin(), g_installed.end(),
                       [](const Resources* res) { return res->last_whole; });
}

void canvas_frame_before(double ms) {
    for (Resources* res : g_installed) res->frame_before_ms = ms;
}

std::uintptr_t canvas_callback_id() {
    return reinterpret_cast<std::uintptr_t>(&callback);
}

std::array<float, 20> view_uniform(const CanvasCallback& cb, float target_width,
                                   float target_height, float pixels_per_point, bool linear) {
    return {cb.offset[0],
            cb.offset[1],
            cb.scale * pixels_per_point,
            linear ? 1.0f : 0.0f,
            cb.center[0] * pixels_per_point,
            cb.center[1] * pixels_per_point,
            std::max(target_width, 1.0f),
            std::max(target_height, 1.0f),
            pixels_per_point,
            cb.dash,
            0.0f,
            0.0f,
            cb.transform[0],
            cb.transform[1],
            cb.transform[2],
            cb.transform[3],
            cb.translation[0],
            cb.translation[1],
            0.0f,
            0.0f};
}

Resources::~Resources() {
    std::erase(g_installed, this);
    picture_changed();
    if (!context_alive(context)) return;
    for (Layer& l : layers) {
        if (l.view_buffer != 0) glDeleteBuffers(1, &l.view_buffer);
    }
    if (line_vao != 0) glDeleteVertexArrays(1, &line_vao);
    if (quad_vao != 0) glDeleteVertexArrays(1, &quad_vao);
    for (const Picture& p : pictures) drop_target(p);
    drop_target(patch_region);
    if (copy_vao != 0) glDeleteVertexArrays(1, &copy_vao);
    if (copy_program != 0) glDeleteProgram(copy_program);
    if (stretch_program != 0) glDeleteProgram(stretch_program);
    if (line_program != 0) glDeleteProgram(line_program);
    if (quad_program != 0) glDeleteProgram(quad_program);
}

zendral_base::Result<std::shared_ptr<Resources>, std::string>
install(std::shared_ptr<GpuFaults> faults) {
    // Whatever was made in an earlier context is only forgotten from here on.
    const std::uint64_t context = g_context.fetch_add(1) + 1;
    if (SDL_GL_GetCurrentContext() == nullptr) {
        return zendral_base::fail(std::string("no GL context is current"));
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        return zendral_base::fail("the canvas needs OpenGL 3.3; the context has " +
                                  std::to_string(major) + "." + std::to_string(minor));
    }
    auto res = std::make_shared<Resources>();
    res->context = context;
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string_view name(renderer);
        if (name.find("llvmpipe") != std::string_view::npos ||
            name.find("softpipe") != std::string_view::npos) {
            // Each finish costs a wait for every rasterising thread: pieces
            // of 120,000 elements drew a frame of a million lines a quarter
            // to a third faster than pieces of 12,000, with the same peak
            // memory.
            res->finish_every = 120'000;
            res->processor_rasteriser = true;
            // Within the time a frame may take, rather than at once; a piece
            // is also at most one finished piece, so a picture of a million
            // lines is spread over frames on a processor of any speed.
            res->frame_elements = 120'000;
            // A thousand lines across the screen, highlighted, take a few
            // milliseconds to draw; ten thousand a frame's share.
            res->highlight_keep_from = 1'000;
        }
    }
    res->faults = std::move(faults);
    g_installed.push_back(res.get());
    picture_changed();
    std::string error;
    res->line_program = link(kLineVertex, error);
    if (res->line_program == 0) return zendral_base::fail(error);

    glGenVertexArrays(1, &res->line_vao);
    glBindVertexArray(res->line_vao);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glGenVertexArrays(1, &res->quad_vao);
    glBindVertexArray(res->quad_vao);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1); // one instance per quad, six vertices each
    }
    glBindVertexArray(0);
    for (Layer& l : res->layers) {
        glGenBuffers(1, &l.view_buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, l.view_buffer);
        glBufferData(GL_UNIFORM_BUFFER, 80, nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    // What the window's framebuffer holds: a stencil for clip masks, and
    // whether it encodes sRGB on write.
    GLint stencil_bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL,
                                          GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil_bits);
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    // A context without these answers (an offscreen one) draws unclipped.
    while (glGetError() != GL_NO_ERROR) {
    }
    res->clip = stencil_bits > 0;
    res->linear_output = encoding == GL_SRGB && glIsEnabled(GL_FRAMEBUFFER_SRGB) == GL_TRUE;
    if (check_gl(res->faults.get(), "creating the canvas pipelines")) {
        return zendral_base::fail(std::string("the canvas pipelines could not be created"));
    }
    zendral_base::log::info(kLog, std::string("gpu canvas: target ") +
                                      (res->linear_output ? "rgba8-srgb" : "rgba8") +
                                      ", stencil " + (res->clip ? "stencil8" : "none"));
    return res;
}

void warm_up(Resources& res) {
    if (res.warmed) return;
    res.warmed = true;
    (void)quads_ready(res);
    (void)copy_ready(res);

    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Six clear vertices (and one clear quad) under an empty scissor box:
    // nothing reaches the target, and blended over it they would change
    // nothing either.
    GLuint name = 0;
    glGenBuffers(1, &name);
    const Batch clear{Buffer(name, g_context.load()), 6};
    const std::vector<std::uint8_t> zeros(6 * std::max(kLineStride, kQuadStride), 0);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(),
                 GL_STATIC_DRAW);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    set_canvas_blend(); // the state `paint` draws with
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, res.layers[kMainLayer].view_buffer);
    for (const Pipeline* p :
         {&kLines, &kFills, &kQuads, &kClipMask, &kClipLines, &kClipFills, &kClipQuads}) {
        if (p->quads && res.quad_program == 0) continue;
        if (p->stencil != Stencil::Unused && !res.clip) continue;
        apply(res, *p);
        bind_batch(clear, p->quads, 0);
        if (p->quads) {
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
        } else {
            glDrawArrays(p->mode, 0, 6);
        }
    }
    // The programs that lay a kept picture over the target, drawing a
    // picture of the kind the canvas keeps (a size no power of two, as a
    // window's): a large drawing's first frame shows one.
    if (res.copy_program != 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindVertexArray(res.copy_vao);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (const GLuint program : {res.copy_program, res.stretch_program}) {
            if (program == 0) continue;
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "picture"), 0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    // A picture of the window's size, ready for the first drawing kept in
    // one: made, its memory is given and cleared here rather than in the
    // frame that opens the drawing.
    if (res.pictures.empty()) {
        int width = 0;
        int height = 0;
        if (SDL_Window* window = SDL_GL_GetCurrentWindow())
            SDL_GL_GetDrawableSize(window, &width, &height);
        if (width > 0 && height > 0 &&
            !sized_target(res.pictures.emplace_back(), width, height)) {
            res.pictures.clear();
        }
    }
    finish(res);
    if (res.processor_rasteriser) measure_pace(res);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    if (blend == GL_FALSE) glDisable(GL_BLEND);
    if (scissor == GL_FALSE) glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    check_gl(res.faults.get(), "warming up the canvas pipelines");
}

std::size_t programs_linked(const Resources& res) {
    std::size_t n = 0;
    for (const std::uint32_t p :
         {res.line_program, res.quad_program, res.copy_program, res.stretch_program}) {
        if (p != 0) ++n;
    }
    return n;
}

void begin_frame(Resources& res) {
    res.frame.clear();
    ++res.frames;
    res.drew_last_frame = !res.frame_stopped_early;
    res.frame_stopped_early = false;
    res.frame_drawn = 0;
    res.unfinished = 0; // the frame before was rasterised to be shown
    res.frame_spent_ms = 0.0;
    res.frame_uploaded_ms = 0.0;
    res.frame_uploads = 0;
}

void add_callback(ImDrawList* dl, Resources& res, CanvasCallback cb) {
    res.frame.emplace_back(&res, std::move(cb));
    dl->AddCallback(callback, &res.frame.back());
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

} // namespace zendral_ui::gpu

// The canvas's own GL drawing: mesh buffers, the shader and its pipeline
// state sets, the layer slots and the paint callback that the toolkit's
// renderer calls inside its frame.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "zendral_ui/gpu_faults.hpp"
#include "zendral_ui/gpu_mesh.hpp"

namespace zendral_ui::gpu {

namespace {

// Which GL context buffers belong to: raised whenever the pipelines are
// installed into a (possibly new) context, so that a buffer of an ended
// context is never deleted by name in another one.
std::atomic<std::uint64_t> g_context{1};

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

} // namespace zendral_ui::gpu

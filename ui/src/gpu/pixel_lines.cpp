// One-pixel rectangles drawn as GL lines (see pixel_lines.hpp).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>

#include "gpu/pixel_lines.hpp"

#include "gpu/gl_program.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace zendral_ui::gpu {

namespace {

// A vertex: its place in window pixels, then the toolkit's packed colour,
// read as the toolkit's renderer reads its own (four normalised bytes).
constexpr std::size_t kStride = 12;

constexpr const char* kVertex = R"(#version 330 core
uniform vec2 framebuffer;
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
out vec4 v_color;
void main() {
    v_color = color;
    gl_Position = vec4(position / framebuffer * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The toolkit's fragment is its colour times the atlas's white texel, which
// is the colour itself.
constexpr const char* kFragment = R"(#version 330 core
in vec4 v_color;
out vec4 frag_color;
void main() {
    frag_color = v_color;
}
)";

// The probe's square and the pixels round it.
constexpr int kProbeSide = 8;

// The framebuffer the frame being drawn draws into, in pixels.
std::array<int, 2> framebuffer_size() {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return {0, 0};
    return framebuffer_of(*data);
}

} // namespace

PixelLineDrawer::~PixelLineDrawer() {
    if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    if (program_ != 0) glDeleteProgram(program_);
}

bool PixelLineDrawer::ready(bool may_start) {
    // A window too small for the probe (shrunk to nothing, say) tries again
    // in a later frame.
    const std::array<int, 2> fb = framebuffer_size();
    if (!tried_ && may_start && fb[0] >= kProbeSide && fb[1] >= kProbeSide) {
        tried_ = true;
        ready_ = start();
    }
    return ready_;
}

bool PixelLineDrawer::start() {
    std::string error; // a GL that cannot build it keeps the rectangles
    program_ = link_program(kVertex, kFragment, "the line shader", error);
    if (program_ == 0) return false;
    size_at_ = glGetUniformLocation(program_, "framebuffer");
    // Made with the vertex array and buffer bindings as they were.
    GLint was_vao = 0;
    GLint was_buffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &was_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &was_buffer);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const void*>(std::size_t{8}));
    const std::optional<EdgeTies> ties = probe_ties();
    glBindVertexArray(static_cast<GLuint>(was_vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(was_buffer));
    if (!ties) return false;
    ties_ = *ties;
    return true;
}

// Draws a white square whose four edges run through pixel centres over
// black in the top left corner of the bound framebuffer, and reads which of
// the pixels on its edges it set. Its own vertex array is bound.
std::optional<EdgeTies> PixelLineDrawer::probe_ties() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint was_program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &was_program);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint dims[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, dims);
    // `ready` starts only in a framebuffer of the probe's size at least.
    const auto [fb_w, fb_h] = framebuffer_size();
    constexpr int kSide = kProbeSide;
    glViewport(0, 0, fb_w, fb_h);
    glDisable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, fb_h - kSide, kSide, kSide);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Rows from the top 2.5 to 5.5, columns 2.5 to 5.5, in GL's rows.
    const float lo = 2.5f;
    const float hi = 5.5f;
    const float top = static_cast<float>(fb_h) - lo;
    const float bottom = static_cast<float>(fb_h) - hi;
    const float corners[6][2] = {{lo, top}, {hi, top}, {hi, bottom}, {lo, top}, {hi, bottom}, {lo, bottom}};
    std::uint8_t bytes[6 * kStride] = {};
    const std::uint32_t white = 0xFFFFFFFFu;
    for (int i = 0; i < 6; ++i) {
        std::memcpy(bytes + i * kStride, corners[i], 8);
        std::memcpy(bytes + i * kStride + 8, &white, 4);
    }
    glUseProgram(program_);
    glUniform2f(size_at_, static_cast<float>(fb_w), static_cast<float>(fb_h));
    glBufferData(GL_ARRAY_BUFFER, sizeof bytes, bytes, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    std::uint8_t read[kSide * kSide * 4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, fb_h - kSide, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, read);
    glUseProgram(static_cast<GLuint>(was_program));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(dims[0], dims[1], dims[2], dims[3]);
    if (blend) glEnable(GL_BLEND);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    // Row `y` from the top of the corner is row 7 - y of what was read.
    const auto set = [&](int x, int y) { return read[((kSide - 1 - y) * kSide + x) * 4] > 127; };
    EdgeTies ties{set(2, 3), set(3, 2), set(5, 3), set(3, 5)};
    // The square's inside is set and nothing beyond its edges' pixels: any
    // other answer is a GL this cannot read, which keeps its rectangles.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside_x = (x > 2 && x < 5) || (x == 2 && ties.left) || (x == 5 && ties.right);
            const bool inside_y = (y > 2 && y < 5) || (y == 2 && ties.top) || (y == 5 && ties.bottom);
            if (set(x, y) != (inside_x && inside_y)) return std::nullopt;
        }
    }
    return ties;
}

void PixelLineDrawer::draw(const ImDrawList* list, const ImDrawCmd* cmd) {
    if (list == nullptr || cmd == nullptr || cmd->UserCallbackData == nullptr) return;
    static_cast<PixelLineDrawer*>(cmd->UserCallbackData)->draw_run(*list, *cmd);
}

void PixelLineDrawer::draw_run(const ImDrawList& list, const ImDrawCmd& cmd) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !ready_) return;
    const auto [fb_w, fb_h] = framebuffer_size();
    // The scissor exactly as the toolkit's renderer sets it for a command.
    const RendererScissor scissor = renderer_scissor(*data, cmd.ClipRect);
    if (!scissor.drawn) return;
    pixel_lines_of(*data, list, cmd, ties_, lines_);
    if (lines_.empty()) return;
    vertices_.resize(lines_.size() * 2 * kStride);
    std::uint8_t* v = vertices_.data();
    for (const PixelLine& line : lines_) {
        for (int end = 0; end < 2; ++end, v += kStride) {
            std::memcpy(v, &line.ends[static_cast<std::size_t>(2 * end)], 8);
            std::memcpy(v + 8, &line.col, 4);
        }
    }
    glEnable(GL_SCISSOR_TEST);
    const std::array<int, 4>& box = scissor.box;
    glScissor(box[0], box[1], box[2], box[3]);
    // The toolkit's renderer binds its program and arrays once for a list:
    // they are given back as they were for the commands after this one.
    GLint was_program = 0;
    GLint was_vao = 0;
    GLint was_buffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &was_program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &was_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &was_buffer);
    glUseProgram(program_);
    glUniform2f(size_at_, static_cast<float>(fb_w), static_cast<float>(fb_h));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size()), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * lines_.size()));
    glUseProgram(static_cast<GLuint>(was_program));
    glBindVertexArray(static_cast<GLuint>(was_vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(was_buffer));
}

} // namespace zendral_ui::gpu

// Shader programs (see gl_program.hpp).
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "gpu/gl_program.hpp"

namespace zendral_ui::gpu {

namespace {

// Hands the caller a shader object to delete, or 0 with `error` filled; on success `error` keeps
// whatever it held before.
GLuint compile(GLenum stage, const std::string& source, std::string_view what,
               std::string& error) {
    const GLuint sh = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = GL_FALSE;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return sh;
    // GL cuts a longer log to 1023 characters and a terminator; the zeroed buffer reads as empty
    // text if nothing is written.
    char log[1024] = {};
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    error = std::string(what) + " does not compile: " + log;
    glDeleteShader(sh);
    return 0;
}

} // namespace

// Needs a current GL context. The caller owns the program returned; 0 means a stage or the link
// failed and nothing is left allocated.
std::uint32_t link_program(const std::string& vertex, const std::string& fragment,
                           std::string_view what, std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, what, error);
    if (vs == 0) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, what, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Deleting an attached shader only marks it: it lives until the program goes, so the failure
    // path below need delete only `prog`.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(prog, sizeof log, nullptr, log);
        error = std::string(what) + " does not link: " + log;
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

} // namespace zendral_ui::gpu

#include "engine/render/detail/GlProgram.h"

#include <string>
#include <vector>

#include "engine/render/Render.h"
#include "engine/render/detail/GlslPreamble.h"

namespace engine::render_detail {

namespace {

// A shader from its source, given in parts that are read one after the other after the preamble
// of desktop GL (the shader files leave the version line to it, so that they serve GLSL ES too).
GLuint Compile(GLenum kind, std::initializer_list<const char*> parts) {
    std::vector<const char*> source{render_detail::kGlslDesktop};
    source.insert(source.end(), parts.begin(), parts.end());
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, static_cast<GLsizei>(source.size()), source.data(), nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw RenderError(std::string("shader does not compile: ") + log);
    }
    return shader;
}

} // namespace

GLuint Link(std::initializer_list<const char*> vertex, std::initializer_list<const char*> fragment) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw RenderError(std::string("shader program does not link: ") + log);
    }
    return program;
}

} // namespace engine::render_detail

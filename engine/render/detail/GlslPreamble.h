// The first lines of every shader the GL back end compiles. The shader files under detail/ carry no
// version line of their own, so one source serves desktop GL and GLSL ES: the preamble names the
// language and, for ES, the precisions desktop GL leaves implicit.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kGlslDesktop = "#version 330 core\n";
inline constexpr const char* kGlslEs = "#version 300 es\n"
                                       "precision highp float;\n"
                                       "precision highp int;\n"
                                       "precision highp sampler2D;\n"
                                       "precision highp sampler2DShadow;\n";

// Switches a shader file reads: the instanced variant takes per draw from attributes what the
// per-item one takes from uniforms; the screen-door variant drops pixels by coverage; the outline
// variant of the lit vertex shader keeps only place and colour.
inline constexpr const char* kDefineInstanced = "#define INSTANCED\n";
inline constexpr const char* kDefineScreenDoor = "#define SCREEN_DOOR\n";
inline constexpr const char* kDefineOutline = "#define OUTLINE\n";

} // namespace engine::render_detail

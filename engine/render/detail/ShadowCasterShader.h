// Depth only, from the light: the shadow map's vertex shader, per item or INSTANCED, and the
// fragment shader both share.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kShadowCasterVertexShader = R"glsl(
layout(location = 0) in vec3 aPosition;
#ifdef INSTANCED
layout(location = 3) in mat4 iModel;
#define MODEL iModel
#else
uniform mat4 uModel;
#define MODEL uModel
#endif
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (MODEL * vec4(aPosition, 1.0)); }
)glsl";

inline constexpr const char* kShadowCasterFragmentShader = R"glsl(
void main() {}
)glsl";

} // namespace engine::render_detail

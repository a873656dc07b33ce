// Sprites, trails, particles and debug lines: world-space triangles with colour and uv.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kUnlitVertexShader = R"glsl(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)glsl";

inline constexpr const char* kUnlitFragmentShader = R"glsl(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)glsl";

} // namespace engine::render_detail

// The interface overlay: positions in render pixels from the bottom-left, uv with (0, 0) at the
// bottom-left of an image whose rows were uploaded from the top, hence the flip. Plain-colour
// triangles ignore the texture, so they can share a draw call with textured ones.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kOverlayVertexShader = R"glsl(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aTextured;
uniform vec2 uTargetSize;
out vec4 vColor;
out vec2 vUv;
out float vTextured;
void main() {
    vColor = aColor;
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    vTextured = aTextured;
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

inline constexpr const char* kOverlayFragmentShader = R"glsl(
in vec4 vColor;
in vec2 vUv;
in float vTextured;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = mix(vec4(1.0), texture(uTexture, vUv), vTextured) * vColor; }
)glsl";

} // namespace engine::render_detail

// The instanced outline's fragment shader, either with SCREEN_DOOR (after that part). Outlines are
// flat: only their place and colour, which is what the lit program makes of them too.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kOutlineFragmentShader = R"glsl(
flat in vec4 vColor;
#ifdef SCREEN_DOOR
flat in float vCoverage;
#endif
out vec4 fragColor;
void main() {
#ifdef SCREEN_DOOR
    if (ScreenDoorDrops(vCoverage)) discard;
#endif
    fragColor = vec4(vColor.rgb, vColor.a);
}
)glsl";

} // namespace engine::render_detail

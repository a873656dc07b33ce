// Renderers drawn in part (MeshRenderer::coverage) go through programs built with this part and
// SCREEN_DOOR: a fixed 4x4 ordered pattern of thresholds over the target's pixels, of which a draw
// of coverage c keeps those below c. A surface and its outline of one coverage keep the same
// pixels, so the outline never shows through the surface's gaps. Only these programs discard: the
// whole surfaces keep programs without it, which the rasteriser can test for depth before shading.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kScreenDoorShader = R"glsl(
#ifdef SCREEN_DOOR
bool ScreenDoorDrops(float coverage) {
    const float kOrder[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                       3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    return (kOrder[p.y * 4 + p.x] + 0.5) / 16.0 >= coverage;
}
#endif
)glsl";

} // namespace engine::render_detail

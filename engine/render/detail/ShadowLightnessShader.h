// The main light's shadow, a part of both lit fragment variants so that batched and item-by-item
// pictures match: one bilinear depth comparison (the map's linear filter blends the four nearest
// results), a soft edge about a texel wide. Every lit fragment pays for it, and the software
// rasteriser spends far more on a shadow lookup than on the rest of the lighting: four lookups half
// a texel apart (an edge two texels wide) cost a sixth of a crowd frame's work, where a texel of the
// map is a pixel or two of the phone picture, so the wider edge was barely to be seen.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kShadowLightnessShader = R"glsl(
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
float Lightness() {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}
)glsl";

} // namespace engine::render_detail

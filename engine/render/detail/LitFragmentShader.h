// The lit surface fragment shader, per item (uniforms) or INSTANCED (flat values from the vertex
// shader), either with SCREEN_DOOR. Built after the shadow lightness and screen-door parts.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kLitFragmentShader = R"glsl(
in vec3 vNormal;
#ifdef INSTANCED
flat in vec4 vColor;
flat in float vLit;
flat in float vShadowStrength;
#ifdef SCREEN_DOOR
flat in float vCoverage;
#endif
#define COLOR vColor
#define LIT (vLit > 0.5)
#define SHADOW_STRENGTH vShadowStrength
#define COVERAGE vCoverage
#else
uniform vec4 uColor;
uniform int uLit;
uniform float uShadowStrength; // 0: this draw reads no shadow
#ifdef SCREEN_DOOR
uniform float uCoverage;
#endif
#define COLOR uColor
#define LIT (uLit != 0)
#define SHADOW_STRENGTH uShadowStrength
#define COVERAGE uCoverage
#endif
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
#ifdef SCREEN_DOOR
    if (ScreenDoorDrops(COVERAGE)) discard;
#endif
    vec3 c = COLOR.rgb;
    if (LIT) {
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        if (SHADOW_STRENGTH > 0.0 && diffuse > 0.0) diffuse *= 1.0 - SHADOW_STRENGTH * (1.0 - Lightness());
        c *= uAmbient + uLightColor * diffuse;
    }
    fragColor = vec4(c, COLOR.a);
}
)glsl";

} // namespace engine::render_detail

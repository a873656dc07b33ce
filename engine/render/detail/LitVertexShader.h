// The lit surface and outline vertex shader, per item (uniforms) or INSTANCED (attributes 3..11),
// and with OUTLINE the instanced outline's, which keeps only place and colour. One source, so a
// batched frame and an item-by-item one do the same arithmetic and give the same pixels.
#pragma once

namespace engine::render_detail {

inline constexpr const char* kLitVertexShader = R"glsl(
layout(location = 0) in vec3 aPosition;
#ifndef OUTLINE
layout(location = 1) in vec3 aNormal;
#endif
layout(location = 2) in vec3 aOutline;
#ifdef INSTANCED
layout(location = 3) in mat4 iModel;        // 3..6
layout(location = 7) in mat3 iNormalMatrix; // 7..9
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iLook;        // extrusion, lit (0 or 1), shadow strength, coverage
#define MODEL iModel
#define NORMAL_MATRIX iNormalMatrix
#define EXTRUDE iLook.x
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform float uExtrude;
#define MODEL uModel
#define NORMAL_MATRIX uNormalMatrix
#define EXTRUDE uExtrude
#endif
uniform mat4 uViewProjection;
#ifndef OUTLINE
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;
out vec3 vNormal;
out vec4 vShadow;
#endif
#ifdef INSTANCED
flat out vec4 vColor;
#ifndef OUTLINE
flat out float vLit;
flat out float vShadowStrength;
#endif
flat out float vCoverage;
#endif
void main() {
    vec3 world = (MODEL * vec4(aPosition, 1.0)).xyz;
    // Outlines push along the smoothed normal the upload found (the tangent channel of prepared
    // models); its length is kept, so an averaged corner normal moves each face evenly.
    float len = length(aOutline);
    if (EXTRUDE > 0.0 && len > 1e-6) {
        world += normalize(NORMAL_MATRIX * aOutline) * len * EXTRUDE;
    }
#ifndef OUTLINE
    vNormal = NORMAL_MATRIX * aNormal;
    // Looked up a little off the surface, so that a surface does not shadow itself in stripes.
    vShadow = uShadowMatrix * vec4(world + normalize(vNormal) * uShadowOffset, 1.0);
#endif
    gl_Position = uViewProjection * vec4(world, 1.0);
#ifdef INSTANCED
    vColor = iColor;
#ifndef OUTLINE
    vLit = iLook.y;
    vShadowStrength = iLook.z;
#endif
    vCoverage = iLook.w;
#endif
}
)glsl";

} // namespace engine::render_detail

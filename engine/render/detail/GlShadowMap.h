// The main light's shadow map: drawn from the casters before the cameras, read by lit surfaces
// (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include "engine/render/Render.h"
#include "engine/render/detail/GlBatches.h"

namespace engine::render_detail {

class GlMeshes;

class GlShadowMap {
public:
    // Throws RenderError when the map or its programs cannot be made.
    void Create();
    void Release();

    // Draws this frame's map, or notes that there is none.
    void Draw(const DrawShadow& shadow, bool batched, GlMeshes& meshes, GlBatches& batches);

    GLuint Texture() const { return map; }
    // How surfaces take the shadow this frame.
    ShadowLook Look() const { return {on, strength}; }
    bool On() const { return on; }
    // From world space to the map's uv and depth.
    const Matrix4x4& Matrix() const { return matrix; }
    // World units of one texel of this frame's map.
    float TexelSize() const { return texelWorld; }

private:
    GLuint program = 0;
    GLuint instanced = 0;
    GLuint fbo = 0;
    GLuint map = 0;
    bool on = false;
    float strength = 0.0f;
    float texelWorld = 0.0f;
    Matrix4x4 matrix;
};

} // namespace engine::render_detail

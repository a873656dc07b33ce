// Meshes on the GPU: one vertex array per mesh version, and the coarser shapes that small round
// parts draw with (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Render.h"

namespace engine::render_detail {

struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    std::uint64_t version = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei indexCount = 0;
};

class GlMeshes {
public:
    // What this frame's list allows.
    void SetCoarseness(bool shadows, bool smallParts) {
        coarseShadows = shadows;
        coarseSmallParts = smallParts;
    }

    // The mesh's GPU copy, made or brought up to date with the mesh's version.
    const GpuMesh& Upload(const std::shared_ptr<const Mesh>& mesh);

    // What a caster draws into the shadow map with: its coarser shape (made once per mesh version)
    // when it spans fewer than kCoarseShadowTexels of the map across, else itself.
    const GpuMesh& ShadowShape(const DrawItem& d, float texel);

    // The camera being drawn, which ViewShape measures parts in: its view-projection and the height
    // of the target in pixels.
    void SetView(const Matrix4x4& viewProjection, int targetHeight);
    // What a surface or outline draws with in the view of the camera being drawn.
    const GpuMesh& ViewShape(const DrawItem& d);

    // Drops the GPU copies of meshes that are gone.
    void Sweep();
    void Release();

private:
    // The coarser shapes of one mesh, for small parts.
    struct Coarse {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        std::shared_ptr<const Mesh> shape; // half the segments; nullptr: the mesh has none
        std::shared_ptr<const Mesh> view;  // three quarters of them; nullptr: none
        float radius = 0.0f;
    };

    const Coarse& CoarseOf(const std::shared_ptr<const Mesh>& mesh);

    bool coarseShadows = true;
    bool coarseSmallParts = true;
    Matrix4x4 viewProjectionNow; // of the camera being drawn
    float viewPixelsPerUnit = 0.0f;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, Coarse> coarseShapes;
};

} // namespace engine::render_detail

// Batches: the draws of one mesh as one instanced call (internal to engine/render).
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/render/Render.h"
#include "engine/render/detail/GlMeshes.h"

namespace engine::render_detail {

// The inverse transpose keeps normals perpendicular under non-uniform scale.
void NormalMatrixOf(const Matrix4x4& model, float out[9]);

// Whether the mesh's bounds, moved by model and grown by `grow` world units on every side, lie
// wholly outside the clip volume of viewProjection: all eight corners beyond one of its planes.
// Conservative: what it drops could not have drawn a pixel.
bool OutsideView(const Bounds& local, const Matrix4x4& model, float grow, const Matrix4x4& viewProjection);

// How surfaces take the main light's shadow this frame.
struct ShadowLook {
    bool on = false;
    float strength = 0.0f;
};

class GlBatches {
public:
    void Create();
    void Release();

    // Cuts items into batches and uploads their instances. Draws of one mesh are drawn together, in
    // list order, and the batches in the order their meshes first come up. Where the list's order
    // matters that keeps the picture: a renderer's materials over one mesh stay in order (the later
    // wins at one depth), and two different meshes at exactly one depth at a sample are only the
    // rare grazing of intersecting surfaces (the render tests compare whole pictures). A blended
    // item (a fading outline) is never moved: it ends the batches before it and goes alone.
    // Items that cannot reach the view are left out.
    // shadowTexel > 0: the items are shadow casters into a map of texels that size, which small round
    // parts are drawn into with their coarser shape.
    void Prepare(const std::vector<DrawItem>& items, const Matrix4x4& viewProjection, bool shaded, bool cull,
                 GlMeshes& meshes, ShadowLook shadow, float shadowTexel = 0.0f);
    // The prepared batches, through the program in use.
    void Draw() const;

private:
    // One draw of a batch as the instanced programs read it (attributes 3..11).
    struct Instance {
        float model[16];
        float normalMatrix[9];
        float color[4];
        float look[4]; // extrusion, lit, shadow strength, coverage
    };
    struct Batch {
        const GpuMesh* gpu = nullptr;
        std::size_t first = 0; // in instances
        std::size_t count = 0;
        bool blended = false;
    };
    struct Kept {
        std::size_t group = 0;
        const DrawItem* item = nullptr;
    };

    void Add(const std::vector<DrawItem>& items, std::size_t begin, std::size_t end, const Matrix4x4& viewProjection,
             bool shaded, bool cull, GlMeshes& meshes, ShadowLook shadow, float shadowTexel);
    // Points the bound mesh's instance attributes at instances from `first` on.
    void BindInstances(std::size_t first) const;

    GLuint instanceVbo = 0;
    // Kept between frames for their capacity.
    std::vector<Instance> instances;
    std::vector<Batch> batches;
    std::vector<Kept> kept;
    std::unordered_map<const GpuMesh*, std::size_t> groupOf;
    std::vector<const GpuMesh*> groupMeshes;
};

} // namespace engine::render_detail

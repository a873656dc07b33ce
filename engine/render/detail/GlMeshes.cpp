#include "engine/render/detail/GlMeshes.h"

#include <algorithm>
#include <vector>

#include "engine/mesh/SmoothedNormals.h"
#include "engine/render/detail/ShadowShape.h"

namespace engine::render_detail {

namespace {

void DeleteMesh(GpuMesh& gpu) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ebo);
}

// Where outlines push each vertex. A model prepared for outlines holds smoothed normals in its
// tangent channel, marked by w = 0; any other mesh (the primitives keep texture tangents there,
// w = +-1, which point along the surface) gets them smoothed here by the same rule.
std::vector<Vec3> OutlineDirections(const Mesh& mesh) {
    const std::size_t n = mesh.vertices.size();
    const bool prepared = mesh.tangents.size() >= n &&
                          std::all_of(mesh.tangents.begin(), mesh.tangents.begin() + static_cast<std::ptrdiff_t>(n),
                                      [](const Vec4& t) { return t.w == 0.0f; });
    if (!prepared) return SmoothedNormals(mesh);
    std::vector<Vec3> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = {mesh.tangents[i].x, mesh.tangents[i].y, mesh.tangents[i].z};
    return out;
}

float LargestScale(const Matrix4x4& model) {
    float scale = 0.0f;
    for (int c = 0; c < 3; ++c) scale = std::max(scale, Vec3{model.m[c * 4], model.m[c * 4 + 1], model.m[c * 4 + 2]}.Length());
    return scale;
}

} // namespace

const GpuMesh& GlMeshes::Upload(const std::shared_ptr<const Mesh>& mesh) {
    GpuMesh& gpu = meshes[mesh.get()];
    // A freed mesh's address can come back for another mesh: the weak pointer tells them apart.
    const bool same = gpu.vao != 0 && gpu.source.lock() == mesh;
    if (same && gpu.version == mesh->Version()) return gpu;
    if (gpu.vao == 0) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    gpu.source = mesh;
    gpu.version = mesh->Version();
    const std::size_t n = mesh->vertices.size();
    const std::vector<Vec3> outline = OutlineDirections(*mesh);
    std::vector<float> data;
    data.reserve(n * 9);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh->vertices[i];
        const Vec3 nrm = i < mesh->normals.size() ? mesh->normals[i] : Vec3::Up();
        const Vec3& o = outline[i];
        data.insert(data.end(), {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, o.x, o.y, o.z});
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh->indices.size());
    for (const auto index : mesh->indices) {
        if (index < n) indices.push_back(index); // a bad index would read past the buffer
    }
    indices.resize(indices.size() / 3 * 3);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(indices.size());
    return gpu;
}

// The coarser shape lies within a texel or two of the full one there, under the soft edge.
const GpuMesh& GlMeshes::ShadowShape(const DrawItem& d, float texel) {
    const GpuMesh& full = Upload(d.mesh);
    const Coarse& coarse = CoarseOf(d.mesh);
    if (!coarseShadows || !coarse.shape || !(texel > 0.0f)) return full;
    if (2.0f * coarse.radius * LargestScale(d.model) >= kCoarseShadowTexels * texel) return full;
    return Upload(coarse.shape);
}

// Pixels of the target one world unit spans at clip w = 1 in the camera being drawn: its
// projection's vertical scale (the length of the view-projection's y row, the view being a
// rotation and a move) times half the target's height.
void GlMeshes::SetView(const Matrix4x4& viewProjection, int targetHeight) {
    viewProjectionNow = viewProjection;
    const Vec3 row{viewProjection.At(1, 0), viewProjection.At(1, 1), viewProjection.At(1, 2)};
    viewPixelsPerUnit = row.Length() * 0.5f * static_cast<float>(targetHeight);
}

// A round part that spans few pixels draws from its coarser shape, the same one for its surface
// and its outline (one mesh and one model each), so the outline's hull still wraps the surface it
// rings. Chosen by the part's centre, so that all of a part changes together.
const GpuMesh& GlMeshes::ViewShape(const DrawItem& d) {
    const GpuMesh& full = Upload(d.mesh);
    if (!coarseSmallParts || !(viewPixelsPerUnit > 0.0f)) return full;
    const Coarse& coarse = CoarseOf(d.mesh);
    if (!coarse.view) return full;
    const Vec3 centre = d.model.MultiplyPoint(d.mesh->GetBounds().center);
    const Vec4 clip = viewProjectionNow * Vec4{centre.x, centre.y, centre.z, 1.0f};
    if (!(clip.w > 1e-4f)) return full;
    const float pixels = 2.0f * coarse.radius * LargestScale(d.model) * viewPixelsPerUnit / clip.w;
    if (pixels >= kCoarseViewPixels) return full;
    if (pixels < kCoarsestViewPixels && coarse.shape) return Upload(coarse.shape);
    return Upload(coarse.view);
}

const GlMeshes::Coarse& GlMeshes::CoarseOf(const std::shared_ptr<const Mesh>& mesh) {
    Coarse& coarse = coarseShapes[mesh.get()];
    if (coarse.source.lock() != mesh || coarse.version != mesh->Version()) {
        coarse.source = mesh;
        coarse.version = mesh->Version();
        coarse.shape = CoarserShadowShape(*mesh);
        coarse.view = CoarserViewShape(*mesh);
        coarse.radius = coarse.shape || coarse.view ? RadiusAroundY(*mesh) : 0.0f;
    }
    return coarse;
}

void GlMeshes::Sweep() {
    // The coarse shapes first: a dropped coarse shape's GPU copy goes with the sweep below.
    std::erase_if(coarseShapes, [](const auto& entry) { return entry.second.source.expired(); });
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            DeleteMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void GlMeshes::Release() {
    for (auto& [mesh, gpu] : meshes) DeleteMesh(gpu);
    meshes.clear();
    coarseShapes.clear();
}

} // namespace engine::render_detail

/*
 * Fills a mesh's tangent channel with outline directions, either smoothed or copied from the
 * normals, as (x, y, z, 0). The old tangents are replaced whole, and only once the new list is
 * complete.
 */
#include "SimpleOutline/OutlineMeshes.h"

#include <stdexcept>
#include <vector>

#include "engine/mesh/SmoothedNormals.h"

namespace Quorvane::SimpleOutline {

namespace {

// Surplus normals pass: 5 for 4 vertices is accepted, 3 for 4 throws, before the mesh is touched.
void RequireNormals(const engine::Mesh& mesh) {
    if (mesh.normals.size() < mesh.vertices.size()) {
        throw std::invalid_argument("mesh '" + mesh.name + "' needs one normal per vertex for its outline");
    }
}

} // namespace

void GenerateSmoothNormals(engine::Mesh& mesh) {
    RequireNormals(mesh);
    const std::vector<engine::Vec3> smoothed = engine::SmoothedNormals(mesh);
    std::vector<engine::Vec4> tangents(smoothed.size());
    for (std::size_t i = 0; i < smoothed.size(); ++i) tangents[i] = {smoothed[i].x, smoothed[i].y, smoothed[i].z, 0.0f};
    mesh.tangents = std::move(tangents);
    mesh.MarkChanged();
}

void SetRegularNormals(engine::Mesh& mesh) {
    RequireNormals(mesh);
    // Sized by vertices, so the check above keeps normals[i] in range.
    std::vector<engine::Vec4> tangents(mesh.vertices.size());
    for (std::size_t i = 0; i < tangents.size(); ++i) {
        const engine::Vec3& n = mesh.normals[i];
        tangents[i] = {n.x, n.y, n.z, 0.0f};
    }
    mesh.tangents = std::move(tangents);
    mesh.MarkChanged();
}

} // namespace Quorvane::SimpleOutline

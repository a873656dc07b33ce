/*
 * Smooths the meshes behind a list of filters on creation, and lets editor actions redo or undo
 * that. A record shared by all generators makes Awake skip meshes that an earlier one handled; the
 * editor actions ignore it.
 */
#include "SimpleOutline/OutlineNormalsGenerator.h"

#include <set>

#include "SimpleOutline/OutlineMeshes.h"

namespace Quorvane::SimpleOutline {

namespace {
// Keyed by ownership, not by address: a mesh freed and another made at the same address must not
// count as processed. Frame thread only.
std::set<std::weak_ptr<const engine::Mesh>, std::owner_less<std::weak_ptr<const engine::Mesh>>>& ProcessedMeshes() {
    static std::set<std::weak_ptr<const engine::Mesh>, std::owner_less<std::weak_ptr<const engine::Mesh>>> meshes;
    return meshes;
}
} // namespace

std::shared_ptr<engine::Mesh> OutlineNormalsGenerator::GetMesh(int index) const {
    // A negative index turns into a huge one in the cast, so at() throws std::out_of_range for it
    // too.
    const engine::MeshFilter* filter = meshFilters.at(static_cast<std::size_t>(index)).Get();
    return filter ? filter->mesh : nullptr;
}

bool OutlineNormalsGenerator::IsProcessed(const std::shared_ptr<const engine::Mesh>& mesh) {
    return mesh && ProcessedMeshes().contains(mesh);
}

void OutlineNormalsGenerator::Awake() {
    for (int i = 0; i < MeshesCount(); ++i) {
        const std::shared_ptr<engine::Mesh> mesh = GetMesh(i);
        if (!mesh || IsProcessed(mesh)) continue;
        GenerateSmoothNormals(*mesh);
        // Recorded only after smoothing succeeds, and before the next index, so a mesh listed
        // twice is smoothed once. The weak entry does not keep the mesh alive.
        ProcessedMeshes().insert(mesh);
    }
}

void OutlineNormalsGenerator::OnGenerateButtonClicked() {
    for (int i = 0; i < MeshesCount(); ++i) {
        if (const auto mesh = GetMesh(i)) GenerateSmoothNormals(*mesh);
    }
}

void OutlineNormalsGenerator::OnResetButtonClicked() {
    for (int i = 0; i < MeshesCount(); ++i) {
        if (const auto mesh = GetMesh(i)) SetRegularNormals(*mesh);
    }
}

void OutlineNormalsGenerator::FillMissingLists() {
    // A list with entries is kept, even when those refer to nothing.
    if (!meshFilters.empty()) return;
    std::vector<engine::MeshFilter*> found;
    GetGameObject().GetComponentsInChildren(found, true);
    for (engine::MeshFilter* filter : found) meshFilters.emplace_back(filter);
}

} // namespace Quorvane::SimpleOutline

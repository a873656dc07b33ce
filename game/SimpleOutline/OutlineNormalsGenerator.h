// Prepares a model's meshes for the outline: stores smoothed normals in their tangent channel
// (see OutlineMeshes.h). Each mesh is processed once per process, when the first object that lists
// it is created; the mesh asset is shared, so that serves every object that shows it.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Render.h"

namespace Quorvane::SimpleOutline {

class OutlineNormalsGenerator : public engine::Component {
public:
    // Authored, and read by nothing: the generator never flips a normal.
    bool FlipNormals() const { return flipNormals; }
    int MeshesCount() const { return static_cast<int>(meshFilters.size()); }
    // The shared mesh of the index-th listed filter; null when the filter or its mesh is missing.
    std::shared_ptr<engine::Mesh> GetMesh(int index) const;
    const std::vector<engine::Ref<engine::MeshFilter>>& MeshFilters() const { return meshFilters; }
    // For models put together in code; takes effect at the next creation call or editor action.
    void SetMeshFilters(std::vector<engine::Ref<engine::MeshFilter>> filters) { meshFilters = std::move(filters); }

    // Processes every listed mesh that no generator has processed yet.
    void Awake() override;

    // Editor actions. "Generate" processes every listed mesh again, whether processed or not;
    // "Reset" puts the regular normals back into the tangent channel. Neither touches the record of
    // processed meshes, so a reset mesh is not smoothed again by the next object created. Nothing
    // in the game calls either: they are the generator's editing actions.
    void OnGenerateButtonClicked();
    void OnResetButtonClicked();
    // When edited: an empty list of filters is filled with those on this object and below.
    void FillMissingLists();

    // Whether the mesh has been processed on creation of some generator in this process.
    static bool IsProcessed(const std::shared_ptr<const engine::Mesh>& mesh);

    static void Describe(engine::TypeBuilder<OutlineNormalsGenerator>& t) {
        t.Name("OutlineNormalsGenerator")
            .Field("flipNormals", &OutlineNormalsGenerator::flipNormals)
            .Field("meshFilters", &OutlineNormalsGenerator::meshFilters);
    }

private:
    bool flipNormals = false; // kept for the editor; the smoothing does not read it
    std::vector<engine::Ref<engine::MeshFilter>> meshFilters;
};

} // namespace Quorvane::SimpleOutline

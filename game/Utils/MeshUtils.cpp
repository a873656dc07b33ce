#include "Utils/MeshUtils.h"

#include "engine/render/Render.h"

namespace Quorvane::Utils::MeshUtils {

void MovePivotToCenter(engine::MeshFilter& holder) {
    engine::Mesh* mesh = holder.mesh.get();
    if (!mesh) return;
    // From the vertices as they are: bounds left stale by an earlier edit would move the wrong way.
    mesh->RecalculateBounds();
    const engine::Vec3 center = mesh->GetBounds().center;
    for (engine::Vec3& v : mesh->vertices) v -= center;
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    mesh->MarkChanged();
    engine::Transform& transform = holder.GetTransform();
    transform.SetPosition(transform.Position() + center);
}

} // namespace Quorvane::Utils::MeshUtils

// Prepares meshes for the outline pass. The outline pushes each vertex out along the direction
// stored in the tangent channel; with the mesh's own normals it would split open at hard edges
// and texture seams, where one position carries several vertices with different normals.
#pragma once

#include "engine/mesh/Mesh.h"

namespace Quorvane::SimpleOutline {

// Tangent i = (the mean of the normals of every vertex at vertex i's position, 0). The mean is not
// re-normalised. Fails with std::invalid_argument when the mesh has fewer normals than vertices.
void GenerateSmoothNormals(engine::Mesh& mesh);

// Tangent i = (normal i, 0): the outline follows the real normals again.
void SetRegularNormals(engine::Mesh& mesh);

} // namespace Quorvane::SimpleOutline

// Smoothed normals, which outlines push along. With a mesh's own normals an outline splits open at
// hard edges and texture seams, where one position carries several vertices with different
// normals; pushed along the mean of those normals, it closes over them. One rule serves the back
// end (for meshes that bring no smoothed normals of their own) and the tools that store them in a
// model's tangent channel.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/mesh/Mesh.h"

namespace engine {

// Two positions are one where every coordinate differs by less than this.
constexpr float kSamePositionTolerance = 0.000001f;
bool SamePosition(const Vec3& a, const Vec3& b);
// A hash of the exact bits of the coordinates, -0 counted as +0: x, y shifted left by 2 (the bits
// shifted out dropped), z shifted right by 2 (keeping its sign), combined by exclusive or.
std::int32_t PositionHash(const Vec3& p);

// Per vertex, the mean of the normals of all vertices at its position, not re-normalised; a vertex
// beyond the normals counts as facing up. Vertices are grouped in index order: a vertex joins an
// earlier group whose first position has its hash and is the same position, else it opens one.
// Each vertex then takes the mean of the last group (in order of opening) whose first position is
// the same position as its own, so that positions a rounding apart (the two columns of a lathe's
// seam) share one direction, whatever their hashes.
std::vector<Vec3> SmoothedNormals(const Mesh& mesh);

} // namespace engine

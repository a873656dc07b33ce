// Inside the physics module: where a collider's shape sits in the world and what it is made of,
// shared by the backend and by the triangles handed to navigation.
#pragma once

#include <cstdint>

#include "engine/physics/Physics.h"

namespace engine::physics_detail {

struct Pose {
    Vec3 position;
    Quat rotation;
};

// World pose of the collider's shape, read from its transform's cached pose (see Physics.h for what
// a non-uniform scale under a rotation does). A character controller's capsule stays upright.
Pose ColliderPose(const Collider& collider, bool character);
Pose ColliderPose(const Collider& collider);

// Everything a collider's backend shape is built from; a change in any member rebuilds it.
struct ShapeKey {
    ColliderShape shape = ColliderShape::Box;
    bool trigger = false;
    bool character = false;
    Vec3 dims;   // box size; x radius of a sphere; (radius, height) of a capsule
    int axis = 1; // a capsule's long axis: 0, 1, 2 = x, y, z
    Vec3 scale;  // absolute world scale (a character controller ignores scale)
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    int layer = 0;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey MakeShapeKey(const Collider& collider, bool character);
ShapeKey MakeShapeKey(const Collider& collider);

// A capsule's radius and total length after scaling, by its axis.
float ScaledCapsuleRadius(const ShapeKey& key);
float ScaledCapsuleHeight(const ShapeKey& key);

// Triangles of the shape in its own space (scaled, not yet posed), facing outward.
void AppendShapeTriangles(const ShapeKey& key, TriangleSoup& out);

} // namespace engine::physics_detail

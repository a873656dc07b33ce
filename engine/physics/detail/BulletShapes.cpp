// Bullet shapes of colliders, built from their shape keys. A mesh is a triangle tree; on a dynamic
// body it takes part in the simulation as its convex hull, since Bullet moves no triangle tree.
#include <algorithm>

#include "engine/mesh/Mesh.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

// Turns the key that RebuildCollider has just stored into the collider's Bullet shapes. Old shapes
// are dropped first, then the index array and the vertex and index storage they were built over.
// Boxes, spheres and capsules fill only the shape; a mesh goes to BuildMeshShape, which may leave
// it null and may add a hull.
void PhysicsWorld::Impl::BuildShape(ColliderProxy& c, bool onDynamicBody) {
    c.hull.reset();
    c.shape.reset();
    c.meshArray.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
    const ShapeKey& k = c.key;
    switch (k.shape) {
    case ColliderShape::Box: {
        const Vec3 half = Scale(k.dims, k.scale) * 0.5f;
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        const float smallest = std::min({half.x, half.y, half.z});
        // The margin follows the thinnest side: a half extent of 0.1 gives 0.02, while 0.5 would
        // give 0.1 and is held to 0.04.
        box->setMargin(std::clamp(smallest * 0.2f, 0.0005f, 0.04f));
        c.shape = std::move(box);
        break;
    }
    case ColliderShape::Sphere:
        // A sphere cannot stretch, so the largest scale axis wins: radius 0.5 under scale (1, 2,
        // 1) becomes 1.
        c.shape = std::make_unique<btSphereShape>(
            std::max(kMinRadius, k.dims.x * std::max({k.scale.x, k.scale.y, k.scale.z})));
        break;
    case ColliderShape::Capsule: {
        const float radius = std::max(kMinRadius, ScaledCapsuleRadius(k));
        // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 gives 1, and a
        // height below the diameter gives 0, a plain sphere.
        const float cylinder = std::max(0.0f, ScaledCapsuleHeight(k) - 2.0f * radius);
        if (k.axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (k.axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        else c.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        break;
    }
    case ColliderShape::Mesh: BuildMeshShape(c, onDynamicBody); break;
    }
}

void PhysicsWorld::Impl::BuildMeshShape(ColliderProxy& c, bool onDynamicBody) {
    TriangleSoup soup;
    AppendShapeTriangles(c.key, soup);
    if (soup.indices.empty()) return; // nothing to collide with: the collider stays out of the world
    c.meshVertices.reserve(soup.vertices.size() * 3);
    for (const Vec3& v : soup.vertices) c.meshVertices.insert(c.meshVertices.end(), {v.x, v.y, v.z});
    c.meshIndices.assign(soup.indices.begin(), soup.indices.end());
    // Bullet keeps pointers into both vectors, so they must not be resized while this shape lives.
    c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(soup.vertices.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
    if (onDynamicBody) {
        // The hull copies its points; RebuildBody prefers it, while the collider's own object
        // keeps the triangle tree.
        c.hull = std::make_unique<btConvexHullShape>(c.meshVertices.data(), static_cast<int>(soup.vertices.size()),
                                                     static_cast<int>(3 * sizeof(btScalar)));
    }
}

} // namespace engine

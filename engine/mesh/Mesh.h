// Mesh data shared by rendering, physics and navigation: vertices with normals, four-float
// tangents (w is the bitangent sign; the outline pass reads smoothed normals from it) and texture
// coordinates, and triangles as index triples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Mesh {
public:
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;
    std::vector<Vec2> uv;
    std::vector<std::uint32_t> indices; // three per triangle

    const Bounds& GetBounds() const { return bounds; }
    void RecalculateBounds();
    // Face normals averaged per vertex (vertices that are not shared keep their face's normal).
    void RecalculateNormals();
    // From the texture coordinates; without them, any unit vector perpendicular to the normal.
    void RecalculateTangents();
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Bumped on every change that a GPU copy must follow.
    std::uint64_t Version() const { return version; }
    void MarkChanged() { ++version; }

    // Primitives, centred on the origin unless stated. Faces have their own vertices (hard edges).
    static std::shared_ptr<Mesh> Box(const Vec3& size = Vec3::One());
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 12);
    // Along y, total height including the caps.
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    // Base at y = 0, apex at y = height.
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
    // In the xz plane, facing +y.
    static std::shared_ptr<Mesh> Plane(const Vec2& size = {10.0f, 10.0f});

private:
    Bounds bounds;
    std::uint64_t version = 0;
};

} // namespace engine

// Components whose shape takes part in building navigation data (colliders of the scenery).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// Triangles in world space.
struct TriangleSoup {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;

    void AddTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
};

// Implemented by components (as a second base, after Component) whose world-space triangles are
// solid, static scenery. Navigation surfaces collect them from the objects under them.
class IStaticGeometry {
public:
    virtual ~IStaticGeometry() = default;
    // False for triggers, moving bodies and disabled components: they are not scenery.
    virtual bool IsStaticGeometry() const = 0;
    virtual void AppendWorldTriangles(TriangleSoup& out) const = 0;
};

} // namespace engine

#include "engine/render/detail/ShadowShape.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine::render_detail {
namespace {

// Whether `made` is `mesh` vertex for vertex (to rounding) and triangle for triangle.
bool SameShape(const Mesh& mesh, const Mesh& made) {
    if (made.vertices.size() != mesh.vertices.size() || made.indices != mesh.indices) return false;
    const float tolerance = 1e-5f * std::max(1.0f, mesh.GetBounds().extents.Length());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        if ((made.vertices[i] - mesh.vertices[i]).Length() > tolerance) return false;
    }
    return true;
}

// What a count of segments or rings becomes: `keep` parts of four of it, at least 4.
int Fewer(int count, int keep) { return std::max(4, count * keep / 4); }

// The first segment count (and ring count, for spheres) whose primitive is `mesh`, by vertex count
// first so that few are built; then that primitive with `keep` quarters of those counts.
std::shared_ptr<Mesh> Coarser(const Mesh& mesh, int minSegments, int keep, const std::function<int(int)>& ringsFor,
                              const std::function<std::shared_ptr<Mesh>(int, int)>& make) {
    constexpr int kMostSegments = 64;
    for (int segments = minSegments; segments <= kMostSegments; ++segments) {
        const int rings = ringsFor(segments);
        if (rings < 0) continue;
        const auto same = make(segments, rings);
        if (!same || !SameShape(mesh, *same)) continue;
        const int fewer = Fewer(segments, keep);
        const int fewerRings = rings == 0 ? 0 : Fewer(rings, keep);
        if (fewer >= segments && fewerRings >= rings) return nullptr;
        return make(fewer, fewerRings);
    }
    return nullptr;
}

} // namespace

float RadiusAroundY(const Mesh& mesh) {
    float most = 0.0f;
    for (const Vec3& v : mesh.vertices) most = std::max(most, std::sqrt(v.x * v.x + v.z * v.z));
    return most;
}

namespace {

// The primitive `mesh` is, with `keep` quarters of its segments and rings; see CoarserShadowShape.
std::shared_ptr<Mesh> CoarserPrimitive(const Mesh& mesh, int keep) {
    const std::size_t n = mesh.vertices.size();
    if (n == 0 || mesh.normals.size() != n) return nullptr;
    const Bounds& b = mesh.GetBounds();
    if (b.center.Length() > 1e-5f * std::max(1.0f, b.extents.Length())) return nullptr; // primitives are centred
    const float radius = RadiusAroundY(mesh);
    if (mesh.name == "Capsule") {
        const float height = 2.0f * b.extents.y;
        const auto rowsOf = [](int segments) { return 2 * (std::max(segments / 4, 2) + 1); };
        return Coarser(
            mesh, 4, keep, [&](int segments) { return static_cast<std::size_t>(rowsOf(segments) * (segments + 1)) == n ? 0 : -1; },
            [&](int segments, int) { return Mesh::Capsule(radius, height, segments); });
    }
    if (mesh.name == "Sphere") {
        const float r = b.extents.y; // the poles
        return Coarser(
            mesh, 3, keep,
            [&](int segments) {
                const auto columns = static_cast<std::size_t>(segments + 1);
                if (n % columns != 0 || n / columns < 3) return -1;
                return static_cast<int>(n / columns) - 1;
            },
            [&](int segments, int rings) { return Mesh::Sphere(r, segments, rings); });
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Mesh> CoarserShadowShape(const Mesh& mesh) { return CoarserPrimitive(mesh, 2); }

std::shared_ptr<Mesh> CoarserViewShape(const Mesh& mesh) { return CoarserPrimitive(mesh, 3); }

} // namespace engine::render_detail

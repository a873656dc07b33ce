#include "engine/mesh/SmoothedNormals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace engine {

namespace {

std::int32_t CoordinateBits(float f) { return f == 0.0f ? 0 : std::bit_cast<std::int32_t>(f); }

struct Group {
    Vec3 position; // the first position that opened the group
    Vec3 sum;
    int count = 0;
};

std::vector<Group> GroupByPosition(const Mesh& mesh) {
    std::vector<Group> groups;
    std::unordered_map<std::int32_t, std::vector<std::size_t>> byHash;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i];
        std::vector<std::size_t>& candidates = byHash[PositionHash(p)];
        // The latest group first, as a hashed map that files a new key before its older ones finds it.
        const auto found = std::find_if(candidates.rbegin(), candidates.rend(),
                                        [&](std::size_t g) { return SamePosition(groups[g].position, p); });
        std::size_t g = 0;
        if (found != candidates.rend()) {
            g = *found;
        } else {
            g = groups.size();
            groups.push_back({p, {}, 0});
            candidates.push_back(g);
        }
        groups[g].sum += i < mesh.normals.size() ? mesh.normals[i] : Vec3::Up();
        ++groups[g].count;
    }
    return groups;
}

} // namespace

bool SamePosition(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < kSamePositionTolerance && std::fabs(a.y - b.y) < kSamePositionTolerance &&
           std::fabs(a.z - b.z) < kSamePositionTolerance;
}

std::int32_t PositionHash(const Vec3& p) {
    // The left shift is done unsigned so that bits shifted out are simply dropped; the right shift
    // keeps the sign.
    const auto shiftedY = static_cast<std::int32_t>(static_cast<std::uint32_t>(CoordinateBits(p.y)) << 2);
    return CoordinateBits(p.x) ^ shiftedY ^ (CoordinateBits(p.z) >> 2);
}

std::vector<Vec3> SmoothedNormals(const Mesh& mesh) {
    const std::vector<Group> groups = GroupByPosition(mesh);
    // The last group near each vertex, found among the groups sorted by x instead of by visiting
    // every vertex once per group.
    std::vector<std::size_t> byX(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) byX[g] = g;
    std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return groups[a].position.x < groups[b].position.x; });

    std::vector<Vec3> out(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        auto first = std::lower_bound(byX.begin(), byX.end(), v.x - kSamePositionTolerance,
                                      [&](std::size_t g, float x) { return groups[g].position.x < x; });
        const Group* chosen = nullptr;
        std::size_t chosenIndex = 0;
        for (auto it = first; it != byX.end() && groups[*it].position.x <= v.x + kSamePositionTolerance; ++it) {
            if (SamePosition(groups[*it].position, v) && (!chosen || *it > chosenIndex)) {
                chosen = &groups[*it];
                chosenIndex = *it;
            }
        }
        if (!chosen) continue; // a position that is no number: it meets no group, not even its own
        const auto n = static_cast<float>(chosen->count);
        out[i] = {chosen->sum.x / n, chosen->sum.y / n, chosen->sum.z / n};
    }
    return out;
}

} // namespace engine

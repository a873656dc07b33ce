#include "SimpleOutline/OutlineMeshes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Utils/Vector3Comparer.h"

namespace Quorvane::SimpleOutline {

namespace {

using Utils::Vector3Comparer;

void RequireNormals(const engine::Mesh& mesh) {
    if (mesh.normals.size() < mesh.vertices.size()) {
        throw std::invalid_argument("mesh '" + mesh.name + "' needs one normal per vertex for its outline");
    }
}

struct Group {
    engine::Vec3 position; // the first position that opened the group
    engine::Vec3 sum;
    int count = 0;
};

// The groups of vertices that share a position, in the order they were first met.
std::vector<Group> GroupByPosition(const engine::Mesh& mesh) {
    std::vector<Group> groups;
    std::unordered_map<engine::Vec3, std::size_t, Vector3Comparer, Vector3Comparer> index;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto [it, added] = index.try_emplace(mesh.vertices[i], groups.size());
        if (added) groups.push_back({mesh.vertices[i], {}, 0});
        Group& group = groups[it->second];
        group.sum += mesh.normals[i];
        ++group.count;
    }
    return groups;
}

} // namespace

void GenerateSmoothNormals(engine::Mesh& mesh) {
    RequireNormals(mesh);
    const std::vector<Group> groups = GroupByPosition(mesh);

    // Each vertex takes the mean of the last group (in the order above) whose position is within
    // the comparer's tolerance on every axis: the same result as writing every group's mean onto
    // all vertices near it, group after group, without visiting every vertex once per group.
    std::vector<std::size_t> byX(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) byX[g] = g;
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t a, std::size_t b) { return groups[a].position.x < groups[b].position.x; });

    std::vector<engine::Vec4> tangents(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const engine::Vec3& v = mesh.vertices[i];
        auto first = std::lower_bound(byX.begin(), byX.end(), v.x - Vector3Comparer::EPSILON,
                                      [&](std::size_t g, float x) { return groups[g].position.x < x; });
        const Group* chosen = nullptr;
        std::size_t chosenIndex = 0;
        for (auto it = first; it != byX.end() && groups[*it].position.x <= v.x + Vector3Comparer::EPSILON; ++it) {
            const Group& group = groups[*it];
            const engine::Vec3 d = group.position - v;
            const bool near = std::fabs(d.x) < Vector3Comparer::EPSILON && std::fabs(d.y) < Vector3Comparer::EPSILON &&
                              std::fabs(d.z) < Vector3Comparer::EPSILON;
            if (near && (!chosen || *it > chosenIndex)) {
                chosen = &group;
                chosenIndex = *it;
            }
        }
        if (!chosen) continue; // cannot happen: a vertex is always near the group it opened or joined
        const auto n = static_cast<float>(chosen->count);
        tangents[i] = {chosen->sum.x / n, chosen->sum.y / n, chosen->sum.z / n, 0.0f};
    }
    mesh.tangents = std::move(tangents);
    mesh.MarkChanged();
}

void SetRegularNormals(engine::Mesh& mesh) {
    RequireNormals(mesh);
    std::vector<engine::Vec4> tangents(mesh.vertices.size());
    for (std::size_t i = 0; i < tangents.size(); ++i) {
        const engine::Vec3& n = mesh.normals[i];
        tangents[i] = {n.x, n.y, n.z, 0.0f};
    }
    mesh.tangents = std::move(tangents);
    mesh.MarkChanged();
}

} // namespace Quorvane::SimpleOutline

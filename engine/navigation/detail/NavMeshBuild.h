// Internal to the navigation module: the Recast build of one solo navigation mesh.
#pragma once

#include <memory>
#include <string>

#include "engine/core/StaticGeometry.h"

class dtNavMesh;

namespace engine::navigation_detail {

struct BuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// The settings' problem, or empty when they can be built with.
std::string CheckSettings(const BuildSettings& settings);

// Null with error set when the geometry gives no walkable polygon or the build fails.
NavMeshPtr BuildNavMesh(const TriangleSoup& geometry, const BuildSettings& settings, std::string& error);

} // namespace engine::navigation_detail

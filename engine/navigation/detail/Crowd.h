// Internal to the navigation module: the crowd that moves agents over one navigation mesh.
//
// It follows DetourCrowd's model (a path corridor per agent, the walls nearby, steering toward the
// next corners, separation, sampled obstacle avoidance, collision resolution, then a move along the
// surface) with two differences that matter for a battle of a few hundred agents: neighbours come
// from a grid rebuilt each update in which every agent sits in exactly one cell, and paths are
// planned at once when asked for instead of over several updates.
#pragma once

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::navigation_detail {

inline constexpr int kMaxNeighbours = 6;
inline constexpr int kMaxCorners = 4;
inline constexpr int kMaxPathPolys = 256;
inline constexpr int kAvoidanceLevels = 4;

enum CrowdFlags : unsigned {
    kAnticipateTurns = 1u << 0,
    kObstacleAvoidance = 1u << 1,
    kSeparation = 1u << 2,
    kOptimizeVisibility = 1u << 3,
};

struct CrowdAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 3.0f;   // how far neighbours and walls are looked for
    float pathOptimizationRange = 15.0f; // how far ahead the path is shortened by sight
    float separationWeight = 2.0f;
    unsigned flags = 0;
    int avoidanceLevel = 0;             // 0..kAvoidanceLevels-1, with kObstacleAvoidance
};

enum class CrowdTarget { None, Valid };

struct CrowdAgent {
    bool active = false;
    CrowdAgentParams params;
    dtPathCorridor corridor;
    dtLocalBoundary boundary;

    float npos[3] = {};  // position on the surface
    float vel[3] = {};   // actual velocity
    float dvel[3] = {};  // wanted velocity (steering + separation)
    float nvel[3] = {};  // wanted velocity after avoidance
    float disp[3] = {};  // collision resolution of this update
    float desiredSpeed = 0.0f;

    std::array<int, kMaxNeighbours> neighbours{};
    int neighbourCount = 0;

    float cornerVerts[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolys[kMaxCorners] = {};
    int cornerCount = 0;

    CrowdTarget target = CrowdTarget::None;
    dtPolyRef targetRef = 0;     // where the path ends
    float targetPos[3] = {};
    dtPolyRef goalRef = 0;       // where it was asked to go
    float goalPos[3] = {};
    bool partial = false;        // the path ends short of the goal
    float sincePlan = 0.0f;      // seconds since the path was last planned
};

class Crowd {
public:
    // query must outlive the crowd; it is the one every path and move uses.
    Crowd(int maxAgents, dtNavMeshQuery& query);

    int MaxAgents() const { return static_cast<int>(agents.size()); }
    const dtQueryFilter& Filter() const { return filter; }
    CrowdAgent& Agent(int index) { return *agents[static_cast<std::size_t>(index)]; }
    const CrowdAgent& Agent(int index) const { return *agents[static_cast<std::size_t>(index)]; }

    // Adds an agent standing at pos on polygon ref; the index, or -1 when the crowd is full.
    int Add(dtPolyRef ref, const float* pos, const CrowdAgentParams& params);
    void Remove(int index);

    // Plans the whole path from where the agent stands to goal on endRef. False when there is none;
    // the agent then keeps the path it had.
    bool Plan(int index, dtPolyRef endRef, const float* goal);
    // Slides the end of a valid path to goal when it stays on the surface next to the old end;
    // false when a new plan is needed.
    bool MoveTarget(int index, const float* goal);
    void ResetTarget(int index);

    void Update(float dt);

private:
    void UpdateGrid(const std::vector<int>& active);
    void FindNeighbours(CrowdAgent& agent, int self);
    void Steer(CrowdAgent& agent);
    void Avoid(CrowdAgent& agent);
    void ResolveCollisions(const std::vector<int>& active);

    dtNavMeshQuery& query;
    dtQueryFilter filter;
    std::vector<std::unique_ptr<CrowdAgent>> agents;
    std::vector<int> active;
    std::array<dtObstacleAvoidanceParams, kAvoidanceLevels> avoidanceParams{};
    std::unique_ptr<dtObstacleAvoidanceQuery, void (*)(dtObstacleAvoidanceQuery*)> avoidance;

    // The neighbour grid: agents sorted by cell, cells found through a hash of their coordinates.
    struct GridItem {
        int cx = 0;
        int cz = 0;
        int agent = 0;
        float pos[3] = {};
        float height = 0.0f;
    };
    float cellSize = 1.0f;
    std::vector<int> bucketStart; // one more than the bucket count
    std::vector<GridItem> items;  // by bucket
    std::vector<GridItem> staged;            // in agent order, while sorting
    std::vector<std::uint32_t> stagedBucket;
    std::vector<int> fill;
};

} // namespace engine::navigation_detail

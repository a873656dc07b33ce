// Navigation: walkable surfaces built at run time from the static scenery, and agents that walk
// them to a destination while they avoid each other.
//
// A NavMeshSurface collects the world triangles of every active IStaticGeometry component under
// its object (itself and its children) and builds navigation data from them with BuildNavMesh().
// One surface per world is active: the one built last. Agents walk the active surface; a rebuild
// replaces its data, and every enabled agent is placed again at the nearest point of the new data,
// keeping its destination.
//
// A NavMeshAgent joins the world's crowd when it is enabled, at the nearest navigation point to its
// transform, and leaves it when it is disabled: a disabled agent neither moves nor blocks others.
// While enabled, the crowd owns its position; the agent's transform follows it, and turns toward
// the agent's velocity at angularSpeed unless SetUpdateRotation(false) has left the rotation to
// the agent's owner. Moving the transform from outside (teleporting it) places the agent at the new
// spot, as Warp does; turning it does not disturb the agent.
//
// The crowd moves in the per-frame waits phase (after every Update, so destinations set in Update
// take effect in the same frame) by the frame's scaled time; nothing moves while the time scale is
// 0. Same inputs give the same positions: the crowd runs single-threaded, in a fixed agent order.
//
// Triangles face out of the solid they bound (Cross(b - a, c - a) points outward): a floor faces +y.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/StaticGeometry.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class NavigationSystem;

// How hard an agent steers to keep clear of other agents. None still keeps agents from overlapping
// (they push each other apart) but does not plan around them.
enum class ObstacleAvoidance { None = 0, Low = 1, Medium = 2, Good = 3, High = 4 };

class NavMeshSurface : public Component {
public:
    // The agent the data is built for: the walkable area keeps agentRadius from walls and edges,
    // needs agentHeight of free space above it, steps up at most agentMaxClimb and walks slopes up
    // to agentMaxSlope degrees.
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    // The voxel size the scenery is sampled at, across and up. Smaller is finer and slower.
    float cellSize = 0.2f;
    float cellHeight = 0.1f;

    // Builds the navigation data from the scene as it now is and makes this the active surface.
    // False (with a logged error) when there is no usable geometry or the settings are unusable;
    // the previous data then stays as it was.
    bool BuildNavMesh();
    // Whether this surface's data is the one agents walk on.
    bool IsActive() const;
    // The polygons of this surface's data; 0 when it has none.
    int PolygonCount() const;

    // The triangles BuildNavMesh would use, in world space.
    TriangleSoup CollectGeometry() const;

    void OnDestroy() override;

    static void Describe(TypeBuilder<NavMeshSurface>& t);
};

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;           // metres per second
    float acceleration = 8.0f;    // metres per second squared, also used to brake
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f; // stops this far (along the path) before the destination
    float radius = 0.5f;
    float height = 2.0f;
    ObstacleAvoidance obstacleAvoidance = ObstacleAvoidance::Good;

    // Plans a path to the nearest navigation point to target. False when the agent is not enabled
    // on a surface or no navigation point is near target; the current path is then kept.
    bool SetDestination(const Vec3& target);
    // The navigation point the agent is heading for (meaningful while HasPath()).
    Vec3 Destination() const { return destination; }
    // Forgets the destination; the agent brakes to a stop.
    void ResetPath();
    // Moves the agent (and its transform) at once to the nearest navigation point to position,
    // keeping its destination. On a disabled agent it moves the transform there. False when no
    // navigation point is near position.
    bool Warp(const Vec3& position);

    // A stopped agent keeps its path but brakes to a stop and stays until it is let go again.
    bool IsStopped() const { return isStopped; }
    void SetIsStopped(bool value) { isStopped = value; }

    // Whether the crowd turns the transform toward the agent's velocity (on by default). Off, it
    // still moves the transform and leaves its rotation as the owner sets it, so the owner can face
    // something while the crowd jostles the agent about.
    bool UpdateRotation() const { return updateRotation; }
    void SetUpdateRotation(bool value) { updateRotation = value; }

    // Whether the agent is in the crowd of an active surface.
    bool IsOnNavMesh() const { return crowdIndex >= 0; }
    bool HasPath() const;
    // Distance along the path to its end; 0 without a path.
    float RemainingDistance() const;
    Vec3 Velocity() const;

    // Enabling joins the crowd; disabling leaves it and forgets the destination.
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<NavMeshAgent>& t);

private:
    friend class NavigationSystem;
    int crowdIndex = -1;
    bool hasDestination = false;
    bool isStopped = false;
    bool updateRotation = true;
    bool registered = false;  // in the system's agent list
    Vec3 destination;
    Vec3 syncedPosition;      // where the crowd last put the transform
    float lastPlanTime = -1e9f;
};

// The navigation state of one world: the active surface's data and the crowd of agents on it.
class NavigationSystem : public WorldSystem {
public:
    static constexpr int kMaxAgents = 512;
    // How far (in each axis) agents, destinations and warps look for the nearest navigation point.
    static constexpr float kPlacementRange = 3.0f;

    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;

    NavMeshSurface* ActiveSurface() const { return activeSurface.Get(); }
    bool HasNavMesh() const;
    int PolygonCount() const;
    // Agents currently in the crowd.
    int AgentCount() const;

    // The nearest navigation point to position within maxDistance in each axis.
    bool SamplePosition(const Vec3& position, float maxDistance, Vec3& hit) const;

    // Moves the crowd by dt seconds and the agents' transforms with it. FrameWaits calls it with
    // the frame's scaled time.
    void Step(float dt);
    void FrameWaits() override;

    // Used by the components.
    bool Build(NavMeshSurface& surface);
    void Release(const NavMeshSurface& surface);
    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, const Vec3& target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, const Vec3& position);
    bool HasPath(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent) const;
    Vec3 Velocity(const NavMeshAgent& agent) const;

private:
    struct Backend;

    bool Attach(NavMeshAgent& agent, const Vec3& position);
    void Detach(NavMeshAgent& agent);
    bool Plan(NavMeshAgent& agent);
    bool Plan(NavMeshAgent& agent, std::uint64_t endPolygon, const Vec3& goal);
    void PushParameters(const NavMeshAgent& agent);
    float SpeedLimit(const NavMeshAgent& agent) const;
    void SetTransformPosition(NavMeshAgent& agent, const Vec3& position);
    void FollowCrowd(NavMeshAgent& agent, float dt);

    std::unique_ptr<Backend> backend;
    Ref<NavMeshSurface> activeSurface;
    std::vector<Ref<NavMeshAgent>> agents; // in the order they were enabled
};

// Makes NavMeshSurface and NavMeshAgent known to content files.
void RegisterNavigationTypes();

} // namespace engine

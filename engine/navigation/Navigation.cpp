/*
 * Keeps one navigation mesh per world and walks agents over it with Detour path queries and a
 * crowd simulation. Building a surface creates a complete Backend (mesh, query, crowd), swaps it
 * in and attaches the registered agents again. Each agent holds a slot number in that crowd, and
 * -1 means it is registered but not on the mesh. A step first picks up transforms moved from
 * outside and pushes the current parameters, then updates the crowd once, then copies positions
 * and headings back to the transforms. The components at the end mostly forward to this system and
 * check values when they are read.
 */
#include "engine/navigation/Navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/navigation/detail/Crowd.h"
#include "engine/navigation/detail/NavMeshBuild.h"

namespace engine {
namespace {

using navigation_detail::CrowdAgent;
using navigation_detail::CrowdTarget;
using navigation_detail::kMaxPathPolys;

// Size of the node pool a path search may use; a search that runs out of nodes ends with a partial
// path.
constexpr int kQueryNodes = 2048;
// A transform further than this from where the system last put it counts as moved by someone else;
// smaller differences are taken as rounding.
constexpr float kExternalMoveTolerance = 1e-3f;
constexpr float kMinTurnSpeed = 0.01f;  // below this the agent keeps its heading
// An agent whose destination keeps moving (a chase) slides the end of its path along; a full
// plan is made at least this often, at slightly different rates per agent so that a crowd that
// started together does not re-plan in the same frame.
constexpr float kReplanInterval = 0.5f;

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// NaN and infinity become 0 as well, so a bad component value cannot reach the crowd.
float NonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
// Infinity also gives the lower bound, not a very large value.
float AtLeast(float v, float low) { return std::isfinite(v) && v > low ? v : low; }

Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }
std::array<float, 3> ToArray(const Vec3& v) { return {v.x, v.y, v.z}; }
// Measures in the xz plane; height is ignored.
float Distance2D(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

// Slot 0 re-plans after 0.5 s, slot 4 after 0.75 s and slot 7 after 0.9375 s; slot 8 starts again
// at 0.5 s.
float ReplanInterval(int crowdIndex) { return kReplanInterval * (1.0f + static_cast<float>(crowdIndex % 8) / 8.0f); }

// maxSpeed is passed in rather than read from the agent, because SpeedLimit lowers it for stopping
// and braking. The query ranges grow with the radius: 0.5 gives a collision range of 3 and a path
// optimisation range of 15.
navigation_detail::CrowdAgentParams MakeParams(const NavMeshAgent& agent, float maxSpeed) {
    navigation_detail::CrowdAgentParams p;
    p.radius = AtLeast(agent.radius, 0.01f);
    p.height = AtLeast(agent.height, 0.01f);
    p.maxAcceleration = NonNegative(agent.acceleration);
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = p.radius * 6.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.flags = navigation_detail::kAnticipateTurns | navigation_detail::kOptimizeVisibility | navigation_detail::kSeparation;
    const int level = static_cast<int>(agent.obstacleAvoidance);
    // Level 0 leaves avoidance off altogether. Higher levels map to the crowd's zero-based
    // presets, so 1 becomes preset 0 and 4 becomes 3, with the clamp holding the result inside the
    // table.
    if (level > 0) {
        p.flags |= navigation_detail::kObstacleAvoidance;
        p.avoidanceLevel = std::clamp(level - 1, 0, navigation_detail::kAvoidanceLevels - 1);
    }
    return p;
}

// The values are matched by position, so their order must follow the field order of BuildSettings.
// Build and the validation both go through here and therefore judge the same values.
navigation_detail::BuildSettings SettingsOf(const NavMeshSurface& s) {
    return {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight};
}

std::string NameOf(const Component& c) { return "'" + c.GetGameObject().Name() + "'"; }

} // namespace

// --- the Detour side ---

struct NavigationSystem::Backend {
    // The query keeps a plain pointer to this mesh, so the mesh is declared first and destroyed
    // last.
    navigation_detail::NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<navigation_detail::Crowd> crowd; // declared last: freed before the query it uses
    int polygons = 0;

    // The last question asked and its answer: a crowd that chases one target asks the same one
    // once per agent every frame.
    struct NearestQuery {
        // False until the first question, so that the default position and range are not mistaken
        // for a cached one.
        bool asked = false;
        Vec3 position;
        float range = 0.0f;
        dtPolyRef ref = 0;
        Vec3 hit;
    };
    // Written by the const Nearest. It needs no invalidation of its own: Build replaces the whole
    // Backend, and the remembered answer goes with it.
    mutable NearestQuery lastNearest;

    // Finds the polygon nearest to a position and the point on it. The range is the half-size of a
    // box on each axis, not the radius of a sphere. On failure ref is 0 and hit is left untouched.
    bool Nearest(const Vec3& position, float range, dtPolyRef& ref, Vec3& hit) const {
        NearestQuery& q = lastNearest;
        if (!q.asked || !(q.position == position) || q.range != range) {
            const auto center = ToArray(position);
            const float extents[3] = {range, range, range};
            float nearest[3] = {};
            dtPolyRef found = 0;
            // A failed query is stored as reference 0, the same value as finding no polygon, so
            // misses are remembered too.
            if (dtStatusFailed(query->findNearestPoly(center.data(), extents, &crowd->Filter(), &found, nearest))) {
                found = 0;
            }
            q = {true, position, range, found, ToVec3(nearest)};
        }
        ref = q.ref;
        if (!ref) return false;
        hit = q.hit;
        return true;
    }
    CrowdAgent& Agent(int index) const { return crowd->Agent(index); }
};

NavigationSystem::NavigationSystem(World& w) : WorldSystem(w) {}
NavigationSystem::~NavigationSystem() = default;

bool NavigationSystem::HasNavMesh() const { return backend != nullptr; }
int NavigationSystem::PolygonCount() const { return backend ? backend->polygons : 0; }

int NavigationSystem::AgentCount() const {
    return static_cast<int>(std::count_if(agents.begin(), agents.end(), [](const Ref<NavMeshAgent>& a) {
        return a && a->IsOnNavMesh();
    }));
}

bool NavigationSystem::SamplePosition(const Vec3& position, float maxDistance, Vec3& hit) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // distances.
    if (!backend || !(maxDistance > 0.0f)) return false;
    dtPolyRef ref = 0;
    return backend->Nearest(position, maxDistance, ref, hit);
}

// Everything that can fail is done on a separate Backend first. When it returns false, the
// previous mesh, its crowd and the agents' slots are still in use.
bool NavigationSystem::Build(NavMeshSurface& surface) {
    std::string error;
    navigation_detail::NavMeshPtr mesh = navigation_detail::BuildNavMesh(surface.CollectGeometry(), SettingsOf(surface), error);
    if (!mesh) {
        Log::Error("NavMeshSurface " + NameOf(surface) + ": " + error);
        return false;
    }
    auto next = std::make_unique<Backend>();
    next->query.reset(dtAllocNavMeshQuery());
    if (!next->query || dtStatusFailed(next->query->init(mesh.get(), kQueryNodes))) {
        Log::Error("NavMeshSurface " + NameOf(surface) + ": the path queries could not be set up");
        return false;
    }
    next->crowd = std::make_unique<navigation_detail::Crowd>(kMaxAgents, *next->query);
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        // The cast selects Detour's public const getTile; the non-const overload is private. Tile
        // slots can be empty, which shows as a missing header.
        const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(i);
        if (tile && tile->header) next->polygons += tile->header->polyCount;
    }
    next->mesh = std::move(mesh);

    // Slot numbers belong to the old crowd. They are cleared before the swap so that an agent that
    // finds no place on the new mesh ends at -1 instead of pointing at a stranger's slot.
    for (auto& ref : agents) {
        if (ref) ref->crowdIndex = -1;
    }
    backend = std::move(next);
    activeSurface = Ref<NavMeshSurface>(&surface);
    // Attach needs the new backend in place, snaps each agent to the new surface and plans again
    // for those with a destination. An agent that cannot be placed stays registered and is tried
    // again at the next build or warp.
    for (auto& ref : agents) {
        if (ref) Attach(*ref, ref->GetTransform().Position());
    }
    return true;
}

void NavigationSystem::Release(const NavMeshSurface& surface) {
    // Destroying a surface that has since been replaced must not take down the mesh now in use.
    if (activeSurface.Get() != &surface) return;
    for (auto& ref : agents) {
        if (ref) ref->crowdIndex = -1;
    }
    backend.reset();
    activeSurface.Reset();
}

// --- agents joining and leaving ---

void NavigationSystem::Register(NavMeshAgent& agent) {
    // Registering twice would put the agent in the list twice and have it stepped twice per frame.
    if (agent.registered) return;
    agent.registered = true;
    agents.emplace_back(&agent);
    // Without a mesh the agent just waits in the list, with no warning, until Build attaches it.
    if (backend && !Attach(agent, agent.GetTransform().Position())) {
        Log::Warning("NavMeshAgent " + NameOf(agent) + " is not near the navigation surface");
    }
}

void NavigationSystem::Unregister(NavMeshAgent& agent) {
    if (!agent.registered) return;
    Detach(agent);
    agent.registered = false;
    // The destination is forgotten here, so an agent that is disabled and enabled again does not
    // resume its old walk.
    agent.hasDestination = false;
    // References whose agent is gone are swept out in the same pass.
    agents.erase(std::remove_if(agents.begin(), agents.end(),
                                [&agent](const Ref<NavMeshAgent>& a) { return !a || a.Get() == &agent; }),
                 agents.end());
}

// Puts the agent into the crowd at the nearest point of the mesh and moves its transform there.
// Any earlier slot must already be given up, because crowdIndex is overwritten. A destination that
// cannot be planned does not make it fail.
bool NavigationSystem::Attach(NavMeshAgent& agent, const Vec3& position) {
    if (!backend) return false;
    dtPolyRef ref = 0;
    Vec3 placed;
    if (!backend->Nearest(position, kPlacementRange, ref, placed)) return false;
    const auto p = ToArray(placed);
    // The top speed of 0 is a placeholder; Step pushes the real limit before the crowd next moves.
    const int index = backend->crowd->Add(ref, p.data(), MakeParams(agent, 0.0f));
    if (index < 0) {
        Log::Warning("NavMeshAgent " + NameOf(agent) + ": the crowd is full (" + std::to_string(kMaxAgents) + " agents)");
        return false;
    }
    agent.crowdIndex = index;
    SetTransformPosition(agent, placed);
    if (agent.hasDestination) Plan(agent);
    return true;
}

void NavigationSystem::Detach(NavMeshAgent& agent) {
    if (backend && agent.crowdIndex >= 0) backend->crowd->Remove(agent.crowdIndex);
    agent.crowdIndex = -1;
}

void NavigationSystem::SetTransformPosition(NavMeshAgent& agent, const Vec3& position) {
    Transform& t = agent.GetTransform();
    t.SetPosition(position);
    // Stored as read back from the transform, so Step later compares two values that went through
    // the same conversion.
    agent.syncedPosition = t.Position();
}

// --- paths ---

bool NavigationSystem::SetDestination(NavMeshAgent& agent, const Vec3& target) {
    if (!backend || agent.crowdIndex < 0) return false;
    dtPolyRef ref = 0;
    Vec3 goal;
    if (!backend->Nearest(target, kPlacementRange, ref, goal)) return false;
    // The snapped goal is kept even if planning fails below, and Attach tries it again when the
    // agent next joins a crowd.
    agent.destination = goal;
    agent.hasDestination = true;

    // A target that moved a little is followed by sliding the end of the current path along the
    // surface, which is far cheaper than a new plan for a crowd that chases every frame.
    const bool recent = world.GameTime() - agent.lastPlanTime < ReplanInterval(agent.crowdIndex);
    // Only planning renews lastPlanTime, so sliding cannot put off the full plan forever. In slot
    // 4, a call 0.7 s after the last plan slides the end and one at 0.8 s plans anew. If the slide
    // is refused, a full plan follows at once.
    if (recent && backend->crowd->MoveTarget(agent.crowdIndex, ToArray(goal).data())) return true;
    return Plan(agent, ref, goal);
}

// Plans the whole path at once, so that the agent walks the right way from the first frame.
bool NavigationSystem::Plan(NavMeshAgent& agent) {
    dtPolyRef endRef = 0;
    Vec3 goal;
    // The polygon is looked up again because references belong to one mesh, and Build may have
    // replaced it since the destination was set. The caller makes sure there is a backend and a
    // slot.
    if (!backend->Nearest(agent.destination, kPlacementRange, endRef, goal)) return false;
    return Plan(agent, endRef, goal);
}

bool NavigationSystem::Plan(NavMeshAgent& agent, std::uint64_t endPolygon, const Vec3& goal) {
    // Stamped whether or not the plan succeeds.
    agent.lastPlanTime = world.GameTime();
    return backend->crowd->Plan(agent.crowdIndex, static_cast<dtPolyRef>(endPolygon), ToArray(goal).data());
}

void NavigationSystem::ResetPath(NavMeshAgent& agent) {
    agent.hasDestination = false;
    if (backend && agent.crowdIndex >= 0) backend->crowd->ResetTarget(agent.crowdIndex);
}

bool NavigationSystem::Warp(NavMeshAgent& agent, const Vec3& position) {
    Vec3 placed;
    // Tested before anything changes, so a refused warp leaves the agent in place with its slot
    // and path.
    if (!SamplePosition(position, kPlacementRange, placed)) return false;
    // An unregistered agent has no slot to renew; only its transform moves, and it joins the crowd
    // when it is registered.
    if (!agent.registered) {
        SetTransformPosition(agent, placed);
        return true;
    }
    // Leaving and joining again gives a new crowd entry at the new place; Attach then plans again
    // if there is a destination.
    Detach(agent);
    return Attach(agent, placed);
}

bool NavigationSystem::HasPath(const NavMeshAgent& agent) const {
    return backend && agent.crowdIndex >= 0 && agent.hasDestination &&
           backend->Agent(agent.crowdIndex).target == CrowdTarget::Valid;
}

// Adds up the lengths of the straight pieces between path corners: (0,0,0), (3,0,4), (3,0,10)
// gives 5 + 6 = 11. A result of 0 can also mean that there is no path, which HasPath tells apart.
float NavigationSystem::RemainingDistance(const NavMeshAgent& agent) const {
    if (!HasPath(agent)) return 0.0f;
    const CrowdAgent& ag = backend->Agent(agent.crowdIndex);
    std::array<float, kMaxPathPolys * 3> points{};
    int count = 0;
    // The buffer holds kMaxPathPolys points. A path with more corners is cut short without
    // counting as failed, and the sum then covers the points that fit.
    if (dtStatusFailed(backend->query->findStraightPath(ag.corridor.getPos(), ag.corridor.getTarget(),
                                                        ag.corridor.getPath(), ag.corridor.getPathCount(),
                                                        points.data(), nullptr, nullptr, &count, kMaxPathPolys))) {
        // The direct distance stands in when the corners cannot be found.
        return dtVdist(ag.npos, ag.targetPos);
    }
    float total = 0.0f;
    for (int i = 1; i < count; ++i) total += dtVdist(&points[static_cast<std::size_t>(i - 1) * 3], &points[static_cast<std::size_t>(i) * 3]);
    return total;
}

Vec3 NavigationSystem::Velocity(const NavMeshAgent& agent) const {
    if (!backend || agent.crowdIndex < 0) return {};
    return ToVec3(backend->Agent(agent.crowdIndex).vel);
}

// --- the crowd step ---

// The agent's top speed this frame: zero when stopped, and braking so that it comes to rest at
// stoppingDistance once the end of the path is among the next corners.
float NavigationSystem::SpeedLimit(const NavMeshAgent& agent) const {
    const float speed = NonNegative(agent.speed);
    if (agent.isStopped) return 0.0f;
    const CrowdAgent& ag = backend->Agent(agent.crowdIndex);
    // While the end is not yet among the known corners, its distance is unknown and there is
    // nothing to brake for.
    if (ag.target != CrowdTarget::Valid || ag.cornerCount == 0 ||
        !(ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END)) {
        return speed;
    }
    float remaining = 0.0f;
    const float* from = ag.npos;
    // The last corner is left out, since the current target takes its place below.
    for (int i = 0; i + 1 < ag.cornerCount; ++i) {
        remaining += Distance2D(from, &ag.cornerVerts[i * 3]);
        from = &ag.cornerVerts[i * 3];
    }
    remaining += Distance2D(from, ag.targetPos); // the target may have moved since the corners were found
    const float slack = remaining - NonNegative(agent.stoppingDistance);
    if (slack <= 0.0f) return 0.0f;
    // From v² = 2·a·s, the speed that can still be shed over the slack. With acceleration 8 and
    // speed 3.5, a slack of 1 allows 4 and so keeps 3.5, while a slack of 0.25 brakes to 2.
    return std::min(speed, std::sqrt(2.0f * NonNegative(agent.acceleration) * slack));
}

void NavigationSystem::PushParameters(const NavMeshAgent& agent) {
    // Rebuilt in full on each step, so changes to the component's fields take effect without
    // attaching again.
    backend->Agent(agent.crowdIndex).params = MakeParams(agent, SpeedLimit(agent));
}

void NavigationSystem::FollowCrowd(NavMeshAgent& agent, float dt) {
    const CrowdAgent& ag = backend->Agent(agent.crowdIndex);
    // Goes through SetTransformPosition so that the next Step does not take this move for an
    // outside one.
    SetTransformPosition(agent, ToVec3(ag.npos));
    if (!agent.updateRotation) return;
    // The vertical part is dropped to keep the agent upright on slopes.
    const Vec3 heading{ag.vel[0], 0.0f, ag.vel[2]};
    if (heading.Length() < kMinTurnSpeed) return;
    Transform& t = agent.GetTransform();
    const Quat current = t.Rotation();
    const Quat wanted = Quat::LookRotation(heading);
    const float angle = Angle(current, wanted);
    const float step = NonNegative(agent.angularSpeed) * dt;
    // Turns by at most one step: 90 to go with a step of 2 covers 2/90 of the way. The comparison
    // also catches an angle of 0 before the division.
    t.SetRotation(angle <= step ? wanted : Slerp(current, wanted, step / angle));
}

void NavigationSystem::Step(float dt) {
    // A zero, negative or NaN time step does nothing; a transform moved in the meantime is noticed
    // at the next real step.
    if (!backend || !(dt > 0.0f)) return;
    for (auto& ref : agents) {
        NavMeshAgent* agent = ref.Get();
        if (!agent || agent->crowdIndex < 0) continue;
        // Someone moved the transform: the agent goes where it was put.
        const Vec3 shown = agent->GetTransform().Position();
        if (Distance(shown, agent->syncedPosition) > kExternalMoveTolerance) {
            Detach(*agent);
            // When this fails the slot is already -1, so later steps skip the agent and the
            // warning is not repeated each frame.
            if (!Attach(*agent, shown)) {
                Log::Warning("NavMeshAgent " + NameOf(*agent) + " was moved away from the navigation surface");
                continue;
            }
        }
        PushParameters(*agent);
    }
    // One update moves the whole crowd, so parameters must be pushed for all agents before it and
    // results read only after it.
    backend->crowd->Update(dt);
    for (auto& ref : agents) {
        if (NavMeshAgent* agent = ref.Get(); agent && agent->crowdIndex >= 0) FollowCrowd(*agent, dt);
    }
}

void NavigationSystem::FrameWaits() { Step(world.DeltaTime()); }

// --- the components ---

TriangleSoup NavMeshSurface::CollectGeometry() const {
    std::vector<Component*> components;
    GetGameObject().GetComponentsInChildren<Component>(components);
    TriangleSoup soup;
    for (const Component* c : components) {
        // Geometry is recognised by its interface, so any component type can supply it. Disabled
        // components and those that do not report themselves static are left out.
        const auto* geometry = dynamic_cast<const IStaticGeometry*>(c);
        if (geometry && c->Enabled() && geometry->IsStaticGeometry()) geometry->AppendWorldTriangles(soup);
    }
    return soup;
}

bool NavMeshSurface::BuildNavMesh() {
    if (!HasWorld()) {
        Log::Error("NavMeshSurface " + NameOf(*this) + " is not in a world");
        return false;
    }
    return GetWorld().System<NavigationSystem>().Build(*this);
}

bool NavMeshSurface::IsActive() const {
    // The system holds one active surface, so building another in the same world makes this one
    // inactive.
    const NavigationSystem* system = HasWorld() ? GetWorld().FindSystem<NavigationSystem>() : nullptr;
    return system && system->ActiveSurface() == this;
}

int NavMeshSurface::PolygonCount() const {
    // IsActive has already shown that the system exists, so its pointer is used unchecked.
    return IsActive() ? GetWorld().FindSystem<NavigationSystem>()->PolygonCount() : 0;
}

void NavMeshSurface::OnDestroy() {
    if (!HasWorld()) return;
    if (auto* system = GetWorld().FindSystem<NavigationSystem>()) system->Release(*this);
}

void NavMeshSurface::Describe(TypeBuilder<NavMeshSurface>& t) {
    t.Name("NavMeshSurface")
        .Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("agentHeight", &NavMeshSurface::agentHeight)
        .Field("agentMaxClimb", &NavMeshSurface::agentMaxClimb)
        .Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope)
        .Field("cellSize", &NavMeshSurface::cellSize)
        .Field("cellHeight", &NavMeshSurface::cellHeight)
        .Validate([](const NavMeshSurface& s, ReadContext& ctx) {
            // An empty string from CheckSettings means the settings are accepted.
            if (const std::string problem = navigation_detail::CheckSettings(SettingsOf(s)); !problem.empty()) {
                ctx.Error(problem);
            }
        });
}

void NavMeshAgent::OnEnable() { GetWorld().System<NavigationSystem>().Register(*this); }

void NavMeshAgent::OnDisable() {
    if (auto* system = GetWorld().FindSystem<NavigationSystem>()) system->Unregister(*this);
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    return IsOnNavMesh() && GetWorld().System<NavigationSystem>().SetDestination(*this, target);
}

void NavMeshAgent::ResetPath() {
    if (IsOnNavMesh()) GetWorld().System<NavigationSystem>().ResetPath(*this);
    // Also done off the mesh, where the system is not called; otherwise Attach would plan to the
    // old destination once the agent is placed again.
    hasDestination = false;
}

bool NavMeshAgent::Warp(const Vec3& position) {
    // Unlike SetDestination, this does not ask for IsOnNavMesh, so it can bring back an agent that
    // has lost the surface.
    return HasWorld() && GetWorld().System<NavigationSystem>().Warp(*this, position);
}

bool NavMeshAgent::HasPath() const { return IsOnNavMesh() && GetWorld().FindSystem<NavigationSystem>()->HasPath(*this); }

float NavMeshAgent::RemainingDistance() const {
    return IsOnNavMesh() ? GetWorld().FindSystem<NavigationSystem>()->RemainingDistance(*this) : 0.0f;
}

Vec3 NavMeshAgent::Velocity() const {
    return IsOnNavMesh() ? GetWorld().FindSystem<NavigationSystem>()->Velocity(*this) : Vec3{};
}

void NavMeshAgent::Describe(TypeBuilder<NavMeshAgent>& t) {
    t.Name("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance)
        .Validate([](const NavMeshAgent& a, ReadContext& ctx) {
            auto nonNegative = [&ctx](float v, const char* name) {
                // The condition is negated as a whole so that NaN and infinity are reported too.
                if (!(std::isfinite(v) && v >= 0.0f)) ctx.Error(std::string(name) + " must not be negative");
            };
            auto positive = [&ctx](float v, const char* name) {
                if (!(std::isfinite(v) && v > 0.0f)) ctx.Error(std::string(name) + " must be above 0");
            };
            nonNegative(a.speed, "speed");
            nonNegative(a.acceleration, "acceleration");
            nonNegative(a.angularSpeed, "angularSpeed");
            nonNegative(a.stoppingDistance, "stoppingDistance");
            positive(a.radius, "radius");
            positive(a.height, "height");
            // Compared as an integer, since a value read from data need not match a named level.
            const int avoidance = static_cast<int>(a.obstacleAvoidance);
            if (avoidance < 0 || avoidance > static_cast<int>(ObstacleAvoidance::High)) {
                ctx.Error("obstacleAvoidance must be 0 (none) to 4 (high)");
            }
        });
}

void RegisterNavigationTypes() {
    RegisterType<NavMeshSurface>();
    RegisterType<NavMeshAgent>();
}

} // namespace engine

/*
 * Exercises navigation from end to end in small worlds made of boxes. Scenery components hand
 * their triangles to the surface above them in the object tree, a build turns these into walkable
 * data, and agents then move as the world steps through frames of fixed length. A typical test
 * adds its obstacles, builds, adds an agent, sets a destination and runs for some game time while
 * checking positions; scenery added after a build has no effect until the next one. Further tests
 * cover rebuilding and destroying a surface, repeatable results, and reading the components'
 * fields from JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"

using namespace engine;

namespace {

// A fixed step keeps the runs repeatable and lets limits be worked out per frame: at 3.5 m/s an
// agent covers about 0.058 m in one.
constexpr float kDt = 1.0f / 60.0f;

// A solid box of scenery, centre and size in its object's space.
class NavTestBox : public Component, public IStaticGeometry {
public:
    Vec3 center;
    Vec3 size = Vec3::One();
    bool isStatic = true;

    bool IsStaticGeometry() const override { return isStatic; }
    void AppendWorldTriangles(TriangleSoup& out) const override {
        const Vec3 h = size * 0.5f;
        // (normal, u, v) with Cross(u, v) == normal, so every face points out of the box.
        const Vec3 axes[6][3] = {
            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        };
        for (const auto& face : axes) {
            // Scaling by the half size turns the unit axes into offsets from the centre. For the
            // 20 x 0.2 x 20 ground, the top face gets n = (0, 0.1, 0), u = (0, 0, 10) and v = (10,
            // 0, 0).
            const Vec3 n = Scale(face[0], h), u = Scale(face[1], h), v = Scale(face[2], h);
            const Transform& t = GetTransform();
            const Vec3 p0 = t.TransformPoint(center + n - u - v), p1 = t.TransformPoint(center + n + u - v);
            const Vec3 p2 = t.TransformPoint(center + n + u + v), p3 = t.TransformPoint(center + n - u + v);
            // The corners go round as -u-v, +u-v, +u+v, -u+v, so both triangles share the diagonal
            // p0-p2 and wind the same way, with their normal along n.
            out.AddTriangle(p0, p1, p2);
            out.AddTriangle(p0, p2, p3);
        }
    }
};

// Height is left out because the walkable surface only approximates the floor; the tests allow it
// to be 0.15 off.
float Distance2D(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Ground distance from p to the footprint of the wall that AddWall makes.
float DistanceToWall(const Vec3& p) {
    // The footprint is 1 x 8 around the origin. Clamping at zero makes a point inside it measure
    // 0, and a point such as (1, 0, 5) measures hypot(0.5, 1), about 1.12.
    const float dx = std::max(std::fabs(p.x) - 0.5f, 0.0f);
    const float dz = std::max(std::fabs(p.z) - 4.0f, 0.0f);
    return std::hypot(dx, dz);
}
constexpr float kWallClearance = 0.5f - 0.1f; // an agent radius, less a little slack

class NavigationTest : public ::testing::Test {
protected:
    // The order of these members matters: the level is created in the world and the surface is
    // added to the level, and members are initialized in the order they are declared.
    World world;
    GameObject& level = world.CreateObject("Level");
    NavMeshSurface& surface = level.AddComponent<NavMeshSurface>();

    // This only adds the scenery. Each test calls BuildNavMesh itself, after placing its own
    // obstacles.
    NavigationTest() { AddBox({0, -0.1f, 0}, {20, 0.2f, 20}); } // the ground, its top at y = 0

    NavTestBox& AddBox(const Vec3& center, const Vec3& size, GameObject* parent = nullptr) {
        // Boxes hang under the level by default because the surface gathers only geometry from its
        // own tree.
        GameObject& o = world.CreateObject("Box", &(parent ? *parent : level).GetTransform());
        o.GetTransform().SetPosition(center);
        auto& box = o.AddComponent<NavTestBox>();
        box.size = size;
        return box;
    }
    // A wall across x = 0 from z = -4 to 4.
    void AddWall() { AddBox({0, 1, 0}, {1, 2, 8}); }

    NavMeshAgent& AddAgent(const Vec3& position, float speed = 3.5f) {
        GameObject& o = world.CreateObject("Agent");
        o.GetTransform().SetPosition(position);
        auto& agent = o.AddComponent<NavMeshAgent>();
        agent.speed = speed;
        // High enough to reach 3.5 m/s in 0.07 s, so travel times in the tests are close to
        // distance divided by speed.
        agent.acceleration = 50.0f;
        return agent;
    }

    // Runs frames for the given game time, calling check after each.
    void Run(float seconds, const std::function<void()>& check = {}) {
        // Rounded rather than truncated, since the float quotient may land just below a whole
        // number and lose a frame; 0.5 s gives 30 frames.
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i) {
            world.Frame(kDt);
            // An ASSERT that fails inside the callback returns only from the callback, so the
            // remaining frames still run.
            if (check) check();
        }
    }

    static Vec3 Pos(const NavMeshAgent& a) { return a.GetTransform().Position(); }

    // A system that does nothing, there only to lengthen the world's list of systems.
    class Later : public WorldSystem {
    public:
        using WorldSystem::WorldSystem;
    };
};

TEST_F(NavigationTest, BuildsWalkableDataThatKeepsClearOfObstacles) {
    AddWall();
    ASSERT_TRUE(surface.BuildNavMesh());
    EXPECT_TRUE(surface.IsActive());
    EXPECT_GT(surface.PolygonCount(), 0);

    auto& nav = world.System<NavigationSystem>();
    Vec3 hit;
    // The probe starts half a metre above the floor, and the hit must come down onto it.
    ASSERT_TRUE(nav.SamplePosition({5, 0.5f, 5}, 1.0f, hit));
    EXPECT_NEAR(hit.y, 0.0f, 0.15f);
    // Inside the wall the nearest walkable point lies outside it, an agent radius away.
    ASSERT_TRUE(nav.SamplePosition({0.2f, 0.0f, 0.0f}, 3.0f, hit));
    // The wall's ends are over 4 m from the probe, beyond the 3 m search, so the hit must lie to
    // the side. With a half width of 0.5 that means 0.5 plus the agent radius, less 0.1 for the
    // coarseness of the grid.
    EXPECT_GE(std::fabs(hit.x), 0.5f + surface.agentRadius - 0.1f);
    EXPECT_FALSE(nav.SamplePosition({40, 0, 40}, 3.0f, hit));
}

struct GeometryCase {
    const char* name;
    bool objectActive;
    bool componentEnabled;
    bool isStatic;
    bool builds;
};

class NavigationGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

// Each failing row switches off exactly one of the three conditions, so a wrong result points at
// the condition that was ignored. A build with nothing to work on must return false, leave the
// surface inactive and log an error.
TEST_P(NavigationGeometryTest, OnlyActiveStaticGeometryUnderTheSurfaceCounts) {
    const GeometryCase& c = GetParam();
    World world;
    GameObject& level = world.CreateObject("Level");
    auto& surface = level.AddComponent<NavMeshSurface>();
    GameObject& groundObject = world.CreateObject("Ground", &level.GetTransform());
    auto& ground = groundObject.AddComponent<NavTestBox>();
    ground.size = {10, 0.2f, 10};
    ground.isStatic = c.isStatic;
    ground.SetEnabled(c.componentEnabled);
    groundObject.SetActive(c.objectActive);
    // Scenery outside the surface's tree never counts.
    world.CreateObject("Elsewhere").AddComponent<NavTestBox>().size = {10, 0.2f, 10};

    LogCapture log;
    EXPECT_EQ(surface.BuildNavMesh(), c.builds);
    EXPECT_EQ(surface.IsActive(), c.builds);
    EXPECT_EQ(log.Messages(LogLevel::Error).empty(), c.builds);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationGeometryTest,
                         ::testing::Values(GeometryCase{"Active", true, true, true, true},
                                           GeometryCase{"InactiveObject", false, true, true, false},
                                           GeometryCase{"DisabledComponent", true, false, true, false},
                                           GeometryCase{"NotStatic", true, true, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A failed rebuild must not cost the level its working data: the surface stays active with the
// same polygon count as before.
TEST_F(NavigationTest, UnusableSettingsFailAndKeepThePreviousData) {
    ASSERT_TRUE(surface.BuildNavMesh());
    const int polygons = surface.PolygonCount();
    surface.cellSize = 0.0f;
    LogCapture log;
    EXPECT_FALSE(surface.BuildNavMesh());
    EXPECT_FALSE(log.Messages(LogLevel::Error).empty());
    EXPECT_TRUE(surface.IsActive());
    EXPECT_EQ(surface.PolygonCount(), polygons);
}

TEST_F(NavigationTest, AgentWalksAroundTheObstacleToATargetBehindIt) {
    AddWall();
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-5, 0, 0});
    ASSERT_TRUE(agent.IsOnNavMesh());
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    EXPECT_TRUE(agent.HasPath());
    // The path goes around the wall's end, well beyond the straight 10 m.
    EXPECT_GT(agent.RemainingDistance(), 12.0f);

    float widest = 0.0f;
    // Eight seconds at 3.5 m/s cover 28 m, about twice the length of the path.
    Run(8.0f, [&] {
        const Vec3 p = Pos(agent);
        widest = std::max(widest, std::fabs(p.z));
        // Never inside the wall, nor closer to it than its radius.
        ASSERT_GE(DistanceToWall(p), kWallClearance) << "at " << p.x << ", " << p.z;
    });
    // The wall ends at z = 4 on both sides, so a smaller value would mean that the agent went
    // through it.
    EXPECT_GE(widest, 4.0f);
    EXPECT_LT(Distance2D(Pos(agent), {5, 0, 0}), 0.3f);
    EXPECT_LT(agent.RemainingDistance(), 0.3f);
}

TEST_F(NavigationTest, AgentsWalkingAtEachOtherDoNotOverlap) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& a = AddAgent({-4, 0, 0});
    auto& b = AddAgent({4, 0, 0});
    ASSERT_TRUE(a.SetDestination({4, 0, 0}));
    ASSERT_TRUE(b.SetDestination({-4, 0, 0}));
    float closest = 1e9f;
    Run(8.0f, [&] { closest = std::min(closest, Distance2D(Pos(a), Pos(b))); });
    // Their centres should stay two radii apart; 0.1 allows for a slight squeeze as they pass.
    EXPECT_GE(closest, a.radius + b.radius - 0.1f);
    EXPECT_LT(Distance2D(Pos(a), {4, 0, 0}), 0.5f);
    EXPECT_LT(Distance2D(Pos(b), {-4, 0, 0}), 0.5f);
}

TEST_F(NavigationTest, ACrowdChasingOneTargetGathersAroundItWithoutStandingInsideEachOther) {
    AddWall();
    ASSERT_TRUE(surface.BuildNavMesh());
    std::vector<NavMeshAgent*> crowd;
    for (int i = 0; i < 80; ++i) {
        // Two blocks on the far side of the wall, rows a metre apart.
        const float x = -8.0f + static_cast<float>(i % 4);
        // Integer division gives 20 rows of four, from z = -9 to 8.1. Rows 0.9 apart are exactly
        // two radii of 0.45, so the agents start out touching at most.
        const float z = -9.0f + static_cast<float>(i / 4) * 0.9f;
        NavMeshAgent& agent = AddAgent({x, 0, z});
        agent.radius = 0.45f;
        agent.stoppingDistance = 1.2f;
        agent.obstacleAvoidance = ObstacleAvoidance::Low;
        crowd.push_back(&agent);
    }
    const Vec3 target{6, 0, 0};
    float closest = 1e9f;
    int frame = 0;
    Run(20.0f, [&] {
        // The same destination is requested again every frame, as a chaser would do, and these
        // repeated requests must not keep the agents from advancing.
        for (NavMeshAgent* agent : crowd) agent->SetDestination(target);
        // Comparing all 3160 pairs is costly, so it is done on every fifth frame, 240 times in the
        // 1200 frames. The return leaves only the callback.
        if (++frame % 5 != 0) return;
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            ASSERT_GE(DistanceToWall(Pos(*crowd[i])), kWallClearance - 0.05f);
            for (std::size_t j = i + 1; j < crowd.size(); ++j) {
                closest = std::min(closest, Distance2D(Pos(*crowd[i]), Pos(*crowd[j])));
            }
        }
    });
    EXPECT_GE(closest, 0.45f); // pressed together at worst, never one inside the other
    int near = 0;
    for (NavMeshAgent* agent : crowd) near += Distance2D(Pos(*agent), target) < 6.0f ? 1 : 0; // 80 packed fill ~4.5 m
    EXPECT_EQ(near, 80);
}

TEST_F(NavigationTest, DisabledAgentNeitherMovesNorBlocks) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& parked = AddAgent({0, 0, 0});
    ASSERT_TRUE(parked.SetDestination({0, 0, 6}));
    const Vec3 spot = Pos(parked);
    parked.SetEnabled(false);
    // Checked without running a frame: disabling takes the agent off the mesh and drops its path
    // at once.
    EXPECT_FALSE(parked.IsOnNavMesh());
    EXPECT_FALSE(parked.HasPath());

    auto& walker = AddAgent({-4, 0, 0});
    ASSERT_TRUE(walker.SetDestination({4, 0, 0}));
    float closest = 1e9f;
    Run(5.0f, [&] { closest = std::min(closest, Distance2D(Pos(walker), spot)); });
    // An agent that was still avoided would hold the walker off by about two radii. Walking
    // straight through, the walker is sampled every 0.058 m, so some frame finds it within a few
    // centimetres of the spot.
    EXPECT_LT(closest, 0.15f); // straight through the parked agent's spot
    EXPECT_EQ(Pos(parked), spot);
    EXPECT_EQ(parked.Velocity(), Vec3{});
    EXPECT_EQ(world.System<NavigationSystem>().AgentCount(), 1);

    // Enabled again, it rejoins where it stands and can be sent off.
    parked.SetEnabled(true);
    EXPECT_TRUE(parked.IsOnNavMesh());
    // The destination has to be given again, because the path was dropped when the agent was
    // disabled.
    EXPECT_TRUE(parked.SetDestination({0, 0, 6}));
    Run(3.0f);
    EXPECT_LT(Distance2D(Pos(parked), {0, 0, 6}), 0.3f);
}

TEST_F(NavigationTest, WarpMovesTheAgentAtOnce) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-4, 0, 0});
    ASSERT_TRUE(agent.SetDestination({-4, 0, 6}));
    Run(0.5f);
    // The target is 0.3 above the floor, and the agent must be set down on the surface, not left
    // at that height.
    ASSERT_TRUE(agent.Warp({3, 0.3f, 3}));
    EXPECT_LT(Distance2D(Pos(agent), {3, 0, 3}), 1e-3f);
    EXPECT_NEAR(Pos(agent).y, 0.0f, 0.15f);
    EXPECT_TRUE(agent.HasPath()); // the destination is kept
    // From (3, 3) to the kept destination at (-4, 6) is about 7.6 m, or 2.2 s at 3.5 m/s.
    Run(3.0f);
    EXPECT_LT(Distance2D(Pos(agent), {-4, 0, 6}), 0.3f);

    const Vec3 before = Pos(agent);
    // The floor ends at 10, so nothing walkable is near this point. The call must fail and leave
    // the agent exactly where it was.
    EXPECT_FALSE(agent.Warp({60, 0, 60}));
    EXPECT_EQ(Pos(agent), before);

    // A disabled agent's transform goes to the nearest navigation point.
    agent.SetEnabled(false);
    ASSERT_TRUE(agent.Warp({1, 2, 1}));
    EXPECT_LT(Distance2D(Pos(agent), {1, 0, 1}), 1e-3f);
    EXPECT_NEAR(Pos(agent).y, 0.0f, 0.15f);
}

// The fixture is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class NavigationSpeedTest : public NavigationTest, public ::testing::WithParamInterface<float> {};

TEST_P(NavigationSpeedTest, SpeedIsRespected) {
    const float speed = GetParam();
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-8, 0, 0}, speed);
    ASSERT_TRUE(agent.SetDestination({8, 0, 0}));
    Vec3 last = Pos(agent);
    float fastest = 0.0f;
    float enteredAt = -1.0f, leftAt = -1.0f;
    // The time for the full 16 m plus two seconds for speeding up and braking, so the slowest case
    // runs for about 12.7 s.
    Run(16.0f / speed + 2.0f, [&] {
        const Vec3 p = Pos(agent);
        // The speed is measured twice, from the distance moved in a frame and from the reported
        // velocity, so neither may exceed the limit unnoticed.
        fastest = std::max(fastest, Distance(p, last) / kDt);
        fastest = std::max(fastest, agent.Velocity().Length());
        // Timing covers only the middle 8 m, leaving 4 m on either side for speeding up and
        // braking. The value -1 marks a line not yet crossed, so only the first crossing counts.
        if (enteredAt < 0 && p.x >= -4.0f) enteredAt = world.GameTime();
        if (leftAt < 0 && p.x >= 4.0f) leftAt = world.GameTime();
        last = p;
    });
    EXPECT_LE(fastest, speed * 1.02f);
    ASSERT_GT(enteredAt, 0.0f);
    ASSERT_GT(leftAt, 0.0f);
    // Crossings are seen only at whole frames. At 6 m/s the 8 m take 1.33 s, so one frame is an
    // error of about 1.3%, within the 5% allowed.
    EXPECT_NEAR(8.0f / (leftAt - enteredAt), speed, speed * 0.05f); // cruising at full speed
}

INSTANTIATE_TEST_SUITE_P(Speeds, NavigationSpeedTest, ::testing::Values(1.5f, 3.5f, 6.0f));

TEST_F(NavigationTest, RebuildKeepsAgentsWorking) {
    auto& early = AddAgent({-6, 0, -6}); // enabled before there is any data
    EXPECT_FALSE(early.IsOnNavMesh());
    EXPECT_FALSE(early.SetDestination({0, 0, 0}));
    ASSERT_TRUE(surface.BuildNavMesh());
    EXPECT_TRUE(early.IsOnNavMesh());

    auto& agent = AddAgent({-5, 0, 0});
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    // After one second the agent is near x = -1.5, still short of the strip around the wall that
    // the next build closes off. A longer run would leave it standing where the wall appears.
    Run(1.0f);
    const Vec3 midway = Pos(agent);
    AddWall();
    ASSERT_TRUE(surface.BuildNavMesh());
    EXPECT_TRUE(agent.IsOnNavMesh());
    // The path must survive the rebuild without a new call to SetDestination, and must then lead
    // around the wall.
    EXPECT_TRUE(agent.HasPath());
    EXPECT_LT(Distance2D(Pos(agent), midway), 0.3f);
    EXPECT_EQ(world.System<NavigationSystem>().AgentCount(), 2);

    Run(8.0f, [&] {
        const Vec3 p = Pos(agent);
        ASSERT_GE(DistanceToWall(p), kWallClearance) << "through the new wall at " << p.x << ", " << p.z;
    });
    EXPECT_LT(Distance2D(Pos(agent), {5, 0, 0}), 0.3f);
    ASSERT_TRUE(early.SetDestination({6, 0, -6}));
    // The way is 12 m along z = -6, clear of the wall's end at -4, and takes about 3.4 s.
    Run(4.0f);
    EXPECT_LT(Distance2D(Pos(early), {6, 0, -6}), 0.3f);
}

TEST_F(NavigationTest, DestroyedSurfaceLeavesAgentsOffTheMeshUntilTheNextBuild) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-3, 0, 0});
    ASSERT_TRUE(agent.IsOnNavMesh());
    world.Destroy(level);
    // The checks come after a full frame, so they say nothing about the state right after the call
    // to Destroy.
    world.Frame(kDt);
    EXPECT_FALSE(world.System<NavigationSystem>().HasNavMesh());
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({3, 0, 0}));

    GameObject& next = world.CreateObject("Next");
    auto& nextSurface = next.AddComponent<NavMeshSurface>();
    // The parent must be passed here: by default the box would be attached to the fixture's level,
    // which has just been destroyed.
    AddBox({0, -0.1f, 0}, {20, 0.2f, 20}, &next);
    ASSERT_TRUE(nextSurface.BuildNavMesh());
    EXPECT_TRUE(agent.IsOnNavMesh());
    EXPECT_TRUE(agent.SetDestination({3, 0, 0}));
}

TEST_F(NavigationTest, StoppingDistanceStopsShortOfTheDestination) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    // Gentler than the helper's 50, so braking from 3.5 m/s takes about 0.77 m and has to start
    // well before the stopping distance is reached.
    agent.acceleration = 8.0f;
    agent.stoppingDistance = 2.0f;
    ASSERT_TRUE(agent.SetDestination({4, 0, 0}));
    Run(6.0f);
    EXPECT_NEAR(Distance2D(Pos(agent), {4, 0, 0}), 2.0f, 0.3f);
    EXPECT_LT(agent.Velocity().Length(), 0.05f);
    EXPECT_LE(agent.RemainingDistance(), 2.3f);
    // Having arrived does not clear the path; the agent keeps it while it waits.
    EXPECT_TRUE(agent.HasPath());
}

TEST_F(NavigationTest, StoppedAgentBrakesAndWaitsUntilLetGo) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    Run(1.0f);
    agent.SetIsStopped(true);
    // Braking takes about 0.07 s, so by now the agent must stand still. The position is then
    // compared exactly over another 60 frames.
    Run(0.5f);
    const Vec3 held = Pos(agent);
    Run(1.0f);
    EXPECT_EQ(Pos(agent), held);
    EXPECT_LT(agent.Velocity().Length(), 1e-3f);
    EXPECT_TRUE(agent.HasPath());
    // No new destination is set: letting go must be enough to resume the old path.
    agent.SetIsStopped(false);
    Run(4.0f);
    EXPECT_LT(Distance2D(Pos(agent), {6, 0, 0}), 0.3f);
}

TEST_F(NavigationTest, TransformTurnsTowardTheVelocityAtAngularSpeed) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    agent.angularSpeed = 90.0f;
    ASSERT_TRUE(agent.SetDestination({6, 0, 0})); // due +x; the agent faces +z
    Quat last = agent.GetTransform().Rotation();
    float largestStep = 0.0f;
    Run(0.5f, [&] {
        const Quat now = agent.GetTransform().Rotation();
        largestStep = std::max(largestStep, Angle(last, now));
        last = now;
    });
    // At 90 degrees per second one frame may turn the agent by 1.5 degrees; 0.1 covers rounding.
    EXPECT_LE(largestStep, 90.0f * kDt + 0.1f);
    // Half a second at that rate is 45 degrees of the 90 needed, so the limits lie 15 to either
    // side.
    EXPECT_GT(Angle(Quat::Identity(), last), 30.0f); // it has turned, but not all the way yet
    EXPECT_LT(Angle(Quat::Identity(), last), 60.0f);
    Run(1.0f);
    const Vec3 forward = agent.GetTransform().Forward();
    EXPECT_NEAR(forward.x, 1.0f, 0.01f);
}

TEST_F(NavigationTest, WithoutRotationUpdatesTheAgentWalksAndKeepsTheHeadingItWasGiven) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    agent.SetUpdateRotation(false);
    ASSERT_TRUE(agent.SetDestination({6, 0, 0})); // due +x; the agent faces +z
    // This heading points along -x, directly away from the walk, so any turning toward the
    // velocity would show.
    const Quat given = Quat::AngleAxis(-90.0f, Vec3::Up());
    agent.GetTransform().SetRotation(given);
    Run(1.0f);
    EXPECT_GT(Pos(agent).x, -4.0f) << "it walks";
    EXPECT_LT(Angle(agent.GetTransform().Rotation(), given), 0.1f);
    // Turned on again, the crowd turns it toward where it walks.
    agent.SetUpdateRotation(true);
    Run(2.0f);
    EXPECT_NEAR(agent.GetTransform().Forward().x, 1.0f, 0.01f);
}

TEST_F(NavigationTest, MovingTheTransformPlacesTheAgentThere) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    Run(0.5f);
    agent.GetTransform().SetPosition({2, 0, 5});
    world.Frame(kDt);
    // The frame that picks up the new position may already move the agent a step toward its
    // destination, hence the tolerance.
    EXPECT_LT(Distance2D(Pos(agent), {2, 0, 5}), 0.2f);
    Run(3.0f);
    EXPECT_LT(Distance2D(Pos(agent), {6, 0, 0}), 0.3f);
}

TEST_F(NavigationTest, NothingMovesWhileTimeIsStopped) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    world.SetTimeScale(0.0f);
    const Vec3 start = Pos(agent);
    // Frames still run with their usual step; only the game time stands still, so the position
    // must match exactly.
    Run(1.0f);
    EXPECT_EQ(Pos(agent), start);
    world.SetTimeScale(1.0f);
    Run(0.5f);
    EXPECT_GT(Pos(agent).x, start.x + 0.5f);
}

TEST_F(NavigationTest, DestinationFarFromTheSurfaceIsRefusedAndThePathKept) {
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0});
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    // The point lies 30 m past the edge of the floor. Refusing it must not touch the destination
    // accepted before.
    EXPECT_FALSE(agent.SetDestination({6, 0, 40}));
    EXPECT_TRUE(agent.HasPath());
    EXPECT_LT(Distance2D(agent.Destination(), {6, 0, 0}), 1e-3f);
    agent.ResetPath();
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
}

TEST_F(NavigationTest, ChasingAMovingTargetAroundAnObstacleCatchesUp) {
    AddWall();
    ASSERT_TRUE(surface.BuildNavMesh());
    auto& agent = AddAgent({-6, 0, 0}, 5.0f);
    agent.stoppingDistance = 1.0f;
    // The target circles on the far side of the wall, slower than the agent.
    Vec3 target;
    Run(10.0f, [&] {
        const float t = world.GameTime();
        // The circle has a radius of 2 and turns at 1 radian per second, so the target moves at 2
        // m/s against the agent's 5. Its x stays between 3 and 7, clear of the wall.
        target = {5.0f + 2.0f * std::cos(t), 0.0f, 2.0f * std::sin(t)};
        agent.SetDestination(target);
        const Vec3 p = Pos(agent);
        ASSERT_GE(DistanceToWall(p), kWallClearance) << "through the wall at " << p.x << ", " << p.z;
    });
    // The stopping distance of 1 plus as much again for the target moving on while the agent
    // reacts.
    EXPECT_LT(Distance2D(Pos(agent), target), 2.0f);
}

// Builds the surface from another module's end-of-frame work (the way a chapter is built once it
// stands), before the navigation system exists.
class BuildAtEndOfFrame : public WorldSystem {
public:
    using WorldSystem::WorldSystem;
    NavMeshSurface* surface = nullptr;
    bool built = false;
    void FrameEnd() override {
        // The flag is set only by a build that succeeds, so a failed one is tried again at the
        // next frame's end and a good one is not repeated.
        if (surface && !built) built = surface->BuildNavMesh();
    }
};

TEST_F(NavigationTest, FirstBuildMayHappenInsideAnotherSystemsPhase) {
    // FindSystem only looks, while System creates what is missing. This makes sure that the build
    // inside the frame is what first brings the navigation system into being.
    ASSERT_EQ(world.FindSystem<NavigationSystem>(), nullptr);
    auto& builder = world.System<BuildAtEndOfFrame>();
    world.System<NavigationTest::Later>(); // more systems after it, so the list must not move under the loop
    builder.surface = &surface;
    world.Frame(kDt);
    ASSERT_TRUE(builder.built);
    auto& agent = AddAgent({-3, 0, 0});
    ASSERT_TRUE(agent.SetDestination({3, 0, 0}));
    Run(3.0f);
    EXPECT_LT(Distance2D(Pos(agent), {3, 0, 0}), 0.3f);
}

// Builds a complete world of its own on each call, so two runs share no state, and returns where
// eight agents stand after 240 frames, which is 4 s.
std::vector<Vec3> CrowdScenario() {
    World world;
    GameObject& level = world.CreateObject("Level");
    auto& surface = level.AddComponent<NavMeshSurface>();
    auto addBox = [&](const Vec3& c, const Vec3& size) {
        GameObject& o = world.CreateObject("Box", &level.GetTransform());
        o.GetTransform().SetPosition(c);
        o.AddComponent<NavTestBox>().size = size;
    };
    addBox({0, -0.1f, 0}, {20, 0.2f, 20});
    addBox({0, 1, 0}, {2, 2, 2});
    surface.BuildNavMesh();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 8; ++i) {
        const float angle = static_cast<float>(i) * kPi / 4.0f;
        GameObject& o = world.CreateObject("Agent");
        o.GetTransform().SetPosition({7.0f * std::cos(angle), 0.0f, 7.0f * std::sin(angle)});
        auto& agent = o.AddComponent<NavMeshAgent>();
        // Each agent is sent to the opposite point of a circle of radius 7: number 2 goes from (0,
        // 7) to (0, -7). All the straight lines meet at the origin, where the box stands, so the
        // agents must deal with both the obstacle and each other.
        agent.SetDestination({-7.0f * std::cos(angle), 0.0f, -7.0f * std::sin(angle)});
        agents.push_back(&agent);
    }
    for (int frame = 0; frame < 240; ++frame) world.Frame(kDt);
    std::vector<Vec3> positions;
    for (const NavMeshAgent* a : agents) positions.push_back(a->GetTransform().Position());
    return positions;
}

TEST(NavigationDeterminismTest, SameInputsGiveTheSamePositions) {
    const std::vector<Vec3> first = CrowdScenario();
    const std::vector<Vec3> second = CrowdScenario();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Compared exactly, without a tolerance, since even a tiny difference would grow as the
        // agents react to each other.
        EXPECT_EQ(first[i], second[i]) << "agent " << i;
        EXPECT_GT(Distance(first[i], {}), 1.0f) << "agent " << i << " got stuck in the middle";
    }
}

TEST(NavigationTypesTest, ComponentsAreRegisteredWithTheirFieldsAndLimits) {
    RegisterNavigationTypes();
    const TypeInfo* agentType = TypeRegistry::Global().Find("NavMeshAgent");
    const TypeInfo* surfaceType = TypeRegistry::Global().Find("NavMeshSurface");
    ASSERT_NE(agentType, nullptr);
    ASSERT_NE(surfaceType, nullptr);
    EXPECT_TRUE(agentType->IsComponent());

    // The component belongs to no object or world; reading and validating fields must work on it
    // all the same.
    NavMeshAgent agent;
    ReadContext ctx;
    const Json good = {{"speed", 5.5}, {"stoppingDistance", 1.5}, {"obstacleAvoidance", 0}};
    agentType->ReadFields(good, &agent, ctx);
    agentType->Validate(&agent, ctx);
    EXPECT_EQ(agent.speed, 5.5f);
    EXPECT_EQ(agent.stoppingDistance, 1.5f);
    EXPECT_EQ(agent.obstacleAvoidance, ObstacleAvoidance::None);

    for (const Json& bad : {Json{{"speed", -1}}, Json{{"radius", 0}}, Json{{"obstacleAvoidance", 7}}}) {
        // A new agent each time, so a bad value from one round cannot cause the error expected in
        // the next.
        NavMeshAgent fresh;
        agentType->ReadFields(bad, &fresh, ctx);
        // Reading accepts a value that is out of range, and it is Validate that throws, so a
        // loader has to call both.
        EXPECT_THROW(agentType->Validate(&fresh, ctx), ContentError) << bad.dump();
    }
    NavMeshSurface surface;
    surfaceType->ReadFields(Json{{"cellSize", 0.3}, {"agentMaxSlope", 30}}, &surface, ctx);
    EXPECT_EQ(surface.cellSize, 0.3f);
    EXPECT_EQ(surface.agentMaxSlope, 30.0f);
    // The fields read before were valid and remain in place, so the slope of 90 is the only value
    // that can make Validate throw.
    surfaceType->ReadFields(Json{{"agentMaxSlope", 90}}, &surface, ctx);
    EXPECT_THROW(surfaceType->Validate(&surface, ctx), ContentError);
}

} // namespace

// Navigation on a chapter-sized level (40 x 40 m ground, a dozen obstacles, border walls):
// the run-time build of its navigation data (target: under 50 ms), and one frame of 200 agents
// chasing a moving target across it, the way enemies chase the player.
//
// The chase runs through World::Frame with a fixed step, so game time passes and each agent's
// full re-plans (at least every half second or so, on top of the cheap sliding of its path's end)
// land in the figure. The older figure that stepped the crowd directly never advanced game time,
// so it only ever measured sliding; it is kept, named for what it measures, to show the difference.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/StaticGeometry.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"

namespace {

using engine::Vec3;

class BenchBox : public engine::Component, public engine::IStaticGeometry {
public:
    Vec3 size = Vec3::One();

    bool IsStaticGeometry() const override { return true; }
    void AppendWorldTriangles(engine::TriangleSoup& out) const override {
        const Vec3 h = size * 0.5f;
        const Vec3 axes[6][3] = {
            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        };
        const engine::Transform& t = GetTransform();
        for (const auto& face : axes) {
            const Vec3 n = Scale(face[0], h), u = Scale(face[1], h), v = Scale(face[2], h);
            const Vec3 p0 = t.TransformPoint(n - u - v), p1 = t.TransformPoint(n + u - v);
            const Vec3 p2 = t.TransformPoint(n + u + v), p3 = t.TransformPoint(n - u + v);
            out.AddTriangle(p0, p1, p2);
            out.AddTriangle(p0, p2, p3);
        }
    }
};

struct Chapter {
    engine::World world;
    engine::NavMeshSurface* surface = nullptr;

    Chapter() {
        engine::GameObject& level = world.CreateObject("Chapter");
        surface = &level.AddComponent<engine::NavMeshSurface>();
        auto box = [&](const Vec3& center, const Vec3& size) {
            engine::GameObject& o = world.CreateObject("Box", &level.GetTransform());
            o.GetTransform().SetPosition(center);
            o.AddComponent<BenchBox>().size = size;
        };
        box({0, -0.1f, 0}, {40, 0.2f, 40});
        // Borders.
        box({0, 1, 20.5f}, {42, 2, 1});
        box({0, 1, -20.5f}, {42, 2, 1});
        box({20.5f, 1, 0}, {1, 2, 40});
        box({-20.5f, 1, 0}, {1, 2, 40});
        // A dozen obstacles of assorted sizes and heights, two rings around the middle.
        for (int i = 0; i < 12; ++i) {
            const float angle = static_cast<float>(i) * engine::kPi / 6.0f;
            const float ring = i % 2 == 0 ? 8.0f : 14.0f;
            const float side = 1.5f + static_cast<float>(i % 3);
            box({ring * std::cos(angle), 1.0f, ring * std::sin(angle)}, {side, 1.0f + static_cast<float>(i % 4), side * 1.5f});
        }
    }
};

void BM_BuildChapterSurface(benchmark::State& state) {
    Chapter chapter;
    for (auto _ : state) {
        const bool built = chapter.surface->BuildNavMesh();
        benchmark::DoNotOptimize(built);
        if (!built) state.SkipWithError("the chapter did not build");
    }
    state.counters["polygons"] = static_cast<double>(chapter.surface->PolygonCount());
}
QUORVANE_BENCHMARK(BM_BuildChapterSurface)->Unit(benchmark::kMillisecond);

constexpr int kChasers = 200;
constexpr float kFrameStep = 1.0f / 60.0f;

// The player runs a wide loop through the level.
Vec3 PlayerAt(float time) { return {11.0f * std::cos(time * 0.3f), 0.0f, 11.0f * std::sin(time * 0.3f)}; }

// Spread along the borders, where enemies come in.
Vec3 ChaserSpawn(int i) {
    const float t = static_cast<float>(i) / static_cast<float>(kChasers) * 4.0f;
    const int side = static_cast<int>(t);
    const float along = (t - static_cast<float>(side)) * 36.0f - 18.0f;
    const Vec3 spots[4] = {{along, 0, 18}, {18, 0, -along}, {-along, 0, -18}, {-18, 0, along}};
    return spots[side];
}

engine::NavMeshAgent& AddChaserAgent(engine::GameObject& o) {
    auto& agent = o.AddComponent<engine::NavMeshAgent>();
    agent.stoppingDistance = 1.0f;
    return agent;
}

// The player stand-in: moves along its loop by game time, in its per-frame call.
class BenchRunner : public engine::Component {
public:
    void Update() override { GetTransform().SetPosition(PlayerAt(GetWorld().GameTime())); }
};

// An enemy stand-in: in its per-frame call it points its agent at the player's current position,
// every frame or, with a retarget interval, once per that much game time.
class BenchChaser : public engine::Component {
public:
    engine::NavMeshAgent* agent = nullptr;
    const engine::Transform* target = nullptr;
    float retargetInterval = 0.0f;

    void Update() override {
        const float now = GetWorld().GameTime();
        if (retargetInterval > 0.0f && now - lastRetarget < retargetInterval) return;
        lastRetarget = now;
        agent->SetDestination(target->Position());
    }

private:
    float lastRetarget = -1e9f;
};

// One frame of the game's chase: argument 0 re-targets every frame (what enemies do), otherwise
// every that many milliseconds of game time.
void BM_Chase200AgentsFrame(benchmark::State& state) {
    Chapter chapter;
    if (!chapter.surface->BuildNavMesh()) {
        state.SkipWithError("the chapter did not build");
        return;
    }
    engine::GameObject& player = chapter.world.CreateObject("Player");
    player.GetTransform().SetPosition(PlayerAt(0.0f));
    player.AddComponent<BenchRunner>();
    const float retargetInterval = static_cast<float>(state.range(0)) / 1000.0f;
    for (int i = 0; i < kChasers; ++i) {
        engine::GameObject& o = chapter.world.CreateObject("Enemy");
        o.GetTransform().SetPosition(ChaserSpawn(i));
        auto& chaser = o.AddComponent<BenchChaser>();
        chaser.agent = &AddChaserAgent(o);
        chaser.target = &player.GetTransform();
        chaser.retargetInterval = retargetInterval;
    }
    auto& navigation = chapter.world.System<engine::NavigationSystem>();
    chapter.world.Frame(kFrameStep); // first-frame calls, then the first plans
    for (auto _ : state) chapter.world.Frame(kFrameStep);
    state.counters["onMesh"] = static_cast<double>(navigation.AgentCount());
    state.counters["gameSeconds"] = static_cast<double>(chapter.world.GameTime());
}
QUORVANE_BENCHMARK(BM_Chase200AgentsFrame)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond)->Repetitions(quorvane_bench::Repeats(5))->ReportAggregatesOnly(true);

// The crowd stepped directly, every agent re-targeted every step: game time stays at 0, so no
// agent's full re-plan ever comes due and every SetDestination slides its path's end. A lower
// bound that the game never sees, kept beside the frame figure for comparison.
void BM_Chase200AgentsSlideOnly(benchmark::State& state) {
    Chapter chapter;
    if (!chapter.surface->BuildNavMesh()) {
        state.SkipWithError("the chapter did not build");
        return;
    }
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < kChasers; ++i) {
        engine::GameObject& o = chapter.world.CreateObject("Enemy");
        o.GetTransform().SetPosition(ChaserSpawn(i));
        agents.push_back(&AddChaserAgent(o));
    }
    auto& navigation = chapter.world.System<engine::NavigationSystem>();
    float time = 0.0f;
    for (auto _ : state) {
        time += kFrameStep;
        const Vec3 player = PlayerAt(time);
        for (engine::NavMeshAgent* agent : agents) agent->SetDestination(player);
        navigation.Step(kFrameStep);
    }
    state.counters["onMesh"] = static_cast<double>(navigation.AgentCount());
}
QUORVANE_BENCHMARK(BM_Chase200AgentsSlideOnly)->Unit(benchmark::kMicrosecond)->Repetitions(quorvane_bench::Repeats(5))->ReportAggregatesOnly(true);

} // namespace

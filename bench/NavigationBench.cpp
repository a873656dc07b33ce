// Navigation on a chapter-sized level (40 x 40 m ground, a dozen obstacles, border walls):
// the run-time build of its navigation data (target: under 50 ms), and one navigation update with
// 200 agents chasing one target across it, the way enemies chase the player.
#include <benchmark/benchmark.h>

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
BENCHMARK(BM_BuildChapterSurface)->Unit(benchmark::kMillisecond);

void BM_Chase200Agents(benchmark::State& state) {
    Chapter chapter;
    if (!chapter.surface->BuildNavMesh()) {
        state.SkipWithError("the chapter did not build");
        return;
    }
    std::vector<engine::NavMeshAgent*> agents;
    for (int i = 0; i < 200; ++i) {
        // Spread along the borders, where enemies come in.
        const float t = static_cast<float>(i) / 200.0f * 4.0f;
        const int side = static_cast<int>(t);
        const float along = (t - static_cast<float>(side)) * 36.0f - 18.0f;
        const Vec3 spots[4] = {{along, 0, 18}, {18, 0, -along}, {-along, 0, -18}, {-18, 0, along}};
        engine::GameObject& o = chapter.world.CreateObject("Enemy");
        o.GetTransform().SetPosition(spots[side]);
        auto& agent = o.AddComponent<engine::NavMeshAgent>();
        agent.stoppingDistance = 1.0f;
        agents.push_back(&agent);
    }
    auto& navigation = chapter.world.System<engine::NavigationSystem>();
    constexpr float dt = 1.0f / 60.0f;
    float time = 0.0f;
    for (auto _ : state) {
        time += dt;
        // The player runs a wide loop through the level; every enemy re-targets every frame.
        const Vec3 player{11.0f * std::cos(time * 0.3f), 0.0f, 11.0f * std::sin(time * 0.3f)};
        for (engine::NavMeshAgent* agent : agents) agent->SetDestination(player);
        navigation.Step(dt);
    }
    state.counters["onMesh"] = static_cast<double>(navigation.AgentCount());
}
BENCHMARK(BM_Chase200Agents)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

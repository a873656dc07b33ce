// The world of a battle on the shipped content: one frame with one physics step and one navigation
// update while 200 melee enemies, made from their template, chase the player across the first
// chapter (target: under 1 ms); the run-time build of that chapter's navigation data (target:
// under 50 ms); and an offscreen frame of the hub as the game draws it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "App/Game.h"
#include "Configuration/GameConfig.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"

namespace {

using engine::Vec3;

struct ChapterWorld {
    engine::ContentStore content{QUORVANE_CONTENT_DIR, Quorvane::App::GameLayerNames()};
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::NavMeshSurface* surface = nullptr;
    std::vector<engine::NavMeshAgent*> agents;
    engine::Transform* target = nullptr;

    explicit ChapterWorld(int agentCount) {
        Quorvane::App::RegisterGameTypes();
        engine::Layers::SetNames(Quorvane::App::GameLayerNames());
        engine::GameObject& chapter = world->Instantiate(*content.LoadTemplate("templates/chapters/Chapter0.json"));
        surface = chapter.GetComponent<engine::NavMeshSurface>();
        surface->BuildNavMesh();
        Quorvane::App::ConfigurePhysicsLayers(*world);
        target = &world->CreateObject("Player").GetTransform();
        const engine::GameObject& melee = *content.LoadTemplate("templates/enemies/Melee.json");
        for (int i = 0; i < agentCount; ++i) {
            const float angle = static_cast<float>(i) * 0.37f;
            const Vec3 place{std::sin(angle) * 12.0f, 0.0f, 12.0f + std::cos(angle) * 9.0f};
            engine::GameObject& enemy = world->Instantiate(melee, place, engine::Quat::Identity());
            agents.push_back(enemy.GetComponent<engine::NavMeshAgent>());
        }
        world->Frame(1.0f / 50.0f);
    }
};

void BM_BattleFramePhysicsAndNavigation(benchmark::State& state) {
    ChapterWorld w(200);
    float t = 0.0f;
    for (auto _ : state) {
        // The player keeps moving; every enemy re-targets it each frame, as enemies do.
        t += 1.0f / 50.0f;
        w.target->SetPosition({std::sin(t) * 4.0f, 0.0f, std::cos(t) * 3.0f});
        for (auto* agent : w.agents) agent->SetDestination(w.target->Position());
        w.world->Frame(1.0f / 50.0f); // exactly one physics step and one navigation update
    }
}
BENCHMARK(BM_BattleFramePhysicsAndNavigation)->Unit(benchmark::kMicrosecond);

void BM_ChapterNavigationBuild(benchmark::State& state) {
    ChapterWorld w(0);
    for (auto _ : state) benchmark::DoNotOptimize(w.surface->BuildNavMesh());
}
BENCHMARK(BM_ChapterNavigationBuild)->Unit(benchmark::kMillisecond);

void BM_OffscreenHubFrame(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "quorvane-bench-hub";
    std::filesystem::remove_all(dir);
    Quorvane::App::Options options;
    options.headless = true;
    options.dataDir = dir.string();
    options.screenshotFile = (dir / "unused.png").string(); // draws offscreen
    {
        Quorvane::App::Game game(options);
        game.Start();
        for (int i = 0; i < 3; ++i) game.Step();
        for (auto _ : state) game.Step();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OffscreenHubFrame)->Unit(benchmark::kMillisecond);

} // namespace

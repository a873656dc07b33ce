// The world of a battle on the shipped content: one frame with one physics step and one navigation
// update while 200 melee enemies, made from their template, chase the player across the first
// chapter (target: under 1 ms); the same frame with everything a battle runs for its figures, 200
// armed enemies of the shipped kinds animating, attacking and walking (target: under 2 ms); the
// run-time build of that chapter's navigation data (target: under 50 ms); and an offscreen frame of
// the hub as the game draws it.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Game.h"
#include "Configuration/GameConfig.h"
#include "View/Characters/BotInputHandler.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "engine/json/Json.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"

namespace {

using engine::Vec3;

struct ChapterWorld {
    engine::ContentStore content{quorvane_bench::ContentDir(), Quorvane::App::GameLayerNames()};
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::NavMeshSurface* surface = nullptr;
    std::vector<engine::NavMeshAgent*> agents;
    engine::Transform* target = nullptr;

    explicit ChapterWorld(int agentCount) {
        Quorvane::App::RegisterGameTypes();
        engine::Layers::SetNames(Quorvane::App::GameLayerNames());
        engine::GameObject& chapter = world->Instantiate(*content.LoadTemplate("templates/chapters/Chapter0.json"));
        // The composed chapters keep their walkable ground on a child, as the game finds it.
        surface = chapter.GetComponentInChildren<engine::NavMeshSurface>();
        quorvane_bench::Need(surface, "the first chapter has no navigation surface");
        surface->BuildNavMesh();
        Quorvane::App::ConfigurePhysicsLayers(*world);
        target = &world->CreateObject("Player").GetTransform();
        const engine::GameObject& melee = *content.LoadTemplate("templates/enemies/Melee.json");
        for (int i = 0; i < agentCount; ++i) {
            const float angle = static_cast<float>(i) * 0.37f;
            const Vec3 place{std::sin(angle) * 12.0f, 0.0f, 12.0f + std::cos(angle) * 9.0f};
            engine::GameObject& enemy = world->Instantiate(melee, place, engine::Quat::Identity());
            agents.push_back(&quorvane_bench::Need(enemy.GetComponent<engine::NavMeshAgent>(), "the melee enemy has no navigation agent"));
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
QUORVANE_BENCHMARK(BM_BattleFramePhysicsAndNavigation)->Unit(benchmark::kMicrosecond);

// The enemy templates of a chapter in the order its waves spawn them, one entry per enemy.
std::vector<std::string> ChapterSpawnOrder(int chapter) {
    std::ifstream file(std::string(quorvane_bench::ContentDir()) + "/config/Battle.json");
    const engine::Json battle = engine::Json::parse(file);
    const engine::Json& chapters = battle["fields"]["chapters"];
    std::vector<std::string> order;
    for (std::size_t i = 0; i < chapters["Keys"].size(); ++i) {
        if (chapters["Keys"][i].get<int>() != chapter) continue;
        for (const auto& wave : chapters["Values"][i]["waveConfigs"])
            for (const auto& spawn : wave["spawnConfig"])
                for (const auto& chunk : spawn["chunksConfig"])
                    for (int n = 0; n < chunk["count"].get<int>(); ++n) order.push_back(chunk["enemyPrefab"].get<std::string>());
    }
    return order;
}

// A battle on the first chapter's ground with the mix of the last chapter, whose waves hold every
// kind: the player from the hub environment and `enemyCount` enemies around it, each set up as the
// enemies manager does it (its weapon, a bot aimed at the player) and armed against the player, as
// the battle state arms them. The player's health is raised out of reach
// (as upgrades raise it), so that the frame measured stays a fight.
struct BattleWorld {
    static constexpr float kDt = 1.0f / 50.0f;
    ChapterWorld chapter{0};
    Quorvane::View::Characters::PlayerCharacter* player = nullptr;
    Quorvane::View::Weapons::CharacterList playerList;
    std::vector<Quorvane::View::Characters::EnemyCharacter*> enemies;
    int kinds = 0;

    explicit BattleWorld(int enemyCount) {
        using namespace Quorvane::View;
        engine::World& world = *chapter.world;
        engine::ContentStore& content = chapter.content;
        engine::GameObject& pools = world.CreateObject("Pools");
        pools.AddComponent<Pool::ProjectilesManager>();
        pools.AddComponent<Pool::VfxManager>();
        pools.AddComponent<Pool::DamageAreasManager>();

        engine::GameObject& environment = world.Instantiate(*content.LoadTemplate("templates/Environment.json"));
        player = &quorvane_bench::Need(
            quorvane_bench::Need(environment.GetTransform().Find("Player"), "the environment has no Player").GetGameObject().GetComponent<Characters::PlayerCharacter>(),
            "the environment's Player has no player character");
        player->Setup();
        player->OverrideMaxHealth(1e7f);
        chapter.target = &player->GetTransform();
        playerList.emplace_back(player);

        const std::vector<std::string> order = ChapterSpawnOrder(2);
        std::map<std::string, int> seen;
        const Weapons::HitMask playerMask = engine::Layers::GetMask({"Player"});
        for (int i = 0; i < enemyCount; ++i) {
            const std::string& kind = order[static_cast<std::size_t>(i) % order.size()];
            ++seen[kind];
            const float angle = static_cast<float>(i) * 0.37f;
            const Vec3 place{std::sin(angle) * 12.0f, 0.0f, 12.0f + std::cos(angle) * 9.0f};
            engine::GameObject& object = world.Instantiate(*content.LoadTemplate(kind), place, engine::Quat::Identity());
            auto* enemy = &quorvane_bench::Need(object.GetComponent<Characters::EnemyCharacter>(), kind + " has no enemy character");
            enemy->Setup("SP_1");
            enemy->SetInputHandler(std::make_unique<Characters::BotInputHandler>(enemy->GetTransform(), player->GetTransform()));
            enemies.push_back(enemy);
            enemy->Arm(playerList, playerMask).SetThrowingProjectilesMark(true);
        }
        kinds = static_cast<int>(seen.size());
        // Two seconds of the battle first, so the crowd has closed in and the front rank attacks.
        for (int i = 0; i < 100; ++i) Frame();
    }

    // One pass as the battle runs it: the player moves, every enemy takes its attack turn, then the
    // frame loop (the enemies chase and show their walk, one physics step, the crowd, animators).
    void Frame() {
        t += kDt;
        chapter.target->SetPosition({std::sin(t) * 4.0f, 0.0f, std::cos(t) * 3.0f});
        for (auto* enemy : enemies) enemy->TakeAttackTurn();
        chapter.world->Frame(kDt);
    }

    float t = 0.0f;
};

void BM_BattleFrameOf200ArmedEnemies(benchmark::State& state) {
    BattleWorld w(200);
    const float healthBefore = w.player->Health();
    for (auto _ : state) w.Frame();
    state.counters["kinds"] = static_cast<double>(w.kinds);
    // Blows landed while measured: the front rank does fight.
    state.counters["playerDamage"] = static_cast<double>(healthBefore - w.player->Health());
}
QUORVANE_BENCHMARK(BM_BattleFrameOf200ArmedEnemies)->Unit(benchmark::kMicrosecond);

void BM_ChapterNavigationBuild(benchmark::State& state) {
    ChapterWorld w(0);
    for (auto _ : state) benchmark::DoNotOptimize(w.surface->BuildNavMesh());
}
QUORVANE_BENCHMARK(BM_ChapterNavigationBuild)->Unit(benchmark::kMillisecond);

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
QUORVANE_BENCHMARK(BM_OffscreenHubFrame)->Unit(benchmark::kMillisecond);

} // namespace

// Battles of the real game, headless and without drawing, on the shipped content.
//
// FirstWaveSimulation: a new player starts the first wave and stands still with the free weapon
// until the result; the rate counter is simulated seconds per wall second (target: above 300).
// BattleFrame200: one frame of a battle in which 200 enemies of the first chapter's kinds chase
// and attack the player, with the battle state's attack controllers, the battle controller and
// the battle screen (its bars and pointers as far as the screen has them) (target: under 2.5 ms
// median). Nobody dies there: the copy of the content it runs on gives everyone a vast health.
#include <benchmark/benchmark.h>

#include "Bench.h"
#include "BenchFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"

namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;

using quorvane_bench::Controller;
using Scratch = quorvane_bench::Scratch;
constexpr const char* kScratch = "quorvane-battle-bench";


std::unique_ptr<Quorvane::App::Game> StartGame(const fs::path& data, const fs::path& content) {
    Quorvane::App::Options o;
    o.headless = true;
    o.fixedDt = kDt;
    o.seed = 3;
    o.dataDir = data.string();
    o.contentDir = content.string();
    auto game = std::make_unique<Quorvane::App::Game>(o);
    game->Start();
    for (int i = 0; i < 3; ++i) game->Step();
    return game;
}

void StartBattle() {
    auto& controller = Controller();
    controller.ChangeState(std::make_unique<Quorvane::Client::GameStateMachine::BattleGameState>(controller));
}

void FirstWaveSimulation(benchmark::State& state) {
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch(kScratch);
        auto game = StartGame(scratch.path / "data", quorvane_bench::ContentDir());
        StartBattle();
        state.ResumeTiming();
        const double begin = game->World().GameTime();
        int frames = 0;
        while (!dynamic_cast<Quorvane::Client::GameStateMachine::ResultGameState*>(Controller().CurrentState()) && frames < 60 * 300) {
            game->Step();
            ++frames;
        }
        simulated += game->World().GameTime() - begin;
        state.PauseTiming();
        if (frames >= 60 * 300) state.SkipWithError("the first wave did not end within 300 s");
        game.reset();
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
QUORVANE_BENCHMARK(FirstWaveSimulation)->Unit(benchmark::kMillisecond)->Iterations(quorvane_bench::Repeats(3));
// The same rate against the wall clock, which a loaded machine stretches.
QUORVANE_BENCHMARK(FirstWaveSimulation)->Name("FirstWaveSimulationWall")->Unit(benchmark::kMillisecond)->Iterations(quorvane_bench::Repeats(3))->UseRealTime();

void BattleFrame200(benchmark::State& state) {
    Scratch scratch(kScratch);
    const fs::path content = scratch.path / "content";
    quorvane_bench::EndlessBattleContent(content, 200, {68, 66, 66});

    auto game = StartGame(scratch.path / "data", content);
    StartBattle();
    // Released in the first update; a few seconds let them close in and start fighting.
    for (int i = 0; i < 60 * 4; ++i) game->Step();
    const auto* enemies = Controller().BattleController().EnemiesManager();
    if (!enemies || enemies->Enemies().size() != 200) {
        state.SkipWithError("the battle does not hold 200 enemies");
        return;
    }
    for (auto _ : state) game->Step();
    state.counters["enemies"] = static_cast<double>(enemies->Enemies().size());
}
QUORVANE_BENCHMARK(BattleFrame200)->Unit(benchmark::kMillisecond)->MinTime(quorvane_bench::MinSeconds(2.0));

} // namespace

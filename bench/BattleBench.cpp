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

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Scratch {
    fs::path path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quorvane-battle-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Quorvane::Client::Controllers::GameController& Controller() {
    auto* logic = dynamic_cast<Quorvane::App::Logic::FirstSceneLogic*>(Quorvane::App::ScenesManager::Instance()->CurrentLogic());
    return quorvane_bench::Need(logic, "the game did not start in its first scene").GameController();
}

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
        Scratch scratch;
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
    Scratch scratch;
    const fs::path content = scratch.path / "content";
    fs::copy(quorvane_bench::ContentDir(), content, fs::copy_options::recursive);
    // Everyone lives through the measurement: the fight goes on at full strength.
    for (const char* kind : {"Melee", "Range", "Big"}) {
        const fs::path file = content / ("templates/enemies/" + std::string(kind) + ".json");
        std::string text = Read(file);
        const auto at = text.find("\"maxHealth\"");
        const auto end = text.find_first_of(",}", at);
        text.replace(at, end - at, "\"maxHealth\": 100000000");
        Write(file, text);
    }
    {
        const fs::path file = content / "templates/Environment.json";
        std::string text = Read(file);
        const auto at = text.find("\"maxHealth\"");
        const auto end = text.find_first_of(",}", at);
        text.replace(at, end - at, "\"maxHealth\": 100000000");
        Write(file, text);
    }
    {
        // The hub applies the health level's figure over the template's on entry.
        const fs::path file = content / "config/PlayerCharacter.json";
        engine::Json player = engine::Json::parse(Read(file));
        for (auto& level : player["fields"]["healthLevels"]) level["value"] = 100000000;
        Write(file, player.dump(1));
    }
    engine::Json battle = engine::Json::parse(Read(content / "config/Battle.json"));
    engine::Json& wave = battle["fields"]["chapters"]["Values"][0]["waveConfigs"][0];
    wave["maxUnits"] = 200;
    engine::Json chunks = engine::Json::array();
    const char* kinds[] = {"Melee", "Range", "Big"};
    const char* points[] = {"SP_1", "SP_2", "SP_3"};
    for (int i = 0; i < 3; ++i) {
        chunks.push_back({{"enemyPrefab", std::string("templates/enemies/") + kinds[i] + ".json"},
                          {"spawnPointId", points[i]},
                          {"count", i == 0 ? 68 : 66}});
    }
    wave["spawnConfig"] = engine::Json::array({{{"delayTime", 4}, {"chunksConfig", chunks}}});
    engine::Json rewards = engine::Json::array();
    for (int type : {1, 2, 3}) {
        rewards.push_back({{"enemyType", type}, {"rewards", engine::Json::array({{{"weight", 1}, {"rewards", engine::Json::array({{{"type", 1}, {"value", 1}}})}}})}});
    }
    wave["enemiesRewards"] = rewards;
    Write(content / "config/Battle.json", battle.dump(1));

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

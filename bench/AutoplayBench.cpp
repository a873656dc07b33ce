// The autoplay bot's cost, headless and without drawing.
//
// BotShareOfBattleFrame20: a battle with 20 enemies of the first chapter's kinds chasing and
// attacking a kiting bot (nobody dies: the content copy gives everyone a vast health). Each
// iteration runs one frame of the game, bot included, then one more look-and-decide of the bot
// (its Poll into a sink that drops what it reports); bot_share_pct is the second over the first
// (target: at most 5%).
// GreedyCampaignChapter1: a new player, the greedy bot, a fixed step of 0.02 s, run until the
// saved chapter reaches 1 (or a cap of battles); simulated_s_per_s is the rate (target: at least
// 300), chapter and battles say how far it got.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <chrono>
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
#include "Autoplay/AutoplayInput.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/Controllers/GameController.h"
#include "Model/RootModel.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/json/Json.h"

namespace fs = std::filesystem;

namespace {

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
        std::string pattern = (fs::temp_directory_path() / "quorvane-autoplay-bench-XXXXXX").string();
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

Quorvane::App::Options BotOptions(const fs::path& data, const std::string& content, const char* policy, float dt) {
    Quorvane::App::Options o;
    o.headless = true;
    o.fixedDt = dt;
    o.seed = 1;
    o.dataDir = data.string();
    o.contentDir = content;
    o.autoplay = policy;
    return o;
}

void SetField(const fs::path& file, const std::string& field, const std::string& value) {
    std::string text = Read(file);
    const auto at = text.find("\"" + field + "\"");
    if (at == std::string::npos) throw quorvane_bench::MissingContent("no " + field + " in " + file.string());
    const auto end = text.find_first_of(",}", at);
    text.replace(at, end - at, "\"" + field + "\": " + value);
    Write(file, text);
}

// Reports nothing anywhere.
struct NoSink final : engine::IInputSink {
    void PushKeyDown(engine::KeyCode) override {}
    void PushKeyUp(engine::KeyCode) override {}
    void SetAxes(float, float) override {}
    void SetPointer(float, float, bool) override {}
};

void BotShareOfBattleFrame20(benchmark::State& state) {
    Scratch scratch;
    const fs::path content = scratch.path / "content";
    fs::copy(quorvane_bench::ContentDir(), content, fs::copy_options::recursive);
    for (const char* kind : {"Melee", "Range", "Big"}) SetField(content / ("templates/enemies/" + std::string(kind) + ".json"), "maxHealth", "100000000");
    SetField(content / "templates/Environment.json", "maxHealth", "100000000");
    {
        const fs::path file = content / "config/PlayerCharacter.json";
        engine::Json player = engine::Json::parse(Read(file));
        for (auto& level : player["fields"]["healthLevels"]) level["value"] = 100000000;
        Write(file, player.dump(1));
    }
    engine::Json battle = engine::Json::parse(Read(content / "config/Battle.json"));
    engine::Json& wave = battle["fields"]["chapters"]["Values"][0]["waveConfigs"][0];
    wave["maxUnits"] = 20;
    engine::Json chunks = engine::Json::array();
    const char* kinds[] = {"Melee", "Range", "Big"};
    const char* points[] = {"SP_1", "SP_2", "SP_3"};
    for (int i = 0; i < 3; ++i) {
        chunks.push_back({{"enemyPrefab", std::string("templates/enemies/") + kinds[i] + ".json"}, {"spawnPointId", points[i]}, {"count", i == 0 ? 8 : 6}});
    }
    wave["spawnConfig"] = engine::Json::array({{{"delayTime", 4}, {"chunksConfig", chunks}}});
    engine::Json rewards = engine::Json::array();
    for (int type : {1, 2, 3}) {
        rewards.push_back({{"enemyType", type}, {"rewards", engine::Json::array({{{"weight", 1}, {"rewards", engine::Json::array({{{"type", 1}, {"value", 1}}})}}})}});
    }
    wave["enemiesRewards"] = rewards;
    Write(content / "config/Battle.json", battle.dump(1));

    auto game = std::make_unique<Quorvane::App::Game>(BotOptions(scratch.path / "data", content.string(), "kite", 1.0f / 60.0f));
    game->Start();
    // The bot taps the start button itself; a few seconds more let the enemies close in.
    for (int i = 0; i < 60 * 6; ++i) game->Step();
    const auto* enemies = Controller().BattleController().EnemiesManager();
    if (!enemies || enemies->Enemies().size() != 20) {
        state.SkipWithError("the bot is not in a battle holding 20 enemies");
        return;
    }
    Quorvane::Autoplay::AutoplayInput& bot = quorvane_bench::Need(game->Bot(), "the autoplay bot");
    NoSink sink;
    using Clock = std::chrono::steady_clock;
    Clock::duration frames{}, thinking{};
    for (auto _ : state) {
        const auto begin = Clock::now();
        game->Step();
        const auto stepped = Clock::now();
        bot.Poll(game->World().Time().frameCount, sink);
        const auto thought = Clock::now();
        frames += stepped - begin;
        thinking += thought - stepped;
    }
    const double frameSeconds = std::chrono::duration<double>(frames).count();
    const double botSeconds = std::chrono::duration<double>(thinking).count();
    state.counters["frame_us"] = benchmark::Counter(frameSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["bot_us"] = benchmark::Counter(botSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["bot_share_pct"] = frameSeconds > 0.0 ? 100.0 * botSeconds / frameSeconds : 0.0;
    state.counters["enemies"] = static_cast<double>(enemies->Enemies().size());
}
QUORVANE_BENCHMARK(BotShareOfBattleFrame20)->Unit(benchmark::kMicrosecond)->MinTime(quorvane_bench::MinSeconds(2.0));

void GreedyCampaignChapter1(benchmark::State& state) {
    double simulated = 0.0;
    int chapter = 0;
    std::int64_t battles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch;
        Quorvane::App::Options o = BotOptions(scratch.path / "data", quorvane_bench::ContentDir(), "greedy", 0.02f);
        o.untilChapter = 1;
        // A campaign that cannot get past a wave stops here all the same.
        o.battles = quorvane_bench::ShortRun() ? 2 : 150;
        auto game = std::make_unique<Quorvane::App::Game>(o);
        game->Start();
        state.ResumeTiming();
        game->Run();
        state.PauseTiming();
        simulated += game->World().GameTime();
        chapter = Controller().Model().Battle().ChapterLevel;
        battles = game->BattlesLeft();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["chapter"] = chapter;
    state.counters["battles"] = static_cast<double>(battles);
}
QUORVANE_BENCHMARK(GreedyCampaignChapter1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

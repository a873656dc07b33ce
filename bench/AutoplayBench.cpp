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
#include "BenchFiles.h"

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

using quorvane_bench::Controller;
using Scratch = quorvane_bench::Scratch;
constexpr const char* kScratch = "quorvane-autoplay-bench";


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


// Reports nothing anywhere.
struct NoSink final : engine::IInputSink {
    void PushKeyDown(engine::KeyCode) override {}
    void PushKeyUp(engine::KeyCode) override {}
    void SetAxes(float, float) override {}
    void SetPointer(float, float, bool) override {}
};

void BotShareOfBattleFrame20(benchmark::State& state) {
    Scratch scratch(kScratch);
    const fs::path content = scratch.path / "content";
    quorvane_bench::EndlessBattleContent(content, 20, {8, 6, 6});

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
        Scratch scratch(kScratch);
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

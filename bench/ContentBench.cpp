// Loading and checking the whole shipped content, as the game does at start.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include "App/Game.h"
#include "Configuration/GameConfig.h"
#include "engine/content/Content.h"

namespace {

void BM_LoadWholeContent(benchmark::State& state) {
    Quorvane::App::RegisterGameTypes();
    for (auto _ : state) {
        engine::ContentStore store(quorvane_bench::ContentDir(), Quorvane::App::GameLayerNames());
        store.LoadAll();
        auto config = store.LoadAsset<Quorvane::Configuration::GameConfig>("config/GameConfig.json");
        benchmark::DoNotOptimize(config.get());
    }
}
QUORVANE_BENCHMARK(BM_LoadWholeContent)->Unit(benchmark::kMillisecond);

} // namespace

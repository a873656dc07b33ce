// The cost of one save of a typical player (the game saves once per player action) and of a
// service call that saves, both with the file store in a temporary directory. The store syncs a
// second after the first pending change, keeping the last durable text beside the new one until
// then; BM_RootModelSaveSyncedAtOnce runs the same save with its text synced before the rename
// (the other way to survive a power cut), so one run shows what that would cost each save.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Bench.h"
#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "engine/prefs/Prefs.h"

namespace {

using Quorvane::Model::ItemType;
using Quorvane::Model::Prefs;
using Quorvane::Model::RootModel;

class TempStore {
public:
    explicit TempStore(bool syncAtOnce = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-savebench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        engine::PreferenceFileCalls calls = engine::PreferenceFileCalls::System();
        if (syncAtOnce) {
            // Each new text synced before its name is swapped in.
            calls.rename = [](const char* from, const char* to) {
                if (std::string(from).find("pending~") != std::string::npos) {
                    const int fd = ::open(from, O_RDONLY | O_CLOEXEC);
                    if (fd < 0) return -1;
                    const int synced = ::fsync(fd);
                    ::close(fd);
                    if (synced != 0) return -1;
                }
                return ::rename(from, to);
            };
        }
        Prefs::SetStore(std::make_shared<engine::FilePreferenceStore>(dir, std::move(calls),
                                                                      [] { return std::chrono::steady_clock::now(); }));
    }
    ~TempStore() {
        Prefs::SetStore(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

private:
    std::string dir;
};

// A few currencies, four weapons, three chapters with sellers.
void FillTypical(RootModel& model) {
    model.Inventory().Items.Set(ItemType::Soft, 12840);
    model.Inventory().Items.Set(ItemType::Hard, 35);
    const char* weapons[] = {"sword", "axe", "staff", "bow"};
    for (int i = 0; i < 4; ++i) {
        // Levels run from 1 for the sword to 4 for the bow.
        model.Upgrade().WeaponsLevels().Set(weapons[i], i + 1);
        model.PlayerCharacter().GetBoughtWeapons().push_back(weapons[i]);
    }
    model.PlayerCharacter().SetPickedWeaponId("axe");
    model.Upgrade().PlayerCharacter().SetHealthLevel(4);
    model.Upgrade().PlayerCharacter().SetMovementSpeedLevel(3);
    model.Battle().ChapterLevel = 2;
    model.Battle().WaveLevel = 3;
    model.Battle().EnemiesInputDamageMultiplier = 0.9f;
    for (int c = 0; c < 3; ++c) {
        Quorvane::Model::Environment::ChapterEnvironmentModel chapter;
        for (int s = 0; s < 4; ++s) {
            const std::string view = "chapter" + std::to_string(c) + "_decoration" + std::to_string(s);
            if (s < 2) chapter.PurchasedViews.push_back(view);
            // All four decorations get money, 25, 50, 75 and 100, but only the first two are also
            // listed as purchased.
            chapter.SellersMoney.Set(view, 25 * (s + 1));
        }
        model.Environment().ChaptersData.Set("chapter" + std::to_string(c), chapter);
    }
    model.Tutorial().SetFirstBattlePassed(true);
    model.Tutorial().SetWeaponUpgradeTutorialPassed(true);
}

void BM_RootModelSave(benchmark::State& state) {
    TempStore store;
    RootModel model;
    FillTypical(model);
    for (auto _ : state) model.Save();
    state.counters["bytes"] = static_cast<double>(Prefs::ToSaveText(model).size());
}
QUORVANE_BENCHMARK(BM_RootModelSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RootModelSaveSyncedAtOnce(benchmark::State& state) {
    TempStore store(/*syncAtOnce=*/true);
    RootModel model;
    FillTypical(model);
    for (auto _ : state) model.Save();
}
QUORVANE_BENCHMARK(BM_RootModelSaveSyncedAtOnce)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_InventoryAddItem(benchmark::State& state) {
    TempStore store;
    RootModel model;
    FillTypical(model);
    Quorvane::Service::InventoryService inventory(model);
    for (auto _ : state) inventory.AddItem(ItemType::Soft, 1);
}
QUORVANE_BENCHMARK(BM_InventoryAddItem)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The document alone, without the file system.
void BM_SaveDocumentText(benchmark::State& state) {
    RootModel model;
    FillTypical(model);
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::ToSaveText(model));
}
QUORVANE_BENCHMARK(BM_SaveDocumentText)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

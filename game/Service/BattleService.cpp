#include "Service/BattleService.h"

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"

namespace Quorvane::Service {

void BattleService::Injections(engine::InjectionList<BattleService>& list) {
    list.Add(&BattleService::gameConfig).Add(&BattleService::inventory);
}

namespace {
// Each pass beyond the last chapter makes enemies take this share of the damage they took before.
constexpr float kPassDamageFactor = 0.9f;
} // namespace

BattleService::BattleService(Model::RootModel& mainModel) : BaseService(mainModel) {
    engine::Container::Global().Inject(*this);
}

void BattleService::AdvanceWave() {
    Model::BattleModel& battle = MainModel().Battle();
    const auto& chapters = gameConfig->Battle().Chapters();
    // Looked up by key as saved (loading brings saved levels into the configured range), before
    // anything changes, so that a failed lookup leaves the levels as they were.
    const int waveCount = static_cast<int>(chapters[battle.ChapterLevel].WaveConfigs().size());
    battle.WaveLevel += 1;
    if (battle.WaveLevel < waveCount) return;
    battle.ChapterLevel += 1;
    if (battle.ChapterLevel >= chapters.Count()) {
        battle.ChapterLevel = chapters.Count() - 2;
        battle.EnemiesInputDamageMultiplier *= kPassDamageFactor;
    }
    battle.WaveLevel = 0;
    wasChapterChanged = true;
}

void BattleService::FinishBattle(bool isWin, const Model::ItemAmounts& rewards) {
    if (isWin) {
        AdvanceWave();
        inventory->AddItems(rewards);
    }
    MainModel().Save();
}

int BattleService::CurrentLevel() const {
    const Model::BattleModel& battle = MainModel().Battle();
    const auto& chapters = gameConfig->Battle().Chapters();
    int passed = 0;
    for (const int key : chapters.Keys) {
        if (key < battle.ChapterLevel) passed += static_cast<int>(chapters[key].WaveConfigs().size());
    }
    return passed + battle.WaveLevel + 1;
}

bool BattleService::WasChapterChanged() {
    const bool changed = wasChapterChanged;
    wasChapterChanged = false;
    return changed;
}

} // namespace Quorvane::Service

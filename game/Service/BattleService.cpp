#include "Service/BattleService.h"

#include <string>
#include <system_error>

#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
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
    // A chapter change whose popup a closed game never showed is shown at the next start.
    if (!Model::Prefs::HasStore()) return;
    std::string pending;
    try {
        pending = Model::Prefs::Store().GetString(Model::Prefs::ChapterChangedKey, "");
    } catch (const std::system_error&) {
        return;
    }
    if (pending.empty()) return;
    const Model::BattleModel& battle = mainModel.Battle();
    wasChapterChanged = battle.WaveLevel == 0 && pending == std::to_string(battle.ChapterLevel);
    // One that the save does not agree with was written just before a save that never landed.
    if (!wasChapterChanged) Model::Prefs::Delete(Model::Prefs::ChapterChangedKey);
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
    // Before the save of the new chapter: a popup noted for a save that never lands is dropped.
    if (Model::Prefs::HasStore()) Model::Prefs::Write(Model::Prefs::ChapterChangedKey, std::to_string(battle.ChapterLevel));
}

void BattleService::FinishBattle(bool isWin, const Model::ItemAmounts& rewards) {
    // The new wave, the rewards and the passed battle are one write: a game closed at any moment
    // afterwards, during the win's delay too, keeps all of the win or, before it, none of it.
    Model::RootModel::SaveScope action(MainModel());
    if (isWin) {
        AdvanceWave();
        MainModel().Tutorial().SetFirstBattlePassed(true);
        inventory->AddItems(rewards);
    }
    MainModel().Save();
}

int BattleService::CurrentLevel() const {
    const Model::BattleModel& battle = MainModel().Battle();
    const auto& chapters = gameConfig->Battle().Chapters();
    int passed = 0;
    for (const auto& [key, chapter] : chapters.Entries()) {
        if (key < battle.ChapterLevel) passed += static_cast<int>(chapter.WaveConfigs().size());
    }
    return passed + battle.WaveLevel + 1;
}

bool BattleService::WasChapterChanged() {
    const bool changed = wasChapterChanged;
    wasChapterChanged = false;
    if (changed && Model::Prefs::HasStore()) Model::Prefs::Delete(Model::Prefs::ChapterChangedKey);
    return changed;
}

} // namespace Quorvane::Service

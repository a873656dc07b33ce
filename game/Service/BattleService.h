// The campaign position: which wave is next, which chapter it belongs to, and how much less damage
// enemies take after each pass beyond the last chapter.
#pragma once

#include "Model/ItemAmounts.h"
#include "Service/BaseService.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
}

namespace Quorvane::Service {

class InventoryService;

class BattleService final : public BaseService {
public:
    // Fills its configuration and inventory from the global container at once.
    explicit BattleService(Model::RootModel& mainModel);

    // A win advances the wave, and after a chapter's last wave the chapter (after the last chapter
    // back to the one before it, with enemies taking 10 % less damage from then on), counts the
    // first battle as passed, then pays the rewards, all in one save. A loss changes nothing: the
    // wave is fought again. Either way the player data is saved.
    void FinishBattle(bool isWin, const Model::ItemAmounts& rewards = {});

    // The 1-based number of the next wave, counted over the whole campaign.
    int CurrentLevel() const;
    // Whether the last won battle completed a chapter. Reading clears it: a second read is false.
    // It outlives the run until it is read: a game closed during the win's delay reads it at the
    // next start.
    bool WasChapterChanged();

    // The configuration and the inventory service.
    static void Injections(engine::InjectionList<BattleService>& list);

private:
    void AdvanceWave();

    const Configuration::GameConfig* gameConfig = nullptr;
    InventoryService* inventory = nullptr;
    bool wasChapterChanged = false;
};

} // namespace Quorvane::Service

// Runs the battles: one controller per game controller, reused for every battle.
//
// A battle is the wave of the player's current chapter and wave level. Its spawn entries are queued
// in configuration order and released one whole entry at a time, once the previous entry's delay
// has run out and fewer enemies than the wave's MaxUnits are alive (the cap gates releases, it does
// not trim them). Each kill earns one weighted reward option, shown as the coins the enemy throws;
// the currencies are credited only when the wave is won, together with the wave's own reward. A
// kill after the player's death earns and throws nothing.
//
// The wave is looked up afresh at every use, so everything in a battle reads the wave that was
// current when it started: the wave level moves only inside FinishWave, after the last reading.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Model/ItemAmounts.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
class ChapterConfig;
class BattleWaveConfig;
class SpawnPointWaveConfig;
class EnemyTypeRewardConfig;
} // namespace Quorvane::Configuration
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class BattleService;
}
namespace Quorvane::View::Battle {
class ChapterView;
}
namespace Quorvane::View::Characters {
class EnemyCharacter;
class PlayerCharacter;
} // namespace Quorvane::View::Characters
namespace Quorvane::View::Environment {
class EnvironmentView;
}
namespace Quorvane::View::Weapons {
class IDamagable;
}
namespace Quorvane::Client::Battle {
class EnemiesManager;
}
namespace Quorvane::UI {
class BattleScreen;
}

namespace Quorvane::Client::Controllers {

class BattleController {
public:
    BattleController();
    ~BattleController();
    BattleController(const BattleController&) = delete;
    BattleController& operator=(const BattleController&) = delete;

    // Queues the current wave, makes a new enemies manager and hands the battle screen its alert
    // targets; the first entry is released by the next Update.
    void StartBattle(View::Environment::EnvironmentView& environment);
    // Once a frame while the battle state is current: the release step, then the end check, then
    // the entry delay counts down by the frame's scaled time.
    void Update();

    bool IsPlaying() const { return isPlaying; }
    void SetIsPlaying(bool playing) { isPlaying = playing; }
    // Raised once per won wave, after the result has been stored.
    engine::Event<>& OnWaveFinished() { return onWaveFinished; }

    // What the current battle earned so far; shared with the result that shows it.
    const std::shared_ptr<Model::ItemAmounts>& PlayerRewards() const { return playerRewards; }
    // The manager of the current battle; null before the first battle.
    Battle::EnemiesManager* EnemiesManager() const { return enemiesManager.get(); }
    // Entries of the wave not released yet.
    int QueuedEntries() const { return static_cast<int>(spawnChunks.size()); }
    float SpawnDelay() const { return spawnDelay; }
    // The ids of the spawn points the battle screen got alerts for, in the environment's order.
    const std::vector<std::string>& AlertTargets() const { return alertTargets; }

    // The chapter view template, the chapter record and the wave of the current levels.
    const engine::Prefab<View::Battle::ChapterView>& ChapterView() const;
    const Configuration::ChapterConfig& ChapterConfig() const;
    const Configuration::BattleWaveConfig& BattleWaveConfig() const;

    // The option that a draw r in [0, total weight] picks: the first whose running weight sum is
    // greater than r; -1 when none is (all weights 0, or r equal to the total).
    static int ChooseRewardOption(const std::vector<Configuration::EnemyTypeRewardConfig>& options, float r);

    static void Injections(engine::InjectionList<BattleController>& l);

private:
    void PlayerOnDead(View::Weapons::IDamagable& player);
    void EnemiesManagerOnEnemyDead(View::Characters::EnemyCharacter& enemy);
    void ReleaseNextEntry();
    bool QueueHasSpawnPoint(const std::string& spawnPointId) const;
    void FinishWave();
    void AddReward(View::Characters::EnemyCharacter& enemy);
    void UnsubscribePlayer();

    Service::BattleService* battleService = nullptr;
    const Configuration::GameConfig* gameConfig = nullptr;
    Model::RootModel* rootModel = nullptr;

    float spawnDelay = 0.0f;
    std::deque<const Configuration::SpawnPointWaveConfig*> spawnChunks; // front = next to release
    std::unique_ptr<Battle::EnemiesManager> enemiesManager;
    engine::Ref<View::Environment::EnvironmentView> environmentView;
    engine::Ref<View::Characters::PlayerCharacter> subscribedPlayer;
    engine::Ref<UI::BattleScreen> battleScreen;
    std::vector<std::string> alertTargets;
    std::shared_ptr<Model::ItemAmounts> playerRewards;
    engine::Event<> onWaveFinished;
    bool isPlaying = false;
    // From the player's death to the next StartBattle.
    bool playerDied = false;
};

} // namespace Quorvane::Client::Controllers

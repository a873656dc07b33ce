// The battle's screen: health bars over the units, the share of enemies killed, spawn-point
// alerts and the off-screen pointers.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Model/MatchResult.h"
#include "UI/Common/BaseScreen.h"
#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "engine/core/Event.h"

namespace Quorvane::Client::Battle {
class EnemiesManager;
}
namespace Quorvane::View::Battle {
class SpawnPoint;
}
namespace Quorvane::View::Characters {
class PlayerCharacter;
}

namespace Quorvane::UI {

class BattleScreen : public Common::BaseScreen {
public:
    // The debug buttons; nothing in the game listens.
    engine::Event<> RestartButtonClicked;
    engine::Event<const Model::MatchResult&> WinButtonClicked;
    engine::Event<const Model::MatchResult&> LooseButtonClicked;

    // The spawn points whose alerts are on; the battle controller replaces it while a wave runs.
    std::set<std::string> EnabledSpawnPointsAlerts;

    // Called by the battle state right after the screen is shown.
    void Setup(Client::Battle::EnemiesManager& enemiesManager, View::Characters::PlayerCharacter& player);
    // Rebuilds the spawn-point alerts for these spawn points.
    void SetTargets(const std::vector<engine::Ref<View::Battle::SpawnPoint>>& spawnPoints);
    // What the off-screen pointers follow from now on.
    void SetupEnemiesTargets(const std::vector<const View::IOffScreenPointersTarget*>& pointersTargets);

    static void Describe(engine::TypeBuilder<BattleScreen>& t) { t.Name("BattleScreen").Base<Common::BaseScreen>(); }
};

} // namespace Quorvane::UI

// The running battle: the battle controller spawns and rewards, the state arms everyone, reads the
// debug keys and ends the battle in the result state, a win a fixed delay after the wave is
// finished, a loss as soon as the player dies unless the wave was already won.
//
// Each fighter owns its attack controller and ticks it in its attack turn; the state only gives the
// turns, right after the battle controller's update and before anyone moves, the player first and
// then the enemies in the order they spawned. A dead enemy leaves the turns at its first turn after
// the death.
#pragma once

#include <memory>
#include <vector>

#include "Client/GameStateMachine/GameState.h"
#include "View/Weapons/WeaponController.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View::Characters {
class EnemyCharacter;
class PlayerCharacter;
} // namespace Quorvane::View::Characters
namespace Quorvane::View::Weapons {
class IDamagable;
}

namespace Quorvane::Client::GameStateMachine {

class BattleGameState : public GameState {
public:
    explicit BattleGameState(IGameStateMachine& machine);
    ~BattleGameState() override;

    void Init() override;
    void Update() override;
    void Dispose() override;
    // The debug keys: damagePlayer (50 damage), burnPlayer (the configured burn), uiSwitch (the
    // interface, and with it the battle screen's debug buttons).
    void UpdateKeyboardInput();

    bool WinFlag() const { return winFlag; }
    // The enemies armed so far that were alive at their last turn, in spawn order.
    const std::vector<engine::Ref<View::Characters::EnemyCharacter>>& ArmedEnemies() const { return armedEnemies; }

private:
    void UpdateAttack();
    void BattleControllerOnWaveFinished();
    engine::Task FinishAfterDelay(int milliseconds);
    void Finish();
    void OnPlayerDied(View::Weapons::IDamagable& player);
    void OnEnemySpawned(View::Characters::EnemyCharacter& enemy);
    void DisarmAll();

    std::vector<engine::Ref<View::Characters::EnemyCharacter>> armedEnemies;
    bool winFlag = false;
    bool disposed = false;
    engine::Ref<View::Characters::PlayerCharacter> player;
    // What every enemy aims at: the player alone. Every enemy is disarmed before it goes.
    View::Weapons::CharacterList playerTargets;
    // The delayed finish ends with the state.
    engine::CancellationSource lifetime;
};

} // namespace Quorvane::Client::GameStateMachine

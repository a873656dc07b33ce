// The running battle: the battle controller spawns and rewards, the state arms everyone, reads the
// debug keys and ends the battle in the result state, a win a fixed delay after the wave is
// finished, a loss as soon as the player dies unless the wave was already won.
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
class CharacterAttackController;
class IDamagable;
} // namespace Quorvane::View::Weapons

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
    View::Weapons::CharacterAttackController* PlayerAttack() const { return playerAttack.get(); }
    // One per spawned enemy that is still alive, as of the last update.
    const std::vector<std::unique_ptr<View::Weapons::CharacterAttackController>>& EnemiesAttack() const { return enemiesAttack; }

private:
    void UpdateAttack();
    void BattleControllerOnWaveFinished();
    engine::Task FinishAfterDelay(int milliseconds);
    void Finish();
    void OnPlayerDied(View::Weapons::IDamagable& player);
    void OnEnemySpawned(View::Characters::EnemyCharacter& enemy);

    std::vector<std::unique_ptr<View::Weapons::CharacterAttackController>> enemiesAttack;
    bool winFlag = false;
    bool disposed = false;
    std::unique_ptr<View::Weapons::CharacterAttackController> playerAttack;
    engine::Ref<View::Characters::PlayerCharacter> player;
    // What every enemy aims at: the player alone. Outlives the enemies' controllers.
    View::Weapons::CharacterList playerTargets;
    // The delayed finish ends with the state.
    engine::CancellationSource lifetime;
};

} // namespace Quorvane::Client::GameStateMachine

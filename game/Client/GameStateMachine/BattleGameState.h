// The battle phase: the waves run, the player and the enemies fight, and the battle ends in the
// result state, won a fixed delay after the last wave is cleared or lost when the player dies.
#pragma once

#include "Client/GameStateMachine/GameState.h"

namespace Quorvane::Client::GameStateMachine {

class BattleGameState : public GameState {
public:
    explicit BattleGameState(IGameStateMachine& machine);
    void Init() override;
    void Update() override;
    void Dispose() override;

    // The debug keys of the battle; called from Update.
    void UpdateKeyboardInput();
};

} // namespace Quorvane::Client::GameStateMachine

// The hub phase: the player walks the hub between battles.
#pragma once

#include "Client/GameStateMachine/GameState.h"

namespace Quorvane::Client::GameStateMachine {

class PrepareGameState : public GameState {
public:
    explicit PrepareGameState(IGameStateMachine& machine);
    void Init() override;
    void Dispose() override;
    void Update() override;

    bool IsInitialised() const { return initialised; }

private:
    void StartBattle();

    bool initialised = false;
};

} // namespace Quorvane::Client::GameStateMachine

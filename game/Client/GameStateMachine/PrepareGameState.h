// The hub phase: the player walks the hub between battles.
#pragma once

#include <memory>

#include "Client/Controllers/EnvironmentController.h"
#include "Client/GameStateMachine/GameState.h"

namespace Quorvane::Client::GameStateMachine {

class PrepareGameState : public GameState {
public:
    explicit PrepareGameState(IGameStateMachine& machine);
    void Init() override;
    void Dispose() override;
    void Update() override;

    bool IsInitialised() const { return initialised; }
    // Runs the chapter's sellers while the state is current; null before Init and after Dispose.
    Controllers::EnvironmentController* EnvironmentController() const { return environmentController.get(); }

private:
    void StartBattle();

    bool initialised = false;
    std::unique_ptr<Controllers::EnvironmentController> environmentController;
};

} // namespace Quorvane::Client::GameStateMachine

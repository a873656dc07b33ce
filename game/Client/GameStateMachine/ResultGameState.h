// Between a battle and the hub: a won battle shows its rewards until the player goes on, a lost one
// returns by itself after a while. Going on clears the battle and enters the hub again.
#pragma once

#include "Client/GameStateMachine/GameState.h"
#include "Model/MatchResult.h"

namespace Quorvane::Client::GameStateMachine {

class ResultGameState : public GameState {
public:
    ResultGameState(IGameStateMachine& machine, Model::MatchResult result);
    void Init() override;
    void Update() override;
    void Dispose() override;

    const Model::MatchResult& Result() const { return result; }

private:
    const Model::MatchResult result;
};

} // namespace Quorvane::Client::GameStateMachine

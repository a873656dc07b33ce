// The result screen, the wait and the way back to the hub come with the battle code.
#include "Client/GameStateMachine/ResultGameState.h"

#include <utility>

namespace Quorvane::Client::GameStateMachine {

ResultGameState::ResultGameState(IGameStateMachine& machine, Model::MatchResult result)
    : GameState(machine), result(std::move(result)) {}

void ResultGameState::Init() {}

void ResultGameState::Update() {}

void ResultGameState::Dispose() {}

} // namespace Quorvane::Client::GameStateMachine

#include "Client/GameStateMachine/PrepareGameState.h"

namespace Quorvane::Client::GameStateMachine {

// The hub controllers, the prepare screen and the start of a battle come with the hub code.
PrepareGameState::PrepareGameState(IGameStateMachine& machine) : GameState(machine) {}

void PrepareGameState::Init() { initialised = true; }

void PrepareGameState::Dispose() { initialised = false; }

void PrepareGameState::Update() {}

} // namespace Quorvane::Client::GameStateMachine

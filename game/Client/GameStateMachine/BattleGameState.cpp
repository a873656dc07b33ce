// Starting the battle, the attacks and the way to the result come with the battle code.
#include "Client/GameStateMachine/BattleGameState.h"

namespace Quorvane::Client::GameStateMachine {

BattleGameState::BattleGameState(IGameStateMachine& machine) : GameState(machine) {}

void BattleGameState::Init() {}

void BattleGameState::Update() {}

void BattleGameState::Dispose() {}

void BattleGameState::UpdateKeyboardInput() {}

} // namespace Quorvane::Client::GameStateMachine

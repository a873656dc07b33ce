#include "Client/GameStateMachine/PrepareGameState.h"

#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/EnvironmentView.h"

namespace Quorvane::Client::GameStateMachine {

// The hub controllers, the prepare screen and the start of a battle come with the hub code.
PrepareGameState::PrepareGameState(IGameStateMachine& machine) : GameState(machine) {}

void PrepareGameState::Init() {
    initialised = true;
    // The player walks the hub by the joystick, and keeps the handler through the battle.
    if (View::Environment::EnvironmentView* environment = StateMachine().Environment()) {
        if (View::Characters::PlayerCharacter* player = environment->Player()) {
            player->SetInputHandler(std::make_unique<View::Characters::UserInputHandler>());
        }
    }
}

void PrepareGameState::Dispose() { initialised = false; }

void PrepareGameState::Update() {}

} // namespace Quorvane::Client::GameStateMachine

#include "Client/GameStateMachine/PrepareGameState.h"

#include <memory>

#include "Client/GameStateMachine/BattleGameState.h"
#include "Configuration/GameConfig.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::GameStateMachine {

// The hub controllers and the prepare screen come with the hub code.
PrepareGameState::PrepareGameState(IGameStateMachine& machine) : GameState(machine) {}

void PrepareGameState::Init() {
    initialised = true;
    // The player walks the hub by the joystick, and keeps the handler through the battle.
    if (View::Environment::EnvironmentView* environment = StateMachine().Environment()) {
        if (View::Characters::PlayerCharacter* player = environment->Player()) {
            player->SetInputHandler(std::make_unique<View::Characters::UserInputHandler>());
        }
        // Shows the chapter's sellers in their saved state and takes the payments.
        environmentController = std::make_unique<Controllers::EnvironmentController>(*environment);
    }
}

void PrepareGameState::Dispose() {
    initialised = false;
    // Hides the sellers: none shows during a battle.
    if (environmentController) environmentController->Dispose();
    environmentController.reset();
}

void PrepareGameState::Update() {
    // The desktop's way to start a battle, beside the prepare screen's start button.
    const engine::Input* input = engine::World::Current().FindSystem<engine::Input>();
    if (input && input->GetKeyDown(StateMachine().Config().InputScheme().Continue())) {
        StartBattle();
    }
}

void PrepareGameState::StartBattle() { StateMachine().ChangeState(std::make_unique<BattleGameState>(StateMachine())); }

} // namespace Quorvane::Client::GameStateMachine

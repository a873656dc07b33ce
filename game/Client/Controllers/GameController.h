// The root of the game's logic in the gameplay scene: owns the current state, the battle
// controller and the hub environment.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Client/Controllers/BattleController.h"
#include "Client/GameStateMachine/GameState.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class WeaponConfig;
}
namespace Quorvane::Service {
class PlayerCharacterService;
}

namespace Quorvane::Client::Controllers {

class GameController final : public GameStateMachine::IGameStateMachine {
public:
    GameController();
    ~GameController() override;
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Ticks the current state; called once per frame by the scene logic.
    void Update();

    Model::RootModel& Model() const override { return *model; }
    const Configuration::GameConfig& Config() const override { return *config; }
    Service::BattleService& BattleService() const override { return *battleService; }
    View::Environment::EnvironmentView* Environment() const override { return environment.Get(); }
    Controllers::BattleController& BattleController() const override { return *battleController; }
    void ChangeState(std::unique_ptr<GameStateMachine::GameState> state) override;
    engine::Task RegenerateEnvironment() override;
    bool GetKeyDown(engine::KeyCode key) const override;

    GameStateMachine::GameState* CurrentState() const { return currentState.get(); }
    // Raised once a state has been entered (after its Init), with that state; not for a state that
    // its own Init already left.
    engine::Event<GameStateMachine::GameState&>& OnStateChanged() { return onStateChanged; }

    static void Injections(engine::InjectionList<GameController>& l);

private:
    const Configuration::WeaponConfig& GetPickedWeapon();
    engine::Task RegenerateEnvironmentRoutine();

    Service::PlayerCharacterService* playerCharacterService = nullptr;
    std::unique_ptr<GameStateMachine::GameState> currentState;
    engine::Ref<View::Environment::EnvironmentView> environment;
    std::unique_ptr<Controllers::BattleController> battleController;
    Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    Service::BattleService* battleService = nullptr;

    // States left while one of their calls was on the stack; released after it returns.
    std::vector<std::unique_ptr<GameStateMachine::GameState>> retiredStates;
    engine::Event<GameStateMachine::GameState&> onStateChanged;
    int updateDepth = 0;
    // The frame the current state was entered in, and the last frame whose continue press an
    // open popup took.
    std::int64_t stateEnteredFrame = -1;
    std::int64_t continueTakenFrame = -1;
    engine::CancellationSource lifetime;
};

} // namespace Quorvane::Client::Controllers

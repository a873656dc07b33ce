// What the game states see of the game controller.
#pragma once

#include "engine/tasks/Task.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class BattleService;
}
namespace Quorvane::View::Environment {
class EnvironmentView;
}
namespace Quorvane::Client::Controllers {
class BattleController;
}

namespace Quorvane::Client::GameStateMachine {

class GameState;

class IGameStateMachine {
public:
    virtual ~IGameStateMachine() = default;

    virtual Model::RootModel& Model() const = 0;
    virtual const Configuration::GameConfig& Config() const = 0;
    virtual Service::BattleService& BattleService() const = 0;
    virtual View::Environment::EnvironmentView* Environment() const = 0;
    virtual Controllers::BattleController& BattleController() const = 0;
    // Disposes the current state completely, then initialises the new one. The old state is
    // released only after the call that changed it has returned.
    virtual void ChangeState(std::unique_ptr<GameState> state) = 0;
    // Rebuilds the hub environment; the returned task may be dropped.
    virtual engine::Task RegenerateEnvironment() = 0;
};

} // namespace Quorvane::Client::GameStateMachine

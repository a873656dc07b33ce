// What the game states see of the game controller.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/tasks/Task.h"

namespace engine {
enum class KeyCode : std::int32_t;
}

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
    // Whether the key went down in this frame and the press is still the current state's to read.
    // It is not in the frame the state was entered in (that frame's presses belonged to the state
    // it changed from, whether a key or a tap changed it), nor for the continue key once an open
    // popup has taken it.
    virtual bool GetKeyDown(engine::KeyCode key) const = 0;
};

} // namespace Quorvane::Client::GameStateMachine

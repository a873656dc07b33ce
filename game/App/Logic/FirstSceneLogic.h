// The logic of the gameplay scene: it owns the game controller.
#pragma once

#include <memory>

#include "App/Logic/BaseSceneLogic.h"
#include "Client/Controllers/GameController.h"
#include "engine/core/Object.h"

namespace Quorvane::App::Context {
class FirstSceneContext;
}

namespace Quorvane::App::Logic {

class FirstSceneLogic final : public BaseSceneLogic {
public:
    explicit FirstSceneLogic(Context::FirstSceneContext* sceneContext);
    void Update() override;

    Client::Controllers::GameController& GameController() const { return *gameController; }

private:
    engine::Ref<Context::FirstSceneContext> scene; // kept for the scene's own use; nothing reads it yet
    std::unique_ptr<Client::Controllers::GameController> gameController;
};

} // namespace Quorvane::App::Logic

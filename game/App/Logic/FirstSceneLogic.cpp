/*
 * Creates the game controller along with the scene logic and passes every frame's Update straight
 * on to it.
 */
#include "App/Logic/FirstSceneLogic.h"

#include "App/Context/FirstSceneContext.h"

namespace Quorvane::App::Logic {

FirstSceneLogic::FirstSceneLogic(Context::FirstSceneContext* sceneContext)
    : scene(sceneContext), gameController(std::make_unique<Client::Controllers::GameController>()) {}

void FirstSceneLogic::Update() { gameController->Update(); }

} // namespace Quorvane::App::Logic

#include "App/ScenesManager.h"

#include "App/Context/FirstSceneContext.h"
#include "App/Logic/FirstSceneLogic.h"
#include "engine/core/World.h"

namespace Quorvane::App {

void ScenesManager::Awake() { Singleton::Awake(); }

void ScenesManager::OnDestroy() {
    if (logic) logic->Dispose();
    // The logic owns the game controller, which holds tasks and objects of this world.
    logic.reset();
    Singleton::OnDestroy();
}

void ScenesManager::Update() {
    if (logic) logic->Update();
}

void ScenesManager::LoadFirstScene() {
    // Not awaited: a failure goes to the task library's handler of unobserved failures.
    LoadFirstSceneAsync();
}

void ScenesManager::DisposeCurrentLogic() {
    if (logic) logic->Dispose();
}

engine::Task ScenesManager::LoadFirstSceneAsync() {
    engine::Ref<ScenesManager> self(this);
    DisposeCurrentLogic(); // the old logic keeps its Update calls until the new one replaces it
    auto load = GetWorld().LoadSceneAsync(FirstSceneName);
    if (!load->isDone) co_await load;
    if (!self) co_return;
    Context::FirstSceneContext* context = Context::FirstSceneContext::Instance();
    auto next = std::make_unique<Logic::FirstSceneLogic>(context);
    // Replaced after the new one exists, so a failing construction leaves the old logic in place.
    self->logic = std::move(next);
}

} // namespace Quorvane::App

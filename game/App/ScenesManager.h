// Loads the gameplay scene and ticks its logic every frame. One per application.
#pragma once

#include <memory>
#include <string>

#include "App/Logic/BaseSceneLogic.h"
#include "Utils/Singleton.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"

namespace Quorvane::App {

class ScenesManager final : public Utils::Singleton<ScenesManager, Utils::InstanceRule::CreatedLast> {
public:
    const std::string FirstSceneName = "FirstScene";

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Starts loading the gameplay scene and returns at once. Nothing in the game calls it (the boot
    // scene starts LoadFirstSceneAsync): it is there for bound controls and debug tools.
    void LoadFirstScene();
    engine::Task LoadFirstSceneAsync();

    Logic::BaseSceneLogic* CurrentLogic() const { return logic.get(); }

    static void Describe(engine::TypeBuilder<ScenesManager>& t) { t.Name("ScenesManager"); }

private:
    void DisposeCurrentLogic();

    std::unique_ptr<Logic::BaseSceneLogic> logic;
};

} // namespace Quorvane::App

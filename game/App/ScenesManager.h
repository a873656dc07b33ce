// Loads the gameplay scene and ticks its logic every frame. One per application.
#pragma once

#include <memory>
#include <string>

#include "App/Logic/BaseSceneLogic.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"

namespace Quorvane::App {

class ScenesManager final : public engine::Component {
public:
    const std::string FirstSceneName = "FirstScene";

    static ScenesManager* Instance() { return instance.Get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Starts loading the gameplay scene and returns at once.
    void LoadFirstScene();
    engine::Task LoadFirstSceneAsync();

    Logic::BaseSceneLogic* CurrentLogic() const { return logic.get(); }

    static void Describe(engine::TypeBuilder<ScenesManager>& t) { t.Name("ScenesManager"); }

private:
    void DisposeCurrentLogic();

    std::unique_ptr<Logic::BaseSceneLogic> logic;
    static inline engine::Ref<ScenesManager> instance;
};

} // namespace Quorvane::App

#include "App/ApplicationInitializer.h"

#include "AnalyticsSystems/Analytics.h"
#include "App/ScenesManager.h"
#include "engine/core/World.h"

namespace Quorvane::App {

void ApplicationInitializer::Awake() {
    engine::World& world = GetWorld();
    world.Time().targetFrameRate = 60;
    AnalyticsSystems::Analytics::Setup();
    for (const auto& object : donDestroyOnLoad) {
        if (object) world.DontDestroyOnLoad(*object);
    }
}

void ApplicationInitializer::Start() {
    // Every creation call of the boot scene has run, so the manager exists.
    ScenesManager::Instance()->LoadFirstSceneAsync();
}

} // namespace Quorvane::App

#include "App/Installer.h"

#include "AnalyticsSystems/Analytics.h"
#include "Configuration/GameConfig.h"
#include "Configuration/SavedLevels.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "Service/EnvironmentService.h"
#include "Service/InventoryService.h"
#include "Service/PlayerCharacterService.h"
#include "Service/TutorialService.h"
#include "Service/UpgradeService.h"
#include "engine/core/Log.h"
#include "engine/di/Container.h"

namespace Quorvane::App {

void Installer::InstallBindings() {
    using namespace Quorvane::Service;
    engine::Container& container = engine::Container::Global();

    // Loading may save at once (a new player, a repaired save, clamped levels), and each of those
    // saves is a profile to report: the report is hooked before the load, not first in the boot
    // scene. The initializer's own Setup then finds it hooked and leaves it.
    AnalyticsSystems::Analytics::Setup();
    std::shared_ptr<Model::RootModel> model = Model::RootModel::Load();
    // A save from a larger configuration may hold levels that no longer exist.
    if (Configuration::ClampSavedLevels(*model, *config)) {
        engine::Log::Warning("saved levels were past the configured ones and have been brought into range");
        model->Save();
    }

    container.BindInstance(std::const_pointer_cast<Configuration::GameConfig>(config));
    container.BindInstance(model);
    container.BindLazy<BattleService, Model::RootModel>();
    container.BindLazy<InventoryService, Model::RootModel>();
    container.BindLazy<UpgradeService, Model::RootModel>();
    container.BindLazy<EnvironmentService, Model::RootModel>();
    container.BindLazy<PlayerCharacterService, Model::RootModel>();
    container.BindLazy<TutorialService, Model::RootModel>();
}

} // namespace Quorvane::App

// Runs the battles: one controller per game controller, reused for every battle.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class BattleService;
}
namespace Quorvane::View::Battle {
class ChapterView;
}

namespace Quorvane::Client::Controllers {

class BattleController {
public:
    BattleController();
    BattleController(const BattleController&) = delete;
    BattleController& operator=(const BattleController&) = delete;

    // The chapter view template of the current chapter level.
    const engine::Prefab<View::Battle::ChapterView>& ChapterView() const;

    static void Injections(engine::InjectionList<BattleController>& l);

private:
    Service::BattleService* battleService = nullptr;
    const Configuration::GameConfig* gameConfig = nullptr;
    Model::RootModel* rootModel = nullptr;
};

} // namespace Quorvane::Client::Controllers

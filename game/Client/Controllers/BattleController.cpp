#include "Client/Controllers/BattleController.h"

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"

namespace Quorvane::Client::Controllers {

void BattleController::Injections(engine::InjectionList<BattleController>& l) {
    l.Add(&BattleController::battleService).Add(&BattleController::gameConfig).Add(&BattleController::rootModel);
}

// Waves, spawning and rewards come with the battle code; for now the controller answers what
// the hub needs of it.
BattleController::BattleController() { engine::Container::Global().Inject(*this); }

const engine::Prefab<View::Battle::ChapterView>& BattleController::ChapterView() const {
    return gameConfig->Battle().GetChapterView(rootModel->Battle().ChapterLevel);
}

} // namespace Quorvane::Client::Controllers

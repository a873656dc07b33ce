// The hub phase: the player walks the hub between battles. On entry the state shows the prepare
// screen and builds the hub's controllers for the environment of that moment; the start button or
// the continue key leaves for a battle.
#pragma once

#include <memory>
#include <string>

#include "Client/GameStateMachine/GameState.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"

namespace Quorvane::Client::Controllers {
class EnvironmentController;
class MerchantsController;
class UpgradeController;
class WeaponPicker;
} // namespace Quorvane::Client::Controllers
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class InventoryService;
class TutorialService;
} // namespace Quorvane::Service
namespace Quorvane::UI {
class PrepareScreen;
}

namespace Quorvane::Client::GameStateMachine {

class PrepareGameState : public GameState {
public:
    explicit PrepareGameState(IGameStateMachine& machine);
    ~PrepareGameState() override;
    void Init() override;
    void Dispose() override;
    void Update() override;

    bool IsInitialised() const { return initialised; }

    // What the state built on entry; kept until the state itself is released.
    UI::PrepareScreen* Screen() const { return screen.Get(); }
    Controllers::WeaponPicker* WeaponPicker() const { return weaponPicker.get(); }
    Controllers::UpgradeController* UpgradeController() const { return upgradeController.get(); }
    Controllers::MerchantsController* MerchantsController() const { return merchantsController.get(); }
    Controllers::EnvironmentController* EnvironmentController() const { return environmentController.get(); }

    static void Injections(engine::InjectionList<PrepareGameState>& l);

private:
    void ApplyArrowRule() const;
    void UpdateKeyboardInput();
    void OnUpgradeWeaponRequest(const std::string& weaponId);
    void StartBattle();
    void AddCheatCoins();

    Model::RootModel* model = nullptr;
    Service::TutorialService* tutorialService = nullptr;
    Service::InventoryService* inventoryService = nullptr;
    engine::Ref<UI::PrepareScreen> screen;
    std::unique_ptr<Controllers::WeaponPicker> weaponPicker;
    std::unique_ptr<Controllers::UpgradeController> upgradeController;
    std::unique_ptr<Controllers::MerchantsController> merchantsController;
    std::unique_ptr<Controllers::EnvironmentController> environmentController;
    bool initialised = false;
};

} // namespace Quorvane::Client::GameStateMachine

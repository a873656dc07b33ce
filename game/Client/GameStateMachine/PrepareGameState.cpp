/*
 * Runs the hub between battles: it shows the prepare screen, builds the controllers around the
 * environment's player and connects the merchants' requests to them. Each frame it refreshes the
 * tutorial arrow, steps weapons and reads the keys. The start button and the continue key both
 * lead to the battle state, and that change disposes this one. Disposal takes back the
 * subscriptions made at the start, so the controllers have to outlive it.
 */
#include "Client/GameStateMachine/PrepareGameState.h"

#include <memory>
#include <stdexcept>

#include "Client/Controllers/EnvironmentController.h"
#include "Client/Controllers/MerchantsController.h"
#include "Client/Controllers/UpgradeController.h"
#include "Client/Controllers/WeaponPicker.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "Service/TutorialService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::GameStateMachine {

void PrepareGameState::Injections(engine::InjectionList<PrepareGameState>& l) {
    l.Add(&PrepareGameState::model).Add(&PrepareGameState::tutorialService).Add(&PrepareGameState::inventoryService);
}

PrepareGameState::PrepareGameState(IGameStateMachine& machine) : GameState(machine) {
    engine::Container::Global().Inject(*this);
}

// Defined here, where the controller types are complete, as deleting them through their smart
// pointers requires.
PrepareGameState::~PrepareGameState() = default;

void PrepareGameState::Init() {
    initialised = true;
    UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    // Thrown before anything is subscribed or any controller is made; Dispose copes with that
    // half-built state through its null checks.
    if (!screens) throw std::logic_error("PrepareGameState: the scene has no ScreenController to show the prepare screen on");
    UI::PrepareScreen& shown = screens->ShowScreen<UI::PrepareScreen>();
    screen = engine::Ref<UI::PrepareScreen>(&shown);
    shown.Setup();
    shown.StartBattleButtonClicked.Subscribe(this, &PrepareGameState::StartBattle);
    shown.CheatCoinsButtonClicked.Subscribe(this, &PrepareGameState::AddCheatCoins);

    // The environment and its player must already exist, as neither pointer is checked.
    View::Environment::EnvironmentView& environment = *StateMachine().Environment();
    View::Characters::PlayerCharacter& player = *environment.Player();
    // The upgrade controller applies the saved levels to the player as it is made.
    weaponPicker = std::make_unique<Controllers::WeaponPicker>(player);
    upgradeController = std::make_unique<Controllers::UpgradeController>(player);
    merchantsController = std::make_unique<Controllers::MerchantsController>(environment, shown);
    environmentController = std::make_unique<Controllers::EnvironmentController>(environment);

    // Picks and player upgrades go straight to the controllers, so the event refers to objects
    // this state owns. Dispose must name the same receivers to remove them.
    merchantsController->PickWeaponRequest.Subscribe(weaponPicker.get(), &Controllers::WeaponPicker::Pick);
    merchantsController->UpgradeWeaponRequest.Subscribe(this, &PrepareGameState::OnUpgradeWeaponRequest);
    merchantsController->UpgradePlayerHealthRequest.Subscribe(upgradeController.get(), &Controllers::UpgradeController::UpgradeHealth);
    merchantsController->UpgradePlayerSpeedRequest.Subscribe(upgradeController.get(),
                                                             &Controllers::UpgradeController::UpgradeMovementSpeed);

    // The player walks the hub by the joystick, and keeps the handler through the battle.
    player.SetInputHandler(std::make_unique<View::Characters::UserInputHandler>());
    // Sets the arrow at once, so it is right before the first Update.
    ApplyArrowRule();
}

void PrepareGameState::Update() {
    // Checked again each frame, because the tutorial flags can change while the player is in the
    // hub.
    ApplyArrowRule();
    weaponPicker->Update();
    // Kept last: the continue key can change the state in here, and a disposed state should do no
    // more work in the frame.
    UpdateKeyboardInput();
}

void PrepareGameState::Dispose() {
    initialised = false;
    if (merchantsController) merchantsController->Dispose();
    if (environmentController) environmentController->Dispose();
    // Empty when Init threw before a screen was shown.
    if (UI::PrepareScreen* shown = screen.Get()) {
        shown->StartBattleButtonClicked.Unsubscribe(this, &PrepareGameState::StartBattle);
        shown->CheatCoinsButtonClicked.Unsubscribe(this, &PrepareGameState::AddCheatCoins);
    }
    // Without this controller no request was ever subscribed. When it exists, the weapon picker
    // and the upgrade controller do too, since Init makes them first, so the calls below can use
    // both.
    if (!merchantsController) return;
    merchantsController->PickWeaponRequest.Unsubscribe(weaponPicker.get(), &Controllers::WeaponPicker::Pick);
    merchantsController->UpgradeWeaponRequest.Unsubscribe(this, &PrepareGameState::OnUpgradeWeaponRequest);
    merchantsController->UpgradePlayerHealthRequest.Unsubscribe(upgradeController.get(),
                                                                &Controllers::UpgradeController::UpgradeHealth);
    merchantsController->UpgradePlayerSpeedRequest.Unsubscribe(upgradeController.get(),
                                                               &Controllers::UpgradeController::UpgradeMovementSpeed);
}

// The weapons merchant's arrow asks for the first weapon upgrade once the first battle is won.
void PrepareGameState::ApplyArrowRule() const {
    // The environment, the merchant and the arrow may each be missing; then there is nothing to
    // switch.
    const View::Environment::EnvironmentView* environment = StateMachine().Environment();
    const View::Environment::Merchant* merchant = environment ? environment->WeaponsMerchant() : nullptr;
    auto* arrow = merchant ? merchant->TutorialArrow() : nullptr;
    if (!arrow) return;
    const auto& tutorial = model->Tutorial();
    // Hidden before the first win, shown once FirstBattlePassed is true and the upgrade flag still
    // false, and hidden again when both are true.
    arrow->GetGameObject().SetActive(tutorial.FirstBattlePassed() && !tutorial.WeaponUpgradeTutorialPassed());
}

// The continue key wins over the interface switch pressed in the same frame: the battle starts and
// the state that would have toggled the interface is already left.
void PrepareGameState::UpdateKeyboardInput() {
    const auto& scheme = StateMachine().Config().InputScheme();
    if (GetKeyDown(scheme.Continue())) {
        StartBattle();
    } else if (GetKeyDown(scheme.UiSwitch())) {
        // Does nothing in a scene without canvas tools.
        if (UI::Tools::CanvasTools* tools = UI::Tools::CanvasTools::Instance()) tools->SwitchUiVisibility();
    }
}

void PrepareGameState::OnUpgradeWeaponRequest(const std::string& weaponId) { upgradeController->UpgradeWeapon(weaponId); }

void PrepareGameState::StartBattle() {
    IGameStateMachine& machine = StateMachine();
    // The battle's Init has run by the time this returns, so the tutorial check below comes after
    // the battle is set up.
    machine.ChangeState(std::make_unique<BattleGameState>(machine));
    // This state is disposed now; it is released only after this call has returned.
    const auto& tutorial = model->Tutorial();
    // Reached as the battle starts, whatever its outcome will be. It needs both the first win and
    // the weapon upgrade, so a player who skips the upgrade does not trigger it, and each later
    // start with both flags set calls it again.
    if (tutorial.FirstBattlePassed() && tutorial.WeaponUpgradeTutorialPassed()) tutorialService->OnSecondBattlePassed();
}

// The debug control credits the configured amount of coins; the inventory saves.
void PrepareGameState::AddCheatCoins() {
    inventoryService->AddItem(Model::ItemType::Soft, StateMachine().Config().CheatCoins());
}

} // namespace Quorvane::Client::GameStateMachine

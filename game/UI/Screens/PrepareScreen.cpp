/*
 * Polls the models and copies them onto the hub's widgets: Update runs UpdateScreen every frame,
 * so coins, the button picture and the arrow follow the models without change events. Setup does
 * the same at once, then fills the level strip and the header. Clicks leave as events, while the
 * open and close methods only switch objects on and off.
 */
#include "UI/Screens/PrepareScreen.h"

#include <string>

#include "Configuration/BattleConfig.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Views/HeaderView.h"
#include "engine/tween/Tween.h"

namespace Quorvane::UI {

void PrepareScreen::Injections(engine::InjectionList<PrepareScreen>& l) {
    l.Add(&PrepareScreen::inventory).Add(&PrepareScreen::rootModel).Add(&PrepareScreen::gameConfig);
}

void PrepareScreen::Awake() {
    BaseScreen::Awake();
    if (engine::Transform* arrow = tutorialArrow.Get()) {
        arrow->SetLocalPosition({0.0f, 0.0f, 0.0f});
        // Each loop lasts two half durations and ends at y 0, where the next begins, so Restart
        // shows no jump: by default 0 to 40 in 0.5 s, then back.
        engine::CreateSequence()
            .Append(engine::LocalMoveY(*arrow, tutorialArrowBounceDistance, kArrowBounceHalfDuration).SetEase(engine::Ease::InOutSine))
            .Append(engine::LocalMoveY(*arrow, 0.0f, kArrowBounceHalfDuration).SetEase(engine::Ease::InOutSine))
            .SetLoops(-1, engine::LoopType::Restart)
            .SetLink(GetGameObject());
    }
    if (startBattleButton) AddOnEnableSubscription(*startBattleButton, [this] { StartBattleButtonOnClick(); });
    // The debug control for free coins answers from the screen too: content cannot bind a click.
    if (coinsCheatButton) AddOnEnableSubscription(*coinsCheatButton, [this] { CheatCoinsButtonOnClick(); });
}

void PrepareScreen::Update() { UpdateScreen(); }

void PrepareScreen::Setup() {
    UpdateScreen();
    if (levelsView) levelsView->Setup();
    if (Common::ScreenController* screens = Common::ScreenController::Instance(); screens && screens->HeaderView())
        screens->HeaderView()->ShowItems({Model::ItemType::Soft, Model::ItemType::Hard});
}

void PrepareScreen::UpdateScreen() {
    if (coinsLabel) coinsLabel->SetText(std::to_string(inventory->GetAmount(Model::ItemType::Soft)));
    const Model::BattleModel& battle = rootModel->Battle();
    if (engine::Button* button = startBattleButton.Get()) {
        // A button whose target graphic is not an Image keeps its picture.
        if (auto* image = dynamic_cast<engine::Image*>(button->TargetGraphic())) {
            const bool boss = gameConfig->Battle().GetWaveConfig(battle.ChapterLevel, battle.WaveLevel).IsBoss();
            image->SetSprite(boss ? bossBattleSprite : mainBattleSprite);
        }
    }
    if (tutorialArrow) {
        const auto& tutorial = rootModel->Tutorial();
        // Shown until the first battle is passed, hidden until the weapon upgrade tutorial is
        // passed, then shown again until the second battle is passed.
        const bool show = !tutorial.FirstBattlePassed() || (!tutorial.SecondBattlePassed() && tutorial.WeaponUpgradeTutorialPassed());
        tutorialArrow->GetGameObject().SetActive(show);
    }
}

// Ignores null, so an unassigned widget does not stop the other switches.
void PrepareScreen::SetActive(const engine::Component* component, bool value) {
    if (component) component->GetGameObject().SetActive(value);
}

void PrepareScreen::OpenWeaponsShopScreen() {
    SetActive(weaponsShopScreen.Get(), true);
    SetActive(startBattleButton.Get(), false);
    SetActive(levelsView.Get(), false);
}

void PrepareScreen::CloseWeaponsShopScreen() {
    SetActive(weaponsShopScreen.Get(), false);
    SetActive(startBattleButton.Get(), true);
    SetActive(levelsView.Get(), true);
}

// Unlike the weapons panel, this one leaves the level strip as it is, so closing has no strip to
// restore.
void PrepareScreen::OpenPlayerUpgradesShopScreen() {
    SetActive(playerUpgradesShopScreen.Get(), true);
    SetActive(startBattleButton.Get(), false);
}

void PrepareScreen::ClosePlayerUpgradesShopScreen() {
    SetActive(playerUpgradesShopScreen.Get(), false);
    SetActive(startBattleButton.Get(), true);
}

} // namespace Quorvane::UI

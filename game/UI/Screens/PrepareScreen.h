// The hub's screen: coins, the start-battle button (the boss picture before a boss wave) with its
// tutorial arrow, the cheat-coins control, the level strip, and the two shop panels that the
// merchants open and close.
#pragma once

#include "UI/Common/BaseScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "UI/Views/LevelsView.h"
#include "engine/content/Sprite.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class InventoryService;
}

namespace Quorvane::UI {

class PrepareScreen : public Common::BaseScreen {
public:
    // Tween timings of the tutorial arrow's bounce: up, then down, each this long.
    static constexpr float kArrowBounceHalfDuration = 0.5f;

    engine::Event<> StartBattleButtonClicked;
    engine::Event<> CheatCoinsButtonClicked;

    void Awake() override;
    void Update() override;

    // Called by the prepare state right after the screen is shown: the coins, the start button,
    // the arrow, the level strip and the header with both currencies.
    void Setup();
    void OpenWeaponsShopScreen();
    void CloseWeaponsShopScreen();
    void OpenPlayerUpgradesShopScreen();
    void ClosePlayerUpgradesShopScreen();

    Controls::WeaponsShopScreen* WeaponsShopScreen() const { return weaponsShopScreen.Get(); }
    Controls::PlayerUpgradesShopScreen* PlayerUpgradesShopScreen() const { return playerUpgradesShopScreen.Get(); }
    engine::Button* StartBattleButton() const { return startBattleButton.Get(); }
    engine::Button* CoinsCheatButton() const { return coinsCheatButton.Get(); }
    engine::Text* CoinsLabel() const { return coinsLabel.Get(); }
    Views::LevelsView* LevelsView() const { return levelsView.Get(); }
    engine::Transform* TutorialArrow() const { return tutorialArrow.Get(); }
    const engine::AssetRef<engine::Sprite>& BossBattleSprite() const { return bossBattleSprite; }
    const engine::AssetRef<engine::Sprite>& MainBattleSprite() const { return mainBattleSprite; }

    static void Describe(engine::TypeBuilder<PrepareScreen>& t) {
        t.Name("PrepareScreen")
            .Base<Common::BaseScreen>()
            .Field("tutorialArrowBounceDistance", &PrepareScreen::tutorialArrowBounceDistance)
            .Field("coinsLabel", &PrepareScreen::coinsLabel)
            .Field("startBattleButton", &PrepareScreen::startBattleButton)
            .Field("weaponsShopScreen", &PrepareScreen::weaponsShopScreen)
            .Field("playerUpgradesShopScreen", &PrepareScreen::playerUpgradesShopScreen)
            .Field("coinsCheatButton", &PrepareScreen::coinsCheatButton)
            .Field("levelsView", &PrepareScreen::levelsView)
            .Field("bossBattleSprite", &PrepareScreen::bossBattleSprite)
            .Field("mainBattleSprite", &PrepareScreen::mainBattleSprite)
            .Field("tutorialArrow", &PrepareScreen::tutorialArrow);
    }
    static void Injections(engine::InjectionList<PrepareScreen>& l);

protected:
    void InjectDependencies(engine::Container& container) override { container.Inject(*this); }

private:
    void UpdateScreen();
    void StartBattleButtonOnClick() { StartBattleButtonClicked.Raise(); }
    void CheatCoinsButtonOnClick() { CheatCoinsButtonClicked.Raise(); }
    static void SetActive(const engine::Component* component, bool value);

    float tutorialArrowBounceDistance = 40.0f;
    engine::Ref<engine::Text> coinsLabel;
    engine::Ref<engine::Button> startBattleButton;
    engine::Ref<Controls::WeaponsShopScreen> weaponsShopScreen;
    engine::Ref<Controls::PlayerUpgradesShopScreen> playerUpgradesShopScreen;
    engine::Ref<engine::Button> coinsCheatButton;
    engine::Ref<Views::LevelsView> levelsView;
    engine::AssetRef<engine::Sprite> bossBattleSprite;
    engine::AssetRef<engine::Sprite> mainBattleSprite;
    engine::Ref<engine::Transform> tutorialArrow;
    Service::InventoryService* inventory = nullptr;
    Model::RootModel* rootModel = nullptr;
    const Configuration::GameConfig* gameConfig = nullptr;
};

} // namespace Quorvane::UI

// The hub's screen: coins, the start-battle button, the level strip, and the two shop panels that
// the merchants open and close.
#pragma once

#include "UI/Common/BaseScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "engine/core/Event.h"

namespace Quorvane::UI {

class PrepareScreen : public Common::BaseScreen {
public:
    engine::Event<> StartBattleButtonClicked;
    engine::Event<> CheatCoinsButtonClicked;

    // Called by the prepare state right after the screen is shown.
    void Setup();
    void OpenWeaponsShopScreen();
    void CloseWeaponsShopScreen();
    void OpenPlayerUpgradesShopScreen();
    void ClosePlayerUpgradesShopScreen();

    Controls::WeaponsShopScreen* WeaponsShopScreen() const { return weaponsShopScreen.Get(); }
    Controls::PlayerUpgradesShopScreen* PlayerUpgradesShopScreen() const { return playerUpgradesShopScreen.Get(); }

    static void Describe(engine::TypeBuilder<PrepareScreen>& t) {
        t.Name("PrepareScreen")
            .Base<Common::BaseScreen>()
            .Field("weaponsShopScreen", &PrepareScreen::weaponsShopScreen)
            .Field("playerUpgradesShopScreen", &PrepareScreen::playerUpgradesShopScreen);
    }

private:
    engine::Ref<Controls::WeaponsShopScreen> weaponsShopScreen;
    engine::Ref<Controls::PlayerUpgradesShopScreen> playerUpgradesShopScreen;
};

} // namespace Quorvane::UI

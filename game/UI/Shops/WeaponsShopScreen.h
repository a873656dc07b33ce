// The weapons shop panel of the prepare screen: the card carousel, the previous, next and close
// buttons, and for the focused weapon a buy button with its price (tinted when the player cannot
// pay), an equip button or an "equipped" mark. Clicks are passed up as events; the merchants
// controller does the buying and equipping. The buttons follow the player data every frame.
#pragma once

#include <string>

#include "UI/Common/BaseView.h"
#include "UI/Shops/WeaponsScrollView.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::UI::Controls {

class WeaponsShopScreen : public Common::BaseView {
public:
    // Each carries the weapon id: the focused one for buy and equip, the clicked card's for upgrade
    // (raised only for the focused card).
    engine::Event<const std::string&> UpgradeButtonClicked;
    engine::Event<const std::string&> EquipButtonClicked;
    engine::Event<const std::string&> BuyButtonClicked;
    engine::Event<> CloseButtonClicked;

    Controls::WeaponsScrollView* WeaponsScrollView() const { return weaponsScrollView.Get(); }
    const std::string& FocusedWeaponId() const { return focusedWeaponId; }

    void Awake() override;
    void Update() override;

    static void Injections(engine::InjectionList<WeaponsShopScreen>& l);
    static void Describe(engine::TypeBuilder<WeaponsShopScreen>& t);

private:
    void ScrollViewOnUpgradeButtonClicked(const std::string& weaponId);
    void ScrollViewOnWeaponCardFocused(const std::string& weaponId);
    void UpdateWeaponButtons();

    engine::Rgba notEnoughMoneyPriceColor{1.0f, 0.43f, 0.43f, 1.0f};
    engine::Ref<Controls::WeaponsScrollView> weaponsScrollView;
    engine::Ref<engine::Button> previousWeaponButton;
    engine::Ref<engine::Button> nextWeaponButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Button> equipButton;
    engine::Ref<engine::GameObject> equippedButton;
    engine::Ref<engine::Text> buyPriceLabel;
    engine::Ref<engine::Image> buyCurrencyIcon;

    const Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    std::string focusedWeaponId;
};

} // namespace Quorvane::UI::Controls

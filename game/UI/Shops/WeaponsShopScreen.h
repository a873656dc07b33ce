// The weapons shop panel of the prepare screen: the card carousel and the buy, equip and close
// buttons of the focused weapon.
#pragma once

#include <string>

#include "UI/Common/BaseView.h"
#include "UI/Shops/WeaponsScrollView.h"
#include "engine/core/Event.h"

namespace Quorvane::UI::Controls {

class WeaponsShopScreen : public Common::BaseView {
public:
    // Each carries the weapon id: the focused one for buy and equip, the clicked card's for upgrade.
    engine::Event<const std::string&> UpgradeButtonClicked;
    engine::Event<const std::string&> EquipButtonClicked;
    engine::Event<const std::string&> BuyButtonClicked;
    engine::Event<> CloseButtonClicked;

    Controls::WeaponsScrollView* WeaponsScrollView() const { return weaponsScrollView.Get(); }

    static void Describe(engine::TypeBuilder<WeaponsShopScreen>& t) {
        t.Name("WeaponsShopScreen").Base<Common::BaseView>().Field("weaponsScrollView", &WeaponsShopScreen::weaponsScrollView);
    }

private:
    engine::Ref<Controls::WeaponsScrollView> weaponsScrollView;
};

} // namespace Quorvane::UI::Controls

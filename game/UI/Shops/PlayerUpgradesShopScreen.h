// The player upgrades panel of the prepare screen: maximum health and movement speed.
#pragma once

#include "UI/Common/BaseView.h"
#include "engine/core/Event.h"

namespace Quorvane::UI::Controls {

class PlayerUpgradesShopScreen : public Common::BaseView {
public:
    engine::Event<> UpgradeHealthButtonClicked;
    engine::Event<> UpgradeSpeedButtonClicked;

    static void Describe(engine::TypeBuilder<PlayerUpgradesShopScreen>& t) {
        t.Name("PlayerUpgradesShopScreen").Base<Common::BaseView>();
    }
};

} // namespace Quorvane::UI::Controls

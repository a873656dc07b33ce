// The player upgrades panel of the prepare screen: maximum health and movement speed, each with
// its level and the next level's price, or the maximum when there is no level left to buy (or the
// next needs a later chapter). A click is passed up; the merchants controller checks and pays.
#pragma once

#include "UI/Common/BaseView.h"
#include "UI/Shops/UpgradeButton.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::UI::Controls {

class PlayerUpgradesShopScreen : public Common::BaseView {
public:
    engine::Event<> UpgradeHealthButtonClicked;
    engine::Event<> UpgradeSpeedButtonClicked;

    UpgradeButton* UpgradeHealthButton() const { return upgradeHealthButton.Get(); }
    UpgradeButton* UpgradeSpeedButton() const { return upgradeSpeedButton.Get(); }

    void Awake() override;
    void Update() override;

    static void Injections(engine::InjectionList<PlayerUpgradesShopScreen>& l);
    static void Describe(engine::TypeBuilder<PlayerUpgradesShopScreen>& t);

private:
    void UpdatePlayerStats();

    const Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    engine::Ref<UpgradeButton> upgradeHealthButton;
    engine::Ref<UpgradeButton> upgradeSpeedButton;
};

} // namespace Quorvane::UI::Controls

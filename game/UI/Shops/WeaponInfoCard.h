// One weapon's card in the weapons shop carousel: its name, icon and level, its figures against
// the best level's, and the upgrade button with the next level's price, a not-enough-money state
// or a maximum state. The card refreshes itself every frame from the player data; a click of its
// upgrade button is passed up with the card's weapon id.
#pragma once

#include <string>
#include <vector>

#include "UI/Common/BaseView.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::UI::Controls {

class WeaponInfoCard : public Common::BaseView {
public:
    // The upgrade button was clicked; carries the card's weapon id.
    engine::Event<const std::string&> UpgradeButtonClicked;

    // The card's weapon; empty until SetWeapon.
    const std::string& WeaponId() const { return weaponId; }

    // Shows that weapon's name and icon, and names the card and its upgrade button after it
    // ("WeaponCardBow", "UpgradeButtonBow"); the rest follows every frame.
    void SetWeapon(const std::string& weaponId);
    // Shows the arrow at the upgrade button, bouncing; returns the arrow's object.
    engine::GameObject* ShowTutorialArrow();
    // Plays the upgrade effect once over the card; the effects are cleared when the card is next
    // enabled.
    void ShowUpgradeVfx();
    std::size_t UpgradeVfxCount() const { return upgradeVfxInstances.size(); }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    static void Injections(engine::InjectionList<WeaponInfoCard>& l);
    static void Describe(engine::TypeBuilder<WeaponInfoCard>& t);

private:
    float tutorialArrowBounceDistance = 20.0f;
    engine::Ref<engine::Text> weaponName;
    engine::Ref<engine::Text> upgradeLevelLabel;
    engine::Ref<engine::Text> attackSpeedValue;
    engine::Ref<engine::Text> damageValue;
    engine::Ref<engine::Button> upgradeButton;
    std::vector<engine::Ref<engine::Text>> upgradePriceLabels;
    std::vector<engine::Ref<engine::Image>> currencyIcons;
    engine::Ref<engine::Image> weaponIcon;
    engine::Ref<engine::GameObject> defaultUpgradeButtonContent;
    engine::Ref<engine::GameObject> notEnoughUpgradeButtonContent;
    engine::Ref<engine::GameObject> maxUpgradeButtonContent;
    engine::Ref<engine::Transform> tutorialArrow;
    engine::Prefab<engine::Transform> upgradeVfx;
    engine::Ref<engine::Transform> upgradeVfxRoot;

    const Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    std::vector<engine::Ref<engine::GameObject>> upgradeVfxInstances;
    engine::Sequence arrowBounce;
    std::string weaponId;
};

} // namespace Quorvane::UI::Controls

// One weapon's card in the weapons shop carousel.
#pragma once

#include <string>

#include "UI/Common/BaseView.h"
#include "engine/core/Event.h"

namespace Quorvane::UI::Controls {

class WeaponInfoCard : public Common::BaseView {
public:
    // The upgrade button was clicked; carries the card's weapon id.
    engine::Event<const std::string&> UpgradeButtonClicked;

    // The card's weapon; empty until SetWeapon.
    const std::string& WeaponId() const { return weaponId; }

    void SetWeapon(const std::string& weaponId);
    // Shows the arrow at the upgrade button; returns the arrow's object.
    engine::GameObject* ShowTutorialArrow();
    void ShowUpgradeVfx();

    static void Describe(engine::TypeBuilder<WeaponInfoCard>& t) {
        t.Name("WeaponInfoCard").Base<Common::BaseView>();
    }

private:
    std::string weaponId;
};

} // namespace Quorvane::UI::Controls

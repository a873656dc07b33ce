// The weapons shop's card carousel: one card per configured weapon, glided into focus.
#pragma once

#include <string>

#include "UI/Common/BaseView.h"
#include "UI/Shops/WeaponInfoCard.h"
#include "engine/core/Event.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

class WeaponsScrollView : public Common::BaseView, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    // A card came into focus; carries its weapon id.
    engine::Event<const std::string&> WeaponCardFocused;
    // A card's upgrade button was clicked; carries its weapon id.
    engine::Event<const std::string&> UpgradeButtonClicked;

    void FocusPreviousCard();
    void FocusNextCard();
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void HideTutorialArrow();
    // The card of that weapon, or null.
    WeaponInfoCard* GetItem(const std::string& weaponId) const;

    static void Describe(engine::TypeBuilder<WeaponsScrollView>& t) {
        t.Name("WeaponsScrollView").Base<Common::BaseView>();
    }
};

} // namespace Quorvane::UI::Controls

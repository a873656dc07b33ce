// The health bar over one unit of a battle: it follows the unit's projected position on the canvas
// and shows the unit's health while it is below full.
//
// The view is anchored at the canvas's bottom-left corner, so an anchored position is a canvas
// point. The battle screen drives it with CustomUpdate once per frame.
#pragma once

#include "UI/Common/BaseView.h"
#include "UI/Screens/Battle/HealthBarView.h"
#include "View/Weapons/IDamagable.h"
#include "engine/content/Sprite.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::UI::Controls {

class UnitInfoView final : public Common::BaseView {
public:
    // Follows target from now on and shows its health at once; a living unit never shows an empty
    // bar (0 of its health reads as 1 until it is marked dead).
    void Setup(View::Weapons::IDamagable& target);
    // The position, then the health bar.
    void CustomUpdate();
    // Enemies' bars are red.
    void SetRedBar();

    // The unit, or null once its object is gone.
    View::Weapons::IDamagable* Target() const { return targetObject ? target : nullptr; }
    // Whether this view follows that unit (by identity; true for a unit whose object is gone too).
    bool Follows(const View::Weapons::IDamagable& unit) const { return target == &unit; }
    HealthBarView* HealthBar() const { return healthBar.Get(); }
    float HeightOffset() const { return heightOffset; }

    // Health as a whole percentage, a tie going to the even one (1 of 8 is 12).
    static int Percent(int hp, int maxHp);

    static void Describe(engine::TypeBuilder<UnitInfoView>& t) {
        t.Name("UnitInfoView")
            .Base<Common::BaseView>()
            .Field("heightOffset", &UnitInfoView::heightOffset)
            .Field("healthBar", &UnitInfoView::healthBar)
            .Field("redBar", &UnitInfoView::redBar);
    }

private:
    void UpdatePosition();
    void UpdateHealthBar();

    float heightOffset = 0.0f;
    engine::Ref<HealthBarView> healthBar;
    engine::AssetRef<engine::Sprite> redBar;

    int prevHp = 0;
    int prevMaxHp = 0;
    View::Weapons::IDamagable* target = nullptr;
    // The unit's component, so a unit destroyed under the view reads as gone.
    engine::Ref<engine::Component> targetObject;
};

} // namespace Quorvane::UI::Controls

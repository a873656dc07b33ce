/*
 * Keeps a bar over one unit by polling. Each CustomUpdate projects the unit's position onto the
 * canvas, then compares its health with the values kept from the previous update and passes the
 * bar new ones only when they differ. Setup has to come first: it sets the target and those kept
 * values, so the first update after it sees no change.
 */
#include "UI/Screens/Battle/UnitInfoView.h"

#include <algorithm>
#include <cmath>

#include "UI/Tools/CanvasTools.h"

namespace Quorvane::UI::Controls {

// 3 of 8 is 37.5 and goes to the even 38; health outside 0 to maxHp is clamped, and a maxHp of 0
// gives 0 instead of dividing by it.
int UnitInfoView::Percent(int hp, int maxHp) {
    if (maxHp <= 0) return 0;
    const float share = std::clamp(static_cast<float>(hp) / static_cast<float>(maxHp), 0.0f, 1.0f);
    // nearbyint rounds in the current mode, which is to the nearest, ties to even.
    return static_cast<int>(std::nearbyint(share * 100.0f));
}

void UnitInfoView::Setup(View::Weapons::IDamagable& unit) {
    target = &unit;
    targetObject = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(&unit));
    prevHp = unit.Hp();
    prevMaxHp = unit.MaxHp();
    // The upper bound is at least 1, so the clamp stays valid for a unit whose maximum is 0.
    const int shown = unit.IsDead() ? unit.Hp() : std::clamp(unit.Hp(), 1, std::max(1, unit.MaxHp()));
    if (HealthBarView* bar = healthBar.Get())
        bar->SetHealthValue(static_cast<float>(shown), static_cast<float>(unit.MaxHp()), true, false);
}

void UnitInfoView::SetRedBar() {
    if (HealthBarView* bar = healthBar.Get()) bar->SetColor(redBar);
}

void UnitInfoView::CustomUpdate() {
    // Both steps below use target directly, so they may only run while the unit's object exists.
    if (!Target()) return;
    UpdatePosition();
    UpdateHealthBar();
}

void UnitInfoView::UpdatePosition() {
    const Tools::CanvasTools* tools = Tools::CanvasTools::Instance();
    engine::RectTransform* rect = RectTransform();
    if (!tools || !rect) return;
    const engine::Vec3 p = tools->WorldToScreenScaled(target->Transform().Position());
    rect->SetAnchoredPosition({p.x, p.y + heightOffset});
}

void UnitInfoView::UpdateHealthBar() {
    HealthBarView* bar = healthBar.Get();
    const int hp = target->Hp();
    const int maxHp = target->MaxHp();
    if (bar) {
        // Switched on before the value is set, because SetHealthValue animates only on an active
        // object: a first hit from 100 to 80 would otherwise jump.
        bar->GetGameObject().SetActive(hp < maxHp);
        if (maxHp != prevMaxHp)
            bar->SetHealthValue(static_cast<float>(Percent(hp, maxHp)), 100.0f, true, false);
        else if (hp != prevHp)
            bar->SetHealthValue(static_cast<float>(Percent(hp, maxHp)), 100.0f, false, hp > prevHp);
    }
    prevHp = hp;
    prevMaxHp = maxHp;
}

} // namespace Quorvane::UI::Controls

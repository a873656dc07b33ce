/*
 * Splits a change of health between two images: one takes the new fill at once, the other is moved
 * to it by a routine, and the direction of the change decides which is which. SetHealthValue hands
 * the slow image to StartAnimation, whose routine ends in DamageAnimationCallback, where the
 * trailing image is hidden and the caller's callback runs. One routine handle and one stored
 * callback serve both directions, so a new animation replaces the running one.
 */
#include "UI/Screens/Battle/HealthBarView.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Utils/SceneExtensions.h"
#include "engine/core/World.h"

namespace Quorvane::UI {

std::string HealthBarView::FormatValue(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void HealthBarView::SetHealthValue(float newValue, float maxValue, bool fast, bool isHealing,
                                   std::function<void()> callback) {
    if (ceilValue) {
        newValue = std::ceil(newValue);
        maxValue = std::ceil(maxValue);
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow;
    // 130 of 100 becomes 100, and -5 becomes 0.
    newValue = std::clamp(newValue, 0.0f, std::max(0.0f, maxValue));
    // On a heal from 40 to 70 of 100 the trailing image jumps to 0.7 and the current one grows to
    // it; on a hit the roles swap.
    engine::Image* immediate = isHealing ? healthToBeModified.Get() : currentHealth.Get();
    engine::Image* animated = isHealing ? currentHealth.Get() : healthToBeModified.Get();
    const float share = maxValue > 0.0f ? newValue / maxValue : 0.0f;
    if (immediate) immediate->SetFillAmount(share);
    if (engine::Text* label = text.Get())
        label->SetText(showMaxValue ? FormatValue(newValue) + "/" + FormatValue(maxValue) : FormatValue(newValue));

    if (fast || !GetGameObject().ActiveSelf() || !animated) {
        if (animated) animated->SetFillAmount(share);
        return;
    }
    damageAnimationCallback = std::move(callback);
    StartAnimation(*animated, share);
}

void HealthBarView::SetColor(const engine::AssetRef<engine::Sprite>& sprite) {
    if (engine::Image* bar = currentHealth.Get()) bar->SetSprite(sprite);
}

bool HealthBarView::IsAnimating() const {
    return damageAnim && GetWorld().System<engine::TaskScheduler>().IsRoutineRunning(damageAnim);
}

void HealthBarView::StartAnimation(engine::Image& bar, float target) {
    // Two routines at once would both drive the fill, so the earlier one is stopped first.
    if (damageAnim) {
        engine::StopRoutine(*this, damageAnim);
        damageAnim = {};
    }
    if (engine::Image* trailing = healthToBeModified.Get()) trailing->GetGameObject().SetActive(true);
    damageAnim = engine::StartRoutine(
        *this, Utils::SceneExtensions::SetFillAmountValue(engine::Ref<engine::Image>(&bar), target,
                                                          damageAnimationConfig.Duration(), damageAnimationConfig.Curve(),
                                                          damageAnimationConfig.Delay(),
                                                          [this](bool) { DamageAnimationCallback(); }));
}

void HealthBarView::DamageAnimationCallback() {
    damageAnim = {};
    if (engine::Image* trailing = healthToBeModified.Get()) trailing->GetGameObject().SetActive(false);
    // Moved out before the call, so a callback that starts another animation can store its own
    // without losing it here.
    std::function<void()> callback = std::move(damageAnimationCallback);
    damageAnimationCallback = nullptr;
    if (callback) callback();
}

} // namespace Quorvane::UI

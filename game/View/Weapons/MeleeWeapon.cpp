#include "View/Weapons/MeleeWeapon.h"

#include <cmath>

#include "engine/tasks/Task.h"

namespace Quorvane::View::Weapons {

namespace {

engine::Task ShowTrail(engine::Ref<engine::GameObject> trail, int delayMs, int durationMs) {
    co_await engine::Delay(delayMs);
    if (!trail) co_return;
    trail->SetActive(true);
    co_await engine::Delay(durationMs);
    if (!trail) co_return;
    trail->SetActive(false);
}

} // namespace

int RoundedMilliseconds(float seconds) {
    // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
    return static_cast<int>(std::nearbyint(static_cast<double>(seconds) * 1000.0));
}

int TruncatedMilliseconds(float seconds) { return static_cast<int>(std::trunc(static_cast<double>(seconds) * 1000.0)); }

void MeleeWeapon::Attack() {
    OnAttacked();
    if (!trail) return;
    // Tied to the weapon: a weapon taken off mid-swing leaves its trail as it was.
    ShowTrail(trail, RoundedMilliseconds(trailDelay), RoundedMilliseconds(trailDuration)).BindTo(*this);
}

void MeleeWeapon::OverrideStats(const WeaponStats& stats) {
    damageOverride = stats.AttackDamage;
    hitDelayOverride = stats.AttackDelay;
}

} // namespace Quorvane::View::Weapons

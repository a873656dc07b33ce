/*
 * Carries out a throw as a coroutine: MakeThrow starts Volley, which raises the attack event and
 * launches projectiles through ThrowOne, a single one without a pattern or one per pattern point.
 * The destination and rotation are fixed when the volley starts, while the launch position and
 * damage are read anew for each throw.
 */
#include "View/Weapons/ThrowingWeapon.h"

#include "View/Pool/ProjectilesManager.h"
#include "View/Weapons/MeleeWeapon.h"
#include "engine/core/Log.h"

namespace Quorvane::View::Weapons {

engine::ValueTask<ThrowingWeapon::Thrown> ThrowingWeapon::MakeThrow(engine::Vec3 destination, engine::Vec3 direction,
                                                                     HitMask hitMask, bool destinationMark,
                                                                     engine::CancellationToken cancellation) {
    engine::ValueTask<Thrown> volley = Volley(destination, direction, hitMask, destinationMark);
    // Both take effect at the volley's next wait: its first throw has happened by now.
    volley.WithCancellation(cancellation).BindTo(*this);
    return volley;
}

engine::ValueTask<ThrowingWeapon::Thrown> ThrowingWeapon::Volley(engine::Vec3 destination, engine::Vec3 direction,
                                                                 HitMask hitMask, bool destinationMark) {
    OnAttacked();
    Thrown thrown;
    if (!pattern) {
        if (ThrowingProjectile* one = ThrowOne(destination, hitMask, destinationMark)) thrown.emplace_back(one);
        co_return thrown;
    }
    const engine::Quat rotation = engine::Quat::LookRotation(direction, engine::Vec3::Up());
    // Read once before the loop, so the gaps within one volley are all equal.
    const int delayMs = TruncatedMilliseconds(projectileDelay);
    // Frames pass during the wait below, so the pattern is tested again before each point is read.
    for (int i = 0; pattern.Get() && i < pattern->PointsCount(); ++i) {
        const engine::Vec3 point = rotation * pattern->GetPoint(i);
        // A dropped throw adds no null to the result but still takes up its delay.
        if (ThrowingProjectile* one = ThrowOne(destination + point, hitMask, destinationMark)) thrown.emplace_back(one);
        co_await engine::Delay(delayMs);
    }
    co_return thrown;
}

ThrowingProjectile* ThrowingWeapon::ThrowOne(const engine::Vec3& point, HitMask hitMask, bool destinationMark) {
    const ThrowingProjectile* prefab = projectile.Get();
    Pool::ProjectilesManager* manager = Pool::ProjectilesManager::Instance();
    if (!prefab || !manager) {
        engine::Log::Error("A throw was dropped: " + std::string(!prefab ? "the weapon has no projectile template"
                                                                          : "there is no projectiles manager"));
        return nullptr;
    }
    // A weapon that moves during a volley launches each projectile from where it is by then.
    ThrowingProjectile& thrown = manager->CreateProjectile(*prefab, GetTransform().Position());
    thrown.GetTransform().SetRotation(engine::Quat::Identity());
    thrown.Setup(Damage(), point, hitMask, destinationMark);
    return &thrown;
}

void ThrowingWeapon::OverrideStats(const WeaponStats& stats) {
    // The gap between a volley's throws has no override and stays as authored.
    damageOverride = stats.AttackDamage;
    throwDelayOverride = stats.AttackDelay;
}

} // namespace Quorvane::View::Weapons

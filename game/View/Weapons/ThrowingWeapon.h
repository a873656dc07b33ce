// Bombs, axes, fire pots: lobs pooled projectiles onto where the target stood when the throw
// began, one, or a volley laid out by its pattern and thrown one after another.
#pragma once

#include <optional>
#include <vector>

#include "View/Weapons/ThrowPattern.h"
#include "View/Weapons/ThrowingProjectile.h"
#include "View/Weapons/Weapon.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View::Weapons {

class ThrowingWeapon : public Weapon {
public:
    using Thrown = std::vector<engine::Ref<ThrowingProjectile>>;

    float Damage() const { return damageOverride.value_or(damage); }
    float ThrowDelay() const { return throwDelayOverride.value_or(throwDelay); }
    float ProjectileDelay() const { return projectileDelay; }
    ThrowPattern* Pattern() const { return pattern.Get(); }
    const engine::Prefab<ThrowingProjectile>& ProjectileTemplate() const { return projectile; }

    // Starts a throw at `destination`; with a pattern, a volley whose points turn with `direction`
    // (world up as up). The task ends one projectile delay after the last throw, with the thrown
    // projectiles; cancelled during a wait, it throws no more, while those in the air fly on. It
    // also ends, throwing no more, when the weapon is gone.
    engine::ValueTask<Thrown> MakeThrow(engine::Vec3 destination, engine::Vec3 direction, HitMask hitMask,
                                        bool destinationMark, engine::CancellationToken cancellation);
    void OverrideStats(const WeaponStats& stats) override;

    static void Describe(engine::TypeBuilder<ThrowingWeapon>& t) {
        t.Name("ThrowingWeapon")
            .Base<Weapon>()
            .Field("damage", &ThrowingWeapon::damage)
            .Field("throwDelay", &ThrowingWeapon::throwDelay)
            .Field("projectileDelay", &ThrowingWeapon::projectileDelay)
            .Field("projectile", &ThrowingWeapon::projectile)
            .Field("pattern", &ThrowingWeapon::pattern);
    }

private:
    engine::ValueTask<Thrown> Volley(engine::Vec3 destination, engine::Vec3 direction, HitMask hitMask, bool destinationMark);
    // One projectile from the weapon's own position to `point`; null without a pool or template.
    ThrowingProjectile* ThrowOne(const engine::Vec3& point, HitMask hitMask, bool destinationMark);

    float damage = 10.0f;
    float throwDelay = 2.0f;
    float projectileDelay = 0.2f;
    engine::Prefab<ThrowingProjectile> projectile;
    engine::Prefab<ThrowPattern> pattern;
    std::optional<float> damageOverride;
    std::optional<float> throwDelayOverride;
};

} // namespace Quorvane::View::Weapons

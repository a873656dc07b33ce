// A bow, a staff: on each shot it raises the attack event, waits its wind-up, then launches a
// pooled projectile from its shoot point at where the target stands at that moment.
#pragma once

#include <optional>

#include "View/Weapons/ShootingProjectile.h"
#include "View/Weapons/Weapon.h"

namespace Quorvane::View::Weapons {

class ShootingWeapon : public Weapon {
public:
    float ShootDelay() const { return shootDelayOverride.value_or(shootDelay); }
    float Damage() const { return damageOverride.value_or(damage); }
    float CreateProjectileDelay() const { return createProjectileDelay; }
    engine::Transform* ShootPoint() const { return shootPoint.Get(); }
    const engine::Prefab<ShootingProjectile>& ProjectileTemplate() const { return projectile; }

    // Starts a shot and returns at once. The wind-up cannot be cancelled: a shot whose wielder dies
    // meanwhile still leaves; one whose weapon or target is gone by then does not.
    void MakeShot(engine::Transform& owner, engine::Transform& target, HitMask hitMask,
                  ShootingProjectile::HitCallback hitCallback);
    void OverrideStats(const WeaponStats& stats) override;

    static void Describe(engine::TypeBuilder<ShootingWeapon>& t) {
        t.Name("ShootingWeapon")
            .Base<Weapon>()
            .Field("shootDelay", &ShootingWeapon::shootDelay)
            .Field("damage", &ShootingWeapon::damage)
            .Field("createProjectileDelay", &ShootingWeapon::createProjectileDelay)
            .Field("projectile", &ShootingWeapon::projectile)
            .Field("shootPoint", &ShootingWeapon::shootPoint);
    }

private:
    // The launch after the wind-up, aimed level when target and owner stand at the same height.
    void Launch(const engine::Transform* owner, const engine::Transform& target, HitMask hitMask,
                ShootingProjectile::HitCallback hitCallback);

    float shootDelay = 1.0f;
    float damage = 10.0f;
    float createProjectileDelay = 0.2f;
    engine::Prefab<ShootingProjectile> projectile;
    engine::Ref<engine::Transform> shootPoint;
    std::optional<float> shootDelayOverride;
    std::optional<float> damageOverride;
};

} // namespace Quorvane::View::Weapons

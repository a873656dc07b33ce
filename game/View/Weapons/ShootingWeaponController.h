// When a shooting weapon fires, and how a reported projectile hit becomes damage: the hit takes the
// weapon's status effect of the moment it lands and goes to the damageable owner of the hit trigger.
#pragma once

#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/WeaponController.h"

namespace Quorvane::View::Weapons {

class ShootingWeaponController final : public WeaponController {
public:
    ShootingWeaponController(ShootingWeapon& gun, engine::Transform& owner, HitMask hitMask, const CharacterList& enemies);

    void Update() override;

    // What the projectiles of this controller's shots report. It holds the weapon by checked
    // reference, not the controller, so shots still in the air after a rebuild land safely.
    static ShootingProjectile::HitCallback HitCallback(engine::Ref<ShootingWeapon> gun, HitMask hitMask);

private:
    engine::Ref<ShootingWeapon> gun;
    engine::Ref<engine::Transform> owner;
    HitMask hitMask;
    const CharacterList* enemies;
    float lastShotTime = 0.0f;
};

} // namespace Quorvane::View::Weapons

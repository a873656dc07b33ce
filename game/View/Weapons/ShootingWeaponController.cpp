/*
 * Fires the weapon when AttackTarget yields a target, and converts a projectile's report into
 * damage. Update attaches a fresh HitCallback to each shot; the callback runs later, from the
 * projectile's flight, and so relies on its own captures and not on the controller.
 */
#include "View/Weapons/ShootingWeaponController.h"

#include "View/Characters/Character.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

ShootingWeaponController::ShootingWeaponController(ShootingWeapon& gun_, engine::Transform& owner_, HitMask hitMask_,
                                                   const CharacterList& enemies_)
    : gun(&gun_), owner(&owner_), hitMask(hitMask_), enemies(&enemies_) {}

void ShootingWeaponController::Update() {
    ShootingWeapon* weapon = gun.Get();
    engine::Transform* self = owner.Get();
    if (!weapon || !self) return;
    Characters::Character* target = AttackTarget(*self, *enemies, lastShotTime, weapon->ShootDelay(), weapon->AttackDistance());
    if (!target) return;
    weapon->MakeShot(*self, target->GetTransform(), hitMask, HitCallback(gun, hitMask));
    // Stamped as the wind-up starts, not at the launch, so the wind-up counts toward the shoot
    // delay: with a delay of 1 and a wind-up of 0.2, the next shot can start 0.8 seconds after
    // this one launches.
    lastShotTime = self->GetWorld().GameTime();
}

ShootingProjectile::HitCallback ShootingWeaponController::HitCallback(engine::Ref<ShootingWeapon> gun, HitMask hitMask) {
    return [gun, hitMask](const DamageHit& reported, engine::GameObject& target) {
        const HitTrigger* trigger = target.GetComponent<HitTrigger>();
        if (!trigger) return;
        const engine::Collider* collider = trigger->Collider() ? trigger->Collider() : target.GetComponent<engine::Collider>();
        if (!collider) return;
        // The projectile compared layers alone; this test also finds the IDamagable, and an owner
        // without one takes no damage although the shot has ended on it.
        IDamagable* victim = ValidateHitTrigger(*collider, hitMask);
        if (!victim) return;
        DamageHit hit = reported;
        // The weapon's effect as it is now; a weapon taken off meanwhile leaves the hit without one.
        if (const ShootingWeapon* weapon = gun.Get()) hit.Effect = weapon->Effect();
        victim->Damage(hit);
    };
}

} // namespace Quorvane::View::Weapons

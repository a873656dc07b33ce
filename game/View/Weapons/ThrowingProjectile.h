// A thrown bomb or pot: it flies one arc onto its landing point and explodes there, hurting every
// enemy-side character within its radius, and may leave a damage area on the ground there.
// Enemies' throws show a mark on the ground where they will land; the mark is made on first need
// and kept with the projectile across reuse.
#pragma once

#include "Utils/Curve.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/DamageHit.h"
#include "View/Weapons/Projectile.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Weapons {

class ThrowingProjectile final : public Projectile {
public:
    // Starts a flight from where the projectile stands to `destination`.
    void Setup(float damage, const engine::Vec3& destination, HitMask hitMask, bool destinationMark);

    const engine::Vec3& Destination() const { return destination; }
    float Damage() const { return damage; }
    // The side it hurts: what a player reads from who shot it.
    HitMask Mask() const { return hitMask; }
    float FlyDuration() const { return flyDuration; }
    float ExplosionRadius() const { return explosionRadius; }
    const Utils::Curve& ExplosionPowerCurve() const { return explosionPowerCurve; }
    const engine::Prefab<Pool::Vfx>& ExplosionVfx() const { return explosionVfx; }
    const engine::Prefab<engine::Transform>& DestinationMarkTemplate() const { return destinationMark; }
    // The landing mark, once one was made (active only on flights that asked for it).
    engine::GameObject* DestinationMark() const { return destinationMarkInst.Get(); }

    // Keeps the mark on the ground while its parent flies.
    void LateUpdate() override;

    static void Describe(engine::TypeBuilder<ThrowingProjectile>& t) {
        t.Name("ThrowingProjectile")
            .Base<Projectile>()
            .Field("explosionRadius", &ThrowingProjectile::explosionRadius)
            .Field("explosionImpulse", &ThrowingProjectile::explosionImpulse)
            .Field("damageImpulse", &ThrowingProjectile::damageImpulse)
            .Field("flyDuration", &ThrowingProjectile::flyDuration)
            .Field("height", &ThrowingProjectile::height)
            .Field("explosionPowerCurve", &ThrowingProjectile::explosionPowerCurve)
            .Field("explosionVfx", &ThrowingProjectile::explosionVfx)
            .Field("destinationMark", &ThrowingProjectile::destinationMark);
    }

private:
    void Explode();

    float explosionRadius = 2.0f;
    float explosionImpulse = 0.0f;
    float damageImpulse = 0.0f;
    float flyDuration = 1.0f;
    float height = 2.0f;
    Utils::Curve explosionPowerCurve;
    engine::Prefab<Pool::Vfx> explosionVfx;
    engine::Prefab<engine::Transform> destinationMark; // any object template

    float damage = 0.0f;
    engine::Vec3 destination;
    HitMask hitMask = 0;
    engine::Ref<engine::GameObject> destinationMarkInst;
    engine::Tween flight;
};

} // namespace Quorvane::View::Weapons

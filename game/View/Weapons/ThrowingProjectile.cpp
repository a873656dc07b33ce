#include "View/Weapons/ThrowingProjectile.h"

#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/Explosion.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

void ThrowingProjectile::Setup(float damage_, const engine::Vec3& destination_, HitMask hitMask_, bool showMark) {
    // A flight still running (a projectile handed out again before it landed) ends first, so its
    // end does not mark the new flight as over.
    flight.Kill();
    damage = damage_;
    destination = destination_;
    hitMask = hitMask_;
    SetIsDestroyed(false);

    const engine::Ref<ThrowingProjectile> self(this);
    flight = engine::Jump(GetTransform(), destination, height, 1, flyDuration)
                 .SetEase(engine::Ease::Linear)
                 .SetLink(GetGameObject())
                 .OnComplete([self] {
                     if (ThrowingProjectile* p = self.Get()) p->Explode();
                 })
                 .OnKill([self] {
                     if (ThrowingProjectile* p = self.Get()) p->SetIsDestroyed(true);
                 });

    if (showMark) {
        if (engine::GameObject* mark = destinationMarkInst.Get()) {
            mark->SetActive(true);
        } else if (destinationMark) {
            destinationMarkInst = engine::Ref<engine::GameObject>(
                &GetWorld().Instantiate(*destinationMark.root, destination, engine::Quat::Identity(), &GetTransform()));
        }
        if (engine::GameObject* mark = destinationMarkInst.Get()) mark->GetTransform().SetPosition(destination);
    } else if (engine::GameObject* mark = destinationMarkInst.Get()) {
        mark->SetActive(false);
    }
}

void ThrowingProjectile::LateUpdate() {
    if (engine::GameObject* mark = destinationMarkInst.Get()) mark->GetTransform().SetPosition(destination);
}

void ThrowingProjectile::Explode() {
    SetIsDestroyed(true);
    // The area lies on the ground where the flight was aimed; the blast goes off where the
    // projectile is, which the tween has just brought to the same point.
    if (const DamageArea* area = DamageAreaTemplate().Get()) {
        if (Pool::DamageAreasManager* areas = Pool::DamageAreasManager::Instance()) areas->Create(*area, destination).Setup(hitMask);
    }
    const engine::Vec3 position = GetTransform().Position();
    if (const Pool::Vfx* effect = explosionVfx.Get()) {
        if (Pool::VfxManager* vfx = Pool::VfxManager::Instance()) vfx->Create(*effect, position);
    }
    Explosion::Create(position, explosionRadius, damage, explosionImpulse, damageImpulse, hitMask, explosionPowerCurve);
    OnImpact();
}

} // namespace Quorvane::View::Weapons

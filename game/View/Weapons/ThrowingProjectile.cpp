#include "View/Weapons/ThrowingProjectile.h"

#include <array>

#include "View/Pool/VfxManager.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Weapons {

namespace {

// The landing blast: every enemy-side hit trigger within the radius takes damage scaled by the
// power curve at its distance over the radius (an empty curve is full power), pushed away and up.
// A character with two hit triggers inside is hit twice. This is the damage model's explosion
// (Explosion::Create), worked out here until that lands; it is meant to be replaced by the call.
void ExplodeAt(engine::World& world, const engine::Vec3& position, float radius, float damage, float dieImpulse,
               float damageImpulse, HitMask hitMask, const Utils::Curve& powerCurve) {
    std::array<engine::Collider*, 64> found{};
    const int count = world.System<engine::PhysicsWorld>().OverlapSphere(
        position, radius, found, engine::Layers::MaskOf(engine::Layers::NameToLayer("HitTrigger")));
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = found[static_cast<std::size_t>(i)];
        if (!collider) continue;
        IDamagable* target = ValidateHitTrigger(*collider, hitMask);
        if (!target) continue;
        const engine::Vec3 offset = collider->GetTransform().Position() - position;
        const float distance = offset.Length();
        engine::Vec3 e = offset + engine::Vec3::Up();
        const float length = e.Length();
        e = length > 0.00001f ? e / length : engine::Vec3{};
        const float p = powerCurve.Keys().empty() ? 1.0f : powerCurve.Evaluate(radius > 0.0f ? distance / radius : 0.0f);
        DamageHit hit;
        hit.Damage = p * damage;
        hit.DieImpulse = e * dieImpulse * p;
        hit.HitImpulse = e * damageImpulse * p;
        target->Damage(hit);
    }
}

} // namespace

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
    // The lingering damage area left at the landing point comes with the damage model.
    const engine::Vec3 position = GetTransform().Position();
    if (const Pool::Vfx* effect = explosionVfx.Get()) {
        if (Pool::VfxManager* vfx = Pool::VfxManager::Instance()) vfx->Create(*effect, position);
    }
    ExplodeAt(GetWorld(), position, explosionRadius, damage, explosionImpulse, damageImpulse, hitMask, explosionPowerCurve);
}

} // namespace Quorvane::View::Weapons

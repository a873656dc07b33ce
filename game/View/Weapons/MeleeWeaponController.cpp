/*
 * Drives a melee weapon frame by frame: Update turns a found target into a swing and arms a
 * countdown, and CheckHits runs when that countdown ends, querying the physics world from where
 * the wielder then stands. The two steps share checkHitsFlag and checkHitsDelay, so a swing begun
 * while a check is pending restarts the countdown instead of adding a second check.
 */
#include "View/Weapons/MeleeWeaponController.h"

#include <algorithm>
#include <cmath>

#include "View/Characters/Character.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

namespace {

// Degrees between two directions; 0 when either has no length.
float AngleDegrees(const engine::Vec3& a, const engine::Vec3& b) {
    const float lengths = a.Length() * b.Length();
    if (lengths <= 0.0f) return 0.0f;
    // Rounding can push the ratio just past 1, where acos gives NaN; a NaN angle is not greater
    // than the hit angle and would pass the cone test.
    const float cosine = std::clamp(engine::Dot(a, b) / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265358979f;
}

} // namespace

MeleeWeaponController::MeleeWeaponController(MeleeWeapon& weapon_, engine::Transform& owner_, HitMask hitMask_,
                                             const CharacterList& enemies_)
    : weapon(&weapon_), owner(&owner_), hitMask(hitMask_), enemies(&enemies_) {}

void MeleeWeaponController::Update() {
    MeleeWeapon* held = weapon.Get();
    engine::Transform* self = owner.Get();
    if (!held || !self) return;
    if (AttackTarget(*self, *enemies, lastHitTime, held->HitDelay(), held->AttackDistance())) {
        held->Attack();
        lastHitTime = self->GetWorld().GameTime();
        checkHitsFlag = true;
        checkHitsDelay = held->DamageCheckDelay();
    }
    if (!checkHitsFlag) return;
    // The frame that starts the swing already counts: with a delay of 0.3 and frames of 0.125 the
    // rest goes 0.175, 0.05, -0.075, so the check runs in the third frame. A zero delay checks at
    // once.
    if (checkHitsDelay > 0.0f) {
        checkHitsDelay -= self->GetWorld().DeltaTime();
        if (checkHitsDelay > 0.0f) return;
    }
    checkHitsFlag = false;
    CheckHits();
}

void MeleeWeaponController::CheckHits() {
    MeleeWeapon& held = *weapon;
    const engine::Transform& self = *owner;
    const engine::Vec3 origin = self.Position();
    const engine::Vec3 forward = self.Forward();
    auto& physics = self.GetWorld().System<engine::PhysicsWorld>();
    const int count = physics.OverlapSphere(origin, held.AttackDistance(), hits,
                                            engine::Layers::MaskOf(engine::Layers::NameToLayer("HitTrigger")));
    for (int i = 0; i < count; ++i) {
        engine::Collider* collider = hits[static_cast<std::size_t>(i)];
        if (!collider) continue;
        const engine::Vec3 direction = NormalizedOrZero(collider->GetTransform().Position() - origin);
        // A trigger centred exactly on the wielder has no direction, so it measures 0 degrees and
        // is accepted, with zero impulses.
        if (AngleDegrees(direction, forward) > held.HitAngle()) continue;
        IDamagable* target = ValidateHitTrigger(*collider, hitMask);
        if (!target) continue;
        DamageHit hit;
        hit.Damage = held.Damage();
        hit.HitImpulse = direction * held.HitImpulse();
        hit.DieImpulse = direction * held.DieImpulse();
        hit.Effect = held.Effect();
        hit.WeaponFormat = WeaponFormat::Melee;
        target->Damage(hit);
    }
}

} // namespace Quorvane::View::Weapons

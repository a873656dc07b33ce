/*
 * Flies a pooled shot: Setup arms it and starts the fade-in, Update sweeps ahead and moves it, and
 * OnDestroyed ends the flight on a hit or when the range runs out. Damage is not applied here;
 * OnTargetHitted fills a DamageHit and hands it to the callback given to Setup. The destroyed flag
 * ties these together: Setup clears it, OnDestroyed sets it, and Update does nothing while it is
 * set.
 */
#include "View/Weapons/ShootingProjectile.h"

#include <algorithm>
#include <cmath>

#include "View/Pool/VfxManager.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

namespace {

// The rotation that turns world up onto `normal` (a unit vector).
engine::Quat UpAlong(const engine::Vec3& normal) {
    const engine::Vec3 up = engine::Vec3::Up();
    const float cosine = std::clamp(engine::Dot(up, normal), -1.0f, 1.0f);
    const engine::Vec3 axis = engine::Cross(up, normal);
    // Up and the normal are parallel, so the cross product gives no usable axis: the same way
    // needs no turn, the opposite way a half turn about a level axis. Otherwise a normal of (1, 0,
    // 0) gives the axis (0, 0, -1) and 90 degrees.
    if (axis.SqrLength() < 1e-12f) {
        return cosine > 0.0f ? engine::Quat::Identity() : engine::Quat::AngleAxis(180.0f, engine::Vec3::Right());
    }
    return engine::Quat::AngleAxis(std::acos(cosine) * 180.0f / 3.14159265358979f, axis.Normalized());
}

} // namespace

void ShootingProjectile::Setup(float damage_, float distance_, HitMask hitMask_, HitCallback hitCallback_) {
    hitCallback = std::move(hitCallback_);
    damage = damage_;
    distance = distance_;
    hitMask = hitMask_;
    hittedObjects.clear();
    SetIsDestroyed(false);

    // The pooled object may still carry a fade from its last flight, which would write the same
    // material values as the new one.
    fade.Kill();
    fade = GetWorld().System<engine::TweenSystem>().CreateSequence();
    fade.SetLink(GetGameObject());
    if (renderer) {
        if (engine::MaterialPtr body = renderer->GetMaterial()) {
            body->color.a = 0.0f;
            fade.Append(engine::Fade([body] { return body->color.a; }, [body](float a) { body->color.a = a; }, 1.0f,
                                     fadeInDuration));
        }
    }
    if (trailRenderer) {
        if (engine::MaterialPtr trail = trailRenderer->GetMaterial()) {
            trail->SetFloat("_DistortionBlend", 1.0f);
            // Joined, not appended, so the trail settles while the body fades in, over the same
            // duration.
            fade.Join(engine::To([trail] { return trail->GetFloat("_DistortionBlend"); },
                                 [trail](float v) { trail->SetFloat("_DistortionBlend", v); }, 0.0f, fadeInDuration));
        }
    }
}

void ShootingProjectile::Update() {
    if (IsDestroyed()) return;
    engine::Transform& self = GetTransform();
    // The sweep is as long as this frame's move, so a fast shot does not skip the space between
    // two positions: speed 20 over 0.02 seconds sweeps and moves 0.4 units.
    const float step = speed * GetWorld().DeltaTime();
    const engine::Vec3 forward = self.Forward();
    const int count = GetWorld().System<engine::PhysicsWorld>().SphereCastAll(
        self.Position(), kSweepRadius, forward, step, hits,
        engine::Layers::MaskOf(engine::Layers::NameToLayer("HitTrigger")));
    for (int i = 0; i < count; ++i) {
        const engine::RaycastHit& result = hits[static_cast<std::size_t>(i)];
        if (!result.collider) continue;
        engine::GameObject& target = result.collider->GetGameObject();
        const HitTrigger* trigger = target.GetComponent<HitTrigger>();
        if (trigger) {
            const engine::GameObject* owner = trigger->Owner();
            if (!owner || !engine::Layers::Contains(hitMask, owner->Layer())) continue; // friendly: pass through
            OnTargetHitted(target);
        }
        // Reached for an enemy-side trigger or for a collider on the layer without a HitTrigger.
        // Returning before the move leaves the shot, and so its effect, at this frame's start
        // position.
        OnDestroyed(result.normal);
        return;
    }
    self.SetPosition(self.Position() + forward * step);
    distance -= step;
    if (distance <= 0.0f) OnDestroyed({});
}

void ShootingProjectile::OnTargetHitted(engine::GameObject& target) {
    const bool already = std::any_of(hittedObjects.begin(), hittedObjects.end(),
                                     [&](const engine::Ref<engine::GameObject>& seen) { return seen.Get() == &target; });
    if (already) return;
    const engine::Transform& self = GetTransform();
    const engine::Vec3 forward = self.Forward();
    DamageHit hit;
    hit.Damage = damage;
    hit.HitImpulse = forward * hitImpulse;
    hit.DieImpulse = forward * dieImpulse;
    hit.IsStucking = isStucking;
    hit.HitRotation = self.Rotation();
    hit.HitPosition = self.Position();
    hit.StuckingPrefab = engine::Prefab<engine::GameObject>{stuckingPrefab.root, stuckingPrefab.path};
    hit.WeaponFormat = WeaponFormat::Bow;
    if (hitCallback) hitCallback(hit, target);
    hittedObjects.emplace_back(&target);
}

void ShootingProjectile::OnDestroyed(const engine::Vec3& normal) {
    if (IsDestroyed()) return;
    // Set before the effect and the Impact event, so listeners already see the flight as over and
    // a repeated call stops at the guard.
    SetIsDestroyed(true);
    if (const Pool::Vfx* effect = hitVfx.Get()) {
        if (Pool::VfxManager* vfx = Pool::VfxManager::Instance()) {
            Pool::Vfx& shown = vfx->Create(*effect, GetTransform().Position());
            if (normal.SqrLength() >= 1e-10f) shown.GetTransform().SetRotation(UpAlong(normal.Normalized()));
        }
    }
    if (fade.IsActive()) fade.Kill();
    OnImpact();
}

} // namespace Quorvane::View::Weapons

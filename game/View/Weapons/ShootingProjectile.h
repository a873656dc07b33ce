// A shot that flies straight at constant speed, sweeping a thin sphere ahead of it every frame. It
// passes through friendly hit triggers, ends at the first enemy-side one (reporting the hit to its
// shooter) or at anything else on the hit-trigger layer, and ends by itself once its range is used.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "View/Pool/Vfx.h"
#include "View/Weapons/DamageHit.h"
#include "View/Weapons/Projectile.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Weapons {

class ShootingProjectile final : public Projectile {
public:
    // Receives each hit of the flight with the hit trigger's object; the shooter turns it into damage.
    using HitCallback = std::function<void(const DamageHit&, engine::GameObject&)>;
    static constexpr int kMaxHits = 10;
    static constexpr float kSweepRadius = 0.01f;

    // Arms a projectile taken from the pool for a new flight of `distance` units.
    void Setup(float damage, float distance, HitMask hitMask, HitCallback hitCallback);

    float Speed() const { return speed; }
    float RemainingDistance() const { return distance; }
    float Damage() const { return damage; }
    // The side it hurts: what a player reads from who shot it.
    HitMask Mask() const { return hitMask; }
    bool Fading() const { return fade.IsActive(); }
    bool IsStucking() const { return isStucking; }
    const engine::Prefab<engine::Transform>& StuckingPrefab() const { return stuckingPrefab; }

    void Update() override;

    static void Describe(engine::TypeBuilder<ShootingProjectile>& t) {
        t.Name("ShootingProjectile")
            .Base<Projectile>()
            .Field("speed", &ShootingProjectile::speed)
            .Field("hitImpulse", &ShootingProjectile::hitImpulse)
            .Field("dieImpulse", &ShootingProjectile::dieImpulse)
            .Field("isStucking", &ShootingProjectile::isStucking)
            .Field("fadeInDuration", &ShootingProjectile::fadeInDuration)
            .Field("stuckingPrefab", &ShootingProjectile::stuckingPrefab)
            .Field("hitVfx", &ShootingProjectile::hitVfx)
            .Field("renderer", &ShootingProjectile::renderer)
            .Field("trailRenderer", &ShootingProjectile::trailRenderer);
    }

private:
    void OnTargetHitted(engine::GameObject& target);
    // Ends the flight; the hit effect turns its up axis along `normal` unless that is zero.
    void OnDestroyed(const engine::Vec3& normal);

    float speed = 20.0f;
    float hitImpulse = 0.0f;
    float dieImpulse = 0.0f;
    bool isStucking = false;
    float fadeInDuration = 0.1f;
    engine::Prefab<engine::Transform> stuckingPrefab; // any object template
    engine::Prefab<Pool::Vfx> hitVfx;
    engine::Ref<engine::Renderer> renderer;
    engine::Ref<engine::Renderer> trailRenderer;

    std::vector<engine::Ref<engine::GameObject>> hittedObjects;
    std::array<engine::RaycastHit, kMaxHits> hits{};
    float damage = 0.0f;
    float distance = 0.0f;
    HitMask hitMask = 0;
    HitCallback hitCallback;
    engine::Sequence fade;
};

} // namespace Quorvane::View::Weapons

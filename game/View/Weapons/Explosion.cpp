#include "View/Weapons/Explosion.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "View/Weapons/HitTrigger.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Weapons {

void Explosion::Create(const engine::Vec3& position, float radius, float damage, float dieImpulse, float damageImpulse,
                       HitMask hitMask, const Utils::Curve& powerCurve) {
    if (powerCurve.Keys().empty()) {
        Create(position, radius, damage, dieImpulse, damageImpulse, hitMask, std::function<float(float)>());
        return;
    }
    // Capturing the curve by reference is enough because the function is used only until this call
    // returns.
    Create(position, radius, damage, dieImpulse, damageImpulse, hitMask,
           std::function<float(float)>([&powerCurve](float x) { return powerCurve.Evaluate(x); }));
}

void Explosion::Create(const engine::Vec3& position, float radius, float damage, float dieImpulse, float damageImpulse,
                       HitMask hitMask, const std::function<float(float)>& powerCurve) {
    const std::function<float(float)>& power = powerCurve ? powerCurve : std::function<float(float)>(&ConstantPowerCurve);
    engine::PhysicsWorld& physics = engine::World::Current().System<engine::PhysicsWorld>();
    const engine::LayerMask triggers = engine::Layers::GetMask({"HitTrigger"});
    std::array<engine::Collider*, kFirstQueryTriggers> first{};
    std::vector<engine::Collider*> more;
    std::span<engine::Collider*> found(first);
    int count = physics.OverlapSphere(position, radius, found, triggers);
    // A full buffer may have left triggers out: the query answers in the same order every time, so
    // a larger one only adds those.
    while (count == static_cast<int>(found.size())) {
        more.resize(found.size() * 2);
        found = more;
        count = physics.OverlapSphere(position, radius, found, triggers);
    }
    for (int i = 0; i < count; ++i) {
        // Objects destroyed by an earlier hit of this blast stay readable until the frame ends.
        IDamagable* target = ValidateHitTrigger(*found[static_cast<std::size_t>(i)], hitMask);
        if (!target) continue;
        const engine::Vec3 offset = found[static_cast<std::size_t>(i)]->GetTransform().Position() - position;
        const float distance = offset.Length();
        // The added up vector lifts every target, and one right at the centre straight up.
        const engine::Vec3 lifted = offset + engine::Vec3(0.0f, 1.0f, 0.0f);
        const float liftedLength = lifted.Length();
        const engine::Vec3 e = liftedLength > 0.00001f ? lifted / liftedLength : engine::Vec3();
        const float p = power(radius > 0.0f ? distance / radius : 0.0f);
        DamageHit hit;
        hit.Damage = p * damage;
        hit.DieImpulse = e * (dieImpulse * p);
        hit.HitImpulse = e * (damageImpulse * p);
        target->Damage(hit);
    }
}

} // namespace Quorvane::View::Weapons

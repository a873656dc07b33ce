// The hit collider of a damageable character: a trigger on the "HitTrigger" layer whose owner is
// the character's root object, which carries the IDamagable. Every hit query looks for these.
#pragma once

#include "View/Weapons/DamageHit.h"
#include "View/Weapons/IDamagable.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Weapons {

class HitTrigger : public engine::Component {
public:
    engine::GameObject* Owner() const { return owner.Get(); }
    engine::Collider* Collider() const { return collider.Get(); }
    void Setup() {}

    static void Describe(engine::TypeBuilder<HitTrigger>& t) {
        t.Name("HitTrigger").Field("owner", &HitTrigger::owner).Field("collider", &HitTrigger::collider);
    }

private:
    engine::Ref<engine::GameObject> owner;
    engine::Ref<engine::Collider> collider;
};

// The damageable owner behind `collider` when it is a hit trigger that `mask` may hurt: the
// collider's object is on the "HitTrigger" layer and carries a HitTrigger, the mask holds the layer
// of the trigger's owner, and the owner carries an IDamagable. Null for anything else; every hit
// query of the game accepts its victims through this one test.
IDamagable* ValidateHitTrigger(const engine::Collider& collider, HitMask mask);

} // namespace Quorvane::View::Weapons

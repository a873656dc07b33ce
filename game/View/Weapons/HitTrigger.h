// The hit collider of a damageable character: a trigger on the "HitTrigger" layer whose owner is
// the character's root object, which carries the IDamagable. Every hit query looks for these.
#pragma once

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

} // namespace Quorvane::View::Weapons

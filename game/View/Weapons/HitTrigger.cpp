/*
 * Turns a touched collider into the damageable it stands for, or null when the layer, the
 * HitTrigger component, the owner or the owner's side does not fit.
 */
#include "View/Weapons/HitTrigger.h"

namespace Quorvane::View::Weapons {

IDamagable* ValidateHitTrigger(const engine::Collider& collider, HitMask mask) {
    const engine::GameObject& object = collider.GetGameObject();
    if (object.Layer() != engine::Layers::NameToLayer("HitTrigger")) return nullptr;
    const HitTrigger* trigger = object.GetComponent<HitTrigger>();
    if (!trigger) return nullptr;
    const engine::GameObject* owner = trigger->Owner();
    // The side is read from the owner's layer, since the collider's own layer is already known to
    // be HitTrigger.
    if (!owner || !engine::Layers::Contains(mask, owner->Layer())) return nullptr;
    return owner->GetComponent<IDamagable>();
}

} // namespace Quorvane::View::Weapons

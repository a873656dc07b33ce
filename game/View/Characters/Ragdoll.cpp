/*
 * Hands the limbs to physics and takes them back, using poses recorded in Awake. Awake must
 * therefore run before the first Activate, while the limbs still stand as authored.
 */
#include "View/Characters/Ragdoll.h"

namespace Quorvane::View::Characters {

void Ragdoll::Awake() {
    limbsPoses.clear();
    for (const auto& body : rigidbodies) {
        if (!body) continue;
        const engine::Transform& limb = body->GetTransform();
        limbsPoses.push_back({body, limb.LocalPosition(), limb.LocalRotation()});
    }
}

void Ragdoll::Activate() {
    for (const auto& body : rigidbodies)
        if (body) body->isKinematic = false;
    for (const auto& collider : colliders)
        if (collider) collider->SetEnabled(true);
    // A running animator would go on writing the limb poses that physics now moves.
    if (animator) animator->SetEnabled(false);
    active = true;
}

// Call it after Activate, since kinematic bodies do not respond to impulses.
void Ragdoll::Impulse(const engine::Vec3& impulse) {
    for (const auto& body : rigidbodies)
        if (body) body->AddImpulse(impulse);
}

void Ragdoll::ResetRagdoll() {
    for (const auto& body : rigidbodies) {
        if (!body) continue;
        body->isKinematic = true;
        // A later fall starts from rest, not with the momentum of the last one.
        body->SetVelocity({});
        body->SetAngularVelocity({});
    }
    for (const auto& collider : colliders)
        if (collider) collider->SetEnabled(false);
    if (animator) animator->SetEnabled(true);
    // Poses are restored once the bodies are kinematic, so physics no longer pulls the limbs away
    // from them.
    for (const LimbPose& pose : limbsPoses) {
        if (!pose.body) continue;
        engine::Transform& limb = pose.body->GetTransform();
        limb.SetLocalPosition(pose.localPosition);
        limb.SetLocalRotation(pose.localRotation);
    }
    active = false;
}

} // namespace Quorvane::View::Characters

/*
 * Turns a character's motion, weapon changes and attacks into parameters, triggers and clip swaps
 * on an engine animator. The constructor builds a private override controller and keeps a snapshot
 * of its clip pairs. Each attack starts from that snapshot, swaps in one random swing and only
 * then fires the trigger. The calls that drive the animator do nothing once it is gone.
 */
#include "View/Characters/CharacterAnimation.h"

#include <cmath>

#include "engine/core/World.h"

namespace Quorvane::View::Characters {

namespace {
const std::int32_t kVelocity = engine::Animator::StringToHash("Velocity");
const std::int32_t kMoveX = engine::Animator::StringToHash("MoveX");
const std::int32_t kMoveZ = engine::Animator::StringToHash("MoveZ");
const std::int32_t kWeaponFormat = engine::Animator::StringToHash("WeaponFormat");
} // namespace

CharacterAnimation::CharacterAnimation(engine::Animator& animator_,
                                       std::vector<std::shared_ptr<const engine::AnimationClip>> meleeAttackClips_)
    : attackTrigger(engine::Animator::StringToHash("Attack")),
      changeWeaponTrigger(engine::Animator::StringToHash("ChangeWeapon")), animator(&animator_),
      meleeAttackClips(std::move(meleeAttackClips_)) {
    // The animator does not get this controller until PickMeleeClip hands it over, so a figure
    // without swing clips keeps the controller it came with.
    overrideController = std::make_shared<engine::AnimatorOverrideController>(animator_.Controller());
    if (const auto& current = animator_.OverrideController()) overrideController->ApplyOverrides(current->GetOverrides());
    clipsOverrides = overrideController->GetOverrides();
}

void CharacterAnimation::SetVelocity(const engine::Vec3& velocity) {
    if (!animator) return;
    // A figure turned to face world +x and moving at (5, 0, 0) gets Velocity 5, MoveX 0 and MoveZ
    // 1. Below the tiny length limit the direction is zero, which avoids dividing by zero.
    const engine::Vec3 local = animator->GetTransform().Rotation().Inverse() * velocity;
    const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    const engine::Vec3 dir = length > 0.00001f ? engine::Vec3{local.x / length, local.y / length, local.z / length}
                                               : engine::Vec3{};
    animator->SetFloat(kVelocity, std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z));
    animator->SetFloat(kMoveX, dir.x);
    animator->SetFloat(kMoveZ, dir.z);
}

void CharacterAnimation::SetWeaponFormat(Weapons::WeaponFormat weaponFormat) {
    if (!animator) return;
    animator->SetInteger(kWeaponFormat, static_cast<int>(weaponFormat));
    animator->SetTrigger(changeWeaponTrigger);
}

void CharacterAnimation::Attack() {
    if (!animator) return;
    PickMeleeClip();
    animator->SetTrigger(attackTrigger);
}

void CharacterAnimation::PickMeleeClip() {
    if (meleeAttackClips.empty()) return;
    // Edits a copy, so the snapshot keeps the overrides found at construction. The caller must
    // have checked the animator.
    std::vector<engine::AnimationClipOverride> pairs = clipsOverrides;
    const int pick = animator->GetWorld().Rng().Next(static_cast<int>(meleeAttackClips.size()));
    for (engine::AnimationClipOverride& pair : pairs) {
        if (pair.original && pair.original->name == kMeleeAttackClip) {
            pair.replacement = meleeAttackClips[static_cast<std::size_t>(pick)];
            break;
        }
    }
    overrideController->ApplyOverrides(pairs);
    animator->SetOverrideController(overrideController);
}

} // namespace Quorvane::View::Characters

// The figure's animation as the characters see it: locomotion parameters from a world velocity,
// the pose of the weapon kind, and attacks that pick a random melee swing each time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "View/Weapons/WeaponFormat.h"
#include "engine/animation/Animation.h"
#include "engine/math/Math.h"

namespace Quorvane::View::Characters {

class CharacterAnimation {
public:
    // The clip of the controller that the swing clips stand in for.
    static constexpr std::string_view kMeleeAttackClip = "AttackMelee";

    // Wraps the animator's current controller (and its overrides, if any) in a table of its own, so
    // swapping swings never touches a table other figures share.
    CharacterAnimation(engine::Animator& animator, std::vector<std::shared_ptr<const engine::AnimationClip>> meleeAttackClips);

    // "Velocity" is the world speed; "MoveX"/"MoveZ" the direction in the model's own frame, so a
    // figure that strafes plays its side steps.
    void SetVelocity(const engine::Vec3& velocity);
    void SetWeaponFormat(Weapons::WeaponFormat weaponFormat);
    void Attack();

    std::int32_t AttackTrigger() const { return attackTrigger; }
    std::int32_t ChangeWeaponTrigger() const { return changeWeaponTrigger; }
    engine::Animator* GetAnimator() const { return animator.Get(); }
    const std::vector<std::shared_ptr<const engine::AnimationClip>>& MeleeAttackClips() const { return meleeAttackClips; }
    const std::shared_ptr<engine::AnimatorOverrideController>& OverrideController() const { return overrideController; }

private:
    void PickMeleeClip();

    std::int32_t attackTrigger = 0;
    std::int32_t changeWeaponTrigger = 0;
    engine::Ref<engine::Animator> animator;
    std::vector<std::shared_ptr<const engine::AnimationClip>> meleeAttackClips;
    std::shared_ptr<engine::AnimatorOverrideController> overrideController;
    std::vector<engine::AnimationClipOverride> clipsOverrides;
};

} // namespace Quorvane::View::Characters

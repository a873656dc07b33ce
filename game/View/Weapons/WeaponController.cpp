/*
 * Decides for the weapon controllers whether an attack may start now and at whom, and normalizes
 * vectors without dividing by a length near zero.
 */
#include "View/Weapons/WeaponController.h"

#include "Utils/SceneExtensions.h"
#include "View/Characters/Character.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

Characters::Character* AttackTarget(const engine::Transform& owner, const CharacterList& enemies, float lastAttackTime,
                                    float attackDelay, float attackDistance) {
    if (enemies.empty()) return nullptr;
    if (owner.GetWorld().GameTime() - lastAttackTime < attackDelay) return nullptr;
    Characters::Character* target = Utils::SceneExtensions::GetClosest(owner, enemies).Get();
    if (!target) return nullptr;
    const engine::Vec3 offset = target->GetTransform().Position() - owner.Position();
    // Squares are compared to spare a root: at a range of 1.5, a squared distance of 2.25 passes
    // and 2.26 does not. Height counts too.
    if (offset.SqrLength() > attackDistance * attackDistance) return nullptr;
    return target;
}

engine::Vec3 NormalizedOrZero(const engine::Vec3& v) {
    const float length = v.Length();
    return length > 0.00001f ? v / length : engine::Vec3{};
}

} // namespace Quorvane::View::Weapons

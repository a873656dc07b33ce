// The per-frame attack logic of one held weapon, built by the character's attack controller for the
// weapon's class and rebuilt whenever the weapon changes.
#pragma once

#include <vector>

#include "View/Weapons/DamageHit.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace Quorvane::View::Characters {
class Character;
}

namespace Quorvane::View::Weapons {

// The candidate targets of an attacker. The list belongs to whoever tracks the characters (the
// enemies manager, the battle) and changes under the controllers as characters spawn and die; it
// must outlive every controller that reads it.
using CharacterList = std::vector<engine::Ref<Characters::Character>>;

class WeaponController {
public:
    virtual ~WeaponController() = default;
    virtual void Update() {}
    // Stops whatever the logic still has running (a volley in flight).
    virtual void Dispose() {}
};

// The gate every weapon controller runs at the start of its update: the nearest living entry of
// `enemies` when the weapon is ready (at least `attackDelay` seconds of game time since
// `lastAttackTime`) and that target is within `attackDistance` of the owner (a target exactly at
// the range counts); null otherwise. The target is chosen afresh for every attack.
Characters::Character* AttackTarget(const engine::Transform& owner, const CharacterList& enemies, float lastAttackTime,
                                    float attackDelay, float attackDistance);

// `v` scaled to length 1, or zero when its length is not above 0.00001.
engine::Vec3 NormalizedOrZero(const engine::Vec3& v);

} // namespace Quorvane::View::Weapons

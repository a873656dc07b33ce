// When a melee weapon swings, and what its swing hits: after the weapon's damage-check delay,
// every enemy-side hit trigger within reach of the wielder and inside the hit cone, wherever the
// wielder has moved or turned since the swing began.
#pragma once

#include <array>

#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/WeaponController.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Weapons {

class MeleeWeaponController final : public WeaponController {
public:
    // At most this many hit triggers are considered by one check; further ones are ignored.
    static constexpr int kMaxHits = 50;

    MeleeWeaponController(MeleeWeapon& weapon, engine::Transform& owner, HitMask hitMask, const CharacterList& enemies);

    // The swing decision, then the pending hit check, in the same frame.
    void Update() override;

    bool CheckPending() const { return checkHitsFlag; }

private:
    void CheckHits();

    engine::Ref<MeleeWeapon> weapon;
    engine::Ref<engine::Transform> owner;
    HitMask hitMask;
    const CharacterList* enemies;
    std::array<engine::Collider*, kMaxHits> hits{};
    float lastHitTime = 0.0f;
    float checkHitsDelay = 0.0f;
    bool checkHitsFlag = false;
};

} // namespace Quorvane::View::Weapons

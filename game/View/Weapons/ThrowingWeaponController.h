// When a throwing weapon throws: at the target's current position (moving targets are not led), in
// the wielder's facing frame. Disposing it cancels every volley it started.
#pragma once

#include "View/Weapons/ThrowingWeapon.h"
#include "View/Weapons/WeaponController.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View::Weapons {

class ThrowingWeaponController final : public WeaponController {
public:
    ThrowingWeaponController(ThrowingWeapon& weapon, engine::Transform& owner, HitMask hitMask, const CharacterList& enemies,
                             bool projectileDestinationMark);

    void Update() override;
    void Dispose() override { disposeCts.Cancel(); }

    bool ProjectileDestinationMark() const { return projectileDestinationMark; }

private:
    bool projectileDestinationMark;
    engine::Ref<ThrowingWeapon> weapon;
    engine::Ref<engine::Transform> owner;
    HitMask hitMask;
    const CharacterList* enemies;
    float lastThrowTime = 0.0f;
    engine::CancellationSource disposeCts;
};

} // namespace Quorvane::View::Weapons

/*
 * Asks the shared gate for a target on each update and starts a throw when it gets one.
 */
#include "View/Weapons/ThrowingWeaponController.h"

#include "View/Characters/Character.h"
#include "engine/core/World.h"

namespace Quorvane::View::Weapons {

ThrowingWeaponController::ThrowingWeaponController(ThrowingWeapon& weapon_, engine::Transform& owner_, HitMask hitMask_,
                                                   const CharacterList& enemies_, bool projectileDestinationMark_)
    : projectileDestinationMark(projectileDestinationMark_), weapon(&weapon_), owner(&owner_), hitMask(hitMask_),
      enemies(&enemies_) {}

void ThrowingWeaponController::Update() {
    ThrowingWeapon* held = weapon.Get();
    engine::Transform* self = owner.Get();
    if (!held || !self) return;
    Characters::Character* target = AttackTarget(*self, *enemies, lastThrowTime, held->ThrowDelay(), held->AttackDistance());
    if (!target) return;
    held->MakeThrow(target->GetTransform().Position(), self->Forward(), hitMask, projectileDestinationMark,
                    disposeCts.Token());
    // Stamped at the volley's start, so volleys can overlap: 12 points 0.2 s apart take 2.4 s,
    // longer than a throw delay of 2 s.
    lastThrowTime = self->GetWorld().GameTime();
}

} // namespace Quorvane::View::Weapons

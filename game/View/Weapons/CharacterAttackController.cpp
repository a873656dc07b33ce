/*
 * Holds one weapon logic object at a time and replaces it through RecreateWeaponController, which
 * the constructor, a weapon change and a change of the landing-mark setting all call. The
 * character is held through a reference that can become empty, so the code that uses it allows for
 * a missing one. Dispose ends the weapon logic, the aiming and the subscription, and the
 * destructor calls it too.
 */
#include "View/Weapons/CharacterAttackController.h"

#include <stdexcept>

#include "View/Characters/Character.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/PlayerCharacterAiming.h"
#include "View/Weapons/MeleeWeaponController.h"
#include "View/Weapons/ShootingWeaponController.h"
#include "View/Weapons/ThrowingWeaponController.h"

namespace Quorvane::View::Weapons {

CharacterAttackController::CharacterAttackController(Characters::Character& character_, const CharacterList& enemies_,
                                                     HitMask hitMask_)
    : character(&character_), enemies(&enemies_), hitMask(hitMask_) {
    // Building comes first in case it throws: the destructor does not run for a half-built object,
    // so a subscription made earlier would be left behind with a dangling pointer.
    RecreateWeaponController();
    character_.WeaponChanged.Subscribe(this, &CharacterAttackController::OnWeaponChanged);
}

CharacterAttackController::~CharacterAttackController() { Dispose(); }

bool CharacterAttackController::IsOwnerDead() const {
    const Characters::Character* owner = character.Get();
    return !owner || owner->IsDead();
}

void CharacterAttackController::Update() {
    if (aiming) aiming->Update();
    if (weaponController) weaponController->Update();
}

void CharacterAttackController::Dispose() {
    if (disposed) return;
    disposed = true;
    if (weaponController) weaponController->Dispose();
    if (aiming) aiming->Dispose();
    if (Characters::Character* owner = character.Get()) {
        owner->WeaponChanged.Unsubscribe(this, &CharacterAttackController::OnWeaponChanged);
    }
}

void CharacterAttackController::SetThrowingProjectilesMark(bool active) {
    throwingProjectilesMark = active;
    RecreateWeaponController();
}

void CharacterAttackController::ActivatePlayerAiming() {
    if (aiming || disposed) return;
    // The cast gives null both for a missing character and for one that is no player, so aiming
    // stays empty.
    if (auto* player = dynamic_cast<Characters::PlayerCharacter*>(character.Get())) {
        aiming = std::make_unique<Characters::PlayerCharacterAiming>(*player, *enemies);
    }
}

void CharacterAttackController::OnWeaponChanged() { RecreateWeaponController(); }

void CharacterAttackController::RecreateWeaponController() {
    if (weaponController) weaponController->Dispose();
    // Cleared before anything below can return or throw, so Update does not tick logic that was
    // already disposed.
    weaponController.reset();
    Characters::Character* owner = character.Get();
    Weapon* weapon = owner ? owner->CurrentWeapon() : nullptr;
    if (!weapon) return;
    engine::Transform& transform = owner->GetTransform();
    if (auto* gun = dynamic_cast<ShootingWeapon*>(weapon)) {
        weaponController = std::make_unique<ShootingWeaponController>(*gun, transform, hitMask, *enemies);
    } else if (auto* melee = dynamic_cast<MeleeWeapon*>(weapon)) {
        weaponController = std::make_unique<MeleeWeaponController>(*melee, transform, hitMask, *enemies);
    } else if (auto* thrower = dynamic_cast<ThrowingWeapon*>(weapon)) {
        // This branch alone reads the mark; with other weapons it is just kept for the next
        // thrower.
        weaponController =
            std::make_unique<ThrowingWeaponController>(*thrower, transform, hitMask, *enemies, throwingProjectilesMark);
    } else {
        throw std::invalid_argument("a weapon must be a shooting, melee or throwing weapon");
    }
}

} // namespace Quorvane::View::Weapons

// A character's automatic attacking during a battle: it builds the logic for the weapon the
// character holds (by the weapon's class) and rebuilds it whenever the weapon changes. A fighting
// character owns one (Character::Arm) and ticks it in its attack turn every frame.
//
// The player's controller also carries the player's aiming (turning toward the nearest enemy in
// range): Update runs it before the weapon logic, Dispose after it.
#pragma once

#include <memory>

#include "View/Weapons/WeaponController.h"

namespace Quorvane::View::Characters {
class PlayerCharacterAiming;
}

namespace Quorvane::View::Weapons {

class CharacterAttackController {
public:
    // `enemies` must outlive the controller (see CharacterList).
    CharacterAttackController(Characters::Character& character, const CharacterList& enemies, HitMask hitMask);
    ~CharacterAttackController();
    CharacterAttackController(const CharacterAttackController&) = delete;
    CharacterAttackController& operator=(const CharacterAttackController&) = delete;

    Characters::Character* GetCharacter() const { return character.Get(); }
    HitMask GetHitMask() const { return hitMask; }
    // The logic of the current weapon; null without a weapon.
    WeaponController* GetWeaponController() const { return weaponController.get(); }
    bool ThrowingProjectilesMark() const { return throwingProjectilesMark; }

    // True once the character is dead (or gone).
    bool IsOwnerDead() const;
    void Update();
    // Stops the weapon logic and stops listening to weapon changes. Safe to call twice.
    void Dispose();
    bool IsDisposed() const { return disposed; }
    // Whether thrown projectiles show landing marks (the enemies' do); rebuilds the logic.
    void SetThrowingProjectilesMark(bool active);
    // Makes the player aim at the nearest enemy in reach from now on; does nothing for any other
    // character, or a second time.
    void ActivatePlayerAiming();
    // Null until ActivatePlayerAiming on the player's controller.
    Characters::PlayerCharacterAiming* Aiming() const { return aiming.get(); }

private:
    void RecreateWeaponController();
    void OnWeaponChanged();

    engine::Ref<Characters::Character> character;
    const CharacterList* enemies;
    HitMask hitMask;
    bool throwingProjectilesMark = false;
    bool disposed = false;
    std::unique_ptr<WeaponController> weaponController;
    std::unique_ptr<Characters::PlayerCharacterAiming> aiming;
};

} // namespace Quorvane::View::Weapons

// The player's aim in battle: the body turns toward the nearest enemy within the weapon's reach,
// horizontally, while it keeps walking where the joystick points; with nobody in reach (or no
// weapon) it turns with its walk again. The player's attack controller owns it and runs it each
// frame before the weapon logic, so the automatic attacks face their target.
#pragma once

#include "View/Weapons/WeaponController.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Characters {

class PlayerCharacter;

class PlayerCharacterAiming {
public:
    // `targets` is the battle's live enemy list; it must outlive the aiming.
    PlayerCharacterAiming(PlayerCharacter& character, const Weapons::CharacterList& targets);

    PlayerCharacter* GetCharacter() const { return character.Get(); }
    const Weapons::CharacterList& Targets() const { return *targets; }

    void Update();
    // Gives the body back to the walking direction.
    void Dispose();

private:
    void SetFreeLook() const;

    engine::Ref<PlayerCharacter> character;
    const Weapons::CharacterList* targets;
};

} // namespace Quorvane::View::Characters

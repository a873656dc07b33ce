// Equips the player's picked weapon, and steps through all weapons on the debug keys.
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace Quorvane::View::Characters {
class PlayerCharacter;
}

namespace Quorvane::Client::Controllers {

class WeaponPicker {
public:
    explicit WeaponPicker(View::Characters::PlayerCharacter& player);
    WeaponPicker(const WeaponPicker&) = delete;
    WeaponPicker& operator=(const WeaponPicker&) = delete;

    // Saves weaponId as the picked weapon and mounts it on the player.
    void Pick(const std::string& weaponId);
    void NextWeapon();
    void PreviousWeapon();
    // Reads the weapon debug keys; called each frame by the prepare state.
    void Update();

private:
    engine::Ref<View::Characters::PlayerCharacter> player;
};

} // namespace Quorvane::Client::Controllers

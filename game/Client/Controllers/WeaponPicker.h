// Equips the player's picked weapon, and steps through all weapons on the debug keys.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class PlayerCharacterService;
}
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
    // The next configured weapon, owned or not, wrapping to the first (also from a picked id that
    // names no weapon).
    void NextWeapon();
    // The previous one, wrapping to the last (also from a picked id that names no weapon).
    void PreviousWeapon();
    // Reads the weapon debug keys; called each frame by the prepare state.
    void Update();

    static void Injections(engine::InjectionList<WeaponPicker>& l);

private:
    void UpdateKeyboardInput();
    // Mounts the weapon of the saved picked id; nothing when no weapon carries it.
    void SetPickedWeapon();
    // Position of the first configured weapon with that id, or -1.
    int GetWeaponIndex(const std::string& id) const;
    void PickAt(int index);

    const Configuration::GameConfig* config = nullptr;
    Model::RootModel* model = nullptr;
    Service::PlayerCharacterService* playerCharacterService = nullptr;
    engine::Ref<View::Characters::PlayerCharacter> player;
};

} // namespace Quorvane::Client::Controllers

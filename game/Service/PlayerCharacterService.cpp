/*
 * Each method changes the player character's part of the tree first and saves second, so handlers
 * of Saved see the new value.
 */
#include "Service/PlayerCharacterService.h"

#include "Model/RootModel.h"

namespace Quorvane::Service {

void PlayerCharacterService::SetPickedWeaponId(const std::string& id) {
    MainModel().PlayerCharacter().SetPickedWeaponId(id);
    MainModel().Save();
}

void PlayerCharacterService::AddBoughtWeapon(const std::string& weaponId) {
    MainModel().PlayerCharacter().GetBoughtWeapons().push_back(weaponId);
    MainModel().Save();
}

} // namespace Quorvane::Service

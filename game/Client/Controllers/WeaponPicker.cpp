// Picking, mounting and stepping through weapons come with the hub's shops.
#include "Client/Controllers/WeaponPicker.h"

#include "View/Characters/PlayerCharacter.h"

namespace Quorvane::Client::Controllers {

WeaponPicker::WeaponPicker(View::Characters::PlayerCharacter& player) : player(&player) {}

void WeaponPicker::Pick(const std::string& /*weaponId*/) {}

void WeaponPicker::NextWeapon() {}

void WeaponPicker::PreviousWeapon() {}

void WeaponPicker::Update() {}

} // namespace Quorvane::Client::Controllers

// Applying and raising the upgrade levels comes with the hub's shops.
#include "Client/Controllers/UpgradeController.h"

#include "View/Characters/PlayerCharacter.h"

namespace Quorvane::Client::Controllers {

UpgradeController::UpgradeController(View::Characters::PlayerCharacter& player) : player(&player) {}

void UpgradeController::UpgradeHealth() {}

void UpgradeController::UpgradeMovementSpeed() {}

void UpgradeController::UpgradeWeapon(const std::string& /*weaponId*/) {}

} // namespace Quorvane::Client::Controllers

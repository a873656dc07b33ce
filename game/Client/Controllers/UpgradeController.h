// Turns the saved upgrade levels into the player's numbers (maximum health, movement speed, the
// held weapon's damage and delay) and raises levels that the merchants have been paid for.
#pragma once

#include <string>

#include "engine/core/Object.h"

namespace Quorvane::View::Characters {
class PlayerCharacter;
}

namespace Quorvane::Client::Controllers {

class UpgradeController {
public:
    explicit UpgradeController(View::Characters::PlayerCharacter& player);
    UpgradeController(const UpgradeController&) = delete;
    UpgradeController& operator=(const UpgradeController&) = delete;

    // Each is called once the price has been paid.
    void UpgradeHealth();
    void UpgradeMovementSpeed();
    void UpgradeWeapon(const std::string& weaponId);

private:
    engine::Ref<View::Characters::PlayerCharacter> player;
};

} // namespace Quorvane::Client::Controllers

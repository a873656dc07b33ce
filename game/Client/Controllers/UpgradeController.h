// Turns the saved upgrade levels into the player's numbers (maximum health, movement speed, the
// held weapon's damage and delay) and raises levels that the merchants have been paid for.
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
class UpgradeService;
}
namespace Quorvane::View::Characters {
class PlayerCharacter;
}

namespace Quorvane::Client::Controllers {

class UpgradeController {
public:
    // Applies every saved level to the player at once, and the weapon levels again to every weapon
    // mounted later.
    explicit UpgradeController(View::Characters::PlayerCharacter& player);
    ~UpgradeController();
    UpgradeController(const UpgradeController&) = delete;
    UpgradeController& operator=(const UpgradeController&) = delete;

    // Each is called once the price has been paid; a level already at the end of its list stays,
    // and the player's numbers are applied again either way.
    void UpgradeHealth();
    void UpgradeMovementSpeed();
    void UpgradeWeapon(const std::string& weaponId);

    static void Injections(engine::InjectionList<UpgradeController>& l);

private:
    void OverrideCharacterStats();
    // The held weapon gets the figures of the picked weapon's saved level (level 0, stored, when it
    // has none).
    void OverrideWeaponStats();

    Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    Service::UpgradeService* upgradeService = nullptr;
    engine::Ref<View::Characters::PlayerCharacter> player;
};

} // namespace Quorvane::Client::Controllers

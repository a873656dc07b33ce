// Runs the hub's two merchants while the hub is played: their zones open and close the shops, and
// the shops' buttons become checked, paid purchases that are passed on as requests.
#pragma once

#include <string>

#include "engine/core/Event.h"

namespace Quorvane::UI {
class PrepareScreen;
}
namespace Quorvane::View::Environment {
class EnvironmentView;
}

namespace Quorvane::Client::Controllers {

class MerchantsController {
public:
    MerchantsController(View::Environment::EnvironmentView& environment, UI::PrepareScreen& screen);
    MerchantsController(const MerchantsController&) = delete;
    MerchantsController& operator=(const MerchantsController&) = delete;

    // Closes the weapons shop and drops every subscription made on construction.
    void Dispose();

    // Equip this weapon.
    engine::Event<const std::string&> PickWeaponRequest;
    // Raise this weapon's level; already paid.
    engine::Event<const std::string&> UpgradeWeaponRequest;
    // Raise the health or the movement-speed level; already paid.
    engine::Event<> UpgradePlayerHealthRequest;
    engine::Event<> UpgradePlayerSpeedRequest;

private:
    View::Environment::EnvironmentView& environment;
    UI::PrepareScreen& screen;
};

} // namespace Quorvane::Client::Controllers

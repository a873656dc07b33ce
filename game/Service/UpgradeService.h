// Upgrade levels of the player and of the weapons. The callers pay first and keep the levels within
// the configured lists; this service records what it is told and saves.
#pragma once

#include <string>

#include "Service/BaseService.h"

namespace Quorvane::Service {

class UpgradeService final : public BaseService {
public:
    explicit UpgradeService(Model::RootModel& mainModel) : BaseService(mainModel) {}

    void IncrementHealthLevel();
    void IncrementMovementSpeedLevel();
    // The weapon's stored level + 1, or 1 when it has no entry.
    void IncrementWeaponUpgradeLevel(const std::string& weaponId);
    // Sets the weapon's level to 0, creating or overwriting its entry.
    void CreateWeaponUpgradeData(const std::string& weaponId);
};

} // namespace Quorvane::Service

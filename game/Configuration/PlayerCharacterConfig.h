// The player's upgrade tables: entry i of a list is upgrade level i.
#pragma once

#include <vector>

#include "Configuration/UpgradeConfig.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class PlayerCharacterConfig {
public:
    // Value: the player's maximum health at that level.
    const std::vector<UpgradeConfig<float>>& HealthLevels() const { return healthLevels; }
    // Value: the player's movement speed at that level.
    const std::vector<UpgradeConfig<float>>& MovementSpeedLevels() const { return movementSpeedLevels; }

    static void Describe(engine::TypeBuilder<PlayerCharacterConfig>& t);

private:
    std::vector<UpgradeConfig<float>> healthLevels;
    std::vector<UpgradeConfig<float>> movementSpeedLevels;
};

} // namespace Quorvane::Configuration

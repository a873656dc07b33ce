// The player's own upgrade levels: 0-based indices into the upgrade lists of the player configuration.
#pragma once

#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class PlayerCharacterUpgradeData {
public:
    int HealthLevel() const { return healthLevel; }
    int MovementSpeedLevel() const { return movementSpeedLevel; }
    // For the services (and for clamping a loaded level to the configuration).
    void SetHealthLevel(int level) { healthLevel = level; }
    void SetMovementSpeedLevel(int level) { movementSpeedLevel = level; }

    static void Describe(engine::TypeBuilder<PlayerCharacterUpgradeData>& t) {
        t.Name("PlayerCharacterUpgradeData")
            .Field("healthLevel", &PlayerCharacterUpgradeData::healthLevel)
            .Field("movementSpeedLevel", &PlayerCharacterUpgradeData::movementSpeedLevel);
    }

private:
    int healthLevel = 0;
    int movementSpeedLevel = 0;
};

} // namespace Quorvane::Model

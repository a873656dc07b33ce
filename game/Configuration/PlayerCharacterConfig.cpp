#include "Configuration/PlayerCharacterConfig.h"

#include "Configuration/ConfigLimits.h"

namespace Quorvane::Configuration {

void PlayerCharacterConfig::Describe(engine::TypeBuilder<PlayerCharacterConfig>& t) {
    t.Name("PlayerCharacterConfig")
        .Field("healthLevels", &PlayerCharacterConfig::healthLevels)
        .Field("movementSpeedLevels", &PlayerCharacterConfig::movementSpeedLevels)
        .Validate([](const PlayerCharacterConfig& config, engine::ReadContext& ctx) {
            // Entry 0 is the value before any purchase; without it the player has no health or speed.
            if (config.HealthLevels().empty()) Limits::Reject(ctx, {"healthLevels"}, "needs at least one level");
            if (config.MovementSpeedLevels().empty()) Limits::Reject(ctx, {"movementSpeedLevels"}, "needs at least one level");
        });
}

} // namespace Quorvane::Configuration

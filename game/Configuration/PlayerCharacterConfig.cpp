#include "Configuration/PlayerCharacterConfig.h"

#include "Configuration/ConfigLimits.h"

#include <cmath>

namespace Quorvane::Configuration {

void PlayerCharacterConfig::Describe(engine::TypeBuilder<PlayerCharacterConfig>& t) {
    t.Name("PlayerCharacterConfig")
        .Field("healthLevels", &PlayerCharacterConfig::healthLevels)
        .Field("movementSpeedLevels", &PlayerCharacterConfig::movementSpeedLevels)
        .Validate([](const PlayerCharacterConfig& config, engine::ReadContext& ctx) {
            // Entry 0 is the value before any purchase; without it the player has no health or speed.
            if (config.HealthLevels().empty()) Limits::Reject(ctx, {"healthLevels"}, "needs at least one level");
            if (config.MovementSpeedLevels().empty()) Limits::Reject(ctx, {"movementSpeedLevels"}, "needs at least one level");
            // A player with no health left dies on the first hit, or is dead before it.
            const auto& health = config.HealthLevels();
            for (std::size_t i = 0; i < health.size(); ++i) {
                const float value = health[i].Value();
                if (!(value > 0.0f) || !std::isfinite(value)) {
                    Limits::Reject(ctx, {"healthLevels", Limits::Index(i), "value"},
                                   "a maximum health must be a positive number, found " + Limits::Number(value));
                }
            }
        });
}

} // namespace Quorvane::Configuration

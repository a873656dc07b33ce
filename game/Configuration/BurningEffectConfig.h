// Settings of the burning effect: damage per tick, seconds between ticks, how long a burn lasts
// after its last refresh, and the fire visual (may be empty). All zero or empty when made new.
#pragma once

#include "View/Pool/Vfx.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class BurningEffectConfig {
public:
    float Damage() const { return damage; }
    float DamageDelay() const { return damageDelay; }
    float Duration() const { return duration; }
    const engine::Prefab<View::Pool::Vfx>& Vfx() const { return vfx; }

    static void Describe(engine::TypeBuilder<BurningEffectConfig>& t) {
        t.Name("BurningEffectConfig")
            .Field("damage", &BurningEffectConfig::damage)
            .Field("damageDelay", &BurningEffectConfig::damageDelay)
            .Field("duration", &BurningEffectConfig::duration)
            .Field("vfx", &BurningEffectConfig::vfx);
    }

private:
    float damage = 0.0f;
    float damageDelay = 0.0f;
    float duration = 0.0f;
    engine::Prefab<View::Pool::Vfx> vfx;
};

} // namespace Quorvane::Configuration

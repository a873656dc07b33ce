// Burning: damage every few seconds for a while, with a fire visual that follows the target.
#pragma once

#include <memory>

#include "View/Effects/Effect.h"
#include "View/Effects/EffectConfig.h"
#include "View/Pool/Vfx.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Effects {

class BurningEffect : public Effect {
public:
    // The authored settings of a burn. The same record is the configuration's burn for the debug
    // key (Configuration::BurningEffectConfig), so both read the same fields. All zero or empty
    // when made new.
    class Config : public EffectConfig {
    public:
        float Damage() const { return damage; }
        float DamageDelay() const { return damageDelay; }
        float Duration() const { return duration; }
        const engine::Prefab<Pool::Vfx>& Vfx() const { return vfx; }

        EffectType Type() const override { return EffectType::Burning; }
        std::unique_ptr<Effect> Create(IEffectTarget& target) const override;

        static void Describe(engine::TypeBuilder<Config>& t) {
            t.Name("BurningEffectConfig")
                .Field("damage", &Config::damage)
                .Field("damageDelay", &Config::damageDelay)
                .Field("duration", &Config::duration)
                .Field("vfx", &Config::vfx);
        }

    private:
        float damage = 0.0f;
        float damageDelay = 0.0f;
        float duration = 0.0f;
        engine::Prefab<Pool::Vfx> vfx;
    };

    // Keeps its own copy of the settings (a few numbers and a template reference): the hit or
    // weapon that brought them may be gone long before the burn ends.
    BurningEffect(IEffectTarget& target, const Config& config);

    const Config& GetConfig() const { return config; }
    float InitTime() const { return initTime; }
    float LastDamageTime() const { return lastDamageTime; }
    Pool::Vfx* Visual() const { return vfx.Get(); }

    // A refresh restarts the duration; the tick rhythm goes on as it was.
    void Reset() override;
    void Init() override;
    void Dispose() override;
    void Update() override;

private:
    float Now() const;

    const Config config;
    float initTime = 0.0f;
    float lastDamageTime = 0.0f;
    engine::Ref<Pool::Vfx> vfx;
};

} // namespace Quorvane::View::Effects

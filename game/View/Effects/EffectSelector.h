// The authored choice of a status effect: a kind and that kind's settings, kept polymorphically in
// the content (the kind plus its own fields). Embedded in weapons and damage areas.
#pragma once

#include <map>
#include <memory>

#include "View/Effects/EffectConfig.h"

namespace Quorvane::View::Effects {

class EffectSelector {
public:
    EffectType Kind() const { return effect; }
    // The settings of the chosen kind, or empty.
    const std::shared_ptr<const EffectConfig>& Effect() const { return effectConfig; }

private:
    EffectType effect = EffectType::None;
    std::shared_ptr<const EffectConfig> effectConfig;
    std::map<EffectType, std::shared_ptr<const EffectConfig>> effectsConfigsCache;
};

} // namespace Quorvane::View::Effects

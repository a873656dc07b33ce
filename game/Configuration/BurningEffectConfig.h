// The configuration's burn for the debug key that sets the player alight. It is the burning
// effect's own settings record, so the key's burn and a weapon's burn read the same fields
// (damage, damageDelay, duration, vfx) and make the same effect. The configuration owns it by value;
// a caller that hands it to AddEffect shares the configuration's lifetime with an aliasing pointer,
// std::shared_ptr<const View::Effects::EffectConfig>(config, &config->PlayerBurnConfig()).
#pragma once

#include "View/Effects/BurningEffect.h"

namespace Quorvane::Configuration {

using BurningEffectConfig = View::Effects::BurningEffect::Config;

} // namespace Quorvane::Configuration

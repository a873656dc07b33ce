// The configuration's burn for the debug key that sets the player alight. It is the burning
// effect's own settings record, so the key's burn and a weapon's burn read the same fields
// (damage, damageDelay, duration, vfx) and make the same effect.
#pragma once

#include "View/Effects/BurningEffect.h"

namespace Quorvane::Configuration {

using BurningEffectConfig = View::Effects::BurningEffect::Config;

} // namespace Quorvane::Configuration

// One hit, as every source of harm hands it to what it hurts. A field a source does not set stays
// zero, false or empty.
#pragma once

#include <memory>

#include "View/Weapons/WeaponFormat.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace Quorvane::View::Effects {
class EffectConfig;
}

namespace Quorvane::View::Weapons {

// The layers of the owners a hit may touch ("Enemy" for the player's attacks, "Player" for the
// enemies').
using HitMask = engine::LayerMask;

struct DamageHit {
    float Damage = 0.0f; // receivers treat a negative value as 0
    engine::Vec3 DieImpulse;
    engine::Vec3 HitImpulse;
    engine::Quat HitRotation;
    engine::Vec3 HitPosition;
    bool IsStucking = false;
    engine::Prefab<engine::GameObject> StuckingPrefab;
    std::shared_ptr<const Effects::EffectConfig> Effect;
    Weapons::WeaponFormat WeaponFormat = WeaponFormat::None;
};

} // namespace Quorvane::View::Weapons

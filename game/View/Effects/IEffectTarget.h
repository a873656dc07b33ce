// What status effects act on: the player and the enemies.
#pragma once

#include <memory>

#include "View/Weapons/DamageHit.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Effects {

class EffectConfig;

class IEffectTarget {
public:
    virtual ~IEffectTarget() = default;
    virtual engine::Transform& Transform() const = 0;
    virtual void Damage(const Weapons::DamageHit& hit) = 0;
    virtual void AddEffect(const std::shared_ptr<const EffectConfig>& effect) = 0;
};

} // namespace Quorvane::View::Effects

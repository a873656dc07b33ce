// Everything that takes damage: the player and the enemies.
#pragma once

#include "View/Weapons/DamageHit.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Weapons {

class IDamagable {
public:
    virtual ~IDamagable() = default;
    // Raised once per death, at the end of the death handling.
    virtual engine::Event<IDamagable&>& OnDead() = 0;
    // A dead receiver ignores the hit.
    virtual void Damage(const DamageHit& hit) = 0;
    // Starts removing the dead body's view; runs on by itself.
    virtual void DisposeView() = 0;
    virtual int MaxHp() const = 0;
    virtual int Hp() const = 0;
    virtual bool IsDead() const = 0;
    virtual engine::Transform& Transform() const = 0;
};

} // namespace Quorvane::View::Weapons

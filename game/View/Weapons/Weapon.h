// Base of the weapons a character holds on its skin: the range it attacks within, its kind (which
// picks the mount and the attack animation), the status effect its hits carry and the attack event
// the holder plays its animation on. What an attack does is the derived weapon's; when it happens
// is decided by the weapon controller that the character's attack controller builds for it.
#pragma once

#include <memory>

#include "View/Effects/EffectSelector.h"
#include "View/Weapons/WeaponFormat.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {

class Weapon : public engine::Component {
public:
    WeaponFormat Format() const { return format; }
    // Units; a target exactly this far away is attacked.
    float AttackDistance() const { return attackDistance; }
    // The status effect of this weapon's hits, or empty.
    const std::shared_ptr<const Effects::EffectConfig>& Effect() const { return effectSelector.Effect(); }

    // Upgrades put the level's damage and attack delay in place of the authored ones.
    virtual void OverrideStats(const WeaponStats& stats) = 0;

    // Raised at the start of every attack; the holder plays its attack animation.
    engine::Event<> Attacked;

    static void Describe(engine::TypeBuilder<Weapon>& t) {
        t.Name("Weapon")
            .Field("format", &Weapon::format)
            .Field("attackDistance", &Weapon::attackDistance)
            .Field("effectSelector", &Weapon::effectSelector);
    }

protected:
    Weapon() = default;
    void OnAttacked() { Attacked.Raise(); }

    Effects::EffectSelector effectSelector;

private:
    WeaponFormat format = WeaponFormat::Melee;
    float attackDistance = 1.5f;
};

} // namespace Quorvane::View::Weapons

// Base of the weapons a character holds. The attack logic comes with the combat code.
#pragma once

#include "View/Weapons/WeaponFormat.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {

class Weapon : public engine::Component {
public:
    WeaponFormat Format() const { return format; }
    float AttackRange() const { return attackRange; }

    // Raised at the start of every attack; the holder plays its attack animation.
    engine::Event<> Attacked;

    static void Describe(engine::TypeBuilder<Weapon>& t) {
        t.Name("Weapon").Field("format", &Weapon::format).Field("attackRange", &Weapon::attackRange);
    }

private:
    WeaponFormat format = WeaponFormat::Melee;
    float attackRange = 1.5f;
};

} // namespace Quorvane::View::Weapons

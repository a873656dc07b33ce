// Base of the weapons a character holds. The attack logic comes with the combat code.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Weapons {

enum class WeaponFormat : int { None = 0, Melee = 1, Throwing = 2, Stave = 3, Bow = 4 };

class Weapon : public engine::Component {
public:
    WeaponFormat Format() const { return format; }
    float AttackRange() const { return attackRange; }

    static void Describe(engine::TypeBuilder<Weapon>& t) {
        t.Name("Weapon").Field("format", &Weapon::format).Field("attackRange", &Weapon::attackRange);
    }

private:
    WeaponFormat format = WeaponFormat::Melee;
    float attackRange = 1.5f;
};

} // namespace Quorvane::View::Weapons

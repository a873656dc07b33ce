// The common base of the player and the enemies: a body that holds a weapon.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "View/Weapons/Weapon.h"

namespace Quorvane::View::Characters {

class Character : public engine::Component {
public:
    // Replaces the held weapon with an instance of the template under the weapon mount.
    void SetWeapon(const engine::Prefab<Weapons::Weapon>& weaponTemplate);
    Weapons::Weapon* CurrentWeapon() const { return weapon.Get(); }
    engine::Transform* WeaponRoot() const { return weaponRoot.Get(); }
    virtual bool IsDead() const { return false; }

    // Raised at the end of every SetWeapon, once the new weapon is mounted.
    engine::Event<> WeaponChanged;

    static void Describe(engine::TypeBuilder<Character>& t) {
        t.Name("Character").Field("weaponRoot", &Character::weaponRoot);
    }

private:
    engine::Ref<engine::Transform> weaponRoot;
    engine::Ref<Weapons::Weapon> weapon;
};

} // namespace Quorvane::View::Characters

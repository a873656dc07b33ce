#include "View/Characters/Character.h"

#include "engine/core/World.h"

namespace Quorvane::View::Characters {

void Character::SetWeapon(const engine::Prefab<Weapons::Weapon>& weaponTemplate) {
    engine::World& world = GetWorld();
    if (weapon) world.Destroy(weapon->GetGameObject());
    weapon.Reset();
    if (!weaponTemplate) return;
    engine::Transform* mount = weaponRoot ? weaponRoot.Get() : &GetTransform();
    engine::GameObject& instance = world.Instantiate(*weaponTemplate.root, mount);
    weapon = engine::Ref<Weapons::Weapon>(instance.GetComponent<Weapons::Weapon>());
}

} // namespace Quorvane::View::Characters

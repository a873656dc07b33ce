// Weapon kinds. The number is also the animation parameter "WeaponFormat" and picks the mount on
// the skin.
#pragma once

namespace Quorvane::View::Weapons {

enum class WeaponFormat : int { None = 0, Melee = 1, Throwing = 2, Stave = 3, Bow = 4 };

// What upgrades put in place of a weapon's authored damage and attack delay.
struct WeaponStats {
    float AttackDamage = 0.0f;
    float AttackDelay = 0.0f; // seconds
};

} // namespace Quorvane::View::Weapons

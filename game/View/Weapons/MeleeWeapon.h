// A sword, a club: hits every enemy-side hit trigger in front of its wielder within reach, a short
// moment after the swing starts (the check is the controller's), and shows its trail meanwhile.
#pragma once

#include <optional>

#include "View/Weapons/Weapon.h"

namespace Quorvane::View::Weapons {

class MeleeWeapon : public Weapon {
public:
    float Damage() const { return damageOverride.value_or(damage); }
    // Degrees: half the width of the hit cone around the wielder's forward vector.
    float HitAngle() const { return hitAngle; }
    // Seconds between swings.
    float HitDelay() const { return hitDelayOverride.value_or(hitDelay); }
    float HitImpulse() const { return hitImpulse; }
    // Seconds from the start of a swing to its hit check.
    float DamageCheckDelay() const { return damageCheckDelay; }
    float DieImpulse() const { return dieImpulse; }
    engine::GameObject* Trail() const { return trail.Get(); }

    // Starts a swing: the attack event, then the trail shown for a while after a delay. Quick
    // successive swings overlap their trail showings; none is cancelled.
    void Attack();
    void OverrideStats(const WeaponStats& stats) override;

    static void Describe(engine::TypeBuilder<MeleeWeapon>& t) {
        t.Name("MeleeWeapon")
            .Base<Weapon>()
            .Field("damage", &MeleeWeapon::damage)
            .Field("hitAngle", &MeleeWeapon::hitAngle)
            .Field("hitDelay", &MeleeWeapon::hitDelay)
            .Field("hitImpulse", &MeleeWeapon::hitImpulse)
            .Field("damageCheckDelay", &MeleeWeapon::damageCheckDelay)
            .Field("dieImpulse", &MeleeWeapon::dieImpulse)
            .Field("trailDelay", &MeleeWeapon::trailDelay)
            .Field("trailDuration", &MeleeWeapon::trailDuration)
            .Field("trail", &MeleeWeapon::trail);
    }

private:
    float damage = 10.0f;
    float hitAngle = 60.0f;
    float hitDelay = 1.0f;
    float hitImpulse = 0.0f;
    float damageCheckDelay = 0.3f;
    float dieImpulse = 0.0f;
    float trailDelay = 0.0f;
    float trailDuration = 0.3f;
    engine::Ref<engine::GameObject> trail;
    std::optional<float> damageOverride;
    std::optional<float> hitDelayOverride;
};

// Seconds as the whole milliseconds of a wait, rounded to nearest with halves to even.
int RoundedMilliseconds(float seconds);
// Seconds as the whole milliseconds of a wait, truncated toward zero.
int TruncatedMilliseconds(float seconds);

} // namespace Quorvane::View::Weapons

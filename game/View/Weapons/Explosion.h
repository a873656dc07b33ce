// One blast: every damageable of the mask's side with a hit trigger inside the sphere is hit once
// per trigger (a figure with two triggers inside is hit twice), harder the nearer it is, and
// pushed away from the centre and upward.
#pragma once

#include <functional>

#include "View/Weapons/DamageHit.h"
#include "Utils/Curve.h"
#include "engine/math/Math.h"

namespace Quorvane::View::Weapons {

class Explosion {
public:
    // Hit triggers the first query has room for, on the stack; a blast that fills it asks again
    // with room for twice as many, until every trigger in the sphere has been found.
    static constexpr int kFirstQueryTriggers = 64;

    // The power at distance / radius (0 at the centre, 1 at the rim) scales the damage and both
    // impulses. A curve without keys means full power everywhere.
    static void Create(const engine::Vec3& position, float radius, float damage, float dieImpulse, float damageImpulse,
                       HitMask hitMask, const Utils::Curve& powerCurve);
    // The same with any power function; an empty one means ConstantPowerCurve.
    static void Create(const engine::Vec3& position, float radius, float damage, float dieImpulse, float damageImpulse,
                       HitMask hitMask, const std::function<float(float)>& powerCurve);

    static float ConstantPowerCurve(float) { return 1.0f; }
};

} // namespace Quorvane::View::Weapons

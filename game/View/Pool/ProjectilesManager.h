// Hands out pooled projectiles. Each template comes back as its own projectile class (a shot
// arrow, a thrown axe); the pool holds them all by their component base.
#pragma once

#include <concepts>

#include "View/Pool/PoolManager.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

class ProjectilesManager : public PoolManager<ProjectilesManager, engine::Component> {
public:
    // An instance of the template at `position`; a reused one keeps its rotation. The caller sets
    // the rotation and calls the projectile's Setup, which resets its flight.
    template <typename P>
        requires std::derived_from<P, engine::Component> && std::derived_from<P, IPoolTarget>
    P& CreateProjectile(const P& prefab, const engine::Vec3& position) {
        return dynamic_cast<P&>(GetPool().Create(prefab, position));
    }

    static void Describe(engine::TypeBuilder<ProjectilesManager>& t) { t.Name("ProjectilesManager"); }
};

} // namespace Quorvane::View::Pool

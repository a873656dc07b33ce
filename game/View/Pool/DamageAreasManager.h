// Hands out pooled damage areas (what a thrown weapon leaves where it lands).
#pragma once

#include <concepts>

#include "View/Pool/PoolManager.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

class DamageAreasManager : public PoolManager<DamageAreasManager, engine::Component> {
public:
    // An instance of the template moved to `position`; a reused one keeps its rotation. The caller
    // sets the mask and the start time.
    template <typename A>
        requires std::derived_from<A, engine::Component> && std::derived_from<A, IPoolTarget>
    A& Create(const A& prefab, const engine::Vec3& position) {
        auto& area = dynamic_cast<A&>(GetPool().Create(prefab));
        area.GetTransform().SetPosition(position);
        return area;
    }

    static void Describe(engine::TypeBuilder<DamageAreasManager>& t) { t.Name("DamageAreasManager"); }
};

} // namespace Quorvane::View::Pool

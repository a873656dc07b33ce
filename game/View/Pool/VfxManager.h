// Hands out pooled visual effects.
#pragma once

#include "View/Pool/PoolManager.h"
#include "View/Pool/Vfx.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Pool {

class VfxManager : public PoolManager<VfxManager, Vfx> {
public:
    // An effect of the template at `position`, with a fresh life. A reused effect keeps the
    // rotation it had.
    Vfx& Create(const Vfx& prefab, const engine::Vec3& position);
    Vfx& Create(const Vfx& prefab, const engine::Vec3& position, const engine::Quat& rotation);
    Vfx& Create(const engine::Prefab<Vfx>& prefab, const engine::Vec3& position);

    static void Describe(engine::TypeBuilder<VfxManager>& t) { t.Name("VfxManager"); }
};

} // namespace Quorvane::View::Pool

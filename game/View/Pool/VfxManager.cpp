/*
 * Readies pooled effects for use: the overloads taking a rotation or a prefab handle both go
 * through the first one, so each effect handed out has been placed and set up.
 */
#include "View/Pool/VfxManager.h"

#include <stdexcept>

namespace Quorvane::View::Pool {

Vfx& VfxManager::Create(const Vfx& prefab, const engine::Vec3& position) {
    Vfx& vfx = GetPool().Create(prefab);
    vfx.GetTransform().SetPosition(position);
    // A reused effect is still marked finished; without this the pool would take it back at its
    // next update.
    vfx.Setup();
    return vfx;
}

Vfx& VfxManager::Create(const Vfx& prefab, const engine::Vec3& position, const engine::Quat& rotation) {
    Vfx& vfx = Create(prefab, position);
    vfx.GetTransform().SetRotation(rotation);
    return vfx;
}

Vfx& VfxManager::Create(const engine::Prefab<Vfx>& prefab, const engine::Vec3& position) {
    const Vfx* root = prefab.Get();
    if (!root) throw std::invalid_argument("the effect template '" + prefab.path + "' has no Vfx");
    return Create(*root, position);
}

} // namespace Quorvane::View::Pool

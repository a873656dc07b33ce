// The common part of the scene-level pool managers: one pool under the manager's own object,
// taken care of every frame, and one shared instance per kind of manager.
#pragma once

#include <memory>

#include "Utils/Singleton.h"
#include "View/Pool/Pool.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Pool {

// Instance() is the manager of this kind that was created last, or null once it is gone: a later
// manager replaces an earlier one without complaint, there is one per battle scene.
template <typename Derived, typename T>
class PoolManager : public Utils::Singleton<Derived, Utils::InstanceRule::CreatedLast> {
public:
    void Awake() override {
        Utils::Singleton<Derived, Utils::InstanceRule::CreatedLast>::Awake();
        GetPool();
    }
    void Update() override { GetPool().Update(); }

    // Destroys every pooled object, in use or free.
    void Clear() { GetPool().Clear(); }

    Pool<T>& GetPool() {
        // Made on first use, so a manager on an object that has not been activated yet still works.
        if (!pool) pool = std::make_unique<Pool<T>>(this->GetTransform());
        return *pool;
    }

protected:
    PoolManager() = default;

private:
    std::unique_ptr<Pool<T>> pool;
};

} // namespace Quorvane::View::Pool

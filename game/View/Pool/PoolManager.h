// The common part of the scene-level pool managers: one pool under the manager's own object,
// taken care of every frame, and one shared instance per kind of manager.
#pragma once

#include <memory>

#include "View/Pool/Pool.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Pool {

template <typename Derived, typename T>
class PoolManager : public engine::Component {
public:
    // The manager of this kind that was created last, or null once it is gone.
    static Derived* Instance() { return instance.Get(); }

    void Awake() override {
        // A later manager replaces an earlier one; no complaint, there is one per battle scene.
        instance = engine::Ref<Derived>(static_cast<Derived*>(this));
        GetPool();
    }
    void Update() override { GetPool().Update(); }

    // Destroys every pooled object, in use or free.
    void Clear() { GetPool().Clear(); }

    Pool<T>& GetPool() {
        // Made on first use, so a manager on an object that has not been activated yet still works.
        if (!pool) pool = std::make_unique<Pool<T>>(GetTransform());
        return *pool;
    }

protected:
    PoolManager() = default;

private:
    static inline engine::Ref<Derived> instance;
    std::unique_ptr<Pool<T>> pool;
};

} // namespace Quorvane::View::Pool

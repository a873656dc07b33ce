// Recycles short-lived scene objects made from templates.
//
// Per template id the pool keeps a stack of free (inactive) instances and, across all ids, the
// list of instances in use. An instance says by itself when it is finished (IPoolTarget), and the
// pool takes it back at its next Update: until then it stays active and visible where it was.
//
// The pool resets nothing but position and activation; whoever hands instances out resets the rest.
// Frame thread only.
#pragma once

#include <concepts>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "View/Pool/IPoolTarget.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace Quorvane::View::Pool {

// T is a component that implements IPoolTarget itself, or a common component base whose pooled
// classes do (the instances are then checked when they are made).
template <typename T>
    requires std::derived_from<T, engine::Component>
class Pool {
public:
    explicit Pool(engine::Transform& poolRoot) : root(&poolRoot) {}

    const std::vector<engine::Ref<T>>& Active() const { return active; }
    const std::map<std::string, std::vector<engine::Ref<T>>>& Pools() const { return pools; }
    engine::Transform* Root() const { return root.Get(); }

    // A free instance of the template moved to `position` (it keeps the rotation it had), or a new
    // one at `position` with identity rotation under the root.
    T& Create(const T& prefab, const engine::Vec3& position) {
        if (T* reused = PopFree(prefab)) {
            reused->GetTransform().SetPosition(position);
            return Activate(*reused);
        }
        engine::GameObject& copy =
            World().Instantiate(prefab.GetGameObject(), position, engine::Quat::Identity(), root.Get());
        return Track(Counterpart(prefab, copy));
    }

    // A free instance of the template where it was left, or a new one under the root with the
    // template's own local pose.
    T& Create(const T& prefab) {
        if (T* reused = PopFree(prefab)) return Activate(*reused);
        engine::GameObject& copy = World().Instantiate(prefab.GetGameObject(), root.Get());
        return Track(Counterpart(prefab, copy));
    }

    // Takes back the finished instances: each is deactivated and pushed onto its template's stack.
    void Update() {
        std::erase_if(active, [this](const engine::Ref<T>& entry) {
            T* instance = entry.Get();
            if (!instance) return true; // destroyed by someone else: nothing to take back
            if (!Target(*instance).IsDestroyed()) return false;
            instance->GetGameObject().SetActive(false);
            pools[Target(*instance).Id()].push_back(entry);
            return true;
        });
    }

    // Destroys every instance, in use or free. The stacks stay in the map, empty.
    void Clear() {
        for (const auto& entry : active) DestroyInstance(entry);
        active.clear();
        for (auto& [id, stack] : pools) {
            for (const auto& entry : stack) DestroyInstance(entry);
            stack.clear();
        }
    }

private:
    static const IPoolTarget& Target(const T& instance) {
        if constexpr (std::derived_from<T, IPoolTarget>) {
            return instance;
        } else {
            const auto* target = dynamic_cast<const IPoolTarget*>(&instance);
            if (!target) throw std::invalid_argument("a pooled component must implement IPoolTarget");
            return *target;
        }
    }

    engine::World& World() const {
        if (engine::Transform* r = root.Get()) return r->GetWorld();
        return engine::World::Current();
    }

    // The top of the template's stack, skipping instances destroyed while they were free.
    T* PopFree(const T& prefab) {
        auto& stack = pools[Target(prefab).Id()];
        while (!stack.empty()) {
            engine::Ref<T> top = stack.back();
            stack.pop_back();
            if (T* instance = top.Get(); instance && !instance->IsMarkedForDestroy()) return instance;
        }
        return nullptr;
    }

    T& Activate(T& instance) {
        instance.GetGameObject().SetActive(true);
        return Track(instance);
    }

    T& Track(T& instance) {
        active.emplace_back(&instance);
        return instance;
    }

    // The copy's component that stands where the template's does on its object.
    static T& Counterpart(const T& prefab, engine::GameObject& copy) {
        const auto& originals = prefab.GetGameObject().Components();
        const auto& copies = copy.Components();
        for (std::size_t i = 0; i < originals.size() && i < copies.size(); ++i) {
            if (originals[i].get() != &prefab) continue;
            if (auto* match = dynamic_cast<T*>(copies[i].get())) return *match;
        }
        T* first = copy.GetComponent<T>();
        if (!first) throw std::logic_error("the pooled copy lost its component");
        return *first;
    }

    static void DestroyInstance(const engine::Ref<T>& entry) {
        if (T* instance = entry.Get()) {
            if (engine::World* world = instance->GetGameObject().GetWorld()) world->Destroy(instance->GetGameObject());
        }
    }

    engine::Ref<engine::Transform> root;
    std::vector<engine::Ref<T>> active;
    std::map<std::string, std::vector<engine::Ref<T>>> pools;
};

} // namespace Quorvane::View::Pool

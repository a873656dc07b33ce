// Base of a scene component of which one instance is reachable from everywhere:
//
//     class SoundManager : public Utils::Singleton<SoundManager> {
//         void Awake() override { Singleton::Awake(); /* own set-up */ }
//     };
//
// Every single-instance component of the game derives from it, so there is one way to register,
// replace and forget an instance; docs/architecture.md lists them all. The rule says which instance
// Instance() is:
// - OnePerScene: the one created (Awake) last. A second live instance is reported as an error and
//   replaces the first; destroying any instance clears Instance; nothing is destroyed.
// - CreatedLast: the one created last, without complaint, for components of which the game makes
//   the next before the last one is gone (the hub's camera and tutorial pointer come with every
//   rebuilt environment, a pool manager with every battle scene); destroying one that was already
//   replaced leaves the newer one.
// - EnabledLast: the one enabled last, until it is disabled.
// A derived component that overrides Awake, OnEnable, OnDisable or OnDestroy calls the base: Awake
// and OnEnable first, OnDisable and OnDestroy last, so Instance still answers during its own
// clean-up. Base is the component class to derive from, for a singleton of a family with a base of
// its own. Instance is a checked reference, so it reads as null once its object is gone.
// Main thread only.
#pragma once

#include <string>
#include <typeinfo>

#include "engine/core/Object.h"

namespace Quorvane::Utils {

namespace detail {
// The readable C++ name of a type, with its namespaces ("Quorvane::UI::Common::ScreenController").
std::string TypeDisplayName(const std::type_info& type);
void ReportSecondInstance(const std::type_info& type);
} // namespace detail

enum class InstanceRule { OnePerScene, CreatedLast, EnabledLast };

template <typename T, InstanceRule rule = InstanceRule::OnePerScene, typename Base = engine::Component>
class Singleton : public Base {
public:
    // The registered instance, or null.
    static T* Instance() { return instance.Get(); }

    void Awake() override {
        Base::Awake();
        if constexpr (rule != InstanceRule::EnabledLast) Register();
    }
    void OnEnable() override {
        Base::OnEnable();
        if constexpr (rule == InstanceRule::EnabledLast) Register();
    }
    void OnDisable() override {
        if constexpr (rule == InstanceRule::EnabledLast) Forget();
        Base::OnDisable();
    }
    void OnDestroy() override {
        if constexpr (rule == InstanceRule::OnePerScene) instance.Reset();
        if constexpr (rule == InstanceRule::CreatedLast) Forget();
        Base::OnDestroy();
    }

protected:
    Singleton() = default;

private:
    void Register() {
        if constexpr (rule == InstanceRule::OnePerScene) {
            if (instance) detail::ReportSecondInstance(typeid(T));
        }
        instance = engine::Ref<T>(static_cast<T*>(this));
    }
    void Forget() {
        if (instance.Get() == static_cast<T*>(this)) instance.Reset();
    }

    static inline engine::Ref<T> instance;
};

} // namespace Quorvane::Utils

// Base of a scene component of which one instance is reachable from everywhere:
//
//     class SoundManager : public Utils::Singleton<SoundManager> {
//         void Awake() override { Singleton::Awake(); /* own set-up */ }
//     };
//
// Awake registers the instance; OnDestroy clears Instance whichever instance is destroyed. A second
// live instance is reported as an error and replaces the first; nothing is destroyed.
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

template <typename T>
class Singleton : public engine::Component {
public:
    // The registered instance, or null.
    static T* Instance() { return instance.Get(); }

    void Awake() override { SetInstance(static_cast<T*>(this)); }
    void OnDestroy() override { SetInstance(nullptr); }

protected:
    Singleton() = default;

private:
    static void SetInstance(T* value) {
        if (value && instance) detail::ReportSecondInstance(typeid(T));
        instance = engine::Ref<T>(value);
    }

    // A checked reference, so Instance reads as null once the registered object is gone.
    static inline engine::Ref<T> instance;
};

} // namespace Quorvane::Utils

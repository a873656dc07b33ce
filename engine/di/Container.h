// The application-wide dependency-injection container.
//
// It holds single instances by type: existing objects bound as they are, and lazy single instances
// that it creates on first request (passing another bound instance to the constructor) and then
// injects. `Inject(obj)` fills the members that obj's type marks for injection:
//
//     static void Injections(engine::InjectionList<GameController>& l) {
//         l.Add(&GameController::model).Add(&GameController::config);
//     }
//
// where each marked member is a raw pointer to a bound type. The container owns what it creates.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Container;

class InjectionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

template <typename T>
class InjectionList {
public:
    template <typename M>
    InjectionList& Add(M* T::*member);

    std::vector<std::function<void(T&, Container&)>> setters;
};

template <typename T>
concept Injectable = requires(InjectionList<T>& l) { T::Injections(l); };

class Container {
public:
    // The one container of the application.
    static Container& Global();

    // Binds an existing object as the single instance of T; the container shares ownership.
    template <typename T>
    void BindInstance(std::shared_ptr<T> instance) {
        auto& b = bindings[Key<T>()];
        b.instance = std::static_pointer_cast<void>(instance);
        b.factory = nullptr;
    }

    // Binds T as a single instance made on first request as T(Arg&), then injected.
    template <typename T, typename Arg>
    void BindLazy() {
        auto& b = bindings[Key<T>()];
        b.instance.reset();
        b.factory = [](Container& c) -> std::shared_ptr<void> {
            auto made = std::make_shared<T>(c.Resolve<Arg>());
            if constexpr (Injectable<T>) c.Inject(*made);
            return made;
        };
    }

    template <typename T>
    bool IsBound() const {
        return bindings.count(Key<T>()) > 0;
    }

    template <typename T>
    T& Resolve() {
        auto it = bindings.find(Key<T>());
        if (it == bindings.end()) throw InjectionError(std::string("nothing is bound for ") + typeid(T).name());
        Binding& b = it->second;
        if (!b.instance) {
            if (b.creating) throw InjectionError(std::string("circular dependency while creating ") + typeid(T).name());
            b.creating = true;
            try {
                auto made = b.factory(*this);
                // The factory may have bound more things; look the binding up again.
                Binding& again = bindings.at(Key<T>());
                again.instance = std::move(made);
                again.creating = false;
            } catch (...) {
                bindings.at(Key<T>()).creating = false;
                throw;
            }
            return *static_cast<T*>(bindings.at(Key<T>()).instance.get());
        }
        return *static_cast<T*>(b.instance.get());
    }

    // Sets every member that T marks for injection.
    template <Injectable T>
    void Inject(T& object) {
        InjectionList<T> list;
        T::Injections(list);
        for (auto& set : list.setters) set(object, *this);
    }

    // Drops every binding (tests, shutdown). The instances are let go in an order set by the map of
    // bindings, which sorts by type (type_info ordering), not by the order of binding or creation: an
    // instance may go before one that was made from it, so a destructor must not use what was passed
    // or injected into it. An instance shared with others lives on until its last holder lets go.
    void Clear();

private:
    struct Binding {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>(Container&)> factory;
        bool creating = false;
    };
    template <typename T>
    static std::type_index Key() {
        return std::type_index(typeid(T));
    }
    std::map<std::type_index, Binding> bindings;
};

template <typename T>
template <typename M>
InjectionList<T>& InjectionList<T>::Add(M* T::*member) {
    setters.push_back([member](T& object, Container& c) { object.*member = &c.Resolve<M>(); });
    return *this;
}

} // namespace engine

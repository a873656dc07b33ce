// Multicast events raised synchronously in subscription order.
//
// A handler is identified by its target and its method (or, for free callables, by the token that
// Subscribe returned), so it can be removed and tested for exactly as it was added. Handlers may
// subscribe and unsubscribe during a raise: a handler removed during a raise is not called
// afterwards in that raise; a handler added during a raise is called from the next raise on.
//
// A handler whose target is an engine Object holds the target's life block: once the target is
// gone the handler is never called again and counts as removed, so a forgotten Unsubscribe cannot
// call into freed memory, and a new object that happens to get the old one's address is not taken
// for it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

template <typename... Args>
class Event {
public:
    using Token = std::uint64_t;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <typename T>
    void Subscribe(T* target, void (T::*method)(Args...)) {
        std::shared_ptr<const detail::LifeBlock> life;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (target) life = static_cast<const Object*>(target)->LifeBlock();
        }
        Add(Key::Of(target, method), [target, method](Args... args) { (target->*method)(args...); }, std::move(life));
    }

    template <typename T>
    void Unsubscribe(T* target, void (T::*method)(Args...)) {
        Remove(Key::Of(target, method));
    }

    template <typename T>
    bool IsSubscribed(T* target, void (T::*method)(Args...)) const {
        return Find(Key::Of(target, method)) != nullptr;
    }

    // A free callable; the token removes it again.
    Token Subscribe(std::function<void(Args...)> handler) {
        const Token token = ++lastToken;
        Add(Key::OfToken(token), std::move(handler));
        return token;
    }
    void Unsubscribe(Token token) { Remove(Key::OfToken(token)); }

    bool HasSubscribers() const {
        for (const auto& h : handlers) {
            if (h->Live()) return true;
        }
        return false;
    }
    int SubscriberCount() const {
        int n = 0;
        for (const auto& h : handlers) n += h->Live() ? 1 : 0;
        return n;
    }
    void Clear() {
        for (auto& h : handlers) h->alive = false;
        handlers.clear();
    }

    void Raise(Args... args) {
        // Snapshot so that changes during the raise do not disturb the iteration.
        const auto snapshot = handlers;
        for (const auto& h : snapshot) {
            // Checked at each call: an earlier handler may have destroyed a later one's target.
            if (h->Live()) {
                h->call(args...);
            }
        }
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Key {
        const void* target = nullptr;
        unsigned char method[2 * sizeof(void*)] = {};
        Token token = 0;

        template <typename T, typename M>
        static Key Of(T* target, M method) {
            static_assert(sizeof(M) <= sizeof(Key::method), "member pointer too large");
            Key k;
            k.target = static_cast<const void*>(target);
            std::memcpy(k.method, &method, sizeof(M));
            return k;
        }
        static Key OfToken(Token t) {
            Key k;
            k.token = t;
            return k;
        }
        bool operator==(const Key& o) const {
            return target == o.target && token == o.token && std::memcmp(method, o.method, sizeof(method)) == 0;
        }
    };
    struct Handler {
        Key key;
        std::function<void(Args...)> call;
        bool alive = true;
        std::shared_ptr<const detail::LifeBlock> targetLife; // null for targets that are not Objects
        bool Live() const { return alive && (!targetLife || targetLife->alive); }
    };

    void Add(const Key& key, std::function<void(Args...)> call, std::shared_ptr<const detail::LifeBlock> life = {}) {
        DropGone();
        handlers.push_back(std::make_shared<Handler>(Handler{key, std::move(call), true, std::move(life)}));
    }
    // Handlers of gone targets go for good, so that they do not pile up in a long-lived event.
    void DropGone() {
        for (auto& h : handlers) {
            if (!h->Live()) h->alive = false;
        }
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [](const auto& h) { return !h->alive; }),
                       handlers.end());
    }
    void Remove(const Key& key) {
        // Like a multicast delegate: removes the last matching subscription.
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            if ((*it)->Live() && (*it)->key == key) {
                (*it)->alive = false;
                handlers.erase(std::next(it).base());
                return;
            }
        }
    }
    const Handler* Find(const Key& key) const {
        for (const auto& h : handlers) {
            if (h->Live() && h->key == key) return h.get();
        }
        return nullptr;
    }

    std::vector<std::shared_ptr<Handler>> handlers;
    Token lastToken = 0;
};

} // namespace engine

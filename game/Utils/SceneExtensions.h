// Scene helpers: the cyclic shuffles, the nearest and furthest target, the layer test, child
// listing and a few frame-stepped routines. Main thread only.
//
// The routines (Bounce, Fade, SetFillAmountValue) are tasks meant to be run as frame-stepped
// routines of the component that wants them, so they stop with it:
//     engine::StartRoutine(*this, SceneExtensions::Bounce(button, curve));
// Each takes its target by checked reference and ends quietly once the target is gone.
#pragma once

#include <concepts>
#include <functional>
#include <limits>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utils/Curve.h"
#include "Utils/ListExtensions.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/tasks/Task.h"

namespace Quorvane::Utils::SceneExtensions {

inline constexpr const char* ERROR_MESSAGE_LIST_ZERO_COUNT = "List count must be greater than zero";

// A generator of its own for one shuffle, seeded from the shared one so seeded runs repeat.
engine::Random NewGenerator();

// Permutes in place as a single cycle (Sattolo): every element leaves its position.
template <ListExtensions::RandomAccessList Array>
void Shuffle(Array& array) {
    engine::Random random = NewGenerator();
    auto first = std::ranges::begin(array);
    for (auto n = static_cast<int>(std::ranges::size(array)) - 1; n >= 1; --n) {
        const int k = random.Next(0, n);
        std::ranges::iter_swap(first + n, first + k);
    }
}

// A copy in a random single-cycle order (the inside-out form of Shuffle); `array` is unchanged.
template <ListExtensions::RandomAccessList Array>
Array GetShuffled(const Array& array) {
    engine::Random random = NewGenerator();
    Array result = array; // every slot is written before it is read, so a copy is a fine start
    auto out = std::ranges::begin(result);
    const auto in = std::ranges::begin(array);
    const auto size = static_cast<int>(std::ranges::size(array));
    for (int i = 0; i < size; ++i) {
        const int k = random.Next(0, i);
        out[i] = out[k];
        out[k] = in[i];
    }
    return result;
}

// --- entities: anything with a transform, held by checked reference or by plain pointer ---

template <typename Handle>
struct EntityTraits;
template <typename T>
struct EntityTraits<engine::Ref<T>> {
    // Null once the entity no longer exists.
    static T* Get(const engine::Ref<T>& handle) { return handle.Get(); }
};
template <typename T>
struct EntityTraits<T*> {
    static T* Get(T* handle) { return handle; }
};

template <typename Handle>
concept Entity = requires(const Handle& h) {
    { EntityTraits<Handle>::Get(h)->GetTransform().Position() } -> std::convertible_to<engine::Vec3>;
};

namespace detail {
template <Entity Handle>
auto* Existing(const Handle& handle) {
    return EntityTraits<Handle>::Get(handle);
}
inline void RequireEntries(std::size_t count) {
    if (count == 0) throw std::invalid_argument(ERROR_MESSAGE_LIST_ZERO_COUNT);
}
} // namespace detail

// The entry nearest to `position` among the first `count` entries (all of them when `count` is
// negative or not below the length). Entries that no longer exist are skipped; ties keep the
// earlier entry; none (an empty handle) when nothing examined exists or `count` is 0. A list of
// exactly one entry answers that entry whatever `count` is and even if it is gone. An empty list
// is an argument error.
template <Entity Handle>
Handle GetClosest(const engine::Vec3& position, const std::vector<Handle>& targets, int count = -1) {
    detail::RequireEntries(targets.size());
    if (targets.size() == 1) return targets.front();
    const std::size_t examined =
        (count >= 0 && static_cast<std::size_t>(count) < targets.size()) ? static_cast<std::size_t>(count) : targets.size();
    float best = std::numeric_limits<float>::max();
    Handle result{};
    for (std::size_t i = 0; i < examined; ++i) {
        const auto* entity = detail::Existing(targets[i]);
        if (!entity) continue;
        const float distance = engine::Distance(position, entity->GetTransform().Position());
        if (distance < best) {
            best = distance;
            result = targets[i];
        }
    }
    return result;
}
template <Entity Handle>
Handle GetClosest(const engine::Transform& self, const std::vector<Handle>& targets, int count = -1) {
    return GetClosest(self.Position(), targets, count);
}

// The nearest point; ties keep the earlier one. An empty list is an argument error.
engine::Vec3 GetClosest(const engine::Vec3& position, const std::vector<engine::Vec3>& targets);
engine::Vec3 GetClosest(const engine::Transform& self, const std::vector<engine::Vec3>& targets);

// The existing entry furthest from `position` that is no further than `maxDistance`; none when
// there is no such entry. Ties keep the earlier entry. An empty list is an argument error.
// Nothing in the game calls the GetFurthest forms; they complete GetClosest.
template <Entity Handle>
Handle GetFurthest(const engine::Vec3& position, const std::vector<Handle>& targets, float maxDistance) {
    detail::RequireEntries(targets.size());
    float best = -std::numeric_limits<float>::max();
    Handle result{};
    for (const Handle& target : targets) {
        const auto* entity = detail::Existing(target);
        if (!entity) continue;
        const float distance = engine::Distance(position, entity->GetTransform().Position());
        if (distance <= maxDistance && distance > best) {
            best = distance;
            result = target;
        }
    }
    return result;
}
template <Entity Handle>
Handle GetFurthest(const engine::Transform& self, const std::vector<Handle>& targets, float maxDistance) {
    return GetFurthest(self.Position(), targets, maxDistance);
}
// The same for points; the zero point when none is within `maxDistance`.
engine::Vec3 GetFurthest(const engine::Vec3& position, const std::vector<engine::Vec3>& targets, float maxDistance);
engine::Vec3 GetFurthest(const engine::Transform& self, const std::vector<engine::Vec3>& targets, float maxDistance);

// --- layers, children, paths ---

// Whether bit (layer mod 32) of the mask is set.
constexpr bool Contains(engine::LayerMask mask, int layer) {
    return ((mask >> (static_cast<unsigned>(layer) & 31u)) & 1u) != 0;
}

// A new list of the direct children, in sibling order.
std::vector<engine::Transform*> GetChildren(const engine::Transform& self);

// "Root/Child/Grandchild": the names from the top of the hierarchy down to this object. Nothing in
// the game calls it, nor the helpers below down to GetOrAddComponent: they are for debugging and
// for tools.
std::string GetPathToGO(const engine::Transform& transform);

// The layer of the object and of all its descendants.
void SetLayerRecursively(engine::GameObject& object, int layer);

// Destroys every child (at the end of the frame, as the world destroys objects).
void Clear(engine::Transform& self);

// Orders the children by local x (within 0.1 counts as equal), then from the top down by local y
// (within 0.1 counts as equal), makes that the sibling order and renames each child to its index.
// Nothing in the game calls it: a tool for laying out authored grids.
void SortChildrenAsMatrix(engine::Transform& self);

template <typename T>
bool HasComponent(const engine::GameObject& object) {
    return object.GetComponent<T>() != nullptr;
}
template <typename T>
bool HasComponent(const engine::Component& component) {
    return HasComponent<T>(component.GetGameObject());
}
template <typename T>
T& GetOrAddComponent(engine::GameObject& object) {
    if (T* existing = object.GetComponent<T>()) return *existing;
    return object.AddComponent<T>();
}

// --- values ---

// The mean world position of the entries that still exist; not a number on every axis when none
// does. Nothing in the game calls it, nor EqualsWithThreshold and GetWithTransparent below (only
// Fade uses that).
template <Entity Handle>
engine::Vec3 GetCenterPoint(const std::vector<Handle>& transforms) {
    engine::Vec3 sum;
    int count = 0;
    for (const Handle& handle : transforms) {
        if (const auto* entity = detail::Existing(handle)) {
            sum += entity->GetTransform().Position();
            ++count;
        }
    }
    const auto n = static_cast<float>(count);
    return {sum.x / n, sum.y / n, sum.z / n};
}

// Whether each coordinate differs by at most `threshold`.
bool EqualsWithThreshold(const engine::Vec3& first, const engine::Vec3& second, double threshold);

constexpr engine::Rgba GetWithTransparent(const engine::Rgba& color, float opacity) {
    return {color.r, color.g, color.b, opacity};
}

// --- frame-stepped routines ---

// Something whose colour can be read and written (a sprite, a graphic of the interface).
template <typename G>
concept ColorTarget = std::derived_from<G, engine::Component> && requires(G& g, const engine::Rgba& c) {
    { g.Color() } -> std::convertible_to<engine::Rgba>;
    g.SetColor(c);
};

// Something with a fill amount between 0 and 1 (a bar of the interface).
template <typename B>
concept FillTarget = std::derived_from<B, engine::Component> && requires(B& b, float v) {
    { b.FillAmount() } -> std::convertible_to<float>;
    b.SetFillAmount(v);
};

namespace detail {
engine::TaskScheduler& SchedulerOf(const engine::Component& component);
int ToMilliseconds(float seconds);
} // namespace detail

// Scales `self` by the curve from its scale at the start, one step per frame, until past the
// curve's last key; ends at the start scale times the last key's value.
engine::Task Bounce(engine::Ref<engine::Transform> self, Curve curve);

// Like Bounce, with the alpha set to curve × multiplier; red, green and blue stay as at the start.
// Nothing in the game calls it.
template <ColorTarget G>
engine::Task Fade(engine::Ref<G> self, Curve curve, float multiplier) {
    if (!self) co_return;
    engine::TaskScheduler& scheduler = detail::SchedulerOf(*self);
    const engine::Rgba start = self->Color();
    float elapsed = 0.0f;
    while (elapsed <= curve.LastKeyTime()) {
        self->SetColor(GetWithTransparent(start, curve.Evaluate(elapsed) * multiplier));
        elapsed += self->GetWorld().DeltaTime();
        co_await scheduler.NextFrame();
        if (!self) co_return;
    }
    self->SetColor(GetWithTransparent(start, curve.LastKeyValue() * multiplier));
}

// After `delay` seconds (0 still waits for the next frame), moves the bar's fill amount from where
// it is to `newValue` over `duration` seconds along the curve (at normalised time, clamped to
// [0, 1]), one step per end of frame; then sets `newValue` and calls back with newValue ≠ 0.
template <FillTarget B>
engine::Task SetFillAmountValue(engine::Ref<B> bar, float newValue, float duration, Curve curve, float delay,
                                std::function<void(bool)> callback = {}) {
    if (!bar) co_return;
    engine::TaskScheduler& scheduler = detail::SchedulerOf(*bar);
    co_await scheduler.Delay(detail::ToMilliseconds(delay));
    if (!bar) co_return;
    const float start = bar->FillAmount();
    float t = 0.0f;
    while (t < duration) {
        bar->SetFillAmount(engine::Clamp01(start + (newValue - start) * curve.Evaluate(t / duration)));
        co_await scheduler.EndOfFrame();
        if (!bar) co_return;
        t += bar->GetWorld().DeltaTime();
    }
    bar->SetFillAmount(newValue);
    if (callback) callback(newValue != 0.0f);
}

// Runs `action` after `delay` seconds, as a routine of `target` (so not at all if `target` is
// disabled or destroyed first).
engine::RoutineHandle InvokeWithDelay(engine::Component& target, float delay, std::function<void()> action);

} // namespace Quorvane::Utils::SceneExtensions

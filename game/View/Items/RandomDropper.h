// Throws dropped objects (the coins of a killed enemy) out to random points around their owner.
//
// The drop areas are the RandomPointInCircle components on the dropper's object and below it.
// Consecutive drops use every area once, in random order, before any area is used again, so a
// handful of coins spreads over all the areas instead of piling up in one.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View {

// Templates to drop and how many of each, dropped in list order.
template <typename T>
using DropCounts = std::vector<std::pair<const T*, int>>;

// A circular drop area in the horizontal plane, around its object's position.
class RandomPointInCircle : public engine::Component {
public:
    float Radius() const { return radius; }
    // The angle and the distance from the centre are each uniform, so points gather near the centre.
    engine::Vec3 GetRandomPosition();

    static void Describe(engine::TypeBuilder<RandomPointInCircle>& t) {
        t.Name("RandomPointInCircle").Field("radius", &RandomPointInCircle::radius).Field("gizmosColor", &RandomPointInCircle::gizmosColor);
    }

    float radius = 1.0f;
    // The area's outline in editors; the game does not draw it.
    engine::Rgba gizmosColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class RandomDropper : public engine::Component {
public:
    template <typename T>
    using Callback = std::function<void(T&)>;

    // Every pair, in order.
    template <typename T>
    void DropItems(const DropCounts<T>& counts, engine::Transform* parent = nullptr, Callback<T> onStart = {},
                   Callback<T> onComplete = {}) {
        for (const auto& [prefab, count] : counts) {
            if (prefab) DropItems(*prefab, count, parent, onStart, onComplete);
        }
    }
    // One drop per template, in order.
    template <typename T>
    void DropItems(const std::vector<const T*>& prefabs, engine::Transform* parent = nullptr, Callback<T> onStart = {},
                   Callback<T> onComplete = {}) {
        for (const T* prefab : prefabs) {
            if (prefab) DropItems(*prefab, 1, parent, onStart, onComplete);
        }
    }
    // `count` instances, each put at the dropper and jumped (height 1, 0.5 s) to a drop point.
    // onStart gets the new instance at once, onComplete when it has landed. Nothing drops when the
    // dropper has no drop area.
    template <typename T>
    void DropItems(const T& prefab, int count, engine::Transform* parent = nullptr, Callback<T> onStart = {},
                   Callback<T> onComplete = {}) {
        for (int i = 0; i < count; ++i) {
            engine::Vec3 target;
            if (!TryGetRandomDropPoint(target)) return;
            T& item = GetWorld().Instantiate(prefab, parent);
            if (onStart) onStart(item);
            engine::Transform& transform = item.GetTransform();
            transform.SetPosition(GetTransform().Position());
            engine::Ref<T> landed(&item);
            engine::Jump(transform, target, kJumpPower, 1, kJumpDuration)
                .SetLink(item.GetGameObject())
                .OnComplete([landed, onComplete] {
                    if (onComplete && landed) onComplete(*landed.Get());
                });
        }
    }

    // The areas found on first use, in the order of the object tree.
    const std::vector<engine::Ref<RandomPointInCircle>>& RandomPoints();

    static void Describe(engine::TypeBuilder<RandomDropper>& t) { t.Name("RandomDropper"); }

    static constexpr float kJumpPower = 1.0f;
    static constexpr float kJumpDuration = 0.5f;

private:
    // The next area of the cycle's random point; false when there is no area at all.
    bool TryGetRandomDropPoint(engine::Vec3& point);

    bool collected = false;
    std::vector<engine::Ref<RandomPointInCircle>> randomPoints;
    std::vector<engine::Ref<RandomPointInCircle>> unusedRandomPoints;
};

} // namespace Quorvane::View

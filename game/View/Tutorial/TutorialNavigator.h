// The pointer that floats above the player (the holder) and turns toward the nearest of the
// registered tutorial arrows of the highest priority. Arrows register themselves (TutorialArrow);
// the ones registered since the last frame are merged into the list, sorted by priority, on the
// navigator's next Update. Each frame after all frame work the pointer is put above the holder,
// shown while a target is at least minDistanceFromTarget away across the ground (and not while
// IsPumping), and turned toward it at rotationSpeed.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Utils/Singleton.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"

namespace Quorvane::View::Tutorial {

class TutorialArrow;

// Instance() is the navigator made last: a rebuilt environment brings the next one.
class TutorialNavigator : public Utils::Singleton<TutorialNavigator, Utils::InstanceRule::CreatedLast> {
public:
    // Registered on the next frame's merge.
    void AddArrow(TutorialArrow& arrow);
    // Out of the arrows waiting for the merge, or else out of the list.
    void RemoveArrow(TutorialArrow& arrow);
    // Switches the whole guidance on or off; off, every arrow leaves the list and the scene's
    // arrows are switched off. Nothing in the game calls it: arrows are switched by their objects.
    void ChangeShowAvailability(bool isAvailable);

    // While set, the pointer behaves as if there were no target.
    bool IsPumping = false;

    float MinDistFromTarget() const { return minDistanceFromTarget; }
    // The priority of the first target, or 0 without one.
    std::int32_t MaxPriority() const;
    engine::Vec3 HolderPosition() const;
    const std::vector<engine::Ref<TutorialArrow>>& Targets() const { return targets; }
    int HighPriorityCount() const { return highPriorityCount; }
    bool IsVisible() const { return isVisible; }
    engine::Transform* Pointer() const { return pointer.Get(); }
    // The arrow the pointer turned toward in the last frame; null when it had none.
    TutorialArrow* CurrentTarget() const { return currentTarget.Get(); }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<TutorialNavigator>& t) {
        t.Name("TutorialNavigator")
            .Field("appearDuration", &TutorialNavigator::appearDuration)
            .Field("minDistanceFromTarget", &TutorialNavigator::minDistanceFromTarget)
            .Field("rotationSpeed", &TutorialNavigator::rotationSpeed)
            .Field("height", &TutorialNavigator::height)
            .Field("pointer", &TutorialNavigator::pointer)
            .Field("renderer", &TutorialNavigator::renderer)
            .Field("holder", &TutorialNavigator::holder);
    }

private:
    void UpdateTargets();
    void Appear(bool visible);

    float appearDuration = 0.25f;
    float minDistanceFromTarget = 2.0f;
    float rotationSpeed = 8.0f;
    float height = 2.6f;
    engine::Ref<engine::Transform> pointer;
    engine::Ref<engine::Renderer> renderer;
    engine::Ref<engine::Transform> holder;
    bool isVisible = false;
    bool isAvailable = true;
    int highPriorityCount = 0;
    engine::Tween appearance;
    std::vector<engine::Ref<TutorialArrow>> targets;
    std::vector<engine::Ref<TutorialArrow>> addSet; // kept in the order added, each once
    engine::Ref<TutorialArrow> currentTarget;
};

} // namespace Quorvane::View::Tutorial

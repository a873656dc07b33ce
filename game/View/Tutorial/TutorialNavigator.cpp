/*
 * Arrows queue in a waiting list, which Update merges into the target list, sorted by falling
 * priority, and then counts how many share the top one. LateUpdate reads that list and count to
 * choose the closest arrow, then scales, places and turns the pointer. Both lists hold engine
 * references that can turn null, so they are tested or purged before use.
 */
#include "View/Tutorial/TutorialNavigator.h"

#include <algorithm>

#include "Utils/SceneExtensions.h"
#include "View/Tutorial/TutorialArrow.h"
#include "engine/core/World.h"

namespace Quorvane::View::Tutorial {

namespace {

bool Holds(const std::vector<engine::Ref<TutorialArrow>>& list, const TutorialArrow& arrow) {
    return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.Get() == &arrow; });
}

// The normalised blend of two rotations along the shorter way.
engine::Quat Nlerp(const engine::Quat& a, engine::Quat b, float t) {
    // A quaternion and its negative are the same rotation; a negative dot product means the blend
    // would take the long way round, so one end is flipped.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return engine::Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

} // namespace

void TutorialNavigator::Awake() {
    Singleton::Awake();
    // LateUpdate scales the pointer only when isVisible changes, so its hidden scale has to be set
    // here to match the initial false.
    if (!isVisible && pointer) {
        appearance = engine::ScaleTo(*pointer, 0.0f, appearDuration);
        appearance.Kill(true);
    }
}

void TutorialNavigator::OnDestroy() {
    appearance.Kill();
    Singleton::OnDestroy();
}

void TutorialNavigator::AddArrow(TutorialArrow& arrow) {
    if (!Holds(addSet, arrow)) addSet.emplace_back(&arrow);
}

void TutorialNavigator::RemoveArrow(TutorialArrow& arrow) {
    const auto same = [&](const engine::Ref<TutorialArrow>& a) { return a.Get() == &arrow; };
    if (Holds(addSet, arrow)) {
        std::erase_if(addSet, same);
    } else {
        std::erase_if(targets, same);
    }
}

std::int32_t TutorialNavigator::MaxPriority() const {
    // The list is sorted by falling priority, so the first living entry has the highest.
    for (const auto& t : targets)
        if (t) return t->Priority();
    return 0;
}

engine::Vec3 TutorialNavigator::HolderPosition() const { return holder ? holder->Position() : GetTransform().Position(); }

void TutorialNavigator::ChangeShowAvailability(bool value) {
    isAvailable = value;
    // Iterates over a copy, because SetActive(false) can make an arrow remove itself from targets.
    const std::vector<engine::Ref<TutorialArrow>> listed = targets;
    for (const auto& arrow : listed)
        if (arrow) arrow->SetActive(false);
    targets.clear();
    if (pointer) pointer->GetGameObject().SetActive(isAvailable);
    if (isAvailable) return;
    for (TutorialArrow* arrow : GetWorld().FindObjectsOfType<TutorialArrow>())
        if (arrow->IsActive()) arrow->GetGameObject().SetActive(false);
}

void TutorialNavigator::Update() { UpdateTargets(); }

void TutorialNavigator::UpdateTargets() {
    if (addSet.empty()) return;
    // Null entries go first because the sort below dereferences every element.
    std::erase_if(targets, [](const engine::Ref<TutorialArrow>& a) { return !a; });
    for (const auto& arrow : addSet)
        if (arrow && !Holds(targets, *arrow)) targets.push_back(arrow);
    std::stable_sort(targets.begin(), targets.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
    const std::vector<engine::Ref<TutorialArrow>> merged = targets;
    for (const auto& arrow : merged) {
        if (!arrow) continue;
        // Deactivating takes the arrow out of the lists.
        arrow->SetActive(isAvailable);
    }
    addSet.clear();
    // With priorities 5, 5, 2 the count becomes 2: the sort has put the top group at the front.
    highPriorityCount = 0;
    if (!targets.empty()) {
        const std::int32_t top = targets.front()->Priority();
        for (const auto& t : targets)
            if (t && t->Priority() == top) ++highPriorityCount;
    }
}

void TutorialNavigator::LateUpdate() {
    engine::Vec3 toTarget{};
    currentTarget = {};
    std::erase_if(targets, [](const engine::Ref<TutorialArrow>& a) { return !a; });
    if (!targets.empty()) {
        const engine::Vec3 from = HolderPosition();
        const engine::Ref<TutorialArrow> closest = Utils::SceneExtensions::GetClosest(from, targets, highPriorityCount);
        if (closest) {
            currentTarget = closest;
            toTarget = closest->GetTransform().Position() - from;
            // Height is ignored: a target 3 across and 4 up counts as 3 away.
            toTarget.y = 0.0f;
        }
    }
    // A zero vector fails the distance test for any non-zero minimum and skips the turn below, yet
    // the pointer still follows the holder.
    if (IsPumping) {
        toTarget = {};
        currentTarget = {};
    }
    if (isAvailable) {
        const bool visible = toTarget.SqrLength() >= minDistanceFromTarget * minDistanceFromTarget;
        if (visible != isVisible) {
            // Ends a scaling still under way, so that two tweens do not drive the same scale.
            appearance.Kill();
            Appear(visible);
            isVisible = visible;
        }
    }
    if (!pointer) return;
    pointer->SetPosition(HolderPosition() + engine::Vec3{0.0f, height, 0.0f});
    // A near-zero vector has no direction to look along, so the last rotation stays.
    if (toTarget.SqrLength() < 1e-10f) return;
    // At speed 8 a 0.05 s frame blends 0.4 of the way; from 0.125 s on, the cap at 1 prevents
    // overshoot.
    const float t = std::min(GetWorld().DeltaTime() * rotationSpeed, 1.0f);
    pointer->SetRotation(Nlerp(pointer->Rotation(), engine::Quat::LookRotation(toTarget.Normalized()), t));
}

void TutorialNavigator::Appear(bool visible) {
    if (!pointer) return;
    appearance = engine::ScaleTo(*pointer, visible ? 1.0f : 0.0f, appearDuration);
}

} // namespace Quorvane::View::Tutorial

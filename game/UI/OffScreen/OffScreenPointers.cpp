/*
 * Keeps an edge pointer for each enabled target and shows it while the target's screen point is
 * outside the safe area. Setup stores the area's sides and centre, and SetTargets the list;
 * LateUpdate then removes stale pointers, makes those that are needed and places each where the
 * line from the centre to its target crosses a side. pointers and pointerTargets run in parallel,
 * so an entry must be added to or erased from both at the same index.
 */
#include "UI/OffScreen/OffScreenPointers.h"

#include <algorithm>
#include <cmath>

#include "UI/Common/ScreenController.h"
#include "UI/OffScreen/IOffScreenPointersTarget.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

namespace {
// The z part of the cross product, zero when the two are parallel in the screen plane.
float PlaneCross(const engine::Vec3& u, const engine::Vec3& v) { return u.x * v.y - u.y * v.x; }
engine::Vec3 Flat(const engine::Vec3& v) { return {v.x, v.y, 0.0f}; }
} // namespace

void OffScreenPointers::Awake() { camera = engine::Ref<engine::Camera>(engine::Camera::Main()); }

engine::Canvas* OffScreenPointers::ScreenCanvas() const {
    const Common::ScreenController* screens = Common::ScreenController::Instance();
    return screens ? screens->Canvas() : nullptr;
}

void OffScreenPointers::Setup() {
    engine::Canvas* canvas = ScreenCanvas();
    if (!canvas) return;
    const engine::UiRect area = canvas->SafeArea();
    const float k = canvas->ScaleFactor();
    // Kept in pixels, while the sides and origin are in canvas units, because LateUpdate tests the
    // undivided screen point against it.
    safeAreaPixels = area;
    const float left = area.x / k, right = (area.x + area.width) / k;
    const float down = area.y / k, up = (area.y + area.height) / k;
    origin = {(area.x + area.width * 0.5f) / k, (area.y + area.height * 0.5f) / k, 0.0f};
    // Left, top, right, bottom: the index of a side also picks its angle in kSideRotations, so
    // both must keep this order.
    screenSides = {Utils::Line{{left, down, 0}, {left, up, 0}}, Utils::Line{{left, up, 0}, {right, up, 0}},
                   Utils::Line{{right, up, 0}, {right, down, 0}}, Utils::Line{{right, down, 0}, {left, down, 0}}};
}

void OffScreenPointers::SetTargets(const std::vector<const View::IOffScreenPointersTarget*>& list) {
    targets.clear();
    targets.reserve(list.size());
    // The reference to the engine object tells later whether the target still exists without
    // calling through the raw pointer. A target that is no engine::Object gets an empty one and is
    // skipped by LateUpdate.
    for (const View::IOffScreenPointersTarget* target : list)
        targets.push_back({target, engine::Ref<const engine::Object>(dynamic_cast<const engine::Object*>(target))});
    hasTargets = true;
    // The removal pass does not consult the new list, so pointers to targets no longer in it would
    // otherwise stay.
    DestroyAllPointers();
}

// Finds where the segment from the origin to point meets a side. For an area 1000 by 2000 with its
// origin at (500, 1000), the point (1500, 1000) gives r = t = 0.5 on the left side, but the two
// positions are 1000 apart and it is rejected; the right side gives (1000, 1000) and index 2.
bool OffScreenPointers::TryGetProjectionOnSafeArea(const engine::Vec3& point, engine::Vec3& proj, int& sideIndex) const {
    const engine::Vec3 d = Flat(point) - origin;
    for (int i = 0; i < 4; ++i) {
        const Utils::Line& side = screenSides[static_cast<std::size_t>(i)];
        const engine::Vec3 e = side.B - side.A;
        const engine::Vec3 a = side.A - origin;
        const float m = std::fabs(PlaneCross(d, e));
        if (m < 0.001f) continue; // parallel
        // r is the share of the side from A, t the share of the way to the point; t above 1 means
        // the side lies beyond the target.
        const float r = std::fabs(PlaneCross(a, d)) / m;
        if (r > 1.0f || r < 0.0f) continue;
        const float t = std::fabs(PlaneCross(a, e)) / m;
        if (t > 1.0f || t < 0.0f) continue;
        const engine::Vec3 q = origin + d * t;
        // The unsigned measures also match crossings behind the origin or the side: those points
        // are not on both lines.
        if (engine::Distance(q, side.A + e * r) > 1.0f) continue;
        proj = q;
        sideIndex = i;
        return true;
    }
    proj = {};
    sideIndex = -1;
    return false;
}

// Matched by address, so a target listed twice shares one pointer.
OffScreenPointer* OffScreenPointers::PointerOf(const View::IOffScreenPointersTarget& target) const {
    for (const auto& pointer : pointers)
        if (pointer && pointer->Target() == &target) return pointer.Get();
    return nullptr;
}

OffScreenPointer& OffScreenPointers::Create(const View::IOffScreenPointersTarget& target, const Followed& followed) {
    OffScreenPointer& pointer = GetWorld().Instantiate(*prefab.Get(), &GetGameObject().GetTransform());
    // Zeroes the alpha before the object is switched on; the fade in starts with the first
    // SetActive(true).
    pointer.Setup(target);
    pointer.GetGameObject().SetActive(true);
    pointers.emplace_back(&pointer);
    pointerTargets.push_back(followed.life);
    return pointer;
}

// A running fade delays the removal of a disabled target's pointer until it ends. The lifetime
// reference is tested before IsDisabled, so a target that is gone is not called.
void OffScreenPointers::RemoveDisabledPointers() {
    // The index moves on only past a kept entry, since erasing shifts the next one into its place.
    for (std::size_t i = 0; i < pointers.size();) {
        OffScreenPointer* pointer = pointers[i].Get();
        bool remove = pointer == nullptr || pointer->IsDestroyed(); // gone from outside
        // A target whose object is gone is treated as disabled: its pointer would point at nothing.
        if (!remove && pointer->Target() && pointer->CanBeDestroyed())
            remove = !pointerTargets[i] || pointer->Target()->IsDisabled();
        if (!remove) {
            ++i;
            continue;
        }
        if (pointer && !pointer->IsDestroyed()) pointer->Destroy();
        pointers.erase(pointers.begin() + static_cast<std::ptrdiff_t>(i));
        pointerTargets.erase(pointerTargets.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void OffScreenPointers::LateUpdate() {
    // Comes first so that PointerOf cannot return a pointer already marked destroyed, which would
    // ignore SetActive.
    RemoveDisabledPointers();
    if (!hasTargets || !prefab) return;
    if (!camera) camera = engine::Ref<engine::Camera>(engine::Camera::Main());
    const engine::Camera* view = camera.Get();
    const engine::Canvas* canvas = ScreenCanvas();
    if (!view || !canvas) return;
    const float k = canvas->ScaleFactor();

    for (const Followed& followed : targets) {
        if (!followed.target || !followed.life) continue;
        const View::IOffScreenPointersTarget& target = *followed.target;
        // A disabled target gets no new pointer: the removal pass would take it away again once its
        // fade in ended, and the next frame would make another, over and over.
        if (target.IsDisabled()) continue;
        const engine::Vec3 s = view->WorldToScreenPoint(target.Position());
        OffScreenPointer* pointer = PointerOf(target);
        if (!pointer) pointer = &Create(target, followed);

        engine::Vec3 proj;
        int side = -1;
        if (TryGetProjectionOnSafeArea({s.x / k, s.y / k, s.z / k}, proj, side)) {
            // A target exactly on the border still gives a crossing (t = 1), so this test decides
            // whether the pointer shows.
            pointer->SetActive(!safeAreaPixels.Contains({s.x, s.y}));
            if (engine::RectTransform* rect = engine::RectTransform::Of(pointer->GetGameObject()))
                rect->SetAnchoredPosition({proj.x, proj.y});
            // The angle depends on the side alone, not on the exact direction to the target.
            pointer->GetTransform().SetLocalRotation(
                engine::Quat::Euler(0.0f, 0.0f, kSideRotations[static_cast<std::size_t>(side)]));
        } else {
            // No side is crossed, as for a target well inside the area; the pointer fades out
            // where it last stood.
            pointer->SetActive(false);
        }
    }
}

// Destroys the objects at once, without a fade. The target list stays, so the next LateUpdate can
// make the pointers again.
void OffScreenPointers::DestroyAllPointers() {
    for (const auto& pointer : pointers)
        if (pointer) GetWorld().Destroy(pointer->GetGameObject());
    pointers.clear();
    pointerTargets.clear();
}

void OffScreenPointers::OnDisable() {
    DestroyAllPointers();
    BaseView::OnDisable();
}

} // namespace Quorvane::UI::Controls

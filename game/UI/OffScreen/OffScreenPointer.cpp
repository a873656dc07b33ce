/*
 * Fades one pointer in and out with a tween sequence. isActive holds the state last asked for,
 * while the alpha may still be on its way there.
 */
#include "UI/OffScreen/OffScreenPointer.h"

#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

OffScreenPointer& OffScreenPointer::Setup(const View::IOffScreenPointersTarget& value) {
    target = &value;
    if (engine::CanvasGroup* group = canvasGroup.Get()) group->alpha = 0.0f;
    return *this;
}

void OffScreenPointer::SetActive(bool active) {
    if (active == isActive || isDestroyed) return;
    // An old fade out left running could switch the object off in the middle of the new fade in.
    if (fadeAnimation.IsActive()) fadeAnimation.Kill();
    isActive = active;

    // The callbacks hold references and test them instead of capturing this, so they can cope with
    // an object destroyed during the fade.
    const engine::Ref<engine::CanvasGroup> group = canvasGroup;
    fadeAnimation = GetWorld().System<engine::TweenSystem>().CreateSequence();
    fadeAnimation.Append(engine::Fade([group] { return group ? group->alpha : 0.0f; },
                                      [group](float alpha) {
                                          if (group) group->alpha = alpha;
                                      },
                                      active ? 1.0f : 0.0f, fadeDuration));
    if (active) {
        GetGameObject().SetActive(true);
    } else {
        const engine::Ref<engine::GameObject> self(&GetGameObject());
        fadeAnimation.AppendCallback([self] {
            if (self) self->SetActive(false);
        });
    }
    if (group) fadeAnimation.SetLink(group->GetGameObject());
}

void OffScreenPointer::Destroy() {
    // From here on SetActive does nothing, and CanBeDestroyed is false.
    isDestroyed = true;
    GetWorld().Destroy(GetGameObject());
}

} // namespace Quorvane::UI::Controls

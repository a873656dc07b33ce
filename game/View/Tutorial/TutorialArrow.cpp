/*
 * Each frame the arrow compares its priority and ground distance with the navigator's, and a
 * changed result starts a tween of the view's scale. Activate and Deactivate keep isActive, the
 * navigator's lists and the bounce in step, and return early when there is nothing to change. The
 * enable and disable callbacks go through them once Start has run, while OnDestroy does its own
 * cleanup. Without a navigator the arrow stays hidden.
 */
#include "View/Tutorial/TutorialArrow.h"

#include "View/Tutorial/TutorialNavigator.h"

namespace Quorvane::View::Tutorial {

void TutorialArrow::Start() {
    isStarted = true;
    if (!isVisible && view) {
        // Hidden until the first visibility update says otherwise.
        appearance = engine::ScaleTo(*view, 0.0f, appearDuration);
        appearance.Kill(true);
    }
    // Activate comes before the visibility check because an arrow with isActive unset is not
    // shown.
    Activate();
    UpdateVisibility();
}

void TutorialArrow::OnEnable() {
    if (isStarted) Activate();
}

void TutorialArrow::OnDisable() {
    if (isStarted) Deactivate();
}

void TutorialArrow::OnDestroy() {
    appearance.Kill();
    bouncing.Kill();
    // A destroyed arrow never stays in the navigator's lists.
    if (isActive) {
        isActive = false;
        if (TutorialNavigator* navigator = TutorialNavigator::Instance()) navigator->RemoveArrow(*this);
    }
}

void TutorialArrow::Update() { UpdateVisibility(); }

void TutorialArrow::SetActive(bool active) {
    if (active) {
        Activate();
    } else {
        Deactivate();
    }
}

void TutorialArrow::Activate() {
    if (isActive || !GetGameObject().ActiveInHierarchy()) return;
    isActive = true;
    if (TutorialNavigator* navigator = TutorialNavigator::Instance()) navigator->AddArrow(*this);
    bouncing.Kill(true);
    StartBounce();
}

void TutorialArrow::Deactivate() {
    if (!isActive) return;
    isActive = false;
    if (TutorialNavigator* navigator = TutorialNavigator::Instance()) navigator->RemoveArrow(*this);
    bouncing.Kill(true);
}

void TutorialArrow::UpdateVisibility() {
    const TutorialNavigator* navigator = TutorialNavigator::Instance();
    bool visible = false;
    if (isActive && navigator) {
        const engine::Vec3 holder = navigator->HolderPosition();
        const engine::Vec3 here = GetTransform().Position();
        const float dx = here.x - holder.x;
        const float dz = here.z - holder.z;
        const float min = navigator->MinDistFromTarget();
        // Height is ignored and squares are compared, so no root is needed. With a minimum of 2,
        // offsets of 1 and 1 give 2 < 4 and hide the arrow.
        visible = dx * dx + dz * dz >= min * min && priority == navigator->MaxPriority();
    }
    if (visible == isVisible) return;
    isVisible = visible;
    appearance.Kill();
    Appear(visible);
}

void TutorialArrow::Appear(bool visible) {
    if (!view) return;
    appearance = engine::ScaleTo(*view, visible ? 1.0f : 0.0f, appearDuration);
}

void TutorialArrow::StartBounce() {
    if (!view) return;
    engine::Transform& target = *view;
    bouncing = engine::CreateSequence();
    // Each loop starts from the local origin, and the weak reference turns the callback into a
    // no-op once the view is gone. With the default values one loop goes out 0.4 and back in 0.8
    // seconds.
    bouncing.AppendCallback([ref = engine::Ref<engine::Transform>(&target)] {
        if (ref) ref->SetLocalPosition({0.0f, 0.0f, 0.0f});
    });
    bouncing.Append(engine::LocalMoveZ(target, bounceAmplitude, bounceDuration).SetEase(engine::Ease::InOutSine));
    bouncing.Append(engine::LocalMoveZ(target, 0.0f, bounceDuration).SetEase(engine::Ease::InOutSine));
    bouncing.SetLoops(-1, engine::LoopType::Restart);
    bouncing.SetLink(GetGameObject());
}

} // namespace Quorvane::View::Tutorial

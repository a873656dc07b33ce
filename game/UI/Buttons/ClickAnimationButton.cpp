/*
 * Moves a scale factor along a curve, forward on press and backward on release. Pointer events
 * start coroutines through RunAnimation, which stops the one still running, and both directions
 * move the same elapsedAnimation. A release that arrives during the downward run is only noted in
 * isAnimationUpWait; AnimateDown then starts the upward run once it reaches the end, so a quick
 * tap still shows the whole squash.
 */
#include "UI/Buttons/ClickAnimationButton.h"

#include "engine/core/World.h"

namespace Quorvane::UI::Buttons {

void ClickAnimationButton::Awake() {
    // SetScale multiplies this stored scale rather than the current one, so factors do not pile
    // up: 2 with a factor of 0.9 gives 1.8 on every call.
    if (engine::Transform* target = animationTarget.Get()) originalLocalScale = target->LocalScale();
}

void ClickAnimationButton::SetScale(float factor) {
    if (engine::Transform* target = animationTarget.Get()) target->SetLocalScale(originalLocalScale * factor);
}

void ClickAnimationButton::OnPointerDown(engine::PointerEventData&) {
    isAnimatingDown = true;
    isAnimationUpWait = false;
    if (button && button->IsInteractable()) RunAnimation(AnimateDown());
}

void ClickAnimationButton::OnPointerUp(engine::PointerEventData&) {
    if (isAnimatingDown) isAnimationUpWait = true;
    else RunAnimation(AnimateUp());
}

void ClickAnimationButton::OnDisable() {
    // The engine stops this component's routines; the curve position is kept for the next press.
    SetScale(1.0f);
    isAnimationUpWait = false;
    currentCoroutine = {};
    EndAnimation();
}

void ClickAnimationButton::RunAnimation(engine::Task routine) {
    if (currentCoroutine) engine::StopRoutine(*this, currentCoroutine);
    currentCoroutine = engine::StartRoutine(*this, std::move(routine));
}

engine::Task ClickAnimationButton::AnimateDown() {
    StartAnimation();
    const float length = animationCurve.LastKeyTime();
    while (elapsedAnimation < length) {
        SetScale(animationCurve.Evaluate(elapsedAnimation));
        elapsedAnimation += GetWorld().DeltaTime();
        co_await engine::NextFrame();
    }
    // The loop can step past the end without showing it: with a length of 0.1 and frames of 0.04
    // it draws 0, 0.04 and 0.08, then leaves at 0.12.
    SetScale(animationCurve.LastKeyValue());
    isAnimatingDown = false;
    if (isAnimationUpWait) {
        // This routine is ending: the release animation takes over without stopping it from inside.
        currentCoroutine = {};
        RunAnimation(AnimateUp());
    }
}

engine::Task ClickAnimationButton::AnimateUp() {
    while (elapsedAnimation > 0.0f) {
        SetScale(animationCurve.Evaluate(elapsedAnimation));
        elapsedAnimation -= GetWorld().DeltaTime();
        co_await engine::NextFrame();
    }
    const auto& keys = animationCurve.Keys();
    SetScale(keys.empty() ? 0.0f : keys.front().value);
    EndAnimation();
}

} // namespace Quorvane::UI::Buttons

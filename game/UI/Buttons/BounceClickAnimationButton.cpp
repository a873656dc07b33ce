/*
 * Runs one endless coroutine that alternates a wait with a bounce. Its handle is kept so that a
 * press, or a restart, can stop the loop before another begins.
 */
#include "UI/Buttons/BounceClickAnimationButton.h"

#include "Utils/SceneExtensions.h"

namespace Quorvane::UI::Buttons {

void BounceClickAnimationButton::RestartBounce() {
    StopBounce();
    currentCoroutineBounce = engine::StartRoutine(*this, Bounce());
}

void BounceClickAnimationButton::StopBounce() {
    if (currentCoroutineBounce) engine::StopRoutine(*this, currentCoroutineBounce);
    currentCoroutineBounce = {};
}

engine::Task BounceClickAnimationButton::Bounce() {
    for (;;) {
        // The wait comes first, so every restart puts off the next bounce by a full period.
        co_await engine::Delay(Utils::SceneExtensions::detail::ToMilliseconds(bouncePeriod));
        co_await Utils::SceneExtensions::Bounce(engine::Ref<engine::Transform>(&GetTransform()), bounceCurve);
    }
}

} // namespace Quorvane::UI::Buttons

/*
 * Turns the three configured shifts into coroutines that each write one value per frame to a
 * transform or sprite. Each shift's Play passes its settings to a coroutine, and the outer Play
 * starts the active ones on the same runner, where they advance independently and can end at
 * different times.
 */
#include "Utils/SimpleUIAnimation.h"

#include <algorithm>

namespace Quorvane::Utils {

namespace {

engine::TaskScheduler& SchedulerOf(const engine::Component& c) { return c.GetWorld().System<engine::TaskScheduler>(); }

// Parameters come by value because the coroutine outlives the call that creates it; they are kept
// in its frame across each wait.
engine::Task MovePosition(engine::Ref<engine::Transform> transform, float shift, float duration, Curve curve) {
    if (!transform) co_return;
    engine::TaskScheduler& scheduler = SchedulerOf(*transform);
    // Both ends are fixed once, so each frame is computed from the start and rounding does not
    // build up. From y 2 with shift 3, a curve value of 0.5 gives y 3.5.
    const engine::Vec3 start = transform->Position();
    const engine::Vec3 end = start + engine::Vec3{0.0f, shift, 0.0f};
    // A duration of zero or less skips the loop, which also avoids dividing by zero, and the end
    // is written at once.
    for (float t = 0.0f; t < duration; t += transform->GetWorld().DeltaTime()) {
        transform->SetPosition(start + (end - start) * curve.Evaluate(t / duration));
        co_await scheduler.EndOfFrame();
        // The object may go during the wait, and the loop's increment dereferences it next.
        if (!transform) co_return;
    }
    // The loop ends without evaluating the curve at 1, so this write lands exactly on the end.
    transform->SetPosition(end);
}

engine::Task ChangeAlpha(engine::Ref<engine::SpriteRenderer> renderer, float from, float to, float duration, Curve curve) {
    if (!renderer) co_return;
    engine::TaskScheduler& scheduler = SchedulerOf(*renderer);
    // A copy held in the coroutine frame, so the lambda's reference to it stays valid between
    // frames.
    const engine::Rgba color = renderer->color;
    auto withAlpha = [&color](float a) { return engine::Rgba{color.r, color.g, color.b, a}; };
    for (float t = 0.0f; t < duration; t += renderer->GetWorld().DeltaTime()) {
        renderer->color = withAlpha(from + (to - from) * curve.Evaluate(t / duration));
        co_await scheduler.EndOfFrame();
        if (!renderer) co_return;
    }
    renderer->color = withAlpha(to);
}

engine::Task ChangeScale(engine::Ref<engine::Transform> transform, float from, float to, float duration, Curve curve) {
    if (!transform) co_return;
    engine::TaskScheduler& scheduler = SchedulerOf(*transform);
    auto at = [&](float normalised) {
        const float s = from + (to - from) * curve.Evaluate(normalised);
        return engine::Vec3{s, s, s};
    };
    for (float t = 0.0f; t < duration; t += transform->GetWorld().DeltaTime()) {
        transform->SetLocalScale(at(t / duration));
        co_await scheduler.EndOfFrame();
        if (!transform) co_return;
    }
    // With 1 to 1.2 and a curve that returns to 0, this leaves the scale at 1.
    transform->SetLocalScale(at(1.0f));
}

} // namespace

engine::Task SimpleUIAnimation::ShiftPosition::Play() const {
    return MovePosition(transform, shift, Duration(), GetCurve());
}

engine::Task SimpleUIAnimation::ShiftTransparency::Play() const {
    return ChangeAlpha(renderer, startValue, desiredValue, Duration(), GetCurve());
}

engine::Task SimpleUIAnimation::ShiftScale::Play() const {
    return ChangeScale(transform, startValue, desiredValue, Duration(), GetCurve());
}

void SimpleUIAnimation::Play() const {
    engine::Component& owner = *runner; // a missing runner is an authoring fault: fails loudly
    engine::TaskScheduler& scheduler = SchedulerOf(owner);
    for (const BaseValueShift* shift : {static_cast<const BaseValueShift*>(&position),
                                        static_cast<const BaseValueShift*>(&transparency),
                                        static_cast<const BaseValueShift*>(&scale)}) {
        if (shift->Active()) scheduler.StartRoutine(owner, shift->Play());
    }
}

float SimpleUIAnimation::Duration() const {
    // An empty optional means not yet computed, so a result of 0, as when nothing is active, is
    // cached too.
    if (!duration) {
        float longest = 0.0f;
        for (const BaseValueShift* shift : {static_cast<const BaseValueShift*>(&position),
                                            static_cast<const BaseValueShift*>(&transparency),
                                            static_cast<const BaseValueShift*>(&scale)}) {
            if (shift->Active()) longest = std::max(longest, shift->Duration());
        }
        duration = longest;
    }
    return *duration;
}

} // namespace Quorvane::Utils

// Squashes a button under the finger: plays the curve forward while the button is held and back
// when it is released. Driven by the pointer events the engine delivers to the button's object.
#pragma once

#include "Utils/Curve.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Buttons {

class ClickAnimationButton : public engine::Component,
                             public engine::IPointerDownHandler,
                             public engine::IPointerUpHandler {
public:
    void Awake() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;

    static void Describe(engine::TypeBuilder<ClickAnimationButton>& t) {
        t.Name("ClickAnimationButton")
            .Field("animationCurve", &ClickAnimationButton::animationCurve)
            .Field("button", &ClickAnimationButton::button)
            .Field("animationTarget", &ClickAnimationButton::animationTarget);
    }

protected:
    // A press begins; the release animation has finished or the button is being disabled.
    virtual void StartAnimation() {}
    virtual void EndAnimation() {}

    engine::Vec3 originalLocalScale{1.0f, 1.0f, 1.0f};

private:
    void RunAnimation(engine::Task routine);
    engine::Task AnimateDown();
    engine::Task AnimateUp();
    void SetScale(float factor);

    Utils::Curve animationCurve;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Transform> animationTarget;

    bool isAnimatingDown = false;
    bool isAnimationUpWait = false;
    float elapsedAnimation = 0.0f; // shared by both directions, so a new press resumes where it is
    engine::RoutineHandle currentCoroutine;
};

} // namespace Quorvane::UI::Buttons

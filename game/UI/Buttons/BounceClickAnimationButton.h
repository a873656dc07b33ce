// A click-animation button that also bounces every `bouncePeriod` seconds while it is not pressed,
// to draw the eye.
#pragma once

#include "UI/Buttons/ClickAnimationButton.h"

namespace Quorvane::UI::Buttons {

class BounceClickAnimationButton final : public ClickAnimationButton {
public:
    void OnEnable() override { RestartBounce(); }

    static void Describe(engine::TypeBuilder<BounceClickAnimationButton>& t) {
        t.Name("BounceClickAnimationButton")
            .Base<ClickAnimationButton>()
            .Field("bounceCurve", &BounceClickAnimationButton::bounceCurve)
            .Field("bouncePeriod", &BounceClickAnimationButton::bouncePeriod);
    }

protected:
    void StartAnimation() override { StopBounce(); }
    void EndAnimation() override {
        if (IsActiveAndEnabled()) RestartBounce();
        else StopBounce();
    }

    Utils::Curve bounceCurve;
    float bouncePeriod = 1.0f;

private:
    void RestartBounce();
    void StopBounce();
    engine::Task Bounce();

    engine::RoutineHandle currentCoroutineBounce;
};

} // namespace Quorvane::UI::Buttons

// A slider whose bar takes the gradient's colour at its value.
#pragma once

#include "UI/Controls/ColorGradient.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

class ProgressBarSlider final : public engine::Component {
public:
    float Value() const { return slider ? slider->Value() : 0.0f; }
    // The slider takes the value (clamped to its range) and the bar the colour at what it took.
    void SetValue(float value);

    static void Describe(engine::TypeBuilder<ProgressBarSlider>& t) {
        t.Name("ProgressBarSlider")
            .Field("slider", &ProgressBarSlider::slider)
            .Field("bar", &ProgressBarSlider::bar)
            .Field("color", &ProgressBarSlider::color);
    }

private:
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Image> bar;
    ColorGradient color;
};

} // namespace Quorvane::UI::Controls

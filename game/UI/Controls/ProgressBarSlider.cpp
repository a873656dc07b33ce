/*
 * Blends gradient colours and paints the slider's bar with them. The colour comes from the value
 * read back from the slider, so bar and slider agree after clamping.
 */
#include "UI/Controls/ProgressBarSlider.h"

#include <algorithm>

namespace Quorvane::UI::Controls {

engine::Rgba ColorGradient::Evaluate(float t) const {
    if (keys.empty()) return {1.0f, 1.0f, 1.0f, 1.0f};
    if (t <= keys.front().time) return keys.front().color;
    if (t >= keys.back().time) return keys.back().color;
    // With t strictly between the end times, this key exists and has one before it. Keys at 0 and
    // 0.5 with t = 0.2 give f = 0.4.
    const auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *after;
    const Key& a = *(after - 1);
    const float span = b.time - a.time;
    const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
    return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
            a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
}

void ProgressBarSlider::SetValue(float value) {
    if (!slider) return;
    slider->SetValue(value);
    if (bar) bar->color = color.Evaluate(slider->Value());
}

} // namespace Quorvane::UI::Controls

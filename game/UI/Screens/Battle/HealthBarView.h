// A health bar with a trailing part: a hit drops the current bar at once while the trailing bar
// follows it down; a heal raises the trailing bar at once while the current bar grows after it.
#pragma once

#include <functional>
#include <string>

#include "Utils/Curve.h"
#include "engine/content/Sprite.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI {

class HealthBarView final : public engine::Component {
public:
    // Timing of the trailing bar.
    struct AnimationConfig {
        float duration = 1.0f;
        float delay = 0.0f;
        Utils::Curve curve = Utils::Curve::Linear(0.0f, 1.0f);

        float Duration() const { return duration; }
        float Delay() const { return delay; }
        const Utils::Curve& Curve() const { return curve; }

        static void Describe(engine::TypeBuilder<AnimationConfig>& t) {
            t.Name("HealthBarView.AnimationConfig")
                .Field("duration", &AnimationConfig::duration)
                .Field("delay", &AnimationConfig::delay)
                .Field("curve", &AnimationConfig::curve);
        }
    };

    // Shows newValue of maxValue: fast (or while the bar's own object is switched off) moves both
    // bars at once; otherwise the other bar follows along the configured curve, and the callback
    // runs when it arrives. A callback replaced by a later call before it ran is dropped.
    void SetHealthValue(float newValue, float maxValue, bool fast, bool isHealing,
                        std::function<void()> damageAnimationCallback = {});
    // The current-value bar shows this picture (enemies are red).
    void SetColor(const engine::AssetRef<engine::Sprite>& sprite);

    bool IsAnimating() const;
    engine::Text* Label() const { return text.Get(); }
    engine::Image* CurrentHealth() const { return currentHealth.Get(); }
    engine::Image* HealthToBeModified() const { return healthToBeModified.Get(); }

    // "12", "12.5": the value as the bar prints it, without a point for whole numbers.
    static std::string FormatValue(float value);

    static void Describe(engine::TypeBuilder<HealthBarView>& t) {
        t.Name("HealthBarView")
            .Field("text", &HealthBarView::text)
            .Field("healthToBeModified", &HealthBarView::healthToBeModified)
            .Field("currentHealth", &HealthBarView::currentHealth)
            .Field("barColor", &HealthBarView::barColor)
            .Field("damageAnimationConfig", &HealthBarView::damageAnimationConfig)
            .Field("ceilValue", &HealthBarView::ceilValue)
            .Field("showMaxValue", &HealthBarView::showMaxValue);
    }

private:
    void StartAnimation(engine::Image& bar, float target);
    void DamageAnimationCallback();

    engine::Ref<engine::Text> text;
    engine::Ref<engine::Image> healthToBeModified;
    engine::Ref<engine::Image> currentHealth;
    engine::Ref<engine::Image> barColor;
    AnimationConfig damageAnimationConfig;
    bool ceilValue = false;
    bool showMaxValue = false;

    engine::RoutineHandle damageAnim;
    std::function<void()> damageAnimationCallback;
};

} // namespace Quorvane::UI

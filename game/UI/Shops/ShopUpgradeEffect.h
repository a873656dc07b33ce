// The flash played over a weapon card when an upgrade is bought: the object grows from startScale
// to endScale while its image fades out, in `duration` seconds of game time, and then switches
// itself off. It plays each time it is enabled; whoever made it removes it.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tween/Tween.h"

namespace Quorvane::UI::Controls {

class ShopUpgradeEffect final : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    bool IsPlaying() const { return playing.IsActive(); }

    static void Describe(engine::TypeBuilder<ShopUpgradeEffect>& t) {
        t.Name("ShopUpgradeEffect")
            .Field("duration", &ShopUpgradeEffect::duration)
            .Field("startScale", &ShopUpgradeEffect::startScale)
            .Field("endScale", &ShopUpgradeEffect::endScale)
            .Validate([](const ShopUpgradeEffect& e, engine::ReadContext& ctx) {
                if (!(e.duration > 0.0f)) {
                    ctx.PushPath("duration");
                    ctx.Error("the effect needs a positive duration");
                    ctx.PopPath();
                }
            });
    }

private:
    float duration = 0.5f;
    float startScale = 0.5f;
    float endScale = 1.5f;
    engine::Sequence playing;
    // The image's alpha as authored, taken on the first enable: every flash starts from it.
    float authoredAlpha = 1.0f;
    bool alphaTaken = false;
};

} // namespace Quorvane::UI::Controls

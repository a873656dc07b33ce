// The banner over the dimmed battle after a loss, for the wait before the hub comes back: the
// outcome and what to do about it. Nothing on it can be pressed; the wait ends by itself.
#pragma once

#include "UI/Common/BaseScreen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI {

class DefeatScreen : public Common::BaseScreen {
public:
    // Called by the result state right after the screen is shown: the banner fades in over
    // fadeDuration seconds of game time, from nothing, at every loss.
    void Setup();

    engine::Text* Title() const { return title.Get(); }
    engine::Text* Hint() const { return hint.Get(); }
    engine::CanvasGroup* CanvasGroup() const { return canvasGroup.Get(); }
    float FadeDuration() const { return fadeDuration; }

    static void Describe(engine::TypeBuilder<DefeatScreen>& t) {
        t.Name("DefeatScreen")
            .Base<Common::BaseScreen>()
            .Field("title", &DefeatScreen::title)
            .Field("hint", &DefeatScreen::hint)
            .Field("canvasGroup", &DefeatScreen::canvasGroup)
            .Field("fadeDuration", &DefeatScreen::fadeDuration);
    }

private:
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> hint;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    float fadeDuration = 0.3f;
    engine::Tween fade;
};

} // namespace Quorvane::UI

/*
 * Restarts the banner's fade from zero alpha each time Setup runs; without a canvas group it does
 * nothing.
 */
#include "UI/Screens/DefeatScreen.h"

namespace Quorvane::UI {

void DefeatScreen::Setup() {
    engine::CanvasGroup* group = canvasGroup.Get();
    if (!group) return;
    // A fade still running would write alpha against the new one.
    fade.Kill();
    group->alpha = 0.0f;
    const engine::Ref<engine::CanvasGroup> target(group);
    fade = engine::Fade([target] { return target ? target->alpha : 0.0f; },
                        [target](float a) {
                            if (target) target->alpha = a;
                        },
                        1.0f, fadeDuration);
    fade.SetLink(group->GetGameObject());
}

} // namespace Quorvane::UI

/*
 * Builds a new sequence on each enable, with growth and fade running side by side and a final
 * callback that deactivates the object. Deactivation leads to OnDisable, which kills the sequence.
 */
#include "UI/Shops/ShopUpgradeEffect.h"

#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

void ShopUpgradeEffect::OnEnable() {
    engine::Transform& transform = GetTransform();
    transform.SetLocalScale({startScale, startScale, startScale});
    engine::Graphic* graphic = GetGameObject().GetComponent<engine::Graphic>();
    // The fade leaves the alpha at 0, so reading it again on a later enable would make every
    // further flash invisible.
    if (graphic && !alphaTaken) {
        authoredAlpha = graphic->color.a;
        alphaTaken = true;
    }
    if (graphic) graphic->color.a = authoredAlpha;
    playing = engine::CreateSequence();
    playing.Append(engine::ScaleTo(transform, endScale, duration).SetEase(engine::Ease::OutQuad));
    if (graphic) {
        const engine::Ref<engine::Graphic> target(graphic);
        // Join starts the fade together with the scaling, so the callback appended below waits for
        // both.
        playing.Join(engine::Fade([target] { return target ? target->color.a : 0.0f; },
                                  [target](float a) {
                                      if (target) target->color.a = a;
                                  },
                                  0.0f, duration)
                         .SetEase(engine::Ease::Linear));
    }
    engine::Ref<engine::GameObject> self(&GetGameObject());
    playing.AppendCallback([self] {
        if (self) self->SetActive(false);
    });
    playing.SetLink(GetGameObject());
}

void ShopUpgradeEffect::OnDisable() { playing.Kill(); }

} // namespace Quorvane::UI::Controls

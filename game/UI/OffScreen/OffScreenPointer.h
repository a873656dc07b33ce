// One pointer at the edge of the safe area toward a target out of view. It fades in while it is
// meant to be seen and fades out (then switches its object off) when it is not.
#pragma once

#include "UI/Common/BaseView.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace Quorvane::View {
class IOffScreenPointersTarget;
}

namespace Quorvane::UI::Controls {

class OffScreenPointer final : public Common::BaseView {
public:
    // Follows target from now on; starts invisible (alpha 0) and not meant to be seen.
    OffScreenPointer& Setup(const View::IOffScreenPointersTarget& target);
    // Fades toward visible (true) or invisible; a repeated value, or a destroyed pointer, changes
    // nothing. A fade still running is stopped where it stands.
    void SetActive(bool active);
    // Marks the pointer destroyed and destroys its object.
    void Destroy();

    const View::IOffScreenPointersTarget* Target() const { return target; }
    bool IsActive() const { return isActive; }
    bool IsDestroyed() const { return isDestroyed; }
    // Not destroyed, and no fade running.
    bool CanBeDestroyed() const { return !isDestroyed && !fadeAnimation.IsActive(); }
    float Alpha() const { return canvasGroup ? canvasGroup->alpha : 0.0f; }
    float FadeDuration() const { return fadeDuration; }

    static void Describe(engine::TypeBuilder<OffScreenPointer>& t) {
        t.Name("OffScreenPointer")
            .Base<Common::BaseView>()
            .Field("fadeDuration", &OffScreenPointer::fadeDuration)
            .Field("canvasGroup", &OffScreenPointer::canvasGroup);
    }

private:
    float fadeDuration = 0.25f;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    bool isActive = false;
    bool isDestroyed = false;
    const View::IOffScreenPointersTarget* target = nullptr;
    engine::Sequence fadeAnimation;
};

} // namespace Quorvane::UI::Controls

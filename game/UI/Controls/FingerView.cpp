/*
 * Moves a marker with the pointer and shows its picture between press and release. The position is
 * updated even while the picture is hidden.
 */
#include "UI/Controls/FingerView.h"

#include "UI/Common/ScreenController.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Gameplay {

void FingerView::Start() {
    if (rectImage) rectImage->SetActive(false);
}

void FingerView::Update() {
    const engine::Input& input = GetWorld().System<engine::Input>();
    if (rectImage) {
        if (input.GetPointerDown()) rectImage->SetActive(true);
        // Tested after the press, so a press and release within one frame leave the picture
        // hidden.
        if (input.GetPointerUp()) rectImage->SetActive(false);
    }
    const UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    engine::Canvas* canvas = screens ? screens->Canvas() : nullptr;
    engine::RectTransform* rect = RectTransform();
    // Without the screen controller's canvas there is no scale to place it by.
    if (!canvas || !rect) return;
    const float s = canvas->ScaleFactor();
    // Pixels become canvas units: at scale 2 the pointer at (300, 500) gives (150, 250).
    rect->SetAnchoredPosition({input.Pointer().x / s, input.Pointer().y / s});
}

void FingerView::LateUpdate() {
    engine::Transform& self = GetGameObject().GetTransform();
    if (self.Parent()) self.SetSiblingIndex(self.Parent()->ChildCount() - 1);
}

} // namespace Quorvane::Gameplay

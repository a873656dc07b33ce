#include "UI/Common/BasePopup.h"

namespace Quorvane::UI::Common {

const std::int32_t BasePopup::OpenAnimatorBool = engine::Animator::StringToHash("IsOpen");

void BasePopup::OnEnable() {
    BaseView::OnEnable();
    AttachCloseButtons();
    Show();
}

// The close controls are let go while the popup is disabled, so that enabling it again (its parent
// shown again) does not attach ClosePopup a second time and close it, and call back, twice per click.
void BasePopup::OnDisable() {
    DetachCloseButtons();
    BaseView::OnDisable();
}

void BasePopup::AttachCloseButtons() {
    for (engine::Button* button : {closeButton.Get(), closeAreaButton.Get()}) {
        if (button && !button->onClick.IsSubscribed(this, &BasePopup::ClosePopup))
            button->onClick.Subscribe(this, &BasePopup::ClosePopup);
    }
}

void BasePopup::DetachCloseButtons() {
    for (engine::Button* button : {closeButton.Get(), closeAreaButton.Get()}) {
        if (button) button->onClick.Unsubscribe(this, &BasePopup::ClosePopup);
    }
}

bool BasePopup::PressOwnButton() {
    for (engine::Button* button : {closeButton.Get(), closeAreaButton.Get()}) {
        if (!button || !button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
        // The click's own path: the button's click sound and whatever else listens hear it too.
        engine::PointerEventData click;
        button->OnPointerClick(click);
        return true;
    }
    return false;
}

void BasePopup::Show() {
    isShowed = true;
    if (engine::Animator* a = animator.Get()) a->SetBool(OpenAnimatorBool, true);
}

void BasePopup::ClosePopup() {
    DetachCloseButtons();
    isShowed = false;
    if (engine::Animator* a = animator.Get()) a->SetBool(OpenAnimatorBool, false);
}

void BasePopup::OnAnimationEvent(const std::string& name) {
    if (name == "OnStartShowAnimationEvent") OnStartShowAnimationEvent();
}

void BasePopup::OnStartShowAnimationEvent() {
    if (!isShowed) GetWorld().Destroy(GetGameObject());
}

} // namespace Quorvane::UI::Common

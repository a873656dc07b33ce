// Base of the popups: opened through the animation parameter "IsOpen" when enabled, closed by its
// close controls, and destroyed when its animation raises OnStartShowAnimationEvent while closed.
#pragma once

#include <cstdint>
#include <string>

#include "UI/Common/BaseView.h"
#include "engine/animation/Animation.h"

namespace Quorvane::UI::Common {

class BasePopup : public BaseView, public engine::IAnimationEventReceiver {
public:
    static const std::int32_t OpenAnimatorBool;

    bool IsShowed() const { return isShowed; }

    void OnEnable() override;
    void OnDisable() override;
    void Awake() override {}
    void OnAnimationEvent(const std::string& name) override;

    // Raised by the popup's animation once the closing animation has run.
    virtual void OnStartShowAnimationEvent();
    void Close() { ClosePopup(); }
    // Presses the popup's own button as a click would (its close button, else its close area),
    // for a player without a pointer; false when it has none that can be pressed now.
    bool PressOwnButton();

    static void Describe(engine::TypeBuilder<BasePopup>& t) {
        t.Name("BasePopup")
            .Base<BaseView>()
            .Field("closeButton", &BasePopup::closeButton)
            .Field("closeAreaButton", &BasePopup::closeAreaButton)
            .Field("animator", &BasePopup::animator);
    }

protected:
    BasePopup() = default;

    virtual void Show();
    virtual void ClosePopup();

    engine::Ref<engine::Button> closeAreaButton;
    engine::Ref<engine::Animator> animator;

private:
    void AttachCloseButtons();
    void DetachCloseButtons();

    engine::Ref<engine::Button> closeButton;
    bool isShowed = false;
};

} // namespace Quorvane::UI::Common

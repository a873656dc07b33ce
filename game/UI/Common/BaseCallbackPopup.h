// A popup that tells whoever opened it when it closes.
#pragma once

#include <functional>

#include "UI/Common/BasePopup.h"

namespace Quorvane::UI::Common {

// Runs the stored callback after the base close, so by then IsShowed() is false and the close
// buttons are detached. Without Setup, or with an empty function, the popup closes and calls
// nothing.
class BaseCallbackPopup : public BasePopup {
public:
    static void Describe(engine::TypeBuilder<BaseCallbackPopup>& t) {
        t.Name("BaseCallbackPopup").Base<BasePopup>();
    }

protected:
    BaseCallbackPopup() = default;

    void Setup(std::function<void()> callback) { closingCallback = std::move(callback); }

    void ClosePopup() override {
        BasePopup::ClosePopup();
        if (closingCallback) closingCallback();
    }

private:
    std::function<void()> closingCallback;
};

} // namespace Quorvane::UI::Common

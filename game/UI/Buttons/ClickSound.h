// Gives a button the game's click: carried on any button's object (or naming the button), it
// plays the sound manager's click on every click the button raises. Nothing when the scene has no
// sound manager.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Buttons {

class ClickSound final : public engine::Component {
public:
    // Listens for the button's whole life, so a click whose handler hides the button (a screen
    // that closes) is still heard.
    void Awake() override;

    engine::Button* Button() const { return button.Get(); }

    static void Describe(engine::TypeBuilder<ClickSound>& t) { t.Name("ClickSound").Field("button", &ClickSound::button); }

private:
    void OnButtonClicked();

    // Empty: the button on this object.
    engine::Ref<engine::Button> button;
};

} // namespace Quorvane::UI::Buttons

/*
 * Keeps an on/off flag that starts on; each button click flips it and swaps the icon to match.
 */
#include "UI/Views/SoundToggle.h"

namespace Quorvane::UI::Views {

void SoundToggle::Awake() {
    if (button) AddOnEnableSubscription(*button, [this] { Toggle(); });
    ShowState();
}

void SoundToggle::Toggle() {
    isOn = !isOn;
    ShowState();
}

void SoundToggle::ShowState() {
    if (icon) icon->SetSprite(isOn ? onSprite : offSprite);
}

} // namespace Quorvane::UI::Views

#include "UI/Views/SoundToggle.h"

#include "Client/Controllers/SoundManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Views {

void SoundToggle::Awake() {
    if (button) AddOnEnableSubscription(*button, [this] { Toggle(); });
    // The switch starts as the audio is: on, unless something silenced it first.
    if (const auto* audio = GetWorld().FindSystem<engine::AudioSystem>()) isOn = audio->ListenerVolume() > 0.0f;
    ShowState();
}

void SoundToggle::Toggle() {
    isOn = !isOn;
    if (Client::Controllers::SoundManager* sounds = Client::Controllers::SoundManager::Instance()) {
        if (isOn) {
            sounds->On();
        } else {
            sounds->Off();
        }
    }
    ShowState();
}

void SoundToggle::ShowState() {
    if (icon) icon->SetSprite(isOn ? onSprite : offSprite);
}

} // namespace Quorvane::UI::Views

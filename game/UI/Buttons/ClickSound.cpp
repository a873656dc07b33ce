#include "UI/Buttons/ClickSound.h"

#include "Client/Controllers/SoundManager.h"

namespace Quorvane::UI::Buttons {

void ClickSound::Awake() {
    if (!button) button = engine::Ref<engine::Button>(GetGameObject().GetComponent<engine::Button>());
    if (button) button->onClick.Subscribe(this, &ClickSound::OnButtonClicked);
}

void ClickSound::OnButtonClicked() {
    // A click sound switched off on its own stays quiet.
    if (Enabled()) Client::Controllers::SoundManager::TryPlay(Client::Controllers::SoundKind::Click);
}

} // namespace Quorvane::UI::Buttons

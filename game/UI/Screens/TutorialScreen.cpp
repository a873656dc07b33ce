/*
 * Hides the play button in Setup and brings it back through a delayed routine.
 */
#include "UI/Screens/TutorialScreen.h"

#include "Utils/SceneExtensions.h"

namespace Quorvane::UI {

void TutorialScreen::Awake() {
    BaseScreen::Awake();
    if (playButton) AddOnEnableSubscription(*playButton, [this] { PlayButtonClicked.Raise(); });
}

void TutorialScreen::Setup() {
    if (!playButton) return;
    playButton->GetGameObject().SetActive(false);
    // A wait left from an earlier call would show the button before the new delay is over.
    if (showRoutine) engine::StopRoutine(*this, showRoutine);
    // The callback tests its own reference, as the button may be gone by then.
    const engine::Ref<engine::Button> button = playButton;
    showRoutine = Utils::SceneExtensions::InvokeWithDelay(*this, playButtonDelay, [button] {
        if (button) button->GetGameObject().SetActive(true);
    });
}

} // namespace Quorvane::UI

// A screen with a play button that appears after a delay. No game flow shows it yet; it is here so
// that the set of screens is whole.
#pragma once

#include "UI/Common/BaseScreen.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI {

class TutorialScreen : public Common::BaseScreen {
public:
    // The play button was clicked (only while the screen is shown).
    engine::Event<> PlayButtonClicked;

    void Awake() override;
    // Hides the play button and shows it again playButtonDelay seconds (game time) later; called
    // again, it starts the wait over.
    void Setup();

    engine::Button* PlayButton() const { return playButton.Get(); }
    float PlayButtonDelay() const { return playButtonDelay; }

    static void Describe(engine::TypeBuilder<TutorialScreen>& t) {
        t.Name("TutorialScreen")
            .Base<Common::BaseScreen>()
            .Field("playButton", &TutorialScreen::playButton)
            .Field("playButtonDelay", &TutorialScreen::playButtonDelay);
    }

private:
    engine::Ref<engine::Button> playButton;
    float playButtonDelay = 1.0f;
    engine::RoutineHandle showRoutine;
};

} // namespace Quorvane::UI

// The screen after a won battle: the outcome, the rewards and the way back to the hub.
#pragma once

#include "Model/Enums.h"
#include "Model/MatchResult.h"
#include "UI/Common/BaseScreen.h"
#include "UI/Views/ItemInfoView.h"
#include "engine/core/Event.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI {

class ResultScreen : public Common::BaseScreen {
public:
    // The menu button was clicked (only while the screen is shown).
    engine::Event<> MenuButtonClicked;

    // Injection, then the menu button's click raises MenuButtonClicked while the screen is enabled.
    void Awake() override;
    // Called by the result state right after the screen is shown: "WIN!" with each currency the win
    // brought (one with nothing is hidden); anything else reads "LOOSE!", shows no rewards and
    // leaves the screen transparent.
    void Setup(const Model::MatchResult& matchResult);

    engine::Text* Result() const { return result.Get(); }
    Views::ItemInfoView* HardInfo() const { return hardInfo.Get(); }
    Views::ItemInfoView* SoftInfo() const { return softInfo.Get(); }
    engine::CanvasGroup* CanvasGroup() const { return canvasGroup.Get(); }
    engine::Button* MenuButton() const { return menuButton.Get(); }

    static void Describe(engine::TypeBuilder<ResultScreen>& t) {
        t.Name("ResultScreen")
            .Base<Common::BaseScreen>()
            .Field("menuButton", &ResultScreen::menuButton)
            .Field("result", &ResultScreen::result)
            .Field("canvasGroup", &ResultScreen::canvasGroup)
            .Field("hardInfo", &ResultScreen::hardInfo)
            .Field("softInfo", &ResultScreen::softInfo);
    }

private:
    engine::Ref<engine::Button> menuButton;
    engine::Ref<engine::Text> result;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<Views::ItemInfoView> hardInfo;
    engine::Ref<Views::ItemInfoView> softInfo;
};

} // namespace Quorvane::UI

// The screen after a won battle: the outcome, the rewards and the way back to the hub.
#pragma once

#include "Model/Enums.h"
#include "Model/MatchResult.h"
#include "UI/Common/BaseScreen.h"
#include "UI/Common/BaseView.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}

namespace Quorvane::UI {

class ResultScreen : public Common::BaseScreen {
public:
    // One currency of the reward: its icon (from the items configuration) and the amount won.
    class RewardView final : public Common::BaseView {
    public:
        void Setup(const Configuration::GameConfig* config, Model::ItemType type, int amount);
        Model::ItemType Type() const { return type; }
        engine::Text* AmountText() const { return amountText.Get(); }
        engine::Image* Icon() const { return icon.Get(); }

        static void Describe(engine::TypeBuilder<RewardView>& t) {
            t.Name("ResultScreen.RewardView")
                .Base<Common::BaseView>()
                .Field("amountText", &RewardView::amountText)
                .Field("icon", &RewardView::icon);
        }

    private:
        engine::Ref<engine::Text> amountText;
        engine::Ref<engine::Image> icon;
        Model::ItemType type = Model::ItemType::None;
    };

    // The menu button was clicked (only while the screen is shown).
    engine::Event<> MenuButtonClicked;

    // Injection, then the menu button's click raises MenuButtonClicked while the screen is enabled.
    void Awake() override;
    // Called by the result state right after the screen is shown: "WIN!" with each currency the win
    // brought (one with nothing is hidden); anything else reads "LOOSE!", shows no rewards and
    // leaves the screen transparent.
    void Setup(const Model::MatchResult& matchResult);

    engine::Text* Result() const { return result.Get(); }
    RewardView* HardInfo() const { return hardInfo.Get(); }
    RewardView* SoftInfo() const { return softInfo.Get(); }
    engine::CanvasGroup* CanvasGroup() const { return canvasGroup.Get(); }
    engine::Button* MenuButton() const { return menuButton.Get(); }

    static void Injections(engine::InjectionList<ResultScreen>& l);

    static void Describe(engine::TypeBuilder<ResultScreen>& t) {
        t.Name("ResultScreen")
            .Base<Common::BaseScreen>()
            .Field("menuButton", &ResultScreen::menuButton)
            .Field("result", &ResultScreen::result)
            .Field("canvasGroup", &ResultScreen::canvasGroup)
            .Field("hardInfo", &ResultScreen::hardInfo)
            .Field("softInfo", &ResultScreen::softInfo);
    }

protected:
    void InjectDependencies(engine::Container& container) override;

private:
    engine::Ref<engine::Button> menuButton;
    engine::Ref<engine::Text> result;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<RewardView> hardInfo;
    engine::Ref<RewardView> softInfo;
    const Configuration::GameConfig* gameConfig = nullptr;
};

} // namespace Quorvane::UI

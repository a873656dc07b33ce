#include "UI/Screens/ResultScreen.h"

namespace Quorvane::UI {

void ResultScreen::Awake() {
    BaseScreen::Awake();
    if (menuButton) AddOnEnableSubscription(*menuButton, [this] { MenuButtonClicked.Raise(); });
}

void ResultScreen::Setup(const Model::MatchResult& matchResult) {
    const bool win = matchResult.IsWin();
    const int hard = matchResult.GetItemReward(Model::ItemType::Hard);
    const int soft = matchResult.GetItemReward(Model::ItemType::Soft);
    if (result) result->SetText(win ? "WIN!" : "LOOSE!");
    if (hardInfo) hardInfo->GetGameObject().SetActive(win && hard > 0);
    if (win) {
        if (softInfo) softInfo->GetGameObject().SetActive(soft > 0);
        if (hardInfo) hardInfo->Setup(Model::ItemType::Hard, hard);
        if (softInfo) softInfo->Setup(Model::ItemType::Soft, soft);
    } else if (softInfo) {
        softInfo->GetGameObject().SetActive(false);
    }
    if (canvasGroup) canvasGroup->alpha = win ? 1.0f : 0.0f;
}

} // namespace Quorvane::UI

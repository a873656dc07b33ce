/*
 * Turns a match result into the outcome text and up to two reward views, one for each currency.
 * Setup decides which views are active and passes each its amount with the injected configuration,
 * from which the view looks up its icon.
 */
#include "UI/Screens/ResultScreen.h"

#include <string>

#include "Configuration/GameConfig.h"

namespace Quorvane::UI {

// Without a configuration or a matching item the icon keeps its present sprite, while the amount
// is still written.
void ResultScreen::RewardView::Setup(const Configuration::GameConfig* config, Model::ItemType itemType, int amount) {
    type = itemType;
    const View::ItemConfigObject* item = config ? config->Items().GetItem(itemType) : nullptr;
    if (icon && item) icon->SetSprite(item->Icon());
    if (amountText) amountText->SetText(std::to_string(amount));
}

void ResultScreen::Injections(engine::InjectionList<ResultScreen>& l) { l.Add(&ResultScreen::gameConfig); }

void ResultScreen::InjectDependencies(engine::Container& container) { container.Inject(*this); }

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
    // A win with 0 hard and 30 soft hides hardInfo and shows "30" in softInfo. The hidden view is
    // filled as well, so it never holds an amount from an earlier result.
    if (win) {
        if (softInfo) softInfo->GetGameObject().SetActive(soft > 0);
        if (hardInfo) hardInfo->Setup(gameConfig, Model::ItemType::Hard, hard);
        if (softInfo) softInfo->Setup(gameConfig, Model::ItemType::Soft, soft);
    } else if (softInfo) {
        softInfo->GetGameObject().SetActive(false);
    }
    if (canvasGroup) canvasGroup->alpha = win ? 1.0f : 0.0f;
}

} // namespace Quorvane::UI

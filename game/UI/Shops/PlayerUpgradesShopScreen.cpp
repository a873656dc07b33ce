/*
 * Reads the player's two upgrade levels from the model on each Update and shows each against its
 * own price table, so a purchase or a new chapter appears without a notification. Clicks only
 * raise events; nothing here changes the model.
 */
#include "UI/Shops/PlayerUpgradesShopScreen.h"

#include <vector>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"

namespace Quorvane::UI::Controls {

namespace {

// The price of the level after `level` on the button, or the maximum when that level does not
// exist or needs a later chapter than the player's.
void ShowNext(UpgradeButton* button, const std::vector<Configuration::UpgradeConfig<float>>& levels, int level,
              int chapterLevel) {
    if (!button) return;
    button->SetLevel(level);
    // With three levels, level 1 gives 2 < 3 and shows the price of levels[2], while level 2 gives
    // 3 < 3 and falls through to the maximum. The size is cast to int to keep the comparison
    // signed.
    if (level + 1 < static_cast<int>(levels.size())) {
        const auto& next = levels[static_cast<std::size_t>(level) + 1];
        if (chapterLevel >= next.Chapter()) {
            button->SetPrice(next.Price(), next.Currency());
            return;
        }
    }
    button->SetMax();
}

} // namespace

void PlayerUpgradesShopScreen::Injections(engine::InjectionList<PlayerUpgradesShopScreen>& l) {
    l.Add(&PlayerUpgradesShopScreen::model).Add(&PlayerUpgradesShopScreen::config);
}

void PlayerUpgradesShopScreen::Describe(engine::TypeBuilder<PlayerUpgradesShopScreen>& t) {
    t.Name("PlayerUpgradesShopScreen")
        .Base<Common::BaseView>()
        .Field("upgradeHealthButton", &PlayerUpgradesShopScreen::upgradeHealthButton)
        .Field("upgradeSpeedButton", &PlayerUpgradesShopScreen::upgradeSpeedButton);
}

void PlayerUpgradesShopScreen::Awake() {
    // Injection has to happen before the first Update, which uses model and config unchecked.
    engine::Container::Global().Inject(*this);
    // Both the upgrade control and the button inside it may be unset; then there is no click to
    // subscribe to.
    if (UpgradeButton* health = upgradeHealthButton.Get(); health && health->ClickButton()) {
        AddOnEnableSubscription(*health->ClickButton(), [this] { UpgradeHealthButtonClicked.Raise(); });
    }
    if (UpgradeButton* speed = upgradeSpeedButton.Get(); speed && speed->ClickButton()) {
        AddOnEnableSubscription(*speed->ClickButton(), [this] { UpgradeSpeedButtonClicked.Raise(); });
    }
}

void PlayerUpgradesShopScreen::Update() { UpdatePlayerStats(); }

void PlayerUpgradesShopScreen::UpdatePlayerStats() {
    // The model holds level numbers and the configuration holds the tables that those numbers
    // index.
    const auto& levels = model->Upgrade().PlayerCharacter();
    const auto& table = config->PlayerCharacter();
    const int chapter = model->Battle().ChapterLevel;
    ShowNext(upgradeHealthButton.Get(), table.HealthLevels(), levels.HealthLevel(), chapter);
    ShowNext(upgradeSpeedButton.Get(), table.MovementSpeedLevels(), levels.MovementSpeedLevel(), chapter);
}

} // namespace Quorvane::UI::Controls

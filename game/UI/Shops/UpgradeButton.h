// One upgrade of the player upgrades shop: its level, and either the next level's price with its
// currency (the price tinted when the player cannot pay) or a maximum label. It stays clickable at
// the maximum; the merchants controller refuses what cannot be bought.
#pragma once

#include "Model/Enums.h"
#include "UI/Common/BaseView.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::UI::Controls {

class UpgradeButton : public Common::BaseView {
public:
    // "Level {0}" with the 0-based level + 1.
    void SetLevel(int level);
    // Shows the price and its currency and hides the maximum label.
    void SetPrice(int price, Model::ItemType currency);
    // Shows the maximum label and hides the price; the last price is kept.
    void SetMax();

    // The clickable button; null when none is authored.
    engine::Button* ClickButton() const { return button.Get(); }
    engine::Event<>* OnClick() const { return button ? &button->onClick : nullptr; }
    int Price() const { return price; }
    Model::ItemType Currency() const { return currency; }

    void Awake() override;
    void Update() override;

    static void Injections(engine::InjectionList<UpgradeButton>& l);
    static void Describe(engine::TypeBuilder<UpgradeButton>& t);

private:
    engine::Rgba notEnoughMoneyPriceColor{1.0f, 0.43f, 0.43f, 1.0f};
    engine::Ref<engine::Text> level;
    engine::Ref<engine::Text> priceLabel;
    engine::Ref<engine::Image> currencyIcon;
    engine::Ref<engine::GameObject> maxLabel;
    engine::Ref<engine::GameObject> priceWrapper;
    engine::Ref<engine::Button> button;

    const Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    int price = 0;
    Model::ItemType currency = Model::ItemType::None;
};

} // namespace Quorvane::UI::Controls

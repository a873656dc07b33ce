/*
 * Keeps the last price and currency it was given, so that Update can compare them with the
 * player's inventory by itself. The owner chooses between SetPrice and SetMax, which switch the
 * price wrapper and the maximum label in opposite directions.
 */
#include "UI/Shops/UpgradeButton.h"

#include <string>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "UI/Shops/ShopControls.h"
#include "UI/Shops/ShopText.h"

namespace Quorvane::UI::Controls {

using ShopControls::SetText;
using ShopControls::Show;

void UpgradeButton::Injections(engine::InjectionList<UpgradeButton>& l) {
    l.Add(&UpgradeButton::model).Add(&UpgradeButton::config);
}

void UpgradeButton::Describe(engine::TypeBuilder<UpgradeButton>& t) {
    t.Name("UpgradeButton")
        .Base<Common::BaseView>()
        .Field("notEnoughMoneyPriceColor", &UpgradeButton::notEnoughMoneyPriceColor)
        .Field("level", &UpgradeButton::level)
        .Field("priceLabel", &UpgradeButton::priceLabel)
        .Field("currencyIcon", &UpgradeButton::currencyIcon)
        .Field("maxLabel", &UpgradeButton::maxLabel)
        .Field("priceWrapper", &UpgradeButton::priceWrapper)
        .Field("button", &UpgradeButton::button);
}

// SetPrice and Update use the injected pointers unchecked, so both need this to have run.
void UpgradeButton::Awake() { engine::Container::Global().Inject(*this); }

void UpgradeButton::Update() {
    if (engine::Text* label = priceLabel.Get()) {
        // Checked on each Update because the balance can change while the price stays the same. An
        // exact match is enough: 50 coins pay a price of 50, while 49 tint it.
        const bool canPay = model->Inventory().GetItemAmount(currency) >= price;
        label->color = canPay ? engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f} : notEnoughMoneyPriceColor;
    }
}

void UpgradeButton::SetLevel(int value) { SetText(level, ShopText::Level(value)); }

void UpgradeButton::SetPrice(int value, Model::ItemType type) {
    price = value;
    currency = type;
    SetText(priceLabel, std::to_string(value));
    if (engine::Image* icon = currencyIcon.Get()) {
        // A currency with no configured item leaves the previous icon in place.
        if (const View::ItemConfigObject* item = config->Items().GetItem(type)) icon->SetSprite(item->Icon());
    }
    Show(maxLabel, false);
    Show(priceWrapper, true);
}

void UpgradeButton::SetMax() {
    Show(maxLabel, true);
    Show(priceWrapper, false);
}

} // namespace Quorvane::UI::Controls

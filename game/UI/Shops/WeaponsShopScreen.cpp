/*
 * Keeps one focused weapon id and derives the state of the shop's action buttons from it. Awake
 * seeds the id with the equipped weapon and wires the buttons and the carousel; after that, the
 * carousel's focus event replaces the id. Each Update reads the config, the bought list and the
 * inventory afresh, so a purchase or an equip shows up without any notification. Clicks change
 * nothing here: they leave as events carrying the weapon id.
 */
#include "UI/Shops/WeaponsShopScreen.h"

#include <algorithm>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"

namespace Quorvane::UI::Controls {

namespace {

// Runs every frame for each button, so it calls SetActive only on a real change; a null object is
// ignored.
void Show(engine::GameObject* object, bool shown) {
    if (object && object->ActiveSelf() != shown) object->SetActive(shown);
}

// Gives null for an unset reference, which Show then skips, so a button missing from the authored
// panel needs no check at the call.
template <typename T>
engine::GameObject* ObjectOf(const engine::Ref<T>& ref) {
    T* target = ref.Get();
    return target ? &target->GetGameObject() : nullptr;
}

} // namespace

void WeaponsShopScreen::Injections(engine::InjectionList<WeaponsShopScreen>& l) {
    l.Add(&WeaponsShopScreen::model).Add(&WeaponsShopScreen::config);
}

void WeaponsShopScreen::Describe(engine::TypeBuilder<WeaponsShopScreen>& t) {
    t.Name("WeaponsShopScreen")
        .Base<Common::BaseView>()
        .Field("notEnoughMoneyPriceColor", &WeaponsShopScreen::notEnoughMoneyPriceColor)
        .FormerName("notEnoughtMoneyPriceColor") // the misspelt key of earlier content
        .Field("weaponsScrollView", &WeaponsShopScreen::weaponsScrollView)
        .Field("previousWeaponButton", &WeaponsShopScreen::previousWeaponButton)
        .Field("nextWeaponButton", &WeaponsShopScreen::nextWeaponButton)
        .Field("closeButton", &WeaponsShopScreen::closeButton)
        .Field("buyButton", &WeaponsShopScreen::buyButton)
        .Field("equipButton", &WeaponsShopScreen::equipButton)
        .Field("equippedButton", &WeaponsShopScreen::equippedButton)
        .Field("buyPriceLabel", &WeaponsShopScreen::buyPriceLabel)
        .Field("buyCurrencyIcon", &WeaponsShopScreen::buyCurrencyIcon);
}

void WeaponsShopScreen::Awake() {
    // Must come first: model is null until the injection fills it, and the next line reads it.
    engine::Container::Global().Inject(*this);
    focusedWeaponId = model->PlayerCharacter().PickedWeaponId();
    if (engine::Button* b = previousWeaponButton.Get()) {
        AddOnEnableSubscription(*b, [this] {
            if (auto* scroll = weaponsScrollView.Get()) scroll->FocusPreviousCard();
        });
    }
    if (engine::Button* b = nextWeaponButton.Get()) {
        AddOnEnableSubscription(*b, [this] {
            if (auto* scroll = weaponsScrollView.Get()) scroll->FocusNextCard();
        });
    }
    if (engine::Button* b = closeButton.Get()) AddOnEnableSubscription(*b, [this] { CloseButtonClicked.Raise(); });
    if (engine::Button* b = equipButton.Get()) {
        AddOnEnableSubscription(*b, [this] {
            // The event hands its listeners a reference. The copy keeps the id they see unchanged
            // even if one of them moves the focus, and so rewrites focusedWeaponId, during the
            // raise.
            const std::string id = focusedWeaponId;
            EquipButtonClicked.Raise(id);
        });
    }
    if (engine::Button* b = buyButton.Get()) {
        AddOnEnableSubscription(*b, [this] {
            const std::string id = focusedWeaponId;
            BuyButtonClicked.Raise(id);
        });
    }
    if (auto* scroll = weaponsScrollView.Get()) {
        scroll->UpgradeButtonClicked.Subscribe(this, &WeaponsShopScreen::ScrollViewOnUpgradeButtonClicked);
        scroll->WeaponCardFocused.Subscribe(this, &WeaponsShopScreen::ScrollViewOnWeaponCardFocused);
    }
}

void WeaponsShopScreen::ScrollViewOnUpgradeButtonClicked(const std::string& weaponId) {
    // A card beside the focused one is only half in view; its button is not meant to be pressed.
    if (weaponId != focusedWeaponId) return;
    const std::string id = weaponId;
    UpgradeButtonClicked.Raise(id);
}

void WeaponsShopScreen::ScrollViewOnWeaponCardFocused(const std::string& weaponId) { focusedWeaponId = weaponId; }

void WeaponsShopScreen::Update() { UpdateWeaponButtons(); }

void WeaponsShopScreen::UpdateWeaponButtons() {
    const Configuration::WeaponConfig* weapon = config->FindWeapon(focusedWeaponId);
    // An id without a configured weapon leaves the buttons as they last were.
    if (!weapon) return;
    const auto& bought = model->PlayerCharacter().BoughtWeapons();
    // A price of 0 means the weapon is never for sale, even when it is absent from the bought
    // list. With a price of 300 it is for sale until its id appears in that list.
    const bool forSale = weapon->Price() != 0 && std::find(bought.begin(), bought.end(), weapon->Id()) == bought.end();
    if (forSale) {
        Show(ObjectOf(buyButton), true);
        Show(ObjectOf(equipButton), false);
        Show(equippedButton.Get(), false);
        if (engine::Text* price = buyPriceLabel.Get()) {
            const std::string text = std::to_string(weapon->Price());
            if (price->text != text) price->SetText(text);
            // Holding exactly the price is enough: 300 of 300 shows white, 299 shows the tint.
            const bool canPay = model->Inventory().GetItemAmount(weapon->Currency()) >= weapon->Price();
            price->color = canPay ? engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f} : notEnoughMoneyPriceColor;
        }
        if (engine::Image* icon = buyCurrencyIcon.Get()) {
            if (const View::ItemConfigObject* item = config->Items().GetItem(weapon->Currency())) {
                // Comparing paths limits the sprite change and the resize to the frames where the
                // currency's icon differs.
                if (icon->sprite.path != item->Icon().path) {
                    icon->SetSprite(item->Icon());
                    icon->SetNativeSize();
                }
            }
        }
        return;
    }
    // An owned weapon shows exactly one of the two: the equip button, or the mark when it is the
    // picked one.
    const bool equipped = model->PlayerCharacter().PickedWeaponId() == focusedWeaponId;
    Show(ObjectOf(buyButton), false);
    Show(ObjectOf(equipButton), !equipped);
    Show(equippedButton.Get(), equipped);
}

} // namespace Quorvane::UI::Controls

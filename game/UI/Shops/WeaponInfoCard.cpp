/*
 * Shows one weapon, chosen by the id given to SetWeapon, which also fills in what stays fixed:
 * object names, title and icon. Update works out the rest from the model and configuration each
 * time: level, figures, price and which button content is visible. A click sends the weapon's id
 * out through an event, and the purchase is left to the listener. ShowUpgradeVfx collects the
 * effects it creates in a list, which the next OnEnable empties.
 */
#include "UI/Shops/WeaponInfoCard.h"

#include <algorithm>
#include <cctype>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "UI/Shops/ShopControls.h"
#include "UI/Shops/ShopText.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

namespace {

using ShopControls::SetText;
using ShopControls::Show;

// The letters and digits of a weapon's name, to tell one card's objects from another's.
std::string NamePart(const std::string& name) {
    // "Long Bow-2" becomes "LongBow2". The cast to unsigned char is needed because std::isalnum is
    // undefined for negative char values.
    std::string part;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c))) part += c;
    }
    return part;
}

} // namespace

void WeaponInfoCard::Injections(engine::InjectionList<WeaponInfoCard>& l) {
    l.Add(&WeaponInfoCard::model).Add(&WeaponInfoCard::config);
}

void WeaponInfoCard::Describe(engine::TypeBuilder<WeaponInfoCard>& t) {
    t.Name("WeaponInfoCard")
        .Base<Common::BaseView>()
        .Field("tutorialArrowBounceDistance", &WeaponInfoCard::tutorialArrowBounceDistance)
        .Field("weaponName", &WeaponInfoCard::weaponName)
        .Field("upgradeLevelLabel", &WeaponInfoCard::upgradeLevelLabel)
        .Field("attackSpeedValue", &WeaponInfoCard::attackSpeedValue)
        .Field("damageValue", &WeaponInfoCard::damageValue)
        .Field("upgradeButton", &WeaponInfoCard::upgradeButton)
        .Field("upgradePriceLabels", &WeaponInfoCard::upgradePriceLabels)
        .Field("currencyIcons", &WeaponInfoCard::currencyIcons)
        .Field("weaponIcon", &WeaponInfoCard::weaponIcon)
        .Field("defaultUpgradeButtonContent", &WeaponInfoCard::defaultUpgradeButtonContent)
        .Field("notEnoughUpgradeButtonContent", &WeaponInfoCard::notEnoughUpgradeButtonContent)
        .Field("maxUpgradeButtonContent", &WeaponInfoCard::maxUpgradeButtonContent)
        .Field("tutorialArrow", &WeaponInfoCard::tutorialArrow)
        .Field("upgradeVfx", &WeaponInfoCard::upgradeVfx)
        .Field("upgradeVfxRoot", &WeaponInfoCard::upgradeVfxRoot);
}

void WeaponInfoCard::Awake() {
    engine::Container::Global().Inject(*this);
    if (engine::Button* button = upgradeButton.Get()) {
        AddOnEnableSubscription(*button, [this] {
            // The copy keeps the id unchanged for all listeners, even if one of them calls
            // SetWeapon on this card.
            const std::string id = weaponId;
            UpgradeButtonClicked.Raise(id);
        });
    }
}

void WeaponInfoCard::OnEnable() {
    BaseView::OnEnable();
    // The effects of the last visit are over.
    for (const auto& effect : upgradeVfxInstances) {
        // An effect that was destroyed elsewhere leaves an empty reference, which is skipped.
        if (engine::GameObject* o = effect.Get()) GetWorld().Destroy(*o);
    }
    upgradeVfxInstances.clear();
}

// The id is stored even when no such weapon is configured. The card then keeps its earlier name,
// title and icon, and Update leaves it alone as well.
void WeaponInfoCard::SetWeapon(const std::string& id) {
    weaponId = id;
    const Configuration::WeaponConfig* weapon = config->FindWeapon(weaponId);
    if (!weapon) return;
    // Every card is made from one template: named after its weapon, a card and its upgrade button
    // can be told apart (a scripted tap presses "UpgradeButtonBow").
    const std::string part = NamePart(weapon->Name());
    GetGameObject().SetName("WeaponCard" + part);
    if (engine::Button* button = upgradeButton.Get()) button->GetGameObject().SetName("UpgradeButton" + part);
    SetText(weaponName, weapon->Name());
    if (engine::Image* icon = weaponIcon.Get()) icon->SetSprite(weapon->Icon());
}

void WeaponInfoCard::Update() {
    // A card that has not been given a weapon yet shows its authored content.
    if (weaponId.empty()) return;
    const Configuration::WeaponConfig* weapon = config->FindWeapon(weaponId);
    // An empty level table has to be ruled out here, since levels.back() below needs at least one
    // entry.
    if (!weapon || weapon->UpgradeLevels().empty()) return;
    const auto& levels = weapon->UpgradeLevels();
    const int level = model->Upgrade().GetWeaponLevel(weaponId);
    const auto& boughtWeapons = model->PlayerCharacter().BoughtWeapons();
    // A weapon priced 0 counts as owned without being listed among the bought ones.
    const bool owned = weapon->Price() == 0 ||
                       std::find(boughtWeapons.begin(), boughtWeapons.end(), weapon->Id()) != boughtWeapons.end();
    // Stays null both at the last level and when the next one needs a later chapter. If levels[3]
    // needs chapter 4 and the player is at level 2 in chapter 3, the card shows the maximum
    // content.
    const Configuration::UpgradeConfig<Configuration::WeaponStats>* next = nullptr;
    if (level + 1 < static_cast<int>(levels.size()) && model->Battle().ChapterLevel >= levels[static_cast<std::size_t>(level) + 1].Chapter()) {
        next = &levels[static_cast<std::size_t>(level) + 1];
    }

    SetText(upgradeLevelLabel, ShopText::Level(level));
    // Unlike operator[], at() throws std::out_of_range when the model's level lies beyond the
    // configured table.
    const auto& current = levels.at(static_cast<std::size_t>(level)).UiValue();
    const auto& best = levels.back().UiValue();
    // A delay of 0.95 against a best of 0.5 gives the text "0.95<#ffffff80>/0.5". Best means the
    // last level in the table, even if its chapter is not reached yet.
    SetText(attackSpeedValue, ShopText::CurrentAgainstBest(current.AttackDelay(), best.AttackDelay()));
    SetText(damageValue, ShopText::CurrentAgainstBest(current.AttackDamage(), best.AttackDamage()));

    // Both branches set all three contents, so exactly one is asked to show, whatever was visible
    // before.
    if (next) {
        for (const auto& label : upgradePriceLabels) SetText(label, std::to_string(next->Price()));
        const View::ItemConfigObject* item = config->Items().GetItem(next->Currency());
        for (const auto& icon : currencyIcons) {
            if (engine::Image* image = icon.Get(); image && item) image->SetSprite(item->Icon());
        }
        const bool canPay = model->Inventory().GetItemAmount(next->Currency()) >= next->Price();
        Show(defaultUpgradeButtonContent, canPay);
        Show(notEnoughUpgradeButtonContent, !canPay);
        Show(maxUpgradeButtonContent, false);
    } else {
        Show(defaultUpgradeButtonContent, false);
        Show(notEnoughUpgradeButtonContent, false);
        Show(maxUpgradeButtonContent, true);
    }
    // Ownership governs the whole button, separately from its content: a weapon not yet bought
    // still shows its level and figures but offers no upgrade.
    if (engine::Button* button = upgradeButton.Get()) {
        Show(engine::Ref<engine::GameObject>(&button->GetGameObject()), owned);
    }
}

// Returns the arrow's object, or null when the card has no arrow.
engine::GameObject* WeaponInfoCard::ShowTutorialArrow() {
    engine::Transform* arrow = tutorialArrow.Get();
    if (!arrow) return nullptr;
    arrow->GetGameObject().SetActive(true);
    // A bounce left from an earlier call would move the same arrow as the new one, so it is
    // stopped before the position is reset.
    arrowBounce.Kill();
    arrow->SetLocalPosition({0.0f, 0.0f, 0.0f});
    arrowBounce = engine::CreateSequence();
    arrowBounce.Append(engine::LocalMoveY(*arrow, tutorialArrowBounceDistance, 0.5f).SetEase(engine::Ease::InOutSine))
        .Append(engine::LocalMoveY(*arrow, 0.0f, 0.5f).SetEase(engine::Ease::InOutSine));
    arrowBounce.SetLoops(-1, engine::LoopType::Restart);
    arrowBounce.SetLink(arrow->GetGameObject());
    return &arrow->GetGameObject();
}

// Does nothing unless both the effect and its parent are set. Each call adds a separate instance,
// so quick upgrades can overlap.
void WeaponInfoCard::ShowUpgradeVfx() {
    if (!upgradeVfx || !upgradeVfxRoot) return;
    engine::GameObject& effect = GetWorld().Instantiate(*upgradeVfx.root, upgradeVfxRoot.Get());
    // Recorded so that OnEnable can destroy it on the next visit.
    upgradeVfxInstances.emplace_back(&effect);
}

} // namespace Quorvane::UI::Controls

/*
 * Turns presses in the hub's shops into spent currency and raised requests. Construction keeps
 * references to the merchants and shops it finds, ties the merchants' zones straight to the
 * prepare screen and the shops' buttons to the handlers here. The paying handlers share one order:
 * look up the goods, open a save scope, spend, play the sound, then raise the request with the
 * scope still open. Equipping costs nothing, so it only opens the scope and raises. Dispose closes
 * the shops and unhooks everything, and the destructor repeats the unhooking for a controller that
 * was not disposed.
 */
#include "Client/Controllers/MerchantsController.h"

#include <algorithm>
#include <cstddef>

#include "Client/Controllers/SoundManager.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "Service/PlayerCharacterService.h"
#include "Service/TutorialService.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsScrollView.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"

namespace Quorvane::Client::Controllers {

using Configuration::NextLevel;

namespace {

// Whether the merchant's zone lists the player as standing in it.
bool StandsIn(const View::Environment::Merchant* merchant, const View::Characters::PlayerCharacter* player) {
    // A missing merchant, a merchant without a zone and a missing player all count as not standing
    // there, so no shop is opened for them.
    const View::Characters::CharacterTriggerInterval* zone = merchant ? merchant->Trigger() : nullptr;
    if (!zone || !player) return false;
    // Compares identity, not equality. The player is known to be non-null by now, so an entry
    // whose reference has become empty cannot match.
    return std::any_of(zone->Characters().begin(), zone->Characters().end(),
                       [player](const engine::Ref<View::Characters::PlayerCharacter>& c) { return c.Get() == player; });
}

} // namespace

void MerchantsController::Injections(engine::InjectionList<MerchantsController>& l) {
    l.Add(&MerchantsController::config)
        .Add(&MerchantsController::model)
        .Add(&MerchantsController::inventory)
        .Add(&MerchantsController::playerCharacterService)
        .Add(&MerchantsController::tutorialService);
}

MerchantsController::MerchantsController(View::Environment::EnvironmentView& environment_, UI::PrepareScreen& screen_)
    : environment(&environment_), screen(&screen_) {
    // Fills the config, model and service pointers that the button handlers use without a null
    // check, so it has to precede the subscriptions.
    engine::Container::Global().Inject(*this);
    // The screen itself is the receiver of the zone events, not this controller. Unsubscribe has
    // to pass the same screen with the same methods to remove them.
    UI::PrepareScreen* s = screen.Get();

    // The merchants open and close the shops on the screen itself.
    weaponsMerchant = engine::Ref<View::Environment::Merchant>(environment_.WeaponsMerchant());
    if (auto* merchant = weaponsMerchant.Get()) {
        merchant->PlayerEnter.Subscribe(s, &UI::PrepareScreen::OpenWeaponsShopScreen);
        merchant->PlayerExit.Subscribe(s, &UI::PrepareScreen::CloseWeaponsShopScreen);
    }
    playerMerchant = engine::Ref<View::Environment::Merchant>(environment_.PlayerMerchant());
    if (auto* merchant = playerMerchant.Get()) {
        merchant->PlayerEnter.Subscribe(s, &UI::PrepareScreen::OpenPlayerUpgradesShopScreen);
        merchant->PlayerExit.Subscribe(s, &UI::PrepareScreen::ClosePlayerUpgradesShopScreen);
    }

    weaponsShop = engine::Ref<UI::Controls::WeaponsShopScreen>(s->WeaponsShopScreen());
    if (auto* shop = weaponsShop.Get()) {
        shop->UpgradeButtonClicked.Subscribe(this, &MerchantsController::OnUpgradeWeaponClicked);
        shop->EquipButtonClicked.Subscribe(this, &MerchantsController::OnEquipButtonClicked);
        shop->BuyButtonClicked.Subscribe(this, &MerchantsController::OnBuyButtonClicked);
        // The close button shares its handler with leaving the zone. It closes the panel while the
        // player still stands there, and the next PlayerEnter opens it again.
        shop->CloseButtonClicked.Subscribe(s, &UI::PrepareScreen::CloseWeaponsShopScreen);
    }
    playerUpgradesShop = engine::Ref<UI::Controls::PlayerUpgradesShopScreen>(s->PlayerUpgradesShopScreen());
    if (auto* shop = playerUpgradesShop.Get()) {
        shop->UpgradeHealthButtonClicked.Subscribe(this, &MerchantsController::OnUpgradeHealthButtonClicked);
        shop->UpgradeSpeedButtonClicked.Subscribe(this, &MerchantsController::OnUpgradeSpeedButtonClicked);
    }

    // A player back from a battle won inside a merchant's zone never walked in again: the zone
    // still lists it, so its shop opens as if it had (a loss lets the dead out and the revived
    // player in, which opens it through PlayerEnter).
    const View::Characters::PlayerCharacter* player = environment_.Player();
    if (StandsIn(weaponsMerchant.Get(), player)) s->OpenWeaponsShopScreen();
    if (StandsIn(playerMerchant.Get(), player)) s->OpenPlayerUpgradesShopScreen();
}

// After a Dispose the four source references are already empty, so this finds nothing left to
// unhook.
MerchantsController::~MerchantsController() { Unsubscribe(); }

void MerchantsController::Dispose() {
    // The screen can be gone before the controller is disposed. There is then nothing to close,
    // but the merchants may still need unhooking.
    if (UI::PrepareScreen* s = screen.Get()) {
        s->CloseWeaponsShopScreen();
        // Left open, the upgrades panel would come back over the next hub visit with the start
        // button hidden, wherever the player then stands.
        s->ClosePlayerUpgradesShopScreen();
    }
    Unsubscribe();
}

// Mirrors the constructor pair by pair: each call names the receiver and method its Subscribe
// used, and a source that no longer exists is skipped. A subscription added in the constructor
// needs its counterpart here, or the source could keep a handler to a destroyed controller.
void MerchantsController::Unsubscribe() {
    UI::PrepareScreen* s = screen.Get();
    if (auto* merchant = weaponsMerchant.Get()) {
        merchant->PlayerEnter.Unsubscribe(s, &UI::PrepareScreen::OpenWeaponsShopScreen);
        merchant->PlayerExit.Unsubscribe(s, &UI::PrepareScreen::CloseWeaponsShopScreen);
    }
    if (auto* merchant = playerMerchant.Get()) {
        merchant->PlayerEnter.Unsubscribe(s, &UI::PrepareScreen::OpenPlayerUpgradesShopScreen);
        merchant->PlayerExit.Unsubscribe(s, &UI::PrepareScreen::ClosePlayerUpgradesShopScreen);
    }
    if (auto* shop = weaponsShop.Get()) {
        shop->UpgradeButtonClicked.Unsubscribe(this, &MerchantsController::OnUpgradeWeaponClicked);
        shop->EquipButtonClicked.Unsubscribe(this, &MerchantsController::OnEquipButtonClicked);
        shop->BuyButtonClicked.Unsubscribe(this, &MerchantsController::OnBuyButtonClicked);
        shop->CloseButtonClicked.Unsubscribe(s, &UI::PrepareScreen::CloseWeaponsShopScreen);
    }
    if (auto* shop = playerUpgradesShop.Get()) {
        shop->UpgradeHealthButtonClicked.Unsubscribe(this, &MerchantsController::OnUpgradeHealthButtonClicked);
        shop->UpgradeSpeedButtonClicked.Unsubscribe(this, &MerchantsController::OnUpgradeSpeedButtonClicked);
    }
    // Emptying the references is what makes a second call do nothing.
    weaponsMerchant.Reset();
    playerMerchant.Reset();
    weaponsShop.Reset();
    playerUpgradesShop.Reset();
}

void MerchantsController::OnUpgradeWeaponClicked(const std::string& weaponId) {
    // A weapon gets its saved level when it is first equipped; one without any is not upgraded.
    const int* level = model->Upgrade().WeaponsLevels().Find(weaponId);
    const Configuration::WeaponConfig* weapon = config->FindWeapon(weaponId);
    if (!level || !weapon) return;
    // Worked out from the saved level at the moment of the press, so the price charged belongs to
    // the level being bought. The chapter level takes part because a level can be in the list and
    // still be locked.
    const auto* next = NextLevel(weapon->UpgradeLevels(), *level, model->Battle().ChapterLevel);
    // The payment and what it pays for are one save: never the coins without the goods.
    Model::RootModel::SaveScope purchase(*model);
    // The order of the test matters: a null next must end the expression before its currency and
    // price are read.
    if (!next || !inventory->SpendItem(next->Currency(), next->Price())) return;
    SoundManager::TryPlay(SoundKind::Purchase);

    // Placed after the payment, so a refused press does not complete the tutorial step.
    tutorialService->OnWeaponUpgradeTutorialPassed();
    // This method does not change the saved level; that is left to the receivers of the request.
    UpgradeWeaponRequest.Raise(weaponId);

    // From here on only the display changes. Each object is looked up and tested separately, so a
    // missing arrow, shop or card skips its own part and leaves the purchase standing.
    if (View::Environment::Merchant* merchant = weaponsMerchant.Get()) {
        if (View::Tutorial::TutorialArrow* arrow = merchant->TutorialArrow()) arrow->GetGameObject().SetActive(false);
    }
    if (UI::Controls::WeaponsShopScreen* shop = weaponsShop.Get()) {
        if (UI::Controls::WeaponsScrollView* scroll = shop->WeaponsScrollView()) {
            scroll->HideTutorialArrow();
            if (UI::Controls::WeaponInfoCard* card = scroll->GetItem(weaponId)) card->ShowUpgradeVfx();
        }
    }
}

// The shop offers equipping only for owned weapons.
void MerchantsController::OnEquipButtonClicked(const std::string& weaponId) {
    // Nothing is paid here. The scope spans the raise, so what the receivers write to the model
    // during it belongs to one save.
    Model::RootModel::SaveScope equip(*model);
    PickWeaponRequest.Raise(weaponId);
}

void MerchantsController::OnBuyButtonClicked(const std::string& weaponId) {
    const Configuration::WeaponConfig* weapon = config->FindWeapon(weaponId);
    Model::RootModel::SaveScope purchase(*model);
    // An unknown id stops at the first test, before the weapon's price is read through the
    // pointer.
    if (!weapon || !inventory->SpendItem(weapon->Currency(), weapon->Price())) return;
    SoundManager::TryPlay(SoundKind::Purchase);
    // Ownership is recorded before the equip request goes out, so its receivers find the weapon
    // already bought.
    playerCharacterService->AddBoughtWeapon(weaponId);
    // A bought weapon is equipped in the same press.
    PickWeaponRequest.Raise(weaponId);
}

void MerchantsController::OnUpgradeHealthButtonClicked() {
    // Health has its own level list and its own saved level; only the chapter level is shared with
    // the other upgrades.
    const auto* next = NextLevel(config->PlayerCharacter().HealthLevels(), model->Upgrade().PlayerCharacter().HealthLevel(),
                                 model->Battle().ChapterLevel);
    Model::RootModel::SaveScope purchase(*model);
    // With no next level, or too little currency, the method leaves before the sound and the
    // request, and the scope closes with nothing written.
    if (!next || !inventory->SpendItem(next->Currency(), next->Price())) return;
    SoundManager::TryPlay(SoundKind::Purchase);
    // The event carries no level, and the saved one has not moved yet: receivers must advance it
    // by themselves.
    UpgradePlayerHealthRequest.Raise();
}

void MerchantsController::OnUpgradeSpeedButtonClicked() {
    // Same sequence as for health, on the movement-speed list and level, so buying one upgrade
    // does not move the price of the other.
    const auto* next = NextLevel(config->PlayerCharacter().MovementSpeedLevels(),
                                 model->Upgrade().PlayerCharacter().MovementSpeedLevel(), model->Battle().ChapterLevel);
    Model::RootModel::SaveScope purchase(*model);
    if (!next || !inventory->SpendItem(next->Currency(), next->Price())) return;
    SoundManager::TryPlay(SoundKind::Purchase);
    UpgradePlayerSpeedRequest.Raise();
}

} // namespace Quorvane::Client::Controllers

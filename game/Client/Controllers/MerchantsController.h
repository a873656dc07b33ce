// Runs the hub's two merchants while the hub is played: their zones open and close the shops, and
// the shops' buttons become checked, paid purchases that are passed on as requests.
//
// A purchase is checked (the level list's next element exists and the chapter has reached it) and
// paid here; only when the payment went through is the request raised, so its receivers only apply.
// A press that cannot be bought changes, pays and saves nothing and raises nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class InventoryService;
class PlayerCharacterService;
class TutorialService;
}
namespace Quorvane::UI {
class PrepareScreen;
}
namespace Quorvane::UI::Controls {
class PlayerUpgradesShopScreen;
class WeaponsShopScreen;
}
namespace Quorvane::View::Environment {
class EnvironmentView;
class Merchant;
}

namespace Quorvane::Client::Controllers {

class MerchantsController {
public:
    MerchantsController(View::Environment::EnvironmentView& environment, UI::PrepareScreen& screen);
    // Drops the subscriptions that are still there (Dispose drops them too).
    ~MerchantsController();
    MerchantsController(const MerchantsController&) = delete;
    MerchantsController& operator=(const MerchantsController&) = delete;

    // Closes both shops and drops every subscription made on construction.
    void Dispose();

    // Equip this weapon.
    engine::Event<const std::string&> PickWeaponRequest;
    // Raise this weapon's level; already paid.
    engine::Event<const std::string&> UpgradeWeaponRequest;
    // Raise the health or the movement-speed level; already paid.
    engine::Event<> UpgradePlayerHealthRequest;
    engine::Event<> UpgradePlayerSpeedRequest;

    static void Injections(engine::InjectionList<MerchantsController>& l);

private:
    void OnUpgradeWeaponClicked(const std::string& weaponId);
    void OnEquipButtonClicked(const std::string& weaponId);
    void OnBuyButtonClicked(const std::string& weaponId);
    void OnUpgradeHealthButtonClicked();
    void OnUpgradeSpeedButtonClicked();
    void Unsubscribe();

    const Configuration::GameConfig* config = nullptr;
    // Written only through the services; held here to make a purchase one save.
    Model::RootModel* model = nullptr;
    Service::InventoryService* inventory = nullptr;
    Service::PlayerCharacterService* playerCharacterService = nullptr;
    Service::TutorialService* tutorialService = nullptr;
    // Checked: a rebuilt hub or a torn-down scene may take them before the controller goes.
    engine::Ref<View::Environment::EnvironmentView> environment;
    engine::Ref<UI::PrepareScreen> screen;
    // The sources subscribed to on construction, so that exactly those are unhooked again.
    engine::Ref<View::Environment::Merchant> weaponsMerchant;
    engine::Ref<View::Environment::Merchant> playerMerchant;
    engine::Ref<UI::Controls::WeaponsShopScreen> weaponsShop;
    engine::Ref<UI::Controls::PlayerUpgradesShopScreen> playerUpgradesShop;
};

} // namespace Quorvane::Client::Controllers

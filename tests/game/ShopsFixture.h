// The hub's shops as the prepare state runs them, without the rest of the game: the shipped
// configuration and shop templates, the real services over a store in memory, the player and the
// merchants of the shipped Environment template, a 1080 x 1920 canvas laid out and clicked through
// the real interface module, and the three hub controllers wired as the prepare state wires them.
// The prepare screen here only carries the two panels; the fixture opens and closes them itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Client/Controllers/MerchantsController.h"
#include "Client/Controllers/UpgradeController.h"
#include "Client/Controllers/WeaponPicker.h"
#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "Service/PlayerCharacterService.h"
#include "Service/TutorialService.h"
#include "Service/UpgradeService.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "support/ContentWorld.h"

namespace QuorvaneTest {

// Reads editor-set fields onto a component of a tree that already exists: references are paths
// from `root`, as in a template.
class TreeReadContext final : public engine::ReadContext {
public:
    explicit TreeReadContext(engine::GameObject& root_) : root(root_) {}
    void DeferCheckedObjectRef(const std::string& refPath, std::type_index, std::function<bool(const engine::Object*)> accepts,
                               std::function<void(engine::Object*)> assign) override {
        engine::Transform* at = refPath.empty() || refPath == "." ? &root.GetTransform() : root.GetTransform().Find(refPath);
        if (!at) throw std::logic_error("no object at " + refPath);
        std::vector<engine::Object*> candidates{&at->GetGameObject(), at};
        for (engine::Component* c : at->GetGameObject().GetComponents<engine::Component>()) candidates.push_back(c);
        for (engine::Object* candidate : candidates) {
            if (accepts(candidate)) return assign(candidate);
        }
        throw std::logic_error("nothing of the field's type at " + refPath);
    }

private:
    engine::GameObject& root;
};

class ShopsFixture : public ContentWorldTest<> {
protected:
    using ItemType = Quorvane::Model::ItemType;

    ShopsFixture() {
        config = store->LoadAsset<Quorvane::Configuration::GameConfig>("config/GameConfig.json");
        prefs = std::make_shared<engine::MemoryPreferenceStore>();
        Quorvane::Model::Prefs::SetStore(prefs);
        engine::Container& c = engine::Container::Global();
        c.BindInstance(std::const_pointer_cast<Quorvane::Configuration::GameConfig>(config));
        model = BindModel();
        c.BindLazy<Quorvane::Service::InventoryService, Quorvane::Model::RootModel>();
        c.BindLazy<Quorvane::Service::UpgradeService, Quorvane::Model::RootModel>();
        c.BindLazy<Quorvane::Service::PlayerCharacterService, Quorvane::Model::RootModel>();
        c.BindLazy<Quorvane::Service::TutorialService, Quorvane::Model::RootModel>();
        // The game controller's fall-back: a new player holds the first weapon.
        model->PlayerCharacter().SetPickedWeaponId(config->Weapons().front()->Id());

        ui = &world->System<engine::UiSystem>();
        input = &world->System<engine::Input>();
    }

    ~ShopsFixture() override {
        merchants.reset();
        upgrades.reset();
        picker.reset();
        // The world's objects may still write to the preferences as they go.
        world.reset();
        Quorvane::Model::Prefs::SetStore(nullptr);
    }

    // The canvas with the two panels and the hub with its controllers. `match` is the canvas's
    // blend of width and height (the shipped canvas: 0.5).
    void BuildHub(int screenWidth = 1080, int screenHeight = 1920, float match = 0.5f) {
        ui->SetScreenSize(screenWidth, screenHeight);
        canvasObject = &world->CreateObject("Canvas");
        canvasObject->SetLayer(engine::Layers::NameToLayer("UI"));
        canvasObject->AddComponent<engine::RectTransform>();
        engine::Canvas& canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas.referenceResolution = {1080, 1920};
        canvas.matchWidthOrHeight = match;
        canvas.Refresh();
        world->Instantiate(*store->LoadTemplate("templates/ui/shops/WeaponsShop.json"), &canvasObject->GetTransform());
        world->Instantiate(*store->LoadTemplate("templates/ui/shops/PlayerUpgradesShop.json"), &canvasObject->GetTransform());
        engine::GameObject& screenObject = world->CreateObject("PrepareScreen", &canvasObject->GetTransform());
        screenObject.AddComponent<engine::RectTransform>();
        screen = &screenObject.AddComponent<Quorvane::UI::PrepareScreen>();
        TreeReadContext ctx(*canvasObject);
        engine::TypeOf<Quorvane::UI::PrepareScreen>().ReadFields(
            engine::Json{{"weaponsShopScreen", "WeaponsShop"}, {"playerUpgradesShopScreen", "PlayerUpgradesShop"}}, screen, ctx);

        environment = world->Instantiate(*config->Environment().root).GetComponent<Quorvane::View::Environment::EnvironmentView>();
        Player().Setup();
        Player().SetWeapon(config->Weapons().front()->Prefab());
        picker = std::make_unique<Quorvane::Client::Controllers::WeaponPicker>(Player());
        upgrades = std::make_unique<Quorvane::Client::Controllers::UpgradeController>(Player());
        merchants = std::make_unique<Quorvane::Client::Controllers::MerchantsController>(*environment, *screen);
        merchants->PickWeaponRequest.Subscribe([this](const std::string& id) {
            picks.push_back(id);
            picker->Pick(id);
        });
        merchants->UpgradeWeaponRequest.Subscribe([this](const std::string& id) {
            weaponUpgrades.push_back(id);
            upgrades->UpgradeWeapon(id);
        });
        merchants->UpgradePlayerHealthRequest.Subscribe([this] {
            ++healthUpgrades;
            upgrades->UpgradeHealth();
        });
        merchants->UpgradePlayerSpeedRequest.Subscribe([this] {
            ++speedUpgrades;
            upgrades->UpgradeMovementSpeed();
        });
        Frames(1);
    }

    // A press and release on the centre of the control named `name`, as a finger would.
    void Tap(const std::string& name) {
        const std::optional<engine::Vec2> at = ui->TapPoint(name);
        ASSERT_TRUE(at.has_value()) << "no active, interactable control named " << name;
        input->SetPointer(at->x, at->y, true);
        Frames(1);
        input->SetPointer(at->x, at->y, false);
        Frames(1);
    }
    bool Tappable(const std::string& name) { return ui->TapPoint(name).has_value(); }

    // As the prepare screen does when the player walks up to a merchant.
    void OpenWeaponsShop() {
        WeaponsShop().GetGameObject().SetActive(true);
        Frames(2); // the jump to the equipped weapon's card comes a frame after opening
    }
    void OpenPlayerUpgradesShop() {
        UpgradesShop().GetGameObject().SetActive(true);
        Frames(1);
    }

    void SetCoins(int amount) { model->Inventory().Items.Set(ItemType::Soft, amount); }
    int Coins() const { return model->Inventory().GetItemAmount(ItemType::Soft); }
    int Saves() const { return prefs->WriteCount(Quorvane::Model::Prefs::PlayerDataKey); }
    const Quorvane::Configuration::WeaponConfig& Weapon(const std::string& name) const {
        for (const auto& w : config->Weapons())
            if (w->Name() == name) return *w;
        throw std::logic_error("no weapon named " + name);
    }
    Quorvane::View::Characters::PlayerCharacter& Player() const { return *environment->Player(); }
    Quorvane::UI::Controls::WeaponsShopScreen& WeaponsShop() const { return *screen->WeaponsShopScreen(); }
    Quorvane::UI::Controls::PlayerUpgradesShopScreen& UpgradesShop() const { return *screen->PlayerUpgradesShopScreen(); }
    engine::GameObject* Find(const std::string& path) const {
        engine::Transform* t = canvasObject->GetTransform().Find(path);
        return t ? &t->GetGameObject() : nullptr;
    }

    std::shared_ptr<const Quorvane::Configuration::GameConfig> config;
    std::shared_ptr<engine::MemoryPreferenceStore> prefs;
    std::shared_ptr<Quorvane::Model::RootModel> model;
    engine::UiSystem* ui = nullptr;
    engine::Input* input = nullptr;
    engine::GameObject* canvasObject = nullptr;
    Quorvane::UI::PrepareScreen* screen = nullptr;
    Quorvane::View::Environment::EnvironmentView* environment = nullptr;
    std::unique_ptr<Quorvane::Client::Controllers::WeaponPicker> picker;
    std::unique_ptr<Quorvane::Client::Controllers::UpgradeController> upgrades;
    std::unique_ptr<Quorvane::Client::Controllers::MerchantsController> merchants;
    // What reached the receivers, in order.
    std::vector<std::string> picks;
    std::vector<std::string> weaponUpgrades;
    int healthUpgrades = 0;
    int speedUpgrades = 0;
};

} // namespace QuorvaneTest

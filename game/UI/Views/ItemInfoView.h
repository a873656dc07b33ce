// One currency of the header (or of a reward list): its icon and an amount.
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
namespace Quorvane::Service {
class InventoryService;
}

namespace Quorvane::UI::Views {

class ItemInfoView final : public Common::BaseView {
public:
    void Awake() override;

    // Shows the currency's icon and the player's amount of it now.
    void Setup(Model::ItemType itemType);
    // Shows the currency's icon and the given amount (a reward rather than what the player holds).
    void Setup(Model::ItemType itemType, int amount);
    // Shows the player's amount of the currency set up last.
    void UpdateData();

    Model::ItemType Type() const { return type; }
    engine::Text* AmountText() const { return amountText.Get(); }
    engine::Image* Icon() const { return icon.Get(); }

    static void Describe(engine::TypeBuilder<ItemInfoView>& t) {
        t.Name("ItemInfoView")
            .Base<Common::BaseView>()
            .Field("amountText", &ItemInfoView::amountText)
            .Field("icon", &ItemInfoView::icon)
            .Field("cheatButton", &ItemInfoView::cheatButton);
    }
    static void Injections(engine::InjectionList<ItemInfoView>& l);

private:
    void ShowIcon(Model::ItemType itemType);
    void ShowAmount(int amount);

    engine::Ref<engine::Text> amountText;
    engine::Ref<engine::Image> icon;
    // Authored on the item for debugging; nothing in the view binds it.
    engine::Ref<engine::Button> cheatButton;
    Model::RootModel* rootModel = nullptr;
    const Configuration::GameConfig* gameConfig = nullptr;
    Service::InventoryService* inventoryService = nullptr;
    Model::ItemType type = Model::ItemType::None;
};

} // namespace Quorvane::UI::Views

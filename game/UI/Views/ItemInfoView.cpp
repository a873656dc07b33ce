/*
 * Fills one icon-and-number cell. Awake has the global container supply the model and
 * configuration pointers that both Setup forms and UpdateData read, so it has to run before them.
 * Each Setup stores the type, and UpdateData later looks the amount up by it.
 */
#include "UI/Views/ItemInfoView.h"

#include <stdexcept>
#include <string>

#include "Configuration/GameConfig.h"
#include "Configuration/ItemsConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"

namespace Quorvane::UI::Views {

void ItemInfoView::Injections(engine::InjectionList<ItemInfoView>& l) {
    l.Add(&ItemInfoView::rootModel).Add(&ItemInfoView::gameConfig).Add(&ItemInfoView::inventoryService);
}

void ItemInfoView::Awake() { engine::Container::Global().Inject(*this); }

void ItemInfoView::Setup(Model::ItemType itemType) {
    type = itemType;
    ShowIcon(itemType);
    ShowAmount(rootModel->Inventory().GetItemAmount(itemType));
}

// Since the type is stored here too, a later UpdateData replaces the given amount with the
// player's own.
void ItemInfoView::Setup(Model::ItemType itemType, int amount) {
    type = itemType;
    ShowIcon(itemType);
    ShowAmount(amount);
}

void ItemInfoView::UpdateData() { ShowAmount(rootModel->Inventory().GetItemAmount(type)); }

// Every currency the game shows has an item record (the configuration's limits ask for it).
void ItemInfoView::ShowIcon(Model::ItemType itemType) {
    const View::ItemConfigObject* item = gameConfig->Items().GetItem(itemType);
    // The lookup comes before the icon test, so a missing entry throws even for a view without an
    // icon.
    if (!item)
        throw std::invalid_argument("ItemInfoView: the items configuration has no entry for currency " +
                                    std::to_string(static_cast<int>(itemType)));
    if (icon) icon->SetSprite(item->Icon());
}

void ItemInfoView::ShowAmount(int amount) {
    if (amountText) amountText->SetText(std::to_string(amount));
}

} // namespace Quorvane::UI::Views

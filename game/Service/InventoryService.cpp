#include "Service/InventoryService.h"

#include <limits>

#include "Model/RootModel.h"

namespace Quorvane::Service {

namespace {
// Amounts are not bounded by the game, but a sum past the range of int must not wrap round to a
// debt (or a fortune): it stops at the limit.
int SaturatingAdd(int a, long long b) {
    const long long sum = a + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}
} // namespace

InventoryService::InventoryService(Model::RootModel& mainModel)
    : BaseService(mainModel), model(mainModel.Inventory()) {}

int InventoryService::GetAmount(Model::ItemType type) const { return model.GetItemAmount(type); }

bool InventoryService::CheckItemAvailable(Model::ItemType type, int amount) const {
    if (amount == 0) return true;
    const int* stored = model.Items.Find(type);
    return stored && *stored >= amount;
}

bool InventoryService::CheckItemsAvailable(const Model::ItemAmounts& items) const {
    for (const auto& [type, amount] : items.Entries()) {
        if (!CheckItemAvailable(type, amount)) return false;
    }
    return true;
}

bool InventoryService::SpendItem(Model::ItemType type, int amount) {
    if (!CheckItemAvailable(type, amount)) return false;
    ChangeItemInner(type, -static_cast<long long>(amount));
    return true;
}

void InventoryService::AddItem(Model::ItemType type, int amount) { ChangeItemInner(type, amount); }

void InventoryService::AddItems(const Model::ItemAmounts& items) {
    // A reward of several currencies is stored whole or not at all.
    Model::RootModel::SaveScope reward(MainModel());
    // A copy, so that a handler of OnChanged that edits the given map cannot upset the walk.
    for (const auto& [type, amount] : items.CreateCopy()) ChangeItemInner(type, amount);
}

void InventoryService::ChangeItemInner(Model::ItemType type, long long amount) {
    model.Items.Set(type, SaturatingAdd(model.GetItemAmount(type), amount));
    MainModel().Save();
    OnChanged.Raise();
}

} // namespace Quorvane::Service

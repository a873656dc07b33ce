// The only way the player's currencies change. Every change is saved at once, or with the player
// action it belongs to.
#pragma once

#include "Model/ItemAmounts.h"
#include "Service/BaseService.h"
#include "engine/core/Event.h"

namespace Quorvane::Model {
class InventoryModel;
}

namespace Quorvane::Service {

class InventoryService final : public BaseService {
public:
    explicit InventoryService(Model::RootModel& mainModel);

    // The stored amount, or 0 for a currency without an entry.
    int GetAmount(Model::ItemType type) const;
    // True for an amount of 0 without looking; otherwise whether the currency has at least amount.
    bool CheckItemAvailable(Model::ItemType type, int amount) const;
    // Every entry available, checked in order; true for an empty map.
    bool CheckItemsAvailable(const Model::ItemAmounts& items) const;
    // Takes the amount when it is available; otherwise changes and saves nothing and returns false.
    bool SpendItem(Model::ItemType type, int amount);
    // Adds without any check: the amount may be negative and the result may go below zero. Only the
    // range of int bounds the sum: past it, it stops at the limit instead of wrapping round.
    void AddItem(Model::ItemType type, int amount);
    // One change (with its own OnChanged) per entry, in the map's order, and one save of them all.
    void AddItems(const Model::ItemAmounts& items);

    // Raised after every change of an amount, once the change is saved, or, inside a player
    // action (RootModel::SaveScope), once it is held for the action's one save.
    engine::Event<> OnChanged;

private:
    // Amounts are widened so that spending the most negative int has an opposite.
    void ChangeItemInner(Model::ItemType type, long long amount);

    Model::InventoryModel& model;
};

} // namespace Quorvane::Service

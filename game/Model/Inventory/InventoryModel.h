// The player's currencies.
#pragma once

#include "Model/ItemAmounts.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class InventoryModel {
public:
    // Currency to amount; a currency without an entry holds 0. Changed only by the inventory service.
    ItemAmounts Items;

    int GetItemAmount(ItemType type) const {
        const int* amount = Items.Find(type);
        return amount ? *amount : 0;
    }

    static void Describe(engine::TypeBuilder<InventoryModel>& t) {
        t.Name("InventoryModel").Field("Items", &InventoryModel::Items);
    }
};

} // namespace Quorvane::Model

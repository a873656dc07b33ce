// The currency items: one visual record per currency.
#pragma once

#include <vector>

#include "Configuration/ItemConfigObject.h"
#include "Model/Enums.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class ItemsConfig {
public:
    const std::vector<View::ItemConfigObject>& Items() const { return items; }

    // The first item of that currency, or null when there is none.
    const View::ItemConfigObject* GetItem(Model::ItemType type) const {
        for (const auto& item : items) {
            if (item.Type() == type) return &item;
        }
        return nullptr;
    }

    static void Describe(engine::TypeBuilder<ItemsConfig>& t) { t.Name("ItemsConfig").Field("items", &ItemsConfig::items); }

private:
    std::vector<View::ItemConfigObject> items;
};

} // namespace Quorvane::Configuration

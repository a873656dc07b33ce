// How one currency looks: its icon on screens and the coin that drops for it.
//
// Declared with the configuration, but it belongs to the views that show currencies.
#pragma once

#include "Model/Enums.h"
#include "View/Items/Coin.h"
#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View {

class ItemConfigObject {
public:
    Model::ItemType Type() const { return type; }
    const engine::AssetRef<engine::Sprite>& Icon() const { return icon; }
    const engine::Prefab<Coin>& DropView() const { return dropView; }

    static void Describe(engine::TypeBuilder<ItemConfigObject>& t) {
        t.Name("ItemConfigObject")
            .Field("type", &ItemConfigObject::type)
            .Field("icon", &ItemConfigObject::icon)
            .Field("dropView", &ItemConfigObject::dropView)
            .Validate([](const ItemConfigObject& item, engine::ReadContext& ctx) {
                // Drops instantiate this template without a test.
                if (!item.DropView()) {
                    ctx.PushPath("dropView");
                    ctx.Error("a currency item needs a coin template to drop");
                    ctx.PopPath();
                }
            });
    }

private:
    Model::ItemType type = Model::ItemType::None;
    engine::AssetRef<engine::Sprite> icon;
    engine::Prefab<Coin> dropView;
};

} // namespace Quorvane::View

// The currency bar at the top of the canvas: one item view per shown currency, refreshed every
// frame so the amounts follow every purchase and reward. The bar keeps its authored height and
// hangs from the top of the screen's safe area, inset to its sides, so that no notch or status
// bar covers it (it is a child of the canvas itself, so its offsets are the safe area's insets).
#pragma once

#include <vector>

#include "Model/Enums.h"
#include "UI/Common/BaseView.h"
#include "UI/Views/ItemInfoView.h"
#include "engine/core/Reflect.h"

namespace Quorvane::UI::Views {

class HeaderView final : public Common::BaseView {
public:
    // Replaces the item views by one per currency, in order, and shows the header (shown and empty
    // for an empty list).
    void ShowItems(const std::vector<Model::ItemType>& itemTypes);
    void ShowHeader() { GetGameObject().SetActive(true); }
    void HideHeader() { GetGameObject().SetActive(false); }

    void OnEnable() override;
    void Update() override;

    // The item views made by the last ShowItems, in order.
    std::vector<ItemInfoView*> ItemViews() const;
    // The currencies of those views.
    std::vector<Model::ItemType> ShownItems() const;

    static void Describe(engine::TypeBuilder<HeaderView>& t) {
        t.Name("HeaderView")
            .Base<Common::BaseView>()
            .Field("topItemsPivot", &HeaderView::topItemsPivot)
            .Field("bigItemView", &HeaderView::bigItemView);
    }

private:
    void Clear();
    void FitToSafeArea();

    engine::Ref<engine::Transform> topItemsPivot;
    engine::Prefab<ItemInfoView> bigItemView;
    std::vector<engine::Ref<ItemInfoView>> itemInfoViews;
};

} // namespace Quorvane::UI::Views

/*
 * Owns the item views it instantiates under the pivot: ShowItems destroys the previous set before
 * building the next, and Update refreshes the amounts of those still alive. The safe-area fit is
 * repeated on enable and on each frame.
 */
#include "UI/Views/HeaderView.h"

#include "UI/Common/SafeAreaFit.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Views {

void HeaderView::ShowItems(const std::vector<Model::ItemType>& itemTypes) {
    Clear();
    ShowHeader();
    // Checked after the header is shown, so a missing prefab still leaves an empty bar visible.
    if (!bigItemView) return;
    for (Model::ItemType type : itemTypes) {
        ItemInfoView& view = GetWorld().Instantiate(*bigItemView.Get(), topItemsPivot.Get());
        view.Setup(type);
        itemInfoViews.emplace_back(&view);
    }
}

void HeaderView::Clear() {
    for (const auto& view : itemInfoViews) {
        // A view may have been destroyed elsewhere; its reference then tests false and is skipped.
        if (!view) continue;
        // Out of the layout at once: the object itself stays until the end of the frame.
        view->GetGameObject().SetActive(false);
        GetWorld().Destroy(view->GetGameObject());
    }
    itemInfoViews.clear();
}

void HeaderView::OnEnable() {
    BaseView::OnEnable();
    FitToSafeArea();
}

void HeaderView::FitToSafeArea() {
    engine::RectTransform* rect = RectTransform();
    const engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    // Without a rect or a canvas there is nothing to fit against, and the bar stays where it is.
    if (canvas) Common::FitToSafeArea(*rect, *canvas, Common::SafeAreaFit::PinnedToTop());
}

void HeaderView::Update() {
    // The device may report another safe area while the header shows.
    FitToSafeArea();
    for (const auto& view : itemInfoViews) {
        if (view) view->UpdateData();
    }
}

std::vector<ItemInfoView*> HeaderView::ItemViews() const {
    std::vector<ItemInfoView*> out;
    for (const auto& view : itemInfoViews) {
        if (view) out.push_back(view.Get());
    }
    return out;
}

std::vector<Model::ItemType> HeaderView::ShownItems() const {
    std::vector<Model::ItemType> out;
    for (const ItemInfoView* view : ItemViews()) out.push_back(view->Type());
    return out;
}

} // namespace Quorvane::UI::Views

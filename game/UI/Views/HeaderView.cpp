#include "UI/Views/HeaderView.h"

#include <cmath>

#include "engine/core/World.h"

namespace Quorvane::UI::Views {

void HeaderView::ShowItems(const std::vector<Model::ItemType>& itemTypes) {
    Clear();
    ShowHeader();
    if (!bigItemView) return;
    for (Model::ItemType type : itemTypes) {
        ItemInfoView& view = GetWorld().Instantiate(*bigItemView.Get(), topItemsPivot.Get());
        view.Setup(type);
        itemInfoViews.emplace_back(&view);
    }
}

void HeaderView::Clear() {
    for (const auto& view : itemInfoViews) {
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
    if (!canvas) return;
    const engine::UiRect area = canvas->SafeArea();
    const float s = canvas->ScaleFactor();
    const float left = area.x / s;
    const float right = (static_cast<float>(canvas->ScreenWidth()) - area.XMax()) / s;
    const float top = (static_cast<float>(canvas->ScreenHeight()) - area.YMax()) / s;
    // Stretched across the top, pivot on the top edge: the anchored position moves the top edge
    // down by the top inset, the width gives up both side insets.
    const engine::Vec2 position{(left - right) * 0.5f, -top};
    const engine::Vec2 size{-(left + right), rect->SizeDelta().y};
    const auto near = [](const engine::Vec2& a, const engine::Vec2& b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; };
    const bool fitted = near(rect->AnchorMin(), {0.0f, 1.0f}) && near(rect->AnchorMax(), {1.0f, 1.0f}) && near(rect->Pivot(), {0.5f, 1.0f}) &&
                        near(rect->AnchoredPosition(), position) && near(rect->SizeDelta(), size);
    // Every setter lays the bar's items out again: a fitted bar is left alone.
    if (fitted) return;
    rect->SetAnchorMin({0.0f, 1.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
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

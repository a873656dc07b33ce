// The cards, the dots and the glide to a card come with the weapons shop.
#include "UI/Shops/WeaponsScrollView.h"

namespace Quorvane::UI::Controls {

void WeaponsScrollView::FocusPreviousCard() {}

void WeaponsScrollView::FocusNextCard() {}

void WeaponsScrollView::OnBeginDrag(engine::PointerEventData& /*eventData*/) {}

void WeaponsScrollView::OnEndDrag(engine::PointerEventData& /*eventData*/) {}

void WeaponsScrollView::HideTutorialArrow() {}

WeaponInfoCard* WeaponsScrollView::GetItem(const std::string& /*weaponId*/) const { return nullptr; }

} // namespace Quorvane::UI::Controls

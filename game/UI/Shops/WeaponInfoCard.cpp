// The card's pictures, prices and upgrade effect come with the weapons shop.
#include "UI/Shops/WeaponInfoCard.h"

namespace Quorvane::UI::Controls {

void WeaponInfoCard::SetWeapon(const std::string& /*weaponId*/) {}

engine::GameObject* WeaponInfoCard::ShowTutorialArrow() { return nullptr; }

void WeaponInfoCard::ShowUpgradeVfx() {}

} // namespace Quorvane::UI::Controls

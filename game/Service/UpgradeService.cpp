/*
 * Raises stored levels one step at a time and saves the root model after every change. Increments
 * go through Next, so a level of 3 becomes 4, while one already at the int maximum stays there.
 */
#include "Service/UpgradeService.h"

#include <limits>

#include "Model/RootModel.h"

namespace Quorvane::Service {

namespace {
// The callers stop at the last configured level; this only keeps a runaway caller from overflowing.
int Next(int level) { return level == std::numeric_limits<int>::max() ? level : level + 1; }
} // namespace

void UpgradeService::IncrementHealthLevel() {
    auto& data = MainModel().Upgrade().PlayerCharacter();
    data.SetHealthLevel(Next(data.HealthLevel()));
    MainModel().Save();
}

void UpgradeService::IncrementMovementSpeedLevel() {
    auto& data = MainModel().Upgrade().PlayerCharacter();
    data.SetMovementSpeedLevel(Next(data.MovementSpeedLevel()));
    MainModel().Save();
}

void UpgradeService::IncrementWeaponUpgradeLevel(const std::string& weaponId) {
    auto& levels = MainModel().Upgrade().WeaponsLevels();
    const int* stored = levels.Find(weaponId);
    // An entry at 0 and a missing entry both end at 1; a stored 4 becomes 5.
    levels.Set(weaponId, stored ? Next(*stored) : 1);
    MainModel().Save();
}

void UpgradeService::CreateWeaponUpgradeData(const std::string& weaponId) {
    MainModel().Upgrade().WeaponsLevels().Set(weaponId, 0);
    MainModel().Save();
}

} // namespace Quorvane::Service

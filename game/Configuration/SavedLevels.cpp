/*
 * Pulls the levels in a loaded save back inside the lists of the current configuration. Each
 * helper changes one group of levels in place and reports whether a value moved; ClampSavedLevels
 * runs all of them and joins the reports. The chapter is settled before the wave, since the wave's
 * upper bound comes from that chapter.
 */
#include "Configuration/SavedLevels.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"

namespace Quorvane::Configuration {

namespace {

// level within 0..count-1; count is at least 1 in a checked configuration.
int Clamp(int level, std::size_t count) {
    // With 3 levels last is 2, so 7 becomes 2 and -1 becomes 0. An empty list gives 0 instead of
    // -1, because std::clamp needs an upper bound no lower than the lower one.
    const int last = count == 0 ? 0 : static_cast<int>(count) - 1;
    return std::clamp(level, 0, last);
}

bool ClampInto(int& level, std::size_t count) {
    const int clamped = Clamp(level, count);
    if (clamped == level) return false;
    level = clamped;
    return true;
}

bool ClampPlayerLevels(Model::PlayerCharacterUpgradeData& data, const PlayerCharacterConfig& player) {
    int health = data.HealthLevel();
    int speed = data.MovementSpeedLevel();
    // Both levels are clamped, whatever the first one did.
    const bool healthChanged = ClampInto(health, player.HealthLevels().size());
    const bool speedChanged = ClampInto(speed, player.MovementSpeedLevels().size());
    const bool changed = healthChanged || speedChanged;
    data.SetHealthLevel(health);
    data.SetMovementSpeedLevel(speed);
    return changed;
}

bool ClampWeaponLevels(Model::UpgradeModel::WeaponLevels& levels, const GameConfig& config) {
    bool changed = false;
    // Walks the result of CreateCopy, so that Set does not write to the container under iteration.
    for (const auto& [weaponId, stored] : levels.CreateCopy()) {
        const WeaponConfig* weapon = config.FindWeapon(weaponId);
        if (!weapon) continue;
        int level = stored;
        if (ClampInto(level, weapon->UpgradeLevels().size())) {
            levels.Set(weaponId, level);
            changed = true;
        }
    }
    return changed;
}

bool ClampBattleLevels(Model::BattleModel& battle, const BattleConfig& config) {
    bool changed = false;
    const int chapter = config.ClampChapterLevel(battle.ChapterLevel);
    if (chapter != battle.ChapterLevel) {
        battle.ChapterLevel = chapter;
        changed = true;
    }
    // ClampInto stands left of || so that it still runs when the chapter has already changed.
    return ClampInto(battle.WaveLevel, config.GetChapterConfig(chapter).WaveConfigs().size()) || changed;
}

} // namespace

bool ClampSavedLevels(Model::RootModel& model, const GameConfig& config) {
    bool changed = ClampPlayerLevels(model.Upgrade().PlayerCharacter(), config.PlayerCharacter());
    changed = ClampWeaponLevels(model.Upgrade().WeaponsLevels(), config) || changed;
    changed = ClampBattleLevels(model.Battle(), config.Battle()) || changed;
    return changed;
}

} // namespace Quorvane::Configuration

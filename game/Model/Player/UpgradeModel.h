// Upgrade levels of the player and of each weapon.
#pragma once

#include <string>

#include "Model/Player/PlayerCharacterUpgradeData.h"
#include "Utils/SerializableDictionary.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class UpgradeModel {
public:
    using WeaponLevels = Utils::SerializableDictionary<std::string, int>;

    PlayerCharacterUpgradeData& PlayerCharacter() { return playerCharacterUpgrade; }
    const PlayerCharacterUpgradeData& PlayerCharacter() const { return playerCharacterUpgrade; }
    // Weapon id to upgrade level; a weapon without an entry is at level 0.
    WeaponLevels& WeaponsLevels() { return weaponsUpgradeLevels; }
    const WeaponLevels& WeaponsLevels() const { return weaponsUpgradeLevels; }

    int GetWeaponLevel(const std::string& weaponId) const {
        const int* level = weaponsUpgradeLevels.Find(weaponId);
        return level ? *level : 0;
    }

    static void Describe(engine::TypeBuilder<UpgradeModel>& t) {
        t.Name("UpgradeModel")
            .Field("playerCharacterUpgrade", &UpgradeModel::playerCharacterUpgrade)
            .Field("weaponsUpgradeLevels", &UpgradeModel::weaponsUpgradeLevels);
    }

private:
    PlayerCharacterUpgradeData playerCharacterUpgrade;
    WeaponLevels weaponsUpgradeLevels;
};

} // namespace Quorvane::Model

// One weapon: its identity, its price, what the player holds, and its upgrade table.
#pragma once

#include <string>
#include <vector>

#include "Configuration/UpgradeConfig.h"
#include "Model/Enums.h"
#include "View/Weapons/Weapon.h"
#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class WeaponConfig {
public:
    // Stable: saves refer to a weapon only by this id.
    const std::string& Id() const { return id; }
    const std::string& Name() const { return name; }
    // 0: owned without buying.
    int Price() const { return price; }
    Model::ItemType Currency() const { return currency; }
    const engine::Prefab<View::Weapons::Weapon>& Prefab() const { return prefab; }
    const engine::AssetRef<engine::Sprite>& Icon() const { return icon; }
    // Entry i is weapon upgrade level i.
    const std::vector<UpgradeConfig<WeaponStats>>& UpgradeLevels() const { return upgradeLevels; }

    // The authoring action "Set ID": a new random id, 36 lower-case hyphenated characters. The game
    // itself never changes an id once players have saves.
    void UpdateId();
    // A random version-4 GUID in that form, drawn from the running world's random source.
    static std::string NewGuid();

    static void Describe(engine::TypeBuilder<WeaponConfig>& t);

private:
    std::string id;
    std::string name;
    int price = 0;
    Model::ItemType currency = Model::ItemType::None;
    engine::Prefab<View::Weapons::Weapon> prefab;
    engine::AssetRef<engine::Sprite> icon;
    std::vector<UpgradeConfig<WeaponStats>> upgradeLevels;
};

} // namespace Quorvane::Configuration

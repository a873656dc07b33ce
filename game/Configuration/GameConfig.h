// The root of the balance data: one instance, loaded with all it reaches before the game runs and
// never changed afterwards.
//
// The content file "config/GameConfig.json" holds the root; the key bindings, the player tables,
// each weapon, the battle configuration and the currency items are assets of their own, named by
// content path. Loading checks the limits the game relies on and rejects bad content with an
// engine::ContentError naming the file, the field path and the problem; see ConfigLimits.h.
#pragma once

#include <string>
#include <vector>

#include "Configuration/BattleConfig.h"
#include "Configuration/BurningEffectConfig.h"
#include "Configuration/InputScheme.h"
#include "Configuration/ItemsConfig.h"
#include "Configuration/PlayerCharacterConfig.h"
#include "Configuration/StagesConfig.h"
#include "Configuration/WeaponConfig.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class GameConfig {
public:
    using WeaponList = std::vector<engine::AssetRef<WeaponConfig>>;

    // The properties of sub-assets assume a loaded, checked configuration (every one is present).
    const Configuration::InputScheme& InputScheme() const { return *inputScheme; }
    // The hub environment that the game controller instantiates.
    const engine::Prefab<View::Environment::EnvironmentView>& Environment() const { return environment; }
    const PlayerCharacterConfig& PlayerCharacter() const { return *playerCharacter; }
    // In the order in which the shop and the weapon keys step through them.
    const WeaponList& Weapons() const { return weapons; }
    const BattleConfig& Battle() const { return *battle; }
    const ItemsConfig& Items() const { return *items; }
    int CheatCoins() const { return cheatCoins; }
    // Seconds the result state of a lost battle waits before returning to the hub.
    float ResultStateDuration() const { return resultStateDuration; }
    // Seconds between the end of the last wave and the result state.
    float BattleEndDelay() const { return battleEndDelay; }
    // What the debug burn key puts on the player.
    const BurningEffectConfig& PlayerBurnConfig() const { return playerBurnConfig; }

    // The first weapon with exactly this id, or null.
    const WeaponConfig* FindWeapon(const std::string& id) const;

    static void Describe(engine::TypeBuilder<GameConfig>& t);

private:
    engine::AssetRef<Configuration::InputScheme> inputScheme;
    engine::Prefab<View::Environment::EnvironmentView> environment;
    engine::AssetRef<PlayerCharacterConfig> playerCharacter;
    WeaponList weapons;
    engine::AssetRef<BattleConfig> battle;
    engine::AssetRef<ItemsConfig> items;
    int cheatCoins = 0;
    float resultStateDuration = 0.0f;
    float battleEndDelay = 0.0f;
    BurningEffectConfig playerBurnConfig;

    static void CheckLimits(const GameConfig& config, engine::ReadContext& ctx);
};

// Makes the configuration asset types known to the content loader by name: GameConfig,
// InputScheme, PlayerCharacterConfig, WeaponConfig, BattleConfig, ItemsConfig, StagesConfig.
// The view component types that the templates hold are registered with the views.
void RegisterTypes();

} // namespace Quorvane::Configuration

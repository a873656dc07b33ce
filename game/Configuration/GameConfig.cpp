/*
 * Holds the checks that span several assets, made on the root configuration because only there are
 * weapons, player, battle and items all in reach. Presence and weapon ids are checked first. Then
 * every use of a currency is gathered into one list, together with the file and field it came
 * from, and the list is compared with the items asset. Gathering first lets one loop serve prices,
 * upgrades and rewards alike.
 */
#include "Configuration/GameConfig.h"

#include <map>

#include "Configuration/ConfigLimits.h"
#include "engine/content/Content.h"

namespace Quorvane::Configuration {

using Limits::Index;
using Limits::Reject;

// Empty list entries are passed over, and an unknown id gives null, which the caller has to
// handle. The load check keeps ids distinct, so the first match is the only one.
const WeaponConfig* GameConfig::FindWeapon(const std::string& id) const {
    for (const auto& weapon : weapons) {
        if (weapon && weapon->Id() == id) return weapon.Get();
    }
    return nullptr;
}

namespace {

// A currency that a price or a reward uses, and where: the file of the asset that holds it and the
// field path inside that file.
struct CurrencyUse {
    std::string file;
    // A complete path from the top of the file, hence the leading "fields."; Reject by contrast
    // takes segments relative to the reader's position.
    std::string fieldPath;
    Model::ItemType type;
};

std::string FilePath(const std::string& contentPath) {
    // A path that cannot be normalised is quoted as written, so that a failure here does not
    // replace the currency problem being reported.
    try {
        return engine::ContentStore::NormalizePath(contentPath);
    } catch (const engine::ContentError&) {
        return contentPath;
    }
}

// At("fields.upgradeLevels", 2) gives "fields.upgradeLevels[2]".
std::string At(const std::string& base, std::size_t i) { return base + Index(i); }

// The levels parameter is generic because weapon and player upgrade lists both pass through here.
// Three levels add uses for [1] and [2]; a list of one or none adds nothing.
void CollectUpgradeUses(const std::string& file, const std::string& field, const auto& levels, std::vector<CurrencyUse>& uses) {
    // Entry 0 is the starting level; its price is never paid.
    for (std::size_t i = 1; i < levels.size(); ++i) uses.push_back({file, At(field, i) + ".currency", levels[i].Currency()});
}

void CollectAmountUses(const std::string& file, const std::string& field, const std::vector<ItemValueConfigObject>& amounts,
                       std::vector<CurrencyUse>& uses) {
    // The amount itself is not considered: an entry of 0 still requires an item for its currency.
    for (std::size_t i = 0; i < amounts.size(); ++i) uses.push_back({file, At(field, i) + ".type", amounts[i].Type()});
}

void CollectWaveUses(const std::string& file, const std::string& wavePath, const BattleWaveConfig& wave, std::vector<CurrencyUse>& uses) {
    CollectAmountUses(file, wavePath + ".waveReward", wave.WaveReward(), uses);
    const auto& records = wave.EnemiesRewards();
    // Every record counts, including a second one for the same enemy type that the wave lookup
    // would never return.
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto& alternatives = records[r].Rewards();
        for (std::size_t a = 0; a < alternatives.size(); ++a) {
            // The nested calls build paths such as
            // "fields.chapters.Values[1].waveConfigs[0].enemiesRewards[2].rewards[0].rewards"; the
            // index and ".type" are added by the callee.
            CollectAmountUses(file, At(At(wavePath + ".enemiesRewards", r) + ".rewards", a) + ".rewards", alternatives[a].Rewards(), uses);
        }
    }
}

void CollectBattleUses(const std::string& file, const BattleConfig& battle, std::vector<CurrencyUse>& uses) {
    const auto& chapters = battle.Chapters().Entries();
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        // The index is the entry's position, not the chapter's key: a chapter with key 3 stored
        // first is reported as Values[0].
        const std::string chapterPath = At("fields.chapters.Values", c);
        const auto& waves = chapters[c].second.WaveConfigs();
        for (std::size_t w = 0; w < waves.size(); ++w) CollectWaveUses(file, At(chapterPath + ".waveConfigs", w), waves[w], uses);
        const auto& views = chapters[c].second.PurchasableViews();
        for (std::size_t p = 0; p < views.size(); ++p) {
            uses.push_back({file, At(chapterPath + ".purchasableViews", p) + ".price.type", views[p].Price().Type()});
        }
    }
}

void CheckPresent(bool present, const std::string& field, const std::string& what, engine::ReadContext& ctx) {
    if (!present) Reject(ctx, {field}, "missing " + what);
}

void CheckWeapons(const GameConfig::WeaponList& weapons, engine::ReadContext& ctx) {
    // A save without a valid pick falls back to the first weapon.
    if (weapons.empty()) Reject(ctx, {"weapons"}, "needs at least one weapon");
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        // An empty entry has no id to read, so it is reported and skipped before the duplicate
        // test. The others keep their original index.
        if (!weapons[i]) {
            Reject(ctx, {"weapons", Index(i)}, "missing weapon asset");
            continue;
        }
        // The map keeps the first index for each id, which lets the message name both weapon
        // files.
        if (const auto [it, fresh] = seen.emplace(weapons[i]->Id(), i); !fresh) {
            Reject(ctx, {"weapons", Index(i)},
                   "weapon id '" + weapons[i]->Id() + "' of '" + weapons[i].path + "' is already used by weapons" + Index(it->second) +
                       " ('" + weapons[it->second].path + "')");
        }
    }
}

} // namespace

void GameConfig::CheckLimits(const GameConfig& config, engine::ReadContext& ctx) {
    // Each asset is tested separately, so a lenient reader can report several missing ones in a
    // single load.
    CheckPresent(static_cast<bool>(config.inputScheme), "inputScheme", "input scheme asset", ctx);
    CheckPresent(static_cast<bool>(config.environment), "environment", "environment template", ctx);
    CheckPresent(static_cast<bool>(config.playerCharacter), "playerCharacter", "player character asset", ctx);
    CheckPresent(static_cast<bool>(config.battle), "battle", "battle asset", ctx);
    CheckPresent(static_cast<bool>(config.items), "items", "items asset", ctx);
    CheckWeapons(config.weapons, ctx);
    // Without the items asset there is nothing to compare currencies with, and its absence has
    // already been reported above.
    if (!config.items) return;

    // Drops and price icons use the item of a currency without a test.
    std::vector<CurrencyUse> uses;
    for (const auto& weapon : config.weapons) {
        // Empty weapons, player and battle assets can still reach this point under a lenient
        // reader, so each is tested again before it is read.
        if (!weapon) continue;
        const std::string file = FilePath(weapon.path);
        // A weapon priced 0 does not use its currency, but its upgrades are collected regardless.
        if (weapon->Price() != 0) uses.push_back({file, "fields.currency", weapon->Currency()});
        CollectUpgradeUses(file, "fields.upgradeLevels", weapon->UpgradeLevels(), uses);
    }
    if (config.playerCharacter) {
        const std::string file = FilePath(config.playerCharacter.path);
        CollectUpgradeUses(file, "fields.healthLevels", config.playerCharacter->HealthLevels(), uses);
        CollectUpgradeUses(file, "fields.movementSpeedLevels", config.playerCharacter->MovementSpeedLevels(), uses);
    }
    if (config.battle) CollectBattleUses(FilePath(config.battle.path), *config.battle, uses);

    // The uses are tried in the order they were gathered: weapons, player, then battle. The first
    // one without an item ends the check, so a load reports at most one currency problem.
    for (const CurrencyUse& use : uses) {
        if (config.items->GetItem(use.type)) continue;
        // Reported where the currency is used, which is another file than the one being read.
        throw engine::ContentError(use.file, use.fieldPath,
                                   "currency " + Limits::ItemTypeName(use.type) + " has no entry in items ('" +
                                       FilePath(config.items.path) + "')");
    }
}

// The strings are the field names in the content file, so renaming one breaks existing assets,
// while a member can be renamed freely. CheckLimits is attached here and sees the assembled
// record.
void GameConfig::Describe(engine::TypeBuilder<GameConfig>& t) {
    t.Name("GameConfig")
        .Field("inputScheme", &GameConfig::inputScheme)
        .Field("environment", &GameConfig::environment)
        .Field("playerCharacter", &GameConfig::playerCharacter)
        .Field("weapons", &GameConfig::weapons)
        .Field("battle", &GameConfig::battle)
        .Field("items", &GameConfig::items)
        .Field("cheatCoins", &GameConfig::cheatCoins)
        .Field("resultStateDuration", &GameConfig::resultStateDuration)
        .Field("battleEndDelay", &GameConfig::battleEndDelay)
        .Field("playerBurnConfig", &GameConfig::playerBurnConfig)
        .Validate(CheckLimits);
}

// Registers the types by which whole assets are read. Records nested by value, such as chapters
// and waves, are absent because they are described through the fields that hold them.
void RegisterTypes() {
    engine::RegisterType<GameConfig>();
    engine::RegisterType<Configuration::InputScheme>();
    engine::RegisterType<PlayerCharacterConfig>();
    engine::RegisterType<WeaponConfig>();
    engine::RegisterType<BattleConfig>();
    engine::RegisterType<ItemsConfig>();
    engine::RegisterType<StagesConfig>();
}

} // namespace Quorvane::Configuration

/*
 * Tests how the configuration is read, checked on loading and used, in widening steps. Single
 * records are first parsed from JSON text, without a content store. Then a fixture tree of files
 * is loaded as a whole, usually after a test has edited it, to check lookups, clamping and the
 * error that each broken file must give. Saved player levels are clamped against that same tree,
 * and last the shipped content is loaded and held to its balance rules. Edits to a tree come
 * before its Load call, because the tests look only at the config or the error which that call
 * gives.
 */
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/GameConfig.h"
#include "Configuration/SavedLevels.h"
#include "Model/RootModel.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "tests/fixtures/config/ConfigFixture.h"

namespace {

using namespace Quorvane::Configuration;
using Quorvane::Model::EnemyType;
using Quorvane::Model::ItemType;
using QuorvaneTest::ConfigTree;

// Strict reading: the record starts default-constructed and the JSON is laid over it, so a field
// the text leaves out keeps its default. Bad content leaves as an exception, which the unknown key
// name test below relies on.
template <typename T>
T Read(const char* text) {
    T record;
    engine::ReadContext ctx;
    engine::ReadRecord(engine::Json::parse(text), record, ctx);
    return record;
}

// Records with enemy templates cannot be whole outside a content store; read what there is.
template <typename T>
T ReadWithoutTemplates(const char* text, std::vector<std::string>& problems) {
    // The lenient reader hands back its complaints as a list instead of throwing, so the record
    // can still be inspected. The assignment replaces whatever the caller's vector held before.
    T record;
    problems = engine::ReadRecordLenient(engine::Json::parse(text), record);
    return record;
}

// --- records ---

TEST(ConfigurationRecordsTest, EntriesThatDoNotStateAFieldStartWithTheEditorDefaults) {
    // The whole list is compared, not just searched, so the missing template must be the only
    // complaint about an empty chunk. A field that became required would show up here as a second
    // entry.
    std::vector<std::string> problems;
    const auto chunk = ReadWithoutTemplates<SpawnChunkConfig>("{}", problems);
    EXPECT_EQ(problems, (std::vector<std::string>{"enemyPrefab: a spawn chunk needs an enemy template"}));
    EXPECT_EQ(chunk.SpawnPointId(), "SP_1");
    EXPECT_EQ(chunk.Amount(), 1);
    EXPECT_FLOAT_EQ(Read<SpawnPointWaveConfig>("{}").DelayTime(), 4.0f);
    EXPECT_FLOAT_EQ(Read<EnemyTypeRewardConfig>("{}").Weight(), 1.0f);

    // A stated value must win over the default, even when it is zero: a weight of 0 has to stay 0
    // and not fall back to 1 as if it were absent.
    const auto stated = Read<SpawnPointWaveConfig>(R"({"delayTime": 0.5})");
    EXPECT_FLOAT_EQ(stated.DelayTime(), 0.5f);
    EXPECT_FLOAT_EQ(Read<EnemyTypeRewardConfig>(R"({"weight": 0})").Weight(), 0.0f);
}

// Covers the accepted spellings of a key: a full name, a number (107 reads as K), and single
// letters in either case ("e" and "Q").
TEST(ConfigurationRecordsTest, KeysAreReadByNameOrByNumber) {
    const auto scheme = Read<InputScheme>(
        R"({"continue": "Space", "damagePlayer": 107, "nextWeapon": "e", "previousWeapon": "Q", "burnPlayer": "B"})");
    EXPECT_EQ(scheme.Continue(), engine::KeyCode::Space);
    EXPECT_EQ(scheme.DamagePlayer(), engine::KeyCode::K);
    EXPECT_EQ(scheme.NextWeapon(), engine::KeyCode::E);
    EXPECT_EQ(scheme.PreviousWeapon(), engine::KeyCode::Q);
    EXPECT_EQ(scheme.BurnPlayer(), engine::KeyCode::B);
    // The text does not mention uiSwitch, so it stays unbound. An unknown name is different: it
    // must throw rather than quietly become None.
    EXPECT_EQ(scheme.UiSwitch(), engine::KeyCode::None);
    EXPECT_THROW(Read<InputScheme>(R"({"uiSwitch": "NoSuchKey"})"), engine::ContentError);
}

// Enemy type 1 is Melee and has two reward records here, with weights 5 and 7. The earlier one
// must be answered, and a type without a record gives null.
TEST(ConfigurationRecordsTest, WaveAnswersTheFirstRewardRecordOfATypeAndItsEnemyCount) {
    std::vector<std::string> problems;
    const auto wave = ReadWithoutTemplates<BattleWaveConfig>(R"({"maxUnits": 4, "spawnConfig": [{"chunksConfig": [{"count": 2}, {}]}, {"chunksConfig": [{"count": 4}]}],
        "enemiesRewards": [{"enemyType": 2, "rewards": [{"weight": 3}]}, {"enemyType": 1, "rewards": [{"weight": 5}]},
                           {"enemyType": 1, "rewards": [{"weight": 7}]}]})", problems);
    EXPECT_EQ(problems.size(), 3u); // one per chunk without its template
    // An ASSERT, because the next line dereferences the pointer and must not run when it is null.
    ASSERT_NE(wave.FindEnemiesReward(EnemyType::Melee), nullptr);
    EXPECT_FLOAT_EQ(wave.FindEnemiesReward(EnemyType::Melee)->Rewards().at(0).Weight(), 5.0f);
    EXPECT_EQ(wave.FindEnemiesReward(EnemyType::Big), nullptr);
    // Adds up the chunks of all spawn groups: 2 + 1 + 4 = 7, where the 1 is the default amount of
    // the empty chunk. The maxUnits of 4 does not cap the total.
    EXPECT_EQ(wave.EnemiesCount(), 7);
}

TEST(ConfigurationRecordsTest, SetIdMakesANewLowerCaseVersion4Guid) {
    // The third group must start with 4 (the version) and the fourth with 8, 9, a or b (the
    // variant). Upper-case digits do not match.
    const std::regex guid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    engine::World world; // the ids come from its random source
    WeaponConfig weapon;
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        // Each call overwrites the id of the same weapon, so the set has to collect them. It drops
        // duplicates, and a final size of 50 therefore means that no id came twice.
        weapon.UpdateId();
        EXPECT_TRUE(std::regex_match(weapon.Id(), guid)) << weapon.Id();
        seen.insert(weapon.Id());
    }
    EXPECT_EQ(seen.size(), 50u);
}

// --- the fixture tree as loaded ---

class LoadedConfigTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test has its own ConfigTree
    // to edit.
    ConfigTree tree;
};

// Samples at least one value from each area of the root, including assets reached through
// references, such as the weapons and the burn effect.
TEST_F(LoadedConfigTest, ReadsEveryPartOfTheRoot) {
    const auto config = tree.Load();
    EXPECT_EQ(config->InputScheme().DamagePlayer(), engine::KeyCode::K);
    EXPECT_TRUE(config->Environment());
    ASSERT_EQ(config->Weapons().size(), 2u);
    EXPECT_EQ(config->Weapons()[1]->Id(), "sling");
    EXPECT_EQ(config->Weapons()[1]->Currency(), ItemType::Hard);
    EXPECT_FLOAT_EQ(config->Weapons()[1]->UpgradeLevels().at(2).Value().AttackDamage(), 12.0f);
    // Compares pointers: the lookup must give the very object in the weapon list, not an equal
    // copy. Ids are case-sensitive, so "Sling" finds nothing.
    EXPECT_EQ(config->FindWeapon("sling"), config->Weapons()[1].Get());
    EXPECT_EQ(config->FindWeapon("Sling"), nullptr);
    EXPECT_FLOAT_EQ(config->PlayerCharacter().HealthLevels().at(2).Value(), 140.0f);
    EXPECT_EQ(config->Battle().Chapters().Count(), 3);
    EXPECT_EQ(config->CheatCoins(), 7);
    EXPECT_FLOAT_EQ(config->ResultStateDuration(), 3.0f);
    EXPECT_FLOAT_EQ(config->BattleEndDelay(), 2.0f);
    EXPECT_FLOAT_EQ(config->PlayerBurnConfig().DamageDelay(), 0.5f);
    EXPECT_TRUE(config->PlayerBurnConfig().Vfx());
}

// Turns the second item into type 1 as well, so that Soft has two entries and Hard has none.
TEST_F(LoadedConfigTest, GetItemAnswersTheFirstEntryOfACurrencyOrNone) {
    tree.Set("config/Items.json", "/fields/items/1/type", 1);
    tree.Set("config/Items.json", "/fields/items/1/icon", nullptr);
    // With no Hard item left, any price still in Hard would make the load fail. The sling and the
    // second purchasable view of each chapter are therefore moved to type 1 too.
    tree.Set("config/Weapons/Sling.json", "/fields/currency", 1);
    tree.Set("config/Battle.json", "/fields/chapters/Values/0/purchasableViews/1/price/type", 1);
    tree.Set("config/Battle.json", "/fields/chapters/Values/1/purchasableViews/1/price/type", 1);
    tree.Set("config/Battle.json", "/fields/chapters/Values/2/purchasableViews/1/price/type", 1);
    const auto config = tree.Load();
    const auto& items = config->Items();
    // The address tells the two Soft entries apart: it must be the one at index 0.
    EXPECT_EQ(items.GetItem(ItemType::Soft), &items.Items().at(0));
    EXPECT_EQ(items.GetItem(ItemType::Hard), nullptr);
    EXPECT_EQ(items.GetItem(ItemType::None), nullptr);
}

// The chapter level may lie outside the configured keys, but the wave level must exist in the
// chapter that the clamping arrives at, since waves are not clamped.
struct LookupCase {
    int chapterLevel;
    int waveLevel;
    std::string chapterId;
};

class ChapterLookupTest : public LoadedConfigTest, public ::testing::WithParamInterface<LookupCase> {};

// Levels below the lowest key give the first chapter and levels above the highest key give the
// last, so -100 answers c0 and 7 answers c2.
TEST_P(ChapterLookupTest, ClampsTheChapterLevelIntoTheKeys) {
    const auto config = tree.Load();
    const BattleConfig& battle = config->Battle();
    const LookupCase& c = GetParam();
    const ChapterConfig& chapter = battle.GetChapterConfig(c.chapterLevel);
    EXPECT_EQ(chapter.ID(), c.chapterId);
    EXPECT_EQ(battle.GetChapterView(c.chapterLevel).root, chapter.ChapterView().root);
    // The wave lookup must clamp the chapter in the same way: levels (5, 1) give wave 1 of c2.
    // Comparing addresses proves that it is the same wave object.
    EXPECT_EQ(&battle.GetWaveConfig(c.chapterLevel, c.waveLevel), &chapter.WaveConfigs().at(static_cast<std::size_t>(c.waveLevel)));
}

// Wave 5 of c1 and wave 6 of c2 are the last ones of their chapters, so the upper edge of the wave
// range is covered too.
INSTANTIATE_TEST_SUITE_P(Levels, ChapterLookupTest,
                         ::testing::Values(LookupCase{0, 0, "c0"}, LookupCase{1, 5, "c1"}, LookupCase{2, 6, "c2"},
                                           LookupCase{5, 1, "c2"}, LookupCase{7, 0, "c2"}, LookupCase{-1, 4, "c0"},
                                           LookupCase{-100, 0, "c0"}));

// Chapter 0 has waves 0 to 4, so 5 throws. Chapter 9 clamps to c2 with waves 0 to 6, so 7 throws
// and 6 passes. A negative wave throws as well and does not become wave 0.
TEST_F(LoadedConfigTest, TheWaveLevelIsNeitherClampedNorWrapped) {
    const auto config = tree.Load();
    EXPECT_THROW(config->Battle().GetWaveConfig(0, 5), std::out_of_range);
    EXPECT_THROW(config->Battle().GetWaveConfig(9, 7), std::out_of_range);
    EXPECT_THROW(config->Battle().GetWaveConfig(1, -1), std::out_of_range);
    EXPECT_NO_THROW(config->Battle().GetWaveConfig(9, 6));
}

// Keys pair with Values by position: c0 gets key 2, c1 gets key 0 and c2 gets key 1. Level 8
// clamps to the highest key, 2, and so answers c0 although that chapter stands first in the file.
TEST_F(LoadedConfigTest, ChapterKeysInAnyOrderReadByKey) {
    tree.Set("config/Battle.json", "/fields/chapters/Keys", engine::Json::array({2, 0, 1}));
    const auto config = tree.Load();
    EXPECT_EQ(config->Battle().GetChapterConfig(0).ID(), "c1");
    EXPECT_EQ(config->Battle().GetChapterConfig(2).ID(), "c0");
    EXPECT_EQ(config->Battle().GetChapterConfig(8).ID(), "c0");
}

TEST_F(LoadedConfigTest, CurrenciesThatNoPriceUsesNeedNoItem) {
    // The base level's price is never paid, nor is a free weapon's.
    tree.Set("config/Player.json", "/fields/healthLevels/0/currency", 0);
    // Currency 0 is None, which has no item. The limit cases below reject the same value on the
    // sling and on health level 1, so this test marks where the currency check must stay silent.
    tree.Set("config/Weapons/Blade.json", "/fields/currency", 0);
    tree.Set("config/Weapons/Blade.json", "/fields/upgradeLevels/0/currency", 0);
    EXPECT_NO_THROW(tree.Load());
}

// --- load-time limits ---

struct Edit {
    // The file to change, by its path within the content tree, as in "config/Battle.json".
    std::string file;
    // Slash-separated path into that file, with array elements given by index. Expected errors use
    // the dotted form instead, such as fields.items[0].dropView.
    std::string pointer;
    engine::Json value; // discarded when remove
    bool remove = false;
};

// One broken tree and the error it must give. The name becomes part of the test name, so it has to
// be unique and made of letters and digits. The file is the one the error must name, which need
// not be the one edited. The field path is compared in full, the problem only as a substring.
struct LimitCase {
    std::string name;
    std::vector<Edit> edits;
    std::string file;
    std::string fieldPath;
    std::string problem; // a part of it
};

Edit Put(std::string file, std::string pointer, engine::Json value) { return {std::move(file), std::move(pointer), std::move(value), false}; }
// The null only fills the value's place; the remove flag makes the test ignore it.
Edit Drop(std::string file, std::string pointer) { return {std::move(file), std::move(pointer), nullptr, true}; }

const std::string kRoot = "config/GameConfig.json";
const std::string kBattle = "config/Battle.json";
const std::string kSling = "config/Weapons/Sling.json";
const std::string kPlayer = "config/Player.json";
const std::string kItems = "config/Items.json";
// Ends in a slash so that a case can append the chapter's index: kChapter + "2" is the third
// chapter.
const std::string kChapter = "/fields/chapters/Values/";

// Each case starts from the valid fixture and breaks one rule, so the expected error can have only
// that cause. All but the first do it with a single edit.
std::vector<LimitCase> LimitCases() {
    using J = engine::Json;
    // OneChapter removes index 2 before index 1, because removing an element shifts those after
    // it, and it shortens Keys and Values alike so that the length check does not answer first.
    // Some errors surface away from the edit: a repeated weapon id is set in the sling's file but
    // reported in the root's list, and a removed item is reported at the sling, whose price needs
    // it. In OnlyTheFirstRecordOfATypeCounts the second Melee record has weight 1, yet the load
    // must still fail on the first one's 0.
    return {
        {"OneChapter", {Drop(kBattle, "/fields/chapters/Keys/2"), Drop(kBattle, "/fields/chapters/Keys/1"),
                        Drop(kBattle, kChapter + "2"), Drop(kBattle, kChapter + "1")},
         kBattle, "fields.chapters", "needs at least two chapters, found 1"},
        {"KeyOutsideRange", {Put(kBattle, "/fields/chapters/Keys/2", 3)}, kBattle, "fields.chapters.Keys[2]", "outside 0..2"},
        {"NegativeKey", {Put(kBattle, "/fields/chapters/Keys/0", -1)}, kBattle, "fields.chapters.Keys[0]", "outside 0..2"},
        {"RepeatedKey", {Put(kBattle, "/fields/chapters/Keys/2", 1)}, kBattle, "fields.chapters.Keys[2]", "repeats Keys[1]"},
        {"KeysAndChaptersDiffer", {Drop(kBattle, "/fields/chapters/Keys/2")}, kBattle, "fields.chapters", "differ in length"},
        {"ChapterWithoutWaves", {Put(kBattle, kChapter + "1/waveConfigs", J::array())}, kBattle,
         "fields.chapters.Values[1].waveConfigs", "at least one wave"},
        {"RepeatedChapterId", {Put(kBattle, kChapter + "2/id", "c0")}, kBattle, "fields.chapters.Values[2].id", "'c0' is already used by Values[0]"},
        {"EmptyChapterId", {Put(kBattle, kChapter + "1/id", "")}, kBattle, "fields.chapters.Values[1].id", "needs an id"},
        {"NoChapterView", {Drop(kBattle, kChapter + "0/chapterView")}, kBattle, "fields.chapters.Values[0].chapterView", "chapter view template"},
        {"NoWeapon", {Put(kRoot, "/fields/weapons", J::array())}, kRoot, "fields.weapons", "at least one weapon"},
        {"RepeatedWeaponId", {Put(kSling, "/fields/id", "blade")}, kRoot, "fields.weapons[1]", "'blade' of 'config/Weapons/Sling.json' is already used by weapons[0]"},
        {"EmptyWeaponId", {Put(kSling, "/fields/id", "")}, kSling, "fields.id", "needs an id"},
        {"NoWeaponTemplate", {Drop(kSling, "/fields/prefab")}, kSling, "fields.prefab", "weapon template"},
        {"NoHealthLevel", {Put(kPlayer, "/fields/healthLevels", J::array())}, kPlayer, "fields.healthLevels", "at least one level"},
        {"NegativeMaximumHealth", {Put(kPlayer, "/fields/healthLevels/1/value", -5)}, kPlayer, "fields.healthLevels[1].value",
         "a maximum health must be a positive number, found -5"},
        {"NoMaximumHealth", {Put(kPlayer, "/fields/healthLevels/0/value", 0)}, kPlayer, "fields.healthLevels[0].value", "found 0"},
        {"EnemyWithNegativeHealth", {Put("templates/Grunt.json", "/root/components/0/fields/maxHealth", -1)}, "templates/Grunt.json",
         "root.components[0].fields.maxHealth", "a maximum health must be a positive number, found -1"},
        {"WaveThatReleasesNoEnemy", {Put(kBattle, kChapter + "0/waveConfigs/1/maxUnits", 0)}, kBattle,
         "fields.chapters.Values[0].waveConfigs[1].maxUnits", "must be 1 or more, found 0"},
        {"WaveWithNegativeUnits", {Put(kBattle, kChapter + "2/waveConfigs/0/maxUnits", -3)}, kBattle,
         "fields.chapters.Values[2].waveConfigs[0].maxUnits", "found -3"},
        {"NoSpeedLevel", {Put(kPlayer, "/fields/movementSpeedLevels", J::array())}, kPlayer, "fields.movementSpeedLevels", "at least one level"},
        {"NoWeaponLevel", {Put(kSling, "/fields/upgradeLevels", J::array())}, kSling, "fields.upgradeLevels", "at least one level"},
        {"NoBattle", {Drop(kRoot, "/fields/battle")}, kRoot, "fields.battle", "missing battle"},
        {"NoEnvironment", {Drop(kRoot, "/fields/environment")}, kRoot, "fields.environment", "missing environment"},
        {"ItemWithoutCoin", {Drop(kItems, "/fields/items/0/dropView")}, kItems, "fields.items[0].dropView", "coin template"},
        {"WeaponPriceCurrency", {Put(kSling, "/fields/currency", 0)}, kSling, "fields.currency", "currency None has no entry in items ('config/Items.json')"},
        {"RemovedItem", {Drop(kItems, "/fields/items/1")}, kSling, "fields.currency", "currency Hard has no entry"},
        {"WeaponUpgradeCurrency", {Put(kSling, "/fields/upgradeLevels/2/currency", 0)}, kSling, "fields.upgradeLevels[2].currency", "currency None"},
        {"HealthUpgradeCurrency", {Put(kPlayer, "/fields/healthLevels/1/currency", 0)}, kPlayer, "fields.healthLevels[1].currency", "currency None"},
        {"SpeedUpgradeCurrency", {Put(kPlayer, "/fields/movementSpeedLevels/1/currency", 9)}, kPlayer, "fields.movementSpeedLevels[1].currency", "currency 9"},
        {"WaveRewardCurrency", {Put(kBattle, kChapter + "0/waveConfigs/1/waveReward/0/type", 0)}, kBattle,
         "fields.chapters.Values[0].waveConfigs[1].waveReward[0].type", "currency None"},
        {"EnemyRewardCurrency", {Put(kBattle, kChapter + "1/waveConfigs/0/enemiesRewards/0/rewards/0/rewards/0/type", 0)}, kBattle,
         "fields.chapters.Values[1].waveConfigs[0].enemiesRewards[0].rewards[0].rewards[0].type", "currency None"},
        {"PurchasableViewCurrency", {Put(kBattle, kChapter + "2/purchasableViews/1/price/type", 0)}, kBattle,
         "fields.chapters.Values[2].purchasableViews[1].price.type", "currency None"},
        {"SpawnedTypeWithoutReward", {Put(kBattle, kChapter + "0/waveConfigs/0/enemiesRewards", J::array())}, kBattle,
         "fields.chapters.Values[0].waveConfigs[0].spawnConfig[0].chunksConfig[0].enemyPrefab",
         "enemy type Melee of 'templates/Grunt.json' has no record"},
        {"RewardForAnotherType", {Put(kBattle, kChapter + "0/waveConfigs/4/enemiesRewards/0/enemyType", 5)}, kBattle,
         "fields.chapters.Values[0].waveConfigs[4].spawnConfig[0].chunksConfig[0].enemyPrefab", "enemy type Boss1"},
        {"NoPositiveWeight", {Put(kBattle, kChapter + "1/waveConfigs/2/enemiesRewards/0/rewards/0/weight", 0)}, kBattle,
         "fields.chapters.Values[1].waveConfigs[2].enemiesRewards[0].rewards", "Melee needs a reward alternative of positive weight"},
        {"NoAlternative", {Put(kBattle, kChapter + "1/waveConfigs/2/enemiesRewards/0/rewards", J::array())}, kBattle,
         "fields.chapters.Values[1].waveConfigs[2].enemiesRewards[0].rewards", "positive weight"},
        {"OnlyTheFirstRecordOfATypeCounts",
         {Put(kBattle, kChapter + "1/waveConfigs/2/enemiesRewards",
              J::parse(R"([{"enemyType": 1, "rewards": [{"weight": 0}]}, {"enemyType": 1, "rewards": [{"weight": 1}]}])"))},
         kBattle, "fields.chapters.Values[1].waveConfigs[2].enemiesRewards[0].rewards", "positive weight"},
        {"ChunkWithoutEnemy", {Drop(kBattle, kChapter + "2/waveConfigs/3/spawnConfig/0/chunksConfig/0/enemyPrefab")}, kBattle,
         "fields.chapters.Values[2].waveConfigs[3].spawnConfig[0].chunksConfig[0].enemyPrefab", "needs an enemy template"},
        {"UnknownSpawnPoint", {Put(kBattle, kChapter + "0/waveConfigs/2/spawnConfig/0/chunksConfig/0/spawnPointId", "SP_9")}, kBattle,
         "fields.chapters.Values[0].waveConfigs[2].spawnConfig[0].chunksConfig[0].spawnPointId",
         "spawn point 'SP_9' is not in chapter view 'templates/Chapter.json' (it has 'SP_1', 'SP_2')"},
        {"DefaultSpawnPointMissing", {Put(kBattle, kChapter + "0/waveConfigs/1/spawnConfig/0/chunksConfig/0/spawnPointId", "sp_1")}, kBattle,
         "fields.chapters.Values[0].waveConfigs[1].spawnConfig[0].chunksConfig[0].spawnPointId", "'sp_1'"},
        {"DecorationWithoutSeller", {Put(kBattle, kChapter + "1/purchasableViews/0/id", "deco_x")}, kBattle,
         "fields.chapters.Values[1].purchasableViews[0].id", "no environment seller 'deco_x'"},
        {"SellerWithoutDecoration", {Drop(kBattle, kChapter + "1/purchasableViews/1")}, kBattle,
         "fields.chapters.Values[1].purchasableViews", "seller 'deco_b'"},
    };
}

class LoadLimitTest : public LoadedConfigTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LoadLimitTest, RejectsTheContentNamingFileFieldAndProblem) {
    const LimitCase& c = GetParam();
    // Edits run in the listed order, which matters when several remove elements of the same array.
    for (const Edit& e : c.edits) {
        if (e.remove) tree.Remove(e.file, e.pointer);
        else tree.Set(e.file, e.pointer, e.value);
    }
    // Caught by hand rather than with EXPECT_THROW, because the fields of the error are what is
    // being tested. FAIL ends the test if the load succeeds.
    try {
        tree.Load();
        FAIL() << "loaded";
    } catch (const engine::ContentError& e) {
        // Each check prints the full message, so a mismatch shows which error came instead.
        EXPECT_EQ(e.file, c.file) << e.what();
        EXPECT_EQ(e.fieldPath, c.fieldPath) << e.what();
        EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
    }
}

// Names each test after its case, so a failure reads as the broken rule and not as an index.
INSTANTIATE_TEST_SUITE_P(Limits, LoadLimitTest, ::testing::ValuesIn(LimitCases()),
                         [](const auto& p) { return p.param.name; });

// The control for the limit cases: were the fixture itself invalid, they could trip over that
// fault instead of their own edit.
TEST_F(LoadedConfigTest, TheUntouchedFixturePassesEveryLimit) { EXPECT_NO_THROW(tree.Load()); }

// --- saved levels against the configuration ---

struct ClampCase {
    // First come the levels as saved, then the same five as they should be after clamping, in the
    // same order.
    std::string name;
    int health, speed, sling, chapter, wave;
    int wantHealth, wantSpeed, wantSling, wantChapter, wantWave;
    // The expected return value: true when at least one level had to be moved.
    bool changed;
};

class ClampSavedLevelsTest : public LoadedConfigTest, public ::testing::WithParamInterface<ClampCase> {};

// Each level is saved out of range in at least one case, while the InRange case must pass through
// untouched and report no change.
TEST_P(ClampSavedLevelsTest, BringsLevelsTheConfigurationLacksIntoRange) {
    const auto config = tree.Load();
    const ClampCase& c = GetParam();
    Quorvane::Model::RootModel model;
    model.Upgrade().PlayerCharacter().SetHealthLevel(c.health);
    model.Upgrade().PlayerCharacter().SetMovementSpeedLevel(c.speed);
    model.Upgrade().WeaponsLevels().Set("sling", c.sling);
    // No weapon in the configuration has this id. Its level must survive as 40 and must not count
    // as a change, or the InRange case would return true.
    model.Upgrade().WeaponsLevels().Set("retired-weapon", 40);
    model.Battle().ChapterLevel = c.chapter;
    model.Battle().WaveLevel = c.wave;

    // Changes the model in place, so the levels are read back only after this call.
    EXPECT_EQ(ClampSavedLevels(model, *config), c.changed);
    EXPECT_EQ(model.Upgrade().PlayerCharacter().HealthLevel(), c.wantHealth);
    EXPECT_EQ(model.Upgrade().PlayerCharacter().MovementSpeedLevel(), c.wantSpeed);
    EXPECT_EQ(model.Upgrade().GetWeaponLevel("sling"), c.wantSling);
    EXPECT_EQ(model.Upgrade().GetWeaponLevel("retired-weapon"), 40);
    EXPECT_EQ(model.Battle().ChapterLevel, c.wantChapter);
    // The wave is clamped against the chapter that results, not the one saved. Chapter 5 with wave
    // 6 becomes chapter 2 and keeps wave 6, since c2 has seven waves, while chapter 1 with wave 6
    // drops to wave 5.
    EXPECT_EQ(model.Battle().WaveLevel, c.wantWave);
}

// Health has 3 levels, speed 2, the sling 3; chapters c0, c1, c2 have 5, 6 and 7 waves.
INSTANTIATE_TEST_SUITE_P(Saves, ClampSavedLevelsTest,
                         ::testing::Values(ClampCase{"InRange", 2, 1, 2, 2, 6, 2, 1, 2, 2, 6, false},
                                           ClampCase{"Health", 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, true},
                                           ClampCase{"Speed", 0, 9, 0, 0, 0, 0, 1, 0, 0, 0, true},
                                           ClampCase{"Weapon", 0, 0, 3, 0, 0, 0, 0, 2, 0, 0, true},
                                           ClampCase{"Wave", 0, 0, 0, 1, 6, 0, 0, 0, 1, 5, true},
                                           ClampCase{"ChapterPastTheLast", 0, 0, 0, 5, 6, 0, 0, 0, 2, 6, true},
                                           ClampCase{"ChapterAndWavePastTheLast", 0, 0, 0, 5, 9, 0, 0, 0, 2, 6, true},
                                           ClampCase{"Negative", -1, -2, -3, -1, -1, 0, 0, 0, 0, 0, true}),
                         [](const auto& p) { return p.param.name; });

// --- the shipped content ---

class ShippedContentTest : public ::testing::Test {
protected:
    // Registers the types before the store reads any asset. The content is loaded anew for each
    // test, and if that throws, GoogleTest fails the test without running its body.
    void SetUp() override {
        QuorvaneTest::RegisterConfigTypes();
        store = std::make_unique<engine::ContentStore>(QUORVANE_CONTENT_DIR, QuorvaneTest::GameLayerNames());
        config = store->LoadAsset<GameConfig>("config/GameConfig.json");
    }
    std::unique_ptr<engine::ContentStore> store;
    // Declared after the store, so it is released first when the fixture is destroyed.
    std::shared_ptr<const GameConfig> config;
};

// Checks neighbouring levels in pairs: the figure must rise strictly and the required chapter may
// not fall. A list of fewer than two levels passes unchecked, so callers assert the length first.
// For a figure that should shrink, pass its negative.
template <typename T, typename F>
void ExpectRising(const std::vector<T>& levels, F figure, const std::string& what) {
    for (std::size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GT(figure(levels[i]), figure(levels[i - 1])) << what << " level " << i;
        EXPECT_GE(levels[i].Chapter(), levels[i - 1].Chapter()) << what << " level " << i;
        // Level 0's price is left out of the comparison, and level 1 only has to cost more than 0.
        // Prices of 50, 10, 20 would pass, but 0, 10, 10 would not.
        EXPECT_GT(levels[i].Price(), i == 1 ? 0 : levels[i - 1].Price()) << what << " level " << i;
    }
}

TEST_F(ShippedContentTest, KeyBindingsAreTheDocumentedOnes) {
    const InputScheme& keys = config->InputScheme();
    EXPECT_EQ(keys.Continue(), engine::KeyCode::Space);
    EXPECT_EQ(keys.DamagePlayer(), engine::KeyCode::K);
    EXPECT_EQ(keys.NextWeapon(), engine::KeyCode::E);
    EXPECT_EQ(keys.PreviousWeapon(), engine::KeyCode::Q);
    EXPECT_EQ(keys.BurnPlayer(), engine::KeyCode::B);
    EXPECT_EQ(keys.UiSwitch(), engine::KeyCode::U);
}

// The first weapon must be free and melee; the price rule for the upgrades is checked in
// ExpectRising.
TEST_F(ShippedContentTest, WeaponsStartFreeAndGrowStrongerAndFasterLevelByLevel) {
    const auto& weapons = config->Weapons();
    ASSERT_EQ(weapons.size(), 4u);
    EXPECT_EQ(weapons[0]->Price(), 0);
    EXPECT_EQ(weapons[0]->Prefab()->Format(), Quorvane::View::Weapons::WeaponFormat::Melee);
    std::set<Quorvane::View::Weapons::WeaponFormat> formats;
    for (const auto& weapon : weapons) {
        formats.insert(weapon->Prefab()->Format());
        // An ASSERT, because back() below needs a list that is not empty.
        ASSERT_GE(weapon->UpgradeLevels().size(), 6u) << weapon->Name();
        ExpectRising(weapon->UpgradeLevels(), [](const auto& l) { return l.Value().AttackDamage(); }, weapon->Name());
        // Negated, so a delay that gets shorter from level to level counts as rising.
        ExpectRising(weapon->UpgradeLevels(), [](const auto& l) { return -l.Value().AttackDelay(); }, weapon->Name());
        // The last upgrade must be held back until a chapter after the first.
        EXPECT_GT(weapon->UpgradeLevels().back().Chapter(), 0) << weapon->Name();
    }
    // Four weapons and four distinct formats mean that no two weapons share one.
    EXPECT_EQ(formats.size(), 4u);
}

// Besides the values themselves, this holds both tables to the chapter and price rules of
// ExpectRising.
TEST_F(ShippedContentTest, PlayerTablesRiseOverAtLeastSixLevels) {
    const auto& player = config->PlayerCharacter();
    ASSERT_GE(player.HealthLevels().size(), 6u);
    ASSERT_GE(player.MovementSpeedLevels().size(), 6u);
    ExpectRising(player.HealthLevels(), [](const auto& l) { return l.Value(); }, "health");
    ExpectRising(player.MovementSpeedLevels(), [](const auto& l) { return l.Value(); }, "speed");
}

TEST_F(ShippedContentTest, ChaptersEndInABossWave) {
    const auto& chapters = config->Battle().Chapters();
    ASSERT_EQ(chapters.Count(), 3);
    for (int k = 0; k < chapters.Count(); ++k) {
        const auto& waves = chapters[k].WaveConfigs();
        // Also makes sure that front() and back() below have a wave to answer.
        ASSERT_GE(waves.size(), 5u);
        ASSERT_LE(waves.size(), 8u);
        // Tracked apart from IsBoss, so that a wave marked as a boss wave without a boss among its
        // chunks fails, and so does the reverse.
        bool bossSpawned = false;
        for (const auto& group : waves.back().SpawnConfig()) {
            for (const auto& chunk : group.ChunksConfig()) {
                // The template can be dereferenced without a check: loading rejects a chunk that
                // has none, as the ChunkWithoutEnemy case shows.
                const EnemyType type = chunk.EnemyPrefab()->EnemyType();
                bossSpawned = bossSpawned || type == EnemyType::Boss1 || type == EnemyType::Boss2;
            }
        }
        EXPECT_TRUE(waves.back().IsBoss()) << chapters[k].ID();
        EXPECT_TRUE(bossSpawned) << chapters[k].ID();
        EXPECT_GE(chapters[k].PurchasableViews().size(), 2u);
        // Strictly more enemies than in the first wave, so a boss wave has to bring a crowd unless
        // the opening wave is smaller still.
        EXPECT_GT(waves.back().EnemiesCount(), waves.front().EnemiesCount()) << chapters[k].ID();
    }
}

} // namespace

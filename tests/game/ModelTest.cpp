/*
 * Exercises how a player's progress travels between RootModel and the single JSON text under
 * Prefs::PlayerDataKey. RootModel::Load takes that text through Prefs, falls back to a new player
 * or to repaired fields where it does not read, and saves the result when it differs in that way;
 * a successful save raises RootModel::Saved. Text that fails wholly or partly is first put under a
 * numbered "PlayerData.unreadable-N" key and reported in one logged error. The store in Prefs and
 * the Saved event are static, so a test installs its store before loading and takes it out
 * afterwards. The last tests cover record defaults, match results and the ordered dictionary on
 * which the stored lists rest.
 */
#include <gtest/gtest.h>

#include "support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <vector>

#include "Model/MatchResult.h"
#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/prefs/Prefs.h"

using Quorvane::Model::ItemAmounts;
using Quorvane::Model::ItemType;
using Quorvane::Model::MatchResult;
using Quorvane::Model::Prefs;
using Quorvane::Model::ResultName;
using Quorvane::Model::RootModel;

namespace {

const std::string kNewPlayerDocument =
    R"({"inventory":{"Items":{"Keys":[],"Values":[]}},)"
    R"("upgrade":{"playerCharacterUpgrade":{"healthLevel":0,"movementSpeedLevel":0},)"
    R"("weaponsUpgradeLevels":{"Keys":[],"Values":[]}},)"
    R"("playerCharacter":{"pickedWeaponId":"","boughtWeapons":[]},)"
    R"("battle":{"ChapterLevel":0,"WaveLevel":0,"EnemiesInputDamageMultiplier":1.0},)"
    R"("environment":{"ChaptersData":{"Keys":[],"Values":[]}},)"
    R"("tutorial":{"weaponUpgradeTutorialPassed":false,"firstBattlePassed":false,"secondBattlePassed":false}})";

// Gives each test an empty in-memory store and one counting subscriber. Both hang on static state,
// so two such tests cannot run at once in the same process.
class ModelTest : public ::testing::Test {
protected:
    // Clearing Saved before subscribing keeps handlers left by earlier code from running here. The
    // handler captures this, so it must be gone before the fixture is destroyed; TearDown sees to
    // that.
    void SetUp() override {
        store = std::make_shared<engine::MemoryPreferenceStore>();
        Prefs::SetStore(store);
        RootModel::Saved.Clear();
        savedToken = RootModel::Saved.Subscribe([this](RootModel& m) {
            ++savedCount;
            lastSaved = &m;
        });
    }
    // Drops the handler that points into this fixture, then the static reference to the store, so
    // the next test starts with neither.
    void TearDown() override {
        RootModel::Saved.Clear();
        Prefs::SetStore(nullptr);
    }
    // Goes through the same SetString as a real save, so it raises Writes() by one: a test that
    // stores a text and then loads it without a save ends at 1, not 0.
    void Store(const std::string& text) { store->SetString(Prefs::PlayerDataKey, text); }
    std::string Stored() const { return store->GetString(Prefs::PlayerDataKey, "<none>"); }
    int Writes() const { return store->WriteCount(Prefs::PlayerDataKey); }

    std::shared_ptr<engine::MemoryPreferenceStore> store;
    engine::Event<RootModel&>::Token savedToken = 0;
    int savedCount = 0;
    // Compared by address to see which model the event carried. It owns nothing and must not be
    // read through once the test's model is gone.
    RootModel* lastSaved = nullptr;
};

} // namespace

// A missing key is the normal first start, not an error: the default document is written exactly
// once, Saved is raised once, and the log stays empty.
TEST_F(ModelTest, NewInstallStoresTheDefaultDocumentAtOnce) {
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(savedCount, 1);
    EXPECT_EQ(lastSaved, model.get());
    EXPECT_TRUE(log.Entries().empty());
    // A freshly constructed model gives the same text, so the stored defaults come from the
    // records' own initial values. A changed default in a record must be matched in
    // kNewPlayerDocument.
    EXPECT_EQ(Prefs::ToSaveText(RootModel()), kNewPlayerDocument);
}

// LoadPlayer answers null for an empty text, and Load turns that into a new player. The count of 1
// also shows that LoadPlayer on its own raises no Saved event.
TEST_F(ModelTest, AnEmptyStoredTextStartsANewPlayerToo) {
    Store("");
    EXPECT_EQ(Prefs::LoadPlayer(), nullptr);
    RootModel::Load();
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(savedCount, 1);
}

// A document that reads without problems must not be written back, even though its fields are out
// of order, some are absent and one is unknown.
TEST_F(ModelTest, AStoredDocumentIsLoadedWithoutSaving) {
    // Dictionaries pair their lists by position. Here Keys [2,1] with Values [3,40] gives Hard,
    // stored as 2, the amount 3, and Soft, stored as 1, the amount 40.
    Store(R"({"tutorial":{"secondBattlePassed":true,"firstBattlePassed":true},"unknown":{"x":1},)"
          R"("battle":{"WaveLevel":4,"ChapterLevel":2},"playerCharacter":{"boughtWeapons":["sword","bow"],)"
          R"("pickedWeaponId":"bow"},"inventory":{"Items":{"Keys":[2,1],"Values":[3,40]}},)"
          R"("upgrade":{"weaponsUpgradeLevels":{"Keys":["sword"],"Values":[2]},"playerCharacterUpgrade":{"healthLevel":3}},)"
          R"("environment":{"ChaptersData":{"Keys":["c1"],"Values":[{"PurchasedViews":["tree"],)"
          R"("SellersMoney":{"Keys":["well"],"Values":[12]}}]}}})");
    const auto model = RootModel::Load();
    EXPECT_EQ(Writes(), 1); // only the test's own write
    EXPECT_EQ(savedCount, 0);

    EXPECT_EQ(model->Battle().ChapterLevel, 2);
    EXPECT_EQ(model->Battle().WaveLevel, 4);
    EXPECT_FLOAT_EQ(model->Battle().EnemiesInputDamageMultiplier, 1.0f); // older documents lack it
    EXPECT_EQ(model->Inventory().GetItemAmount(ItemType::Soft), 40);
    EXPECT_EQ(model->Inventory().GetItemAmount(ItemType::Hard), 3);
    EXPECT_EQ(model->Upgrade().GetWeaponLevel("sword"), 2);
    // The bow is bought but has no entry in the stored levels; a weapon without an entry reads as
    // level 0.
    EXPECT_EQ(model->Upgrade().GetWeaponLevel("bow"), 0);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().HealthLevel(), 3);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().MovementSpeedLevel(), 0);
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), "bow");
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"sword", "bow"}));
    EXPECT_TRUE(model->Tutorial().FirstBattlePassed());
    EXPECT_TRUE(model->Tutorial().SecondBattlePassed());
    EXPECT_FALSE(model->Tutorial().WeaponUpgradeTutorialPassed());
    // Find answers null for a missing key, so the pointer is asserted before the lines below read
    // through it.
    const auto* chapter = model->Environment().ChaptersData.Find("c1");
    ASSERT_NE(chapter, nullptr);
    EXPECT_TRUE(chapter->IsPurchased("tree"));
    // Names of views are matched with regard to case.
    EXPECT_FALSE(chapter->IsPurchased("Tree"));
    EXPECT_EQ(chapter->SellersMoney["well"], 12);
}

// Builds a model that touches each top-level record, saves it, then checks the text, the model
// read back from it and the event.
TEST_F(ModelTest, SaveWritesFieldsInDeclaredOrderAndReadsBackTheSame) {
    RootModel model;
    // Hard goes in before Soft although its number is higher, so that the stored Keys [2,1] prove
    // insertion order rather than sorted order.
    model.Inventory().Items.Set(ItemType::Hard, 2);
    model.Inventory().Items.Set(ItemType::Soft, 150);
    model.Upgrade().WeaponsLevels().Set("axe", 1);
    model.Upgrade().PlayerCharacter().SetMovementSpeedLevel(2);
    // The quotes have to be escaped in the JSON, and the two bytes C3 A9 are one UTF-8 character.
    // Both must come back unchanged for the second text to equal the first.
    model.PlayerCharacter().SetPickedWeaponId("axe \"the\" \xC3\xA9");
    model.PlayerCharacter().GetBoughtWeapons() = {"axe \"the\" \xC3\xA9"};
    // The product is not a short decimal, so writing too few digits would lose its last bits. The
    // plain EXPECT_EQ on the loaded value below allows no such loss.
    model.Battle().EnemiesInputDamageMultiplier = 0.9f * 0.9f;
    Quorvane::Model::Environment::ChapterEnvironmentModel chapter;
    chapter.PurchasedViews = {"fence"};
    chapter.SellersMoney.Set("gate", 7);
    model.Environment().ChaptersData.Set("forest", chapter);
    model.Tutorial().SetWeaponUpgradeTutorialPassed(true);
    model.Save();

    const std::string text = Stored();
    // The whole document stays on one line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix without a search through the rest.
    EXPECT_EQ(text.rfind(R"({"inventory":{"Items":{"Keys":[2,1],"Values":[2,150]}},"upgrade":)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("ChaptersData":{"Keys":["forest"],"Values":[{"PurchasedViews":["fence"],)"
                        R"("SellersMoney":{"Keys":["gate"],"Values":[7]}}]})"),
              std::string::npos)
        << text;
    const auto loaded = Prefs::LoadPlayer();
    ASSERT_NE(loaded, nullptr);
    // Writing the loaded model again must give the same text, which covers the fields that have no
    // expectation of their own here.
    EXPECT_EQ(Prefs::ToSaveText(*loaded), text);
    EXPECT_EQ(loaded->Battle().EnemiesInputDamageMultiplier, 0.9f * 0.9f);
    // The one event comes from Save; reading back through LoadPlayer adds none.
    EXPECT_EQ(savedCount, 1);
    EXPECT_EQ(lastSaved, &model);
}

// With Keys [1,1] and Values [5,7] the second pair replaces the first, so Soft is 7. The next
// write then holds key 1 once.
TEST_F(ModelTest, DuplicateStoredKeysKeepTheLastValueUntilTheNextWriteCleansThem) {
    Store(R"({"inventory":{"Items":{"Keys":[1,1],"Values":[5,7]}}})");
    const auto model = RootModel::Load();
    EXPECT_EQ(model->Inventory().GetItemAmount(ItemType::Soft), 7);
    Quorvane::Service::InventoryService inventory(*model);
    // There is no call to Save here: the service must write the model to the store itself, or the
    // text parsed below would still hold the duplicate keys.
    inventory.AddItem(ItemType::Hard, 1);
    const auto items = engine::Json::parse(Stored())["inventory"]["Items"];
    EXPECT_EQ(items.dump(), R"({"Keys":[1,2],"Values":[7,1]})");
}

// Three keys meet two values, so pairing ends at the shorter list: a is 1, b is 2, and c does not
// exist rather than being level 0.
TEST_F(ModelTest, SurplusStoredKeysTakeNoPartAndAreDroppedAtTheNextWrite) {
    Store(R"({"upgrade":{"weaponsUpgradeLevels":{"Keys":["a","b","c"],"Values":[1,2]}}})");
    const auto model = RootModel::Load();
    auto& levels = model->Upgrade().WeaponsLevels();
    EXPECT_EQ(levels.Count(), 2);
    EXPECT_FALSE(levels.ContainsKey("c"));
    // Setting an existing key changes its value in place, so a stays ahead of b in the text
    // written next.
    levels.Set("a", 4);
    model->Save();
    const auto stored = engine::Json::parse(Stored())["upgrade"]["weaponsUpgradeLevels"];
    EXPECT_EQ(stored.dump(), R"({"Keys":["a","b"],"Values":[4,2]})");
}

class UnreadableDocumentTest : public ModelTest, public ::testing::WithParamInterface<std::string> {};

// When nothing of the text can be used, it must survive byte for byte under the first free number
// before the new player's document takes its place. The single Saved event belongs to that new
// document.
TEST_P(UnreadableDocumentTest, IsKeptAsideAndANewPlayerStarts) {
    const std::string text = GetParam();
    Store(text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1", "<none>"), text);
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(savedCount, 1);
    // One load logs one error however much went wrong, and it names the key under which the old
    // text can be found.
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlayerData.unreadable-1"), std::string::npos) << errors[0];
}

// Covers broken syntax, valid JSON whose root is not an object, a missing value and a byte that is
// not UTF-8. The lone space belongs here too: unlike a truly empty text, it counts as unreadable
// and is kept aside.
INSTANTIATE_TEST_SUITE_P(UnreadableSaves, UnreadableDocumentTest,
                         ::testing::Values("{", "not json", "[1,2]", "42", "\"text\"", "null", "{\"inventory\":}",
                                           "{\"a\":\"\xFF\"}", " "));

// Numbers 1 and 2 are taken by other texts, so the new one must go to 3. Reusing a number would
// destroy the only copy of an earlier save.
TEST_F(ModelTest, KeptAsideTextNeverOverwritesAnEarlierOne) {
    store->SetString("PlayerData.unreadable-1", "first");
    store->SetString("PlayerData.unreadable-2", "second");
    Store("{broken");
    engine::LogCapture log;
    RootModel::Load();
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1"), "first");
    EXPECT_EQ(store->GetString("PlayerData.unreadable-2"), "second");
    EXPECT_EQ(store->GetString("PlayerData.unreadable-3"), "{broken");
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlayerData.unreadable-3"), std::string::npos) << errors[0];
}

// The document is valid JSON, so a bad field falls back to its default while its neighbours stay:
// ChapterLevel becomes 0 beside a WaveLevel of 3. The original text is still kept aside, because
// the repaired save replaces it.
TEST_F(ModelTest, WrongTypedFieldsAreKeptAsideAndTheFieldsThatReadAreKept) {
    const std::string text =
        R"({"inventory":{"Items":{"Keys":[1],"Values":[9]}},"battle":{"ChapterLevel":"two","WaveLevel":3,)"
        R"("EnemiesInputDamageMultiplier":0.5},"tutorial":5,"playerCharacter":{"pickedWeaponId":7,"boughtWeapons":["bow"]},)"
        R"("upgrade":{"playerCharacterUpgrade":{"healthLevel":4294967296,"movementSpeedLevel":2}}})";
    Store(text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1"), text);
    EXPECT_EQ(model->Inventory().GetItemAmount(ItemType::Soft), 9);
    EXPECT_EQ(model->Battle().ChapterLevel, 0);
    EXPECT_EQ(model->Battle().WaveLevel, 3);
    EXPECT_FLOAT_EQ(model->Battle().EnemiesInputDamageMultiplier, 0.5f);
    // The whole tutorial record was the number 5, so each of its fields takes its default.
    EXPECT_FALSE(model->Tutorial().FirstBattlePassed());
    // A number is not converted to text: 7 gives the default empty id, not "7".
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), "");
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"bow"}));
    // 4294967296 is 2 to the 32nd, whose low 32 bits are zero, so a silent cut to an int would
    // give 0 as well. Only the field's path in the error, checked below, shows that the value was
    // refused.
    EXPECT_EQ(model->Upgrade().PlayerCharacter().HealthLevel(), 0);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().MovementSpeedLevel(), 2);

    // The repaired tree is what the store holds now.
    EXPECT_EQ(Stored(), Prefs::ToSaveText(*model));
    // A repair is saved at once and so raises Saved, unlike the load of a document without
    // problems.
    EXPECT_EQ(savedCount, 1);
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // All the bad fields are gathered in the one message, each under its dotted path from the
    // root.
    for (const char* part : {"PlayerData.unreadable-1", "battle.ChapterLevel", "tutorial", "playerCharacter.pickedWeaponId",
                             "upgrade.playerCharacterUpgrade.healthLevel"}) {
        EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in " << errors[0];
    }
}

// A number beyond any range loses only its field, as an integer beyond an int's range does.
struct BeyondRangeCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique within its suite and
    // free of spaces and punctuation.
    std::string name;
    std::string text;
    // Looked for as a part of the message, so a case may give the bare path or add the words that
    // follow it.
    std::string fieldPath; // named by the error
    // Sees the loaded model. A failed ASSERT inside returns only from this function, and the test
    // body goes on with its own checks.
    std::function<void(const RootModel&)> check;
};

// Serves two sets of cases, numbers out of range and numbers in range that play cannot use, since
// both must end in the same way.
class BeyondRangeTest : public ModelTest, public ::testing::WithParamInterface<BeyondRangeCase> {};

// Runs the case's own check on the fields, then what holds for each case: the exact original is
// kept aside, the store holds the repaired model, and one error names both the field and the key.
TEST_P(BeyondRangeTest, LosesOnlyThatFieldAndKeepsTheOriginalAside) {
    const BeyondRangeCase& c = GetParam();
    Store(c.text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    c.check(*model);
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1", "<none>"), c.text);
    EXPECT_EQ(Stored(), Prefs::ToSaveText(*model));
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.fieldPath), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("PlayerData.unreadable-1"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, BeyondRangeTest,
    ::testing::Values(
        BeyondRangeCase{"FloatBeyondADouble",
                        R"({"battle":{"ChapterLevel":3,"WaveLevel":2,"EnemiesInputDamageMultiplier":1e400}})",
                        "battle.EnemiesInputDamageMultiplier",
                        [](const RootModel& m) {
                            // 1e400 is beyond the largest double, about 1.8e308, yet it must not
                            // make the whole document unreadable: the two levels beside it
                            // survive.
                            EXPECT_EQ(m.Battle().ChapterLevel, 3);
                            EXPECT_EQ(m.Battle().WaveLevel, 2);
                            // The field returns to its default of 1, not to infinity and not to 0.
                            EXPECT_FLOAT_EQ(m.Battle().EnemiesInputDamageMultiplier, 1.0f);
                        }},
        BeyondRangeCase{"NegativeFloatBeyondADouble",
                        R"({"battle":{"ChapterLevel":3,"EnemiesInputDamageMultiplier":-2.5E+999},"tutorial":{"firstBattlePassed":true}})",
                        "battle.EnemiesInputDamageMultiplier",
                        [](const RootModel& m) {
                            EXPECT_EQ(m.Battle().ChapterLevel, 3);
                            EXPECT_TRUE(m.Tutorial().FirstBattlePassed());
                            EXPECT_FLOAT_EQ(m.Battle().EnemiesInputDamageMultiplier, 1.0f);
                        }},
        BeyondRangeCase{"IntegerOfFourHundredDigits",
                        R"({"battle":{"ChapterLevel":1)" + std::string(400, '0') + R"(,"WaveLevel":2}})",
                        "battle.ChapterLevel",
                        [](const RootModel& m) {
                            // The value is a 1 followed by 400 zeros, too large for any integer
                            // type and for a double, but written without an exponent.
                            EXPECT_EQ(m.Battle().ChapterLevel, 0);
                            EXPECT_EQ(m.Battle().WaveLevel, 2);
                        }},
        BeyondRangeCase{"IntegerBeyondAnInt", R"({"battle":{"ChapterLevel":4294967296,"WaveLevel":2}})", "battle.ChapterLevel",
                        [](const RootModel& m) {
                            EXPECT_EQ(m.Battle().ChapterLevel, 0);
                            EXPECT_EQ(m.Battle().WaveLevel, 2);
                        }},
        BeyondRangeCase{"DictionaryValue", R"({"inventory":{"Items":{"Keys":[1,2],"Values":[1e400,7]}},"battle":{"WaveLevel":2}})",
                        "inventory.Items.Values[0]",
                        [](const RootModel& m) {
                            // A dictionary has no default to give a value that does not read, so
                            // the pair goes: Count is 1 and key 2 keeps its own 7.
                            EXPECT_EQ(m.Inventory().Items.Count(), 1);
                            EXPECT_EQ(m.Inventory().GetItemAmount(ItemType::Hard), 7);
                            EXPECT_EQ(m.Battle().WaveLevel, 2);
                        }}),
    [](const auto& param) { return param.param.name; });

// Values no play reaches, that would leave the game stuck, are repaired the same way: the field
// named, the original kept aside, the rest of the save kept.
INSTANTIATE_TEST_SUITE_P(
    Repairs, BeyondRangeTest,
    ::testing::Values(
        BeyondRangeCase{"NegativeCoins", R"({"inventory":{"Items":{"Keys":[1,2],"Values":[-500,7]}},"battle":{"WaveLevel":2}})",
                        "inventory.Items.Values[0]: the amount -500 is negative and reads as 0",
                        [](const RootModel& m) {
                            // -500 is a readable number, so the error states the amount and what
                            // it became. The amount after it keeps its place.
                            EXPECT_EQ(m.Inventory().GetItemAmount(ItemType::Soft), 0);
                            EXPECT_EQ(m.Inventory().GetItemAmount(ItemType::Hard), 7);
                            EXPECT_EQ(m.Battle().WaveLevel, 2);
                        }},
        BeyondRangeCase{"NegativeCoinsPaidToASeller",
                        R"({"environment":{"ChaptersData":{"Keys":["c0"],"Values":[{"PurchasedViews":["a"],)"
                        R"("SellersMoney":{"Keys":["b","c"],"Values":[5,-1]}}]}}})",
                        "environment.ChaptersData.Values[0].SellersMoney.Values[1]",
                        [](const RootModel& m) {
                            // The path in the error counts list positions from 0: Values[0] is
                            // chapter c0, and Values[1] inside it is the amount of key c.
                            auto chapters = m.Environment().ChaptersData;
                            ASSERT_TRUE(chapters.ContainsKey("c0"));
                            auto money = chapters["c0"].SellersMoney;
                            EXPECT_EQ(money["b"], 5);
                            EXPECT_EQ(money["c"], 0);
                            EXPECT_TRUE(chapters["c0"].IsPurchased("a"));
                        }},
        BeyondRangeCase{"ZeroDamageMultiplier", R"({"battle":{"ChapterLevel":2,"EnemiesInputDamageMultiplier":0}})",
                        "battle.EnemiesInputDamageMultiplier: 0 leaves the enemies unharmed and reads as 1",
                        [](const RootModel& m) {
                            // Only the multiplier is put back to 1; the chapter reached stays.
                            EXPECT_EQ(m.Battle().ChapterLevel, 2);
                            EXPECT_EQ(m.Battle().EnemiesInputDamageMultiplier, 1.0f);
                        }},
        BeyondRangeCase{"NegativeDamageMultiplier", R"({"battle":{"EnemiesInputDamageMultiplier":-1}})",
                        "battle.EnemiesInputDamageMultiplier: -1",
                        [](const RootModel& m) { EXPECT_EQ(m.Battle().EnemiesInputDamageMultiplier, 1.0f); }},
        BeyondRangeCase{"DenormalDamageMultiplier", R"({"battle":{"EnemiesInputDamageMultiplier":1e-45}})",
                        "battle.EnemiesInputDamageMultiplier: 1.40129846e-45",
                        [](const RootModel& m) { EXPECT_EQ(m.Battle().EnemiesInputDamageMultiplier, 1.0f); }}),
    [](const auto& param) { return param.param.name; });

// The multiplier that play reaches is kept as it is, however small after many passes.
TEST_F(ModelTest, ASmallButNormalDamageMultiplierAndZeroAmountsAreKept) {
    // The smallest normal float is about 1.175e-38, so 1.5e-38 lies just above the bound and
    // stays, while the 1e-45 of the cases above is denormal and is replaced. An amount of 0 is
    // likewise valid; only negative ones are repaired.
    const std::string text = R"({"inventory":{"Items":{"Keys":[1],"Values":[0]}},"battle":{"EnemiesInputDamageMultiplier":1.5e-38}})";
    Store(text);
    // ReadPlayer also reports what happened: an empty list of problems and an empty key mean that
    // the text was taken as it stood and nothing was put aside.
    const Prefs::LoadResult loaded = Prefs::ReadPlayer();
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(loaded.keptAsideKey, "");
    EXPECT_EQ(loaded.model->Battle().EnemiesInputDamageMultiplier, 1.5e-38f);
}

// Handling of huge numbers must leave strings alone. The escaped quote stands right before the
// second 1e400, so code that took it for the end of the string would see a bare number there and
// change the id.
TEST_F(ModelTest, NumbersBeyondRangeInsideStringsAreText) {
    const std::string text = std::string(R"({"playerCharacter":{"pickedWeaponId":"1e400 \")") + R"(1e400","boughtWeapons":["-1e999"]}})";
    Store(text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), "1e400 \"1e400");
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"-1e999"}));
    EXPECT_FALSE(store->HasKey("PlayerData.unreadable-1"));
    EXPECT_TRUE(log.Messages(engine::LogLevel::Error).empty());
}

// These are not JSON numbers at all: a second exponent, a leading zero, a fraction after the
// exponent. The document must fail as a whole, with a null model, instead of losing just the one
// field.
TEST_F(ModelTest, AMalformedNumberBeyondRangeStaysMalformed) {
    for (const std::string text : {R"({"battle":{"WaveLevel":1e400e5}})", R"({"battle":{"WaveLevel":01e400}})",
                                   R"({"battle":{"WaveLevel":1e400.5}})"}) {
        Store(text);
        engine::LogCapture log;
        EXPECT_EQ(Prefs::ReadPlayer().model, nullptr) << text;
        // Frees number 1 again, so that the texts do not pile up under rising numbers from pass to
        // pass.
        store->DeleteKey("PlayerData.unreadable-1");
    }
}

// Keys and values are stored as two lists; a bad element of either must not pair a made-up key or
// value with a good one.
struct DictionaryCase {
    std::string name;
    // The JSON of inventory.Items alone; the test wraps it in a full document.
    std::string items;
    // The pairs expected to remain, in stored order.
    std::vector<std::pair<ItemType, int>> entries;
};

class DictionaryElementTest : public ModelTest, public ::testing::WithParamInterface<DictionaryCase> {};

// Each case has at least one bad element, so the text is kept aside even where no pair is lost.
// The WaveLevel after the dictionary shows that reading goes on past it.
TEST_P(DictionaryElementTest, APairThatDoesNotReadIsDroppedAndTheOthersKept) {
    const std::string text = R"({"inventory":{"Items":)" + GetParam().items + R"(},"battle":{"WaveLevel":4}})";
    Store(text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Inventory().Items.CreateCopy(), GetParam().entries);
    EXPECT_EQ(model->Battle().WaveLevel, 4);
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1", "<none>"), text);
    ASSERT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
}

// In BadKey, "x" must take its 6 with it, leaving 1 with 5 and 2 with 7; dropping the key alone
// would shift 6 onto key 2. In BadValue, true is not read as 1. In BadSurplusValue the bad element
// has no key, so no pair is lost, but it is still reported.
INSTANTIATE_TEST_SUITE_P(
    Lists, DictionaryElementTest,
    ::testing::Values(DictionaryCase{"BothPairsBad", R"({"Keys":[1,"x"],"Values":["lots",6]})", {}},
                      DictionaryCase{"BadKey", R"({"Keys":[1,"x",2],"Values":[5,6,7]})", {{ItemType::Soft, 5}, {ItemType::Hard, 7}}},
                      DictionaryCase{"BadValue", R"({"Keys":[2,1],"Values":[true,3]})", {{ItemType::Soft, 3}}},
                      DictionaryCase{"BadSurplusValue", R"({"Keys":[1],"Values":[5,"x"]})", {{ItemType::Soft, 5}}}),
    [](const auto& param) { return param.param.name; });

// A chapter's value is a record and can be repaired inside: c1 loses SellersMoney and keeps its
// tree. The 7 is no record at all, so c2 goes, and c3 must still get the third value.
TEST_F(ModelTest, ARecordValueWithOneBadFieldKeepsItsPairAndItsOtherFields) {
    Store(R"({"environment":{"ChaptersData":{"Keys":["c1","c2","c3"],"Values":[{"PurchasedViews":["tree"],"SellersMoney":5},)"
          R"(7,{"PurchasedViews":["rock"]}]}}})");
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    const auto& chapters = model->Environment().ChaptersData;
    EXPECT_EQ(chapters.Count(), 2);
    ASSERT_NE(chapters.Find("c1"), nullptr);
    EXPECT_TRUE(chapters.Find("c1")->IsPurchased("tree"));
    EXPECT_EQ(chapters.Find("c2"), nullptr);
    ASSERT_NE(chapters.Find("c3"), nullptr);
    EXPECT_TRUE(chapters.Find("c3")->IsPurchased("rock"));
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Positions are those of the stored list, so the value of c2 is Values[1] although that pair
    // is not in the model.
    EXPECT_NE(errors[0].find("environment.ChaptersData.Values[0].SellersMoney"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("environment.ChaptersData.Values[1]"), std::string::npos) << errors[0];
}

// A run that ends after keeping the text aside and before saving the new player leaves the same
// text in place; the next start must not keep a second copy of it.
class KeptOnceTest : public ModelTest, public ::testing::WithParamInterface<std::string> {};

// ReadPlayer is called directly because Load would go on to save the new player and so end the
// interrupted state that is being repeated.
TEST_P(KeptOnceTest, TextAlreadyKeptAsideIsNotKeptAgain) {
    const std::string text = GetParam();
    // Number 1 holds a different text, so finding the copy takes a comparison of contents; a taken
    // number alone proves nothing.
    store->SetString("PlayerData.unreadable-1", "an older, different text");
    for (int start = 0; start < 3; ++start) {
        Store(text); // as the interrupted run left it
        engine::LogCapture log;
        const Prefs::LoadResult loaded = Prefs::ReadPlayer();
        // The first pass puts the text under number 2; the later passes find it there and answer
        // the same key.
        EXPECT_EQ(loaded.keptAsideKey, "PlayerData.unreadable-2") << start;
        const auto errors = log.Messages(engine::LogLevel::Error);
        // The error is logged at each start, even when the text was already kept.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("PlayerData.unreadable-2"), std::string::npos) << errors[0];
    }
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1"), "an older, different text");
    EXPECT_EQ(store->GetString("PlayerData.unreadable-2"), text);
    EXPECT_FALSE(store->HasKey("PlayerData.unreadable-3"));
    // The later passes must not even rewrite the same text, which comparing contents alone would
    // not show.
    EXPECT_EQ(store->WriteCount("PlayerData.unreadable-2"), 1);
}

// One text that does not parse and one with a single bad field, since both ways of failing keep
// the original.
INSTANTIATE_TEST_SUITE_P(Texts, KeptOnceTest, ::testing::Values("{broken", R"({"battle":{"ChapterLevel":"two"}})"));

// What the file store refuses to read is moved aside unread, and a new player starts.
struct UnreadableEntryCase {
    std::string name;
    // Creates the odd entry at the given path, which must not exist yet.
    std::function<void(const std::filesystem::path&)> make;
    std::string problem;
};

// Does not build on ModelTest, whose memory store has no directory entries; the test installs a
// file store itself.
class UnreadableEntryTest : public ::testing::TestWithParam<UnreadableEntryCase> {};

// Puts an entry that must not be opened or read where the player's document belongs, then loads
// twice: the first start moves it aside, the second finds an ordinary document.
TEST_P(UnreadableEntryTest, IsMovedAsideUnreadAndANewPlayerStarts) {
    QuorvaneTest::ScratchDir dir;
    const auto prefs = std::filesystem::path(dir.path) / "prefs";
    std::filesystem::create_directories(prefs);
    GetParam().make(prefs / "PlayerData");
    // symlink_status looks at the link and not at its target, so the link to /dev/zero counts as a
    // symlink here and in the check after the move.
    const auto type = std::filesystem::symlink_status(prefs / "PlayerData").type();
    auto store = std::make_shared<engine::FilePreferenceStore>(dir.path.string());
    Prefs::SetStore(store);
    {
        engine::LogCapture log;
        const auto model = RootModel::Load();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(store->GetString("PlayerData"), Prefs::ToSaveText(RootModel()));
        // The same type under the new name shows that the entry itself was moved; a copy of its
        // contents would be a regular file.
        EXPECT_EQ(std::filesystem::symlink_status(prefs / "PlayerData.unreadable-1").type(), type);
        const auto errors = log.Messages(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(GetParam().problem), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("PlayerData.unreadable-1"), std::string::npos) << errors[0];
    }
    // The next start reads the new player and moves nothing more.
    {
        // A capture of its own keeps the first start's error out of this check.
        engine::LogCapture log;
        EXPECT_NE(RootModel::Load(), nullptr);
        EXPECT_TRUE(log.Messages(engine::LogLevel::Error).empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(prefs / "PlayerData.unreadable-2")));
    }
    // No TearDown does this here, and the static reference would otherwise carry the file store
    // into later tests.
    Prefs::SetStore(nullptr);
}

// Reading any of these could do harm: opening a FIFO waits for a writer, /dev/zero never ends, and
// the last file is one byte over the limit. The problem texts show that the store told them apart
// by kind or by size.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnreadableEntryTest,
    ::testing::Values(UnreadableEntryCase{"Fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                                          "a FIFO"},
                      UnreadableEntryCase{"SymlinkToDevZero",
                                          [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
                                          "a character device"},
                      UnreadableEntryCase{"BeyondTheSizeLimit",
                                          [](const std::filesystem::path& p) {
                                              // The temporary stream is closed at the end of this
                                              // statement, so the byte is on file before the size
                                              // is raised; resize_file fills the rest with zeros.
                                              std::ofstream(p) << "{";
                                              std::filesystem::resize_file(p, engine::kMaxPreferenceValueSize + 1);
                                          },
                                          "larger than"}),
    [](const auto& param) { return param.param.name; });

// A missing store is a mistake in the program's setup, so Save throws instead of dropping the
// progress silently, and Saved must not be raised.
TEST_F(ModelTest, SavingWithoutAStoreIsAnError) {
    Prefs::SetStore(nullptr);
    RootModel model;
    EXPECT_THROW(model.Save(), std::logic_error);
    EXPECT_EQ(savedCount, 0);
}

TEST_F(ModelTest, AFailedSaveIsNotReportedAsSaved) {
    // Looks empty to a reader and fails on writing, which leads Load down the path of a new
    // install and into a save that throws.
    class Full final : public engine::IPreferenceStore {
    public:
        std::string GetString(const std::string&, const std::string& d) const override { return d; }
        void SetString(const std::string&, const std::string&) override {
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "full");
        }
        bool HasKey(const std::string&) const override { return false; }
        void DeleteKey(const std::string&) override {}
        void Save() override {}
    };
    Prefs::SetStore(std::make_shared<Full>());
    // The game plays on with the new player in memory; the failure is said (SaveFailureTest).
    std::shared_ptr<RootModel> loaded;
    // Load absorbs the store's system_error and still hands out a model, whereas Save with no
    // store at all throws to its caller.
    EXPECT_NO_THROW(loaded = RootModel::Load());
    EXPECT_NE(loaded, nullptr);
    // Saved is raised only after the write has succeeded, so listeners are not told of progress
    // that was never stored.
    EXPECT_EQ(savedCount, 0);
}

// Needs no store, since nothing here loads or saves.
TEST(ModelRecordsTest, NewRecordsHoldTheirDefaults) {
    RootModel model;
    EXPECT_EQ(model.Inventory().GetItemAmount(ItemType::Hard), 0);
    // Asking for an amount above must not have added an entry: a missing item reads as 0 and stays
    // missing.
    EXPECT_EQ(model.Inventory().Items.Count(), 0);
    EXPECT_EQ(model.Battle().ChapterLevel, 0);
    EXPECT_EQ(model.Battle().WaveLevel, 0);
    EXPECT_EQ(model.Battle().EnemiesInputDamageMultiplier, 1.0f);
    EXPECT_EQ(model.PlayerCharacter().PickedWeaponId(), "");
    EXPECT_TRUE(model.PlayerCharacter().BoughtWeapons().empty());
    Quorvane::Model::Environment::ChapterEnvironmentModel chapter;
    EXPECT_FALSE(chapter.IsPurchased("anything"));
    EXPECT_FALSE(chapter.IsPurchased(""));
}

// Win or lose, the reward map is answered as it is: Hard gives 3 in both cases, and an item
// without an entry gives 0.
TEST(MatchResultTest, AnswersFromItsResultAndRewardMap) {
    auto reward = std::make_shared<ItemAmounts>();
    reward->Set(ItemType::Hard, 3);
    const struct {
        ResultName result;
        bool win;
    } cases[] = {{ResultName::Win, true}, {ResultName::Lose, false}};
    for (const auto& c : cases) {
        const MatchResult result(c.result, reward);
        EXPECT_EQ(result.IsWin(), c.win);
        EXPECT_EQ(result.ResultName(), c.result);
        EXPECT_EQ(result.GetItemReward(ItemType::Soft), 0);
        EXPECT_EQ(result.GetItemReward(ItemType::Hard), 3);
    }
    // Shared with whoever collected it.
    const MatchResult shared(ResultName::Win, reward);
    // Changed after the result was built and still seen through it, because the result holds the
    // same map and no copy.
    reward->Set(ItemType::Soft, 10);
    EXPECT_EQ(shared.GetItemReward(ItemType::Soft), 10);
    // A result without a reward map is refused at construction; an empty reward has to be an empty
    // map.
    EXPECT_THROW(MatchResult(ResultName::Win, nullptr), std::invalid_argument);
}

// Follows the entries through replacing, removing and converting, since the stored Keys and Values
// lists take their order from them.
TEST(SerializableDictionaryInModelTest, WritesKeepInsertionOrderAndListsInStep) {
    using Entries = ItemAmounts::PlainMap;
    ItemAmounts items;
    items.Set(ItemType::Hard, 1);
    items.Set(ItemType::Soft, 2);
    items.Set(ItemType::Hard, 5); // replaced in place
    EXPECT_EQ(items.Entries(), (Entries{{ItemType::Hard, 5}, {ItemType::Soft, 2}}));
    // Remove says whether there was anything to remove; an absent key leaves the entries as they
    // were.
    EXPECT_FALSE(items.Remove(ItemType::None));
    EXPECT_EQ(items.Count(), 2);
    EXPECT_TRUE(items.Remove(ItemType::Hard));
    // The remaining entry keeps its own value after the one before it is gone.
    EXPECT_EQ(items.Entries(), (Entries{{ItemType::Soft, 2}}));
    EXPECT_EQ(items[ItemType::Soft], 2);
    EXPECT_FALSE(items.ContainsKey(ItemType::Hard));

    ItemAmounts::PlainMap plain = {{ItemType::Soft, 1}};
    // FromMap copies the pairs, so the changed amount and the added entry in plain do not reach
    // the converted dictionary.
    const ItemAmounts converted = ItemAmounts::FromMap(plain);
    plain.front().second = 99;
    plain.emplace_back(ItemType::Hard, 1);
    EXPECT_EQ(converted.Count(), 1);
    EXPECT_EQ(converted[ItemType::Soft], 1);
}

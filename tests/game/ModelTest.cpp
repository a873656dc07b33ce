#include <gtest/gtest.h>

#include <memory>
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

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<engine::MemoryPreferenceStore>();
        Prefs::SetStore(store);
        RootModel::Saved.Clear();
        savedToken = RootModel::Saved.Subscribe([this](RootModel& m) {
            ++savedCount;
            lastSaved = &m;
        });
    }
    void TearDown() override {
        RootModel::Saved.Clear();
        Prefs::SetStore(nullptr);
    }
    void Store(const std::string& text) { store->SetString(Prefs::PlayerDataKey, text); }
    std::string Stored() const { return store->GetString(Prefs::PlayerDataKey, "<none>"); }
    int Writes() const { return store->WriteCount(Prefs::PlayerDataKey); }

    std::shared_ptr<engine::MemoryPreferenceStore> store;
    engine::Event<RootModel&>::Token savedToken = 0;
    int savedCount = 0;
    RootModel* lastSaved = nullptr;
};

} // namespace

TEST_F(ModelTest, NewInstallStoresTheDefaultDocumentAtOnce) {
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(savedCount, 1);
    EXPECT_EQ(lastSaved, model.get());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Prefs::ToSaveText(RootModel()), kNewPlayerDocument);
}

TEST_F(ModelTest, AnEmptyStoredTextStartsANewPlayerToo) {
    Store("");
    EXPECT_EQ(Prefs::LoadPlayer(), nullptr);
    RootModel::Load();
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(savedCount, 1);
}

TEST_F(ModelTest, AStoredDocumentIsLoadedWithoutSaving) {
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
    EXPECT_EQ(model->Upgrade().GetWeaponLevel("bow"), 0);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().HealthLevel(), 3);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().MovementSpeedLevel(), 0);
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), "bow");
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"sword", "bow"}));
    EXPECT_TRUE(model->Tutorial().FirstBattlePassed());
    EXPECT_TRUE(model->Tutorial().SecondBattlePassed());
    EXPECT_FALSE(model->Tutorial().WeaponUpgradeTutorialPassed());
    const auto* chapter = model->Environment().ChaptersData.Find("c1");
    ASSERT_NE(chapter, nullptr);
    EXPECT_TRUE(chapter->IsPurchased("tree"));
    EXPECT_FALSE(chapter->IsPurchased("Tree"));
    EXPECT_EQ(chapter->SellersMoney["well"], 12);
}

TEST_F(ModelTest, SaveWritesFieldsInDeclaredOrderAndReadsBackTheSame) {
    RootModel model;
    model.Inventory().Items.Set(ItemType::Hard, 2);
    model.Inventory().Items.Set(ItemType::Soft, 150);
    model.Upgrade().WeaponsLevels().Set("axe", 1);
    model.Upgrade().PlayerCharacter().SetMovementSpeedLevel(2);
    model.PlayerCharacter().SetPickedWeaponId("axe \"the\" \xC3\xA9");
    model.PlayerCharacter().GetBoughtWeapons() = {"axe \"the\" \xC3\xA9"};
    model.Battle().EnemiesInputDamageMultiplier = 0.9f * 0.9f;
    Quorvane::Model::Environment::ChapterEnvironmentModel chapter;
    chapter.PurchasedViews = {"fence"};
    chapter.SellersMoney.Set("gate", 7);
    model.Environment().ChaptersData.Set("forest", chapter);
    model.Tutorial().SetWeaponUpgradeTutorialPassed(true);
    model.Save();

    const std::string text = Stored();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind(R"({"inventory":{"Items":{"Keys":[2,1],"Values":[2,150]}},"upgrade":)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("ChaptersData":{"Keys":["forest"],"Values":[{"PurchasedViews":["fence"],)"
                        R"("SellersMoney":{"Keys":["gate"],"Values":[7]}}]})"),
              std::string::npos)
        << text;
    const auto loaded = Prefs::LoadPlayer();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Prefs::ToSaveText(*loaded), text);
    EXPECT_EQ(loaded->Battle().EnemiesInputDamageMultiplier, 0.9f * 0.9f);
    EXPECT_EQ(savedCount, 1);
    EXPECT_EQ(lastSaved, &model);
}

TEST_F(ModelTest, DuplicateStoredKeysKeepTheLastValueUntilTheNextWriteCleansThem) {
    Store(R"({"inventory":{"Items":{"Keys":[1,1],"Values":[5,7]}}})");
    const auto model = RootModel::Load();
    EXPECT_EQ(model->Inventory().GetItemAmount(ItemType::Soft), 7);
    Quorvane::Service::InventoryService inventory(*model);
    inventory.AddItem(ItemType::Hard, 1);
    const auto items = engine::Json::parse(Stored())["inventory"]["Items"];
    EXPECT_EQ(items.dump(), R"({"Keys":[1,2],"Values":[7,1]})");
}

TEST_F(ModelTest, SurplusStoredKeysTakeNoPartAndAreDroppedAtTheNextWrite) {
    Store(R"({"upgrade":{"weaponsUpgradeLevels":{"Keys":["a","b","c"],"Values":[1,2]}}})");
    const auto model = RootModel::Load();
    auto& levels = model->Upgrade().WeaponsLevels();
    EXPECT_EQ(levels.Count(), 2);
    EXPECT_FALSE(levels.ContainsKey("c"));
    EXPECT_EQ(levels.Keys.size(), 3u); // untouched until written
    levels.Set("a", 4);
    EXPECT_EQ(levels.Keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(levels.Values, (std::vector<int>{4, 2}));
}

class UnreadableDocumentTest : public ModelTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnreadableDocumentTest, IsKeptAsideAndANewPlayerStarts) {
    const std::string text = GetParam();
    Store(text);
    engine::LogCapture log;
    const auto model = RootModel::Load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(store->GetString("PlayerData.unreadable-1", "<none>"), text);
    EXPECT_EQ(Stored(), kNewPlayerDocument);
    EXPECT_EQ(savedCount, 1);
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlayerData.unreadable-1"), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(UnreadableSaves, UnreadableDocumentTest,
                         ::testing::Values("{", "not json", "[1,2]", "42", "\"text\"", "null", "{\"inventory\":}",
                                           "{\"a\":\"\xFF\"}", " "));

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
    EXPECT_FALSE(model->Tutorial().FirstBattlePassed());
    EXPECT_EQ(model->PlayerCharacter().PickedWeaponId(), "");
    EXPECT_EQ(model->PlayerCharacter().BoughtWeapons(), (std::vector<std::string>{"bow"}));
    EXPECT_EQ(model->Upgrade().PlayerCharacter().HealthLevel(), 0);
    EXPECT_EQ(model->Upgrade().PlayerCharacter().MovementSpeedLevel(), 2);

    // The repaired tree is what the store holds now.
    EXPECT_EQ(Stored(), Prefs::ToSaveText(*model));
    EXPECT_EQ(savedCount, 1);
    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    for (const char* part : {"PlayerData.unreadable-1", "battle.ChapterLevel", "tutorial", "playerCharacter.pickedWeaponId",
                             "upgrade.playerCharacterUpgrade.healthLevel"}) {
        EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in " << errors[0];
    }
}

TEST_F(ModelTest, SavingWithoutAStoreIsAnError) {
    Prefs::SetStore(nullptr);
    RootModel model;
    EXPECT_THROW(model.Save(), std::logic_error);
    EXPECT_EQ(savedCount, 0);
}

TEST_F(ModelTest, AFailedSaveIsNotReportedAsSaved) {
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
    EXPECT_THROW(RootModel::Load(), std::system_error);
    EXPECT_EQ(savedCount, 0);
}

TEST(ModelRecordsTest, NewRecordsHoldTheirDefaults) {
    RootModel model;
    EXPECT_EQ(model.Inventory().GetItemAmount(ItemType::Hard), 0);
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
    reward->Set(ItemType::Soft, 10);
    EXPECT_EQ(shared.GetItemReward(ItemType::Soft), 10);
    EXPECT_THROW(MatchResult(ResultName::Win, nullptr), std::invalid_argument);
}

TEST(SerializableDictionaryInModelTest, WritesKeepInsertionOrderAndListsInStep) {
    ItemAmounts items;
    items.Set(ItemType::Hard, 1);
    items.Set(ItemType::Soft, 2);
    items.Set(ItemType::Hard, 5); // replaced in place
    EXPECT_EQ(items.Keys, (std::vector<ItemType>{ItemType::Hard, ItemType::Soft}));
    EXPECT_EQ(items.Values, (std::vector<int>{5, 2}));
    EXPECT_FALSE(items.Remove(ItemType::None));
    EXPECT_EQ(items.Keys.size(), 2u);
    EXPECT_TRUE(items.Remove(ItemType::Hard));
    EXPECT_EQ(items.Keys, (std::vector<ItemType>{ItemType::Soft}));
    EXPECT_EQ(items.Values, (std::vector<int>{2}));

    ItemAmounts::PlainMap plain = {{ItemType::Soft, 1}};
    const ItemAmounts converted = ItemAmounts::FromMap(plain);
    plain.front().second = 99;
    plain.emplace_back(ItemType::Hard, 1);
    EXPECT_EQ(converted.Count(), 1);
    EXPECT_EQ(converted[ItemType::Soft], 1);
}

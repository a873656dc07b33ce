/*
 * Checks how battles, rewards and payments towards views move the player's progress, and when that
 * progress is saved. A test gets a fresh model, an in-memory store and a small config, and reaches
 * the inventory and environment services through the global container. It places the model at a
 * chapter and wave, calls a service, then compares the model, the number of writes and the stored
 * text. The container and the store are shared by the whole process, so set-up must bind them
 * before a service is resolved and tear-down must reset both.
 */
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "Service/EnvironmentService.h"
#include "Service/InventoryService.h"
#include "engine/di/Container.h"
#include "engine/prefs/Prefs.h"
#include "tests/fixtures/config/ConfigFixture.h"

namespace {

using namespace Quorvane;
using Model::ItemType;
using Service::BattleService;
using Service::EnvironmentService;
using Service::InventoryService;

// The fixture's chapters c0, c1 and c2 have 5, 6 and 7 waves.
class ProgressServicesTest : public ::testing::Test {
protected:
    // The store goes in before a model or service exists, so the tests' saves land in memory. The
    // config loses its const because the container is given it as a plain GameConfig.
    // BattleService is not bound here, so tests build their own or bind it.
    void SetUp() override {
        store = std::make_shared<engine::MemoryPreferenceStore>();
        Model::Prefs::SetStore(store);
        config = tree.Load();
        model = std::make_shared<Model::RootModel>();
        engine::Container& c = engine::Container::Global();
        c.BindInstance(std::const_pointer_cast<Configuration::GameConfig>(config));
        c.BindInstance(model);
        c.BindLazy<InventoryService, Model::RootModel>();
        c.BindLazy<EnvironmentService, Model::RootModel>();
    }
    void TearDown() override {
        engine::Container::Global().Clear();
        Model::Prefs::SetStore(nullptr);
    }

    // Counts writes to the player data key alone, so the separate chapter-changed note does not
    // add to a test's count of saves.
    int Saves() const { return store->WriteCount(Model::Prefs::PlayerDataKey); }
    std::string Stored() const { return store->GetString(Model::Prefs::PlayerDataKey); }
    Model::BattleModel& Battle() { return model->Battle(); }
    InventoryService& Inventory() { return engine::Container::Global().Resolve<InventoryService>(); }
    EnvironmentService& Environment() { return engine::Container::Global().Resolve<EnvironmentService>(); }
    void Place(int chapter, int wave) {
        Battle().ChapterLevel = chapter;
        Battle().WaveLevel = wave;
    }

    QuorvaneTest::ConfigTree tree;
    std::shared_ptr<engine::MemoryPreferenceStore> store;
    std::shared_ptr<const Configuration::GameConfig> config;
    std::shared_ptr<Model::RootModel> model;
};

// --- BattleService ---

struct FinishCase {
    // Becomes the end of the test's name through the lambda below, so it has to be unique and made
    // of letters, digits or underscores.
    std::string name;
    int chapter, wave;
    bool isWin;
    int wantChapter, wantWave;
    float wantMultiplier;
    bool chapterChanged;
};

class FinishBattleTest : public ProgressServicesTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishBattleTest, AdvancesTheCampaignOnAWinOnly) {
    const FinishCase& c = GetParam();
    BattleService battle(*model);
    Place(c.chapter, c.wave);
    battle.FinishBattle(c.isWin, Model::ItemAmounts::FromMap({{ItemType::Soft, 5}}));
    EXPECT_EQ(Battle().ChapterLevel, c.wantChapter);
    EXPECT_EQ(Battle().WaveLevel, c.wantWave);
    EXPECT_FLOAT_EQ(Battle().EnemiesInputDamageMultiplier, c.wantMultiplier);
    // Reading the change also clears it, hence two calls: the first answers for this battle, the
    // second must be false whatever the case.
    EXPECT_EQ(battle.WasChapterChanged(), c.chapterChanged);
    EXPECT_FALSE(battle.WasChapterChanged());
    EXPECT_EQ(Inventory().GetAmount(ItemType::Soft), c.isWin ? 5 : 0);
    EXPECT_NE(Stored().find("\"WaveLevel\":" + std::to_string(c.wantWave)), std::string::npos) << Stored();
}

// Waves count from 0, so wave 4 is the last of the 5 in chapter 0 and a win there leads to chapter
// 1, wave 0. After chapter 2 the campaign goes back to chapter 1, not 0, and the multiplier drops
// from 1 to 0.9.
INSTANTIATE_TEST_SUITE_P(Cases, FinishBattleTest,
                         ::testing::Values(FinishCase{"WinInsideAChapter", 0, 1, true, 0, 2, 1.0f, false},
                                           FinishCase{"WinTheLastWaveOfTheFirstChapter", 0, 4, true, 1, 0, 1.0f, true},
                                           FinishCase{"WinTheLastWaveOfTheMiddleChapter", 1, 5, true, 2, 0, 1.0f, true},
                                           FinishCase{"WinTheLastWaveOfTheLastChapter", 2, 6, true, 1, 0, 0.9f, true},
                                           FinishCase{"LossInsideAChapter", 0, 1, false, 0, 1, 1.0f, false},
                                           FinishCase{"LossOnTheLastWave", 2, 6, false, 2, 6, 1.0f, false}),
                         [](const auto& p) { return p.param.name; });

TEST_F(ProgressServicesTest, EveryPassBeyondTheLastChapterLowersTheMultiplierAgain) {
    BattleService battle(*model);
    Place(2, 6);
    battle.FinishBattle(true);
    EXPECT_EQ(Battle().ChapterLevel, 1);
    // The first win left the campaign at chapter 1, wave 0. Six wins clear that chapter's six
    // waves and seven more clear chapter 2, which comes back to chapter 1 with 0.9 * 0.9 = 0.81.
    for (int wave = 0; wave < 6; ++wave) battle.FinishBattle(true);
    EXPECT_EQ(Battle().ChapterLevel, 2);
    EXPECT_FLOAT_EQ(Battle().EnemiesInputDamageMultiplier, 0.9f);
    for (int wave = 0; wave < 7; ++wave) battle.FinishBattle(true);
    EXPECT_EQ(Battle().ChapterLevel, 1);
    EXPECT_EQ(Battle().WaveLevel, 0);
    EXPECT_FLOAT_EQ(Battle().EnemiesInputDamageMultiplier, 0.9f * 0.9f);
    EXPECT_NEAR(Battle().EnemiesInputDamageMultiplier, 0.81f, 1e-6f);
}

TEST_F(ProgressServicesTest, ALossPaysNothingAndSavesOnce) {
    BattleService battle(*model);
    Place(1, 3);
    const int before = Saves();
    battle.FinishBattle(false, Model::ItemAmounts::FromMap({{ItemType::Soft, 40}, {ItemType::Hard, 2}}));
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_EQ(Inventory().GetAmount(ItemType::Soft), 0);
    EXPECT_EQ(Inventory().GetAmount(ItemType::Hard), 0);
    EXPECT_EQ(Battle().WaveLevel, 3);
}

TEST_F(ProgressServicesTest, AWinIsOneSaveOfTheNextWaveEveryRewardAndThePassedBattle) {
    BattleService battle(*model);
    int changes = 0;
    // Two item types give two change events, while the store sees one write: the rewards go in
    // without a save of their own.
    Inventory().OnChanged.Subscribe([&] { ++changes; });
    const int before = Saves();
    Place(0, 4);
    battle.FinishBattle(true, Model::ItemAmounts::FromMap({{ItemType::Soft, 40}, {ItemType::Hard, 2}}));
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Inventory().GetAmount(ItemType::Soft), 40);
    EXPECT_EQ(Inventory().GetAmount(ItemType::Hard), 2);
    EXPECT_TRUE(model->Tutorial().FirstBattlePassed());
    // Equal only if nothing in the saved model changed after that one write, so the wave, the
    // rewards and the flag are all in it.
    EXPECT_EQ(Stored(), Model::Prefs::ToSaveText(*model));
    EXPECT_NE(Stored().find(R"("ChapterLevel":1,"WaveLevel":0)"), std::string::npos) << Stored();
    EXPECT_NE(Stored().find(R"("firstBattlePassed":true)"), std::string::npos) << Stored();

    // A loss passes nothing.
    Model::RootModel fresh;
    BattleService lost(fresh);
    lost.FinishBattle(false);
    EXPECT_FALSE(fresh.Tutorial().FirstBattlePassed());
}

TEST_F(ProgressServicesTest, TheBattleServiceIsReadyAsSoonAsItExists) {
    engine::Container::Global().BindLazy<BattleService, Model::RootModel>();
    BattleService direct(*model);
    EXPECT_EQ(direct.CurrentLevel(), 1);
    EXPECT_EQ(engine::Container::Global().Resolve<BattleService>().CurrentLevel(), 1);
}

struct LevelCase {
    int chapter, wave, want;
};

class CurrentLevelTest : public ProgressServicesTest, public ::testing::WithParamInterface<LevelCase> {};

// Adds the waves of the earlier chapters, the wave index and 1: chapter 2, wave 3 gives 5 + 6 + 3
// + 1 = 15.
TEST_P(CurrentLevelTest, CountsTheWavesOfTheChaptersBeforeThisOne) {
    BattleService battle(*model);
    Place(GetParam().chapter, GetParam().wave);
    EXPECT_EQ(battle.CurrentLevel(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Levels, CurrentLevelTest,
                         ::testing::Values(LevelCase{0, 0, 1}, LevelCase{0, 4, 5}, LevelCase{1, 0, 6}, LevelCase{2, 3, 15},
                                           LevelCase{2, 6, 18}));

TEST_F(ProgressServicesTest, CurrentLevelSumsOverTheKeysAsListed) {
    tree.Set("config/Battle.json", "/fields/chapters/Keys", engine::Json::array({2, 0, 1}));
    config = tree.Load();
    engine::Container::Global().BindInstance(std::const_pointer_cast<Configuration::GameConfig>(config));
    BattleService battle(*model);
    Place(2, 0); // key 2 is the first chapter listed, with 5 waves; keys 0 and 1 have 6 and 7
    EXPECT_EQ(battle.CurrentLevel(), 6 + 7 + 1);
    // Chapters count as earlier by key and not by place in the list: key 2 is listed first yet has
    // 0 and 1 before it, and key 1, listed last, has just key 0 with its 6 waves.
    Place(1, 0);
    EXPECT_EQ(battle.CurrentLevel(), 6 + 1);
}

TEST_F(ProgressServicesTest, AfterTheLastChapterTheLevelCountsFromTheChapterBeforeIt) {
    BattleService battle(*model);
    Place(2, 6);
    battle.FinishBattle(true);
    EXPECT_EQ(battle.CurrentLevel(), 5 + 0 + 1);
}

// --- EnvironmentService ---

TEST_F(ProgressServicesTest, GetViewMoneyMakesAMissingChapterRecordWithoutSaving) {
    const int before = Saves();
    EXPECT_EQ(Environment().GetViewMoney("deco_a"), 0);
    EXPECT_EQ(Saves(), before);
    EXPECT_TRUE(model->Environment().ChaptersData.ContainsKey("c0"));
    EXPECT_EQ(Stored().find("c0"), std::string::npos);
    // The record made by the read lives in the model until something saves; this payment does, and
    // takes the record to the store.
    Environment().AddMoneyView("deco_b", 1);
    EXPECT_NE(Stored().find("c0"), std::string::npos);
}

TEST_F(ProgressServicesTest, IsPurchasedStoresTheNewChapterRecordAtOnce) {
    const int before = Saves();
    EXPECT_FALSE(Environment().IsPurchased("deco_a"));
    EXPECT_EQ(Saves(), before + 1);
    EXPECT_NE(Stored().find("c0"), std::string::npos);
    EXPECT_FALSE(Environment().IsPurchased("deco_a"));
    EXPECT_EQ(Saves(), before + 1);
}

// A chapter name that the config does not have is accepted, and the result tells whether a record
// was added.
TEST_F(ProgressServicesTest, TryFixChapterDataAddsOnlyOnce) {
    const int before = Saves();
    EXPECT_TRUE(Environment().TryFixChapterData("anywhere"));
    EXPECT_FALSE(Environment().TryFixChapterData("anywhere"));
    EXPECT_EQ(Saves(), before + 1);
}

TEST_F(ProgressServicesTest, PaymentsTowardsAViewAddUp) {
    Environment().AddMoneyView("deco_a", 5);
    Environment().AddMoneyView("deco_a", 5);
    Environment().AddMoneyView("deco_b", 2);
    EXPECT_EQ(Environment().GetViewMoney("deco_a"), 10);
    EXPECT_EQ(Environment().GetViewMoney("deco_b"), 2);
    EXPECT_EQ(Environment().GetViewMoney("never-paid"), 0);
}

TEST_F(ProgressServicesTest, PaymentsAreHeldAtTheIntRange) {
    // A plain int sum would overflow on the second payment, which is undefined in C++; the total
    // stops at the largest int instead.
    Environment().AddMoneyView("deco_a", std::numeric_limits<int>::max());
    Environment().AddMoneyView("deco_a", 5);
    EXPECT_EQ(Environment().GetViewMoney("deco_a"), std::numeric_limits<int>::max());
}

TEST_F(ProgressServicesTest, PurchasingTwiceListsTheViewTwice) {
    Environment().PurchaseView("deco_a");
    Environment().PurchaseView("deco_a");
    const auto* chapter = model->Environment().ChaptersData.Find("c0");
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->PurchasedViews, (std::vector<std::string>{"deco_a", "deco_a"}));
    EXPECT_TRUE(Environment().IsPurchased("deco_a"));
    EXPECT_FALSE(Environment().IsPurchased("deco_b"));
}

TEST_F(ProgressServicesTest, EverythingActsOnTheChapterThatTheClampedLevelReads) {
    // There is no chapter 9, and the service then acts on the last one, c2. Back in chapter 1
    // neither the payment nor the purchase shows, as the records are kept per chapter.
    Place(9, 0);
    Environment().AddMoneyView("deco_a", 3);
    Environment().PurchaseView("deco_b");
    const auto* last = model->Environment().ChaptersData.Find("c2");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->SellersMoney.Get("deco_a"), 3);
    EXPECT_TRUE(last->IsPurchased("deco_b"));
    EXPECT_FALSE(model->Environment().ChaptersData.ContainsKey("c0"));
    Place(1, 0);
    EXPECT_EQ(Environment().GetViewMoney("deco_a"), 0);
    EXPECT_FALSE(Environment().IsPurchased("deco_b"));
}

TEST_F(ProgressServicesTest, GetPriceReadsTheCurrentChaptersViewsOnly) {
    const int before = Saves();
    const auto& price = Environment().GetPrice("deco_b");
    EXPECT_EQ(price.Type(), ItemType::Hard);
    EXPECT_EQ(price.Value(), 5);
    // Compares addresses: the price is the config's own object, not a copy, so the reference is
    // good only while that config lives.
    EXPECT_EQ(&price, &config->Battle().GetChapterConfig(0).PurchasableViews().at(1).Price());
    Place(2, 0);
    EXPECT_EQ(&Environment().GetPrice("deco_b"), &config->Battle().GetChapterConfig(2).PurchasableViews().at(1).Price());
    EXPECT_THROW(Environment().GetPrice("deco_x"), std::out_of_range);
    EXPECT_EQ(Saves(), before);
    EXPECT_EQ(model->Environment().ChaptersData.Count(), 0);
}

} // namespace

TEST_F(ProgressServicesTest, AChapterChangeOutlivesTheRunUntilItIsReadAndOnlyWithTheSaveThatMadeIt) {
    {
        // The block ends this service before the next one is built, so the change cannot come from
        // a flag kept in the object.
        BattleService battle(*model);
        Place(0, 4);
        battle.FinishBattle(true);
    }
    // The note holds the chapter that was reached, here 1. A new service accepts it only if it
    // fits the chapter the player is in, which is why the "2" below is dropped and its key
    // removed.
    EXPECT_EQ(store->GetString(Model::Prefs::ChapterChangedKey), "1");
    // The next start, on the saved tree: the change is still to be shown, once.
    BattleService restarted(*model);
    EXPECT_TRUE(restarted.WasChapterChanged());
    EXPECT_FALSE(restarted.WasChapterChanged());
    EXPECT_FALSE(store->HasKey(Model::Prefs::ChapterChangedKey));
    EXPECT_FALSE(BattleService(*model).WasChapterChanged());

    // Noted for a save that never landed: the stored tree is still in the chapter before.
    store->SetString(Model::Prefs::ChapterChangedKey, "2");
    EXPECT_FALSE(BattleService(*model).WasChapterChanged());
    EXPECT_FALSE(store->HasKey(Model::Prefs::ChapterChangedKey));
}

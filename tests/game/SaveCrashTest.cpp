// A game killed in the middle of a player action: a purchase, a seller's payment, a won wave with
// its rewards of two currencies and its chapter change. The game runs on its own file store, and
// every text it writes there is kept: the store replaces its file whole, so a kill at write k
// leaves exactly the text of write k on the disk, and that is what the next start reads. For each
// write of each action that text must be the save from before the action or the one after it,
// never a half (the coins taken and the goods not delivered).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
#include "Service/InventoryService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Shops/PlayerUpgradesShopScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "View/Battle/ChapterView.h"
#include "View/Battle/EnvironmentSeller.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/di/Container.h"
#include "engine/json/Json.h"
#include "engine/prefs/Prefs.h"

namespace {

using namespace Quorvane;
using QuorvaneTest::Chunk;
using QuorvaneTest::Entry;
using QuorvaneTest::Option;
using QuorvaneTest::Wave;

// Passes everything to the game's store and keeps each text written under the player's key.
class RecordingStore final : public engine::IPreferenceStore {
public:
    explicit RecordingStore(engine::IPreferenceStore& store_) : store(store_) {}
    std::string GetString(const std::string& key, const std::string& defaultValue) const override {
        return store.GetString(key, defaultValue);
    }
    void SetString(const std::string& key, const std::string& value) override {
        store.SetString(key, value);
        if (key == Model::Prefs::PlayerDataKey) written.push_back(value);
    }
    bool HasKey(const std::string& key) const override { return store.HasKey(key); }
    void DeleteKey(const std::string& key) override { store.DeleteKey(key); }
    bool RenameKey(const std::string& from, const std::string& to) override { return store.RenameKey(from, to); }
    void Save() override { store.Save(); }
    void SyncIfDue() override { store.SyncIfDue(); }

    std::vector<std::string> written;

private:
    engine::IPreferenceStore& store;
};

// The first chapter is one wave of two melee enemies that the standing player beats; winning it
// pays coins and the second currency and moves the campaign to the next chapter.
const engine::Json kOneWaveChapter = engine::Json::array(
    {Wave(4, {Entry(4, {Chunk("Melee", "SP_1", 2)})}, engine::Json::array({Option(1, {{1, 2}, {2, 1}})}), {{1, 10}, {2, 3}})});

class SaveCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<QuorvaneTest::BattleGame>(kOneWaveChapter);
        recorder = std::make_shared<RecordingStore>(Model::Prefs::Store());
        Model::Prefs::SetStore(recorder);
    }
    void TearDown() override { game.reset(); }

    std::string OnDisk() const { return QuorvaneTest::ReadText(game->SaveFile()); }
    Client::Controllers::GameController& Controller() const { return game->Controller(); }
    UI::PrepareScreen& Hub() const {
        auto* screen = dynamic_cast<UI::PrepareScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen());
        if (!screen) throw std::logic_error("the hub's screen is not shown");
        return *screen;
    }
    const Configuration::WeaponConfig& Weapon(const std::string& name) const {
        for (const auto& w : game->Game().Config().Weapons())
            if (w->Name() == name) return *w;
        throw std::logic_error("no weapon named " + name);
    }

    // Runs the action and checks the text a kill at each of its writes would leave.
    void ExpectEveryKillLeavesAllBeforeOrAllAfter(const std::string& action, const std::function<void()>& act) {
        const std::string before = OnDisk();
        const std::size_t first = recorder->written.size();
        act();
        const std::string after = OnDisk();
        ASSERT_NE(before, after) << action << " saved no change";
        ASSERT_GT(recorder->written.size(), first) << action;
        for (std::size_t k = first; k < recorder->written.size(); ++k) {
            const std::string& left = recorder->written[k];
            EXPECT_TRUE(left == before || left == after)
                << action << ", killed at its write " << k - first + 1 << " of " << recorder->written.size() - first
                << ", restarts from " << left << "\nbefore: " << before << "\nafter:  " << after;
        }
        ++actions;
    }

    std::unique_ptr<QuorvaneTest::BattleGame> game;
    std::shared_ptr<RecordingStore> recorder;
    int actions = 0;
};

TEST_F(SaveCrashTest, AKillAtAnyWriteOfAPurchaseOrAPaymentLeavesAllOfItOrNoneOfIt) {
    engine::Container::Global().Resolve<Service::InventoryService>().AddItem(Model::ItemType::Soft, 5000);
    const std::string bow = Weapon("Bow").Id();
    const std::string sword = game->Game().Config().Weapons().front()->Id();
    ASSERT_NE(bow, sword);
    ExpectEveryKillLeavesAllBeforeOrAllAfter("buying the bow", [&] { Hub().WeaponsShopScreen()->BuyButtonClicked.Raise(bow); });
    ExpectEveryKillLeavesAllBeforeOrAllAfter("upgrading the bow", [&] { Hub().WeaponsShopScreen()->UpgradeButtonClicked.Raise(bow); });
    ExpectEveryKillLeavesAllBeforeOrAllAfter("equipping the sword", [&] { Hub().WeaponsShopScreen()->EquipButtonClicked.Raise(sword); });
    ExpectEveryKillLeavesAllBeforeOrAllAfter("upgrading health",
                                             [&] { Hub().PlayerUpgradesShopScreen()->UpgradeHealthButtonClicked.Raise(); });
    ExpectEveryKillLeavesAllBeforeOrAllAfter("upgrading speed",
                                             [&] { Hub().PlayerUpgradesShopScreen()->UpgradeSpeedButtonClicked.Raise(); });

    // The first seller, paid until its decoration is bought.
    View::Battle::EnvironmentSeller& seller = *game->Environment().ChapterView()->Sellers().front();
    const std::string sellerId = seller.Id();
    const auto bought = [&] {
        const engine::Json save = engine::Json::parse(OnDisk());
        for (const auto& chapter : save["environment"]["ChaptersData"]["Values"])
            for (const auto& view : chapter["PurchasedViews"])
                if (view == sellerId) return true;
        return false;
    };
    int payments = 0;
    while (!bought() && payments < 200) {
        ExpectEveryKillLeavesAllBeforeOrAllAfter("paying the seller " + sellerId, [&] { seller.Triggered.Raise(seller); });
        ++payments;
    }
    EXPECT_TRUE(bought());
    EXPECT_GT(payments, 1);
}

TEST_F(SaveCrashTest, AKillAtAnyWriteOfAWonWaveLeavesAllOfTheWinOrNoneOfIt) {
    Controller().ChangeState(std::make_unique<Client::GameStateMachine::BattleGameState>(Controller()));
    // Up to the last kill; the win is what follows.
    ASSERT_TRUE(game->RunUntil([&] { return Controller().BattleController().EnemiesManager()->DeadCount() == 1; }, 64 * 60));
    ExpectEveryKillLeavesAllBeforeOrAllAfter("winning the chapter's last wave", [&] {
        // After the win's delay, when the result is shown, the win is whole.
        ASSERT_TRUE(game->RunUntil(
            [&] { return dynamic_cast<Client::GameStateMachine::ResultGameState*>(Controller().CurrentState()) != nullptr; }, 64 * 60));
    });
    const engine::Json save = engine::Json::parse(OnDisk());
    EXPECT_EQ(save["battle"]["ChapterLevel"], 1);
    EXPECT_EQ(save["battle"]["WaveLevel"], 0);
    EXPECT_EQ(save["tutorial"]["firstBattlePassed"], true);
    EXPECT_EQ(save["inventory"]["Items"]["Keys"], engine::Json::array({1, 2}));
    EXPECT_EQ(save["inventory"]["Items"]["Values"], engine::Json::array({14, 5}));
}

} // namespace

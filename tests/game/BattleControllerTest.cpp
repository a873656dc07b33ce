// The battle controller on small waves, through the real game and frame loop. The controller is
// ticked from a component's Update, as the battle state does it, but nobody is armed: enemies live
// until a test kills them, so every count below is the controller's doing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BattleFixture.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/BattleScreen.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Items/Coin.h"
#include "engine/core/Log.h"
#include "engine/di/Container.h"

using namespace Quorvane;
using Client::Controllers::BattleController;
using QuorvaneTest::Chunk;
using QuorvaneTest::Entry;
using QuorvaneTest::Option;
using QuorvaneTest::Wave;
using View::Characters::EnemyCharacter;

namespace {

// Drives the controller once per frame from inside the world's own loop. The pointer stays null
// until the battle has started, so frames run before that neither reach the controller nor count
// in updates.
class ControllerTicker final : public engine::Component {
public:
    BattleController* battle = nullptr;
    int updates = 0;
    void Update() override {
        if (!battle) return;
        ++updates;
        battle->Update();
    }
    static void Describe(engine::TypeBuilder<ControllerTicker>& t) { t.Name("BattleControllerTest.Ticker"); }
};

// Reward options for tests that don't care about earnings: one option of weight 1 paying a single
// item of type 1, the soft currency that Soft() reads.
const engine::Json kOneCoin = engine::Json::array({Option(1, {{1, 1}})});

class BattleControllerTest : public ::testing::Test {
protected:
    // The order matters. The finish counter is subscribed and the wave level set before
    // StartBattle, so the battle starts on the wanted wave and its first finish is counted; the
    // ticker gets its controller last, so the first Frames(1) afterwards is the battle's first
    // update.
    void Start(const engine::Json& waves, int waveLevel = 0) {
        engine::RegisterType<ControllerTicker>();
        game = std::make_unique<QuorvaneTest::BattleGame>(waves);
        Battle().OnWaveFinished().Subscribe([this] { ++wavesFinished; });
        game->Controller().Model().Battle().WaveLevel = waveLevel;
        ticker = &game->World().CreateObject("Ticker").AddComponent<ControllerTicker>();
        Battle().StartBattle(game->Environment());
        ticker->battle = &Battle();
    }
    BattleController& Battle() const { return game->Controller().BattleController(); }
    int Alive() const { return static_cast<int>(Battle().EnemiesManager()->Enemies().size()); }
    // The index is into the living enemies, and at() throws when it is past the end.
    EnemyCharacter& Enemy(int i) const {
        return *static_cast<EnemyCharacter*>(Battle().EnemiesManager()->Enemies().at(static_cast<std::size_t>(i)).Get());
    }
    // A death takes the enemy out of the manager's list at once, so index 0 is the next living one
    // each time. n must not exceed Alive().
    void Kill(int n) {
        for (int i = 0; i < n; ++i) Enemy(0).Die();
    }
    void KillAll() {
        while (Alive() > 0) Enemy(0).Die();
    }
    UI::BattleScreen& Screen() const { return UI::Common::ScreenController::Instance()->GetScreen<UI::BattleScreen>(); }
    int Soft() const { return game->Controller().Model().Inventory().GetItemAmount(Model::ItemType::Soft); }

    std::unique_ptr<QuorvaneTest::BattleGame> game;
    // Belongs to an object in the game's world, so it is valid only as long as game is.
    ControllerTicker* ticker = nullptr;
    int wavesFinished = 0;
};

// The cap is compared with the number alive before a release, not with what the entry would bring
// it to. With a cap of 3, three living enemies block the entry of four, while two let it in and
// make six.
TEST_F(BattleControllerTest, TheCapHoldsAnEntryBackButReleasesItWholeOnceOneFewerLives) {
    Start(engine::Json::array({Wave(3, {Entry(0.25f, {Chunk("Melee", "SP_1", 3)}), Entry(4, {Chunk("Melee", "SP_2", 4)})}, kOneCoin)}));
    game->Frames(1);
    EXPECT_EQ(Alive(), 3);
    // The delay runs out, but three live: the entry waits, and the delay runs on below zero.
    game->Frames(64);
    EXPECT_EQ(Alive(), 3);
    EXPECT_EQ(Battle().QueuedEntries(), 1);
    // After 65 updates of 1/64 s the delay of 0.25 s stands at about -0.77, so a blocked entry
    // doesn't stop or reset the countdown.
    EXPECT_LT(Battle().SpawnDelay(), -0.5f);
    Kill(1);
    EXPECT_EQ(Alive(), 2);
    game->Frames(1);
    EXPECT_EQ(Alive(), 6); // all four at once, three over the cap
    EXPECT_EQ(Battle().QueuedEntries(), 0);
}

TEST_F(BattleControllerTest, AlertsFollowTheEntriesStillToComeAndTheDelayCountsFromTheReleaseFrame) {
    Start(engine::Json::array({Wave(6,
                                    {Entry(4, {Chunk("Melee", "SP_1", 3), Chunk("Melee", "SP_2", 2)}),
                                     Entry(4, {Chunk("Melee", "SP_1", 5)})},
                                    kOneCoin)}));
    // The screen's alert targets: the spawn points that some entry uses, in the chapter's order.
    EXPECT_EQ(Battle().AlertTargets(), (std::vector<std::string>{"SP_1", "SP_2"}));

    // The first entry goes in the very first update, without a delay before it; its own 4 s are
    // the wait for the entry after it.
    game->Frames(1);
    EXPECT_EQ(Alive(), 5);
    EXPECT_EQ(Screen().EnabledSpawnPointsAlerts, (std::set<std::string>{"SP_1"})); // B still comes to SP_1; none to SP_2
    // 4 s at 1/64 s a frame is 256 frame times, the release frame's own included.
    game->Frames(255);
    // The delay is now exactly zero, but the countdown follows the release check within an update,
    // so the second entry has to wait for update 257. The five living are under the cap of 6 and
    // don't hold it back.
    EXPECT_EQ(Alive(), 5);
    game->Frames(1);
    EXPECT_EQ(Alive(), 10);
    EXPECT_TRUE(Screen().EnabledSpawnPointsAlerts.empty());

    // With the queue empty, the one enemy left is all that keeps the wave open.
    Kill(9);
    game->Frames(3);
    EXPECT_EQ(wavesFinished, 0);
    EXPECT_TRUE(Battle().IsPlaying());
    Kill(1);
    // The win is found by the next update, not by the kill itself, so one frame has to pass.
    game->Frames(1);
    EXPECT_EQ(wavesFinished, 1);
    EXPECT_FALSE(Battle().IsPlaying());
    game->Frames(5);
    EXPECT_EQ(wavesFinished, 1);
}

TEST_F(BattleControllerTest, AWaveWithoutEntriesIsWonInTheFirstUpdate) {
    // The second wave is there so that the win raises WaveLevel to 1; in a chapter of one wave, a
    // win moves the chapter on instead.
    Start(engine::Json::array({Wave(3, engine::Json::array(), kOneCoin, {{1, 7}}), Wave(3, engine::Json::array(), kOneCoin)}));
    EXPECT_TRUE(Battle().IsPlaying());
    game->Frames(1);
    EXPECT_EQ(ticker->updates, 1);
    EXPECT_EQ(wavesFinished, 1);
    EXPECT_FALSE(Battle().IsPlaying());
    EXPECT_EQ(game->Controller().Model().Battle().WaveLevel, 1);
    EXPECT_EQ(Soft(), 7);
    // A stopped controller does nothing more, not even count its delay down.
    const float delay = Battle().SpawnDelay();
    game->Frames(3);
    EXPECT_EQ(Battle().SpawnDelay(), delay);
    EXPECT_EQ(wavesFinished, 1);
}

TEST_F(BattleControllerTest, AnEmptyLastEntryEndsTheWaveInTheFrameThatReleasesIt) {
    // An entry of zero enemies still has to be released before the wave can end. The check for the
    // win comes after the release in the same update, so it finds the queue empty and nobody alive
    // there and then.
    Start(engine::Json::array({Wave(3, {Entry(0.5f, {Chunk("Melee", "SP_1", 1)}), Entry(4, {Chunk("Melee", "SP_2", 0)})}, kOneCoin)}));
    game->Frames(1);
    Kill(1);
    // Nobody lives, but the last entry waits for its delay: 32 frame times, the release frame's
    // own included, so it goes in the 33rd update.
    game->Frames(31);
    EXPECT_EQ(Battle().QueuedEntries(), 1);
    EXPECT_EQ(wavesFinished, 0);
    game->Frames(1);
    EXPECT_EQ(Battle().QueuedEntries(), 0);
    EXPECT_EQ(wavesFinished, 1);
}

// The weights are added up in order and the first option whose running sum is above the draw is
// taken. A draw of 1.0 passes option 0 (sum 1) and option 1 (still 1) and takes option 2 (sum 2);
// a draw of 2.0 finds no sum above it and gives -1.
TEST(BattleControllerRewardChoice, TheRunningWeightMustExceedTheDraw) {
    // Weights [1, 0, 1]: the middle option is never chosen, and a draw of the total chooses nothing.
    std::vector<Configuration::EnemyTypeRewardConfig> options(3);
    engine::ReadContext ctx;
    const float weights[] = {1.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        engine::TypeOf<Configuration::EnemyTypeRewardConfig>().ReadFields(engine::Json{{"weight", weights[i]}}, &options[i], ctx);
    }
    struct Case {
        float r;
        int chosen;
    };
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 0}, Case{0.999f, 0}, Case{1.0f, 2}, Case{1.5f, 2}, Case{1.999f, 2}, Case{2.0f, -1}}) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(BattleController::ChooseRewardOption(options, c.r), c.chosen);
    }
    // When all weights are zero, even a draw of 0 isn't exceeded, so the answer is -1, as for an
    // empty list. A caller has to be ready for no option at all.
    std::vector<Configuration::EnemyTypeRewardConfig> zero(2);
    for (auto& option : zero) engine::TypeOf<Configuration::EnemyTypeRewardConfig>().ReadFields(engine::Json{{"weight", 0.0f}}, &option, ctx);
    EXPECT_EQ(BattleController::ChooseRewardOption(zero, 0.0f), -1);
    EXPECT_EQ(BattleController::ChooseRewardOption({}, 0.0f), -1);
}

TEST_F(BattleControllerTest, KillsEarnTheirDrawnOptionAndThrowItsCoins) {
    // Option 1 (100 soft coins, weight 0) can never come up.
    Start(engine::Json::array({Wave(20, {Entry(4, {Chunk("Melee", "SP_1", 12)})},
                                    engine::Json::array({Option(1, {{1, 1}}), Option(0, {{1, 100}}), Option(1, {{2, 1}})}))}));
    game->Frames(1);
    Kill(12);
    // The tally of this battle's kills, kept apart from the inventory. Find gives null for a
    // currency that no kill has paid, which counts as 0 here.
    const auto& rewards = *Battle().PlayerRewards();
    const int soft = rewards.Find(Model::ItemType::Soft) ? *rewards.Find(Model::ItemType::Soft) : 0;
    const int hard = rewards.Find(Model::ItemType::Hard) ? *rewards.Find(Model::ItemType::Hard) : 0;
    EXPECT_LT(soft, 100);
    // Both options that can be drawn pay exactly one item, so twelve kills make twelve in all,
    // however the draws fall.
    EXPECT_EQ(soft + hard, 12);
    // Both currencies turning up depends on the draws: twelve even draws would all agree about
    // once in 2048 runs. The fixture's fixed seed makes the outcome repeatable.
    EXPECT_GT(soft, 0);
    EXPECT_GT(hard, 0);
    // One coin thrown per amount, of the currency's own template.
    int softCoins = 0, hardCoins = 0;
    // No frame has run since the kills, so no coin has had time to fly off and be collected before
    // the count.
    for (const View::Coin* coin : game->World().FindObjectsOfType<View::Coin>()) {
        (coin->CoinType() == Model::ItemType::Soft ? softCoins : hardCoins) += 1;
    }
    EXPECT_EQ(softCoins, soft);
    EXPECT_EQ(hardCoins, hard);
    // Nothing is credited before the wave is won.
    EXPECT_EQ(Soft(), 0);
}

TEST_F(BattleControllerTest, TheWaveRewardAndTheKillRewardsAreCreditedInOneFinish) {
    Start(engine::Json::array({Wave(10, {Entry(4, {Chunk("Melee", "SP_1", 5)})}, engine::Json::array({Option(1, {{1, 5}})}), {{1, 10}}),
                               Wave(3, engine::Json::array(), kOneCoin)}));
    // Counts the inventory's change events, to show that both rewards arrive as one change and not
    // one after the other.
    int changes = 0;
    auto& inventory = engine::Container::Global().Resolve<Service::InventoryService>();
    inventory.OnChanged.Subscribe([&] { ++changes; });
    game->Frames(1);
    Kill(5);
    EXPECT_EQ(Soft(), 0);
    game->Frames(1);
    ASSERT_EQ(wavesFinished, 1);
    // Five kills at 5 each make 25, and the wave's own reward of 10 brings it to 35.
    EXPECT_EQ(Soft(), 35);
    EXPECT_EQ(changes, 1);
    // Read back from disk: the finish has already saved both the credit and the new wave level,
    // with no further frame needed.
    const auto save = engine::Json::parse(QuorvaneTest::ReadText(game->SaveFile()));
    EXPECT_EQ(save["inventory"]["Items"]["Values"][0], 35);
    EXPECT_EQ(save["battle"]["WaveLevel"], 1);
}

TEST_F(BattleControllerTest, ADeathAfterTheWinDestroysTheFlyingCoinsSavesAndKeepsTheCredit) {
    Start(engine::Json::array({Wave(10, {Entry(4, {Chunk("Melee", "SP_1", 4)})}, engine::Json::array({Option(1, {{1, 3}})})),
                               Wave(3, engine::Json::array(), kOneCoin)}));
    game->Frames(1);
    Kill(4);
    game->Frames(1);
    ASSERT_EQ(wavesFinished, 1);
    EXPECT_EQ(Soft(), 12);
    // Without coins still in the air here, finding none after the death would prove nothing.
    ASSERT_FALSE(game->World().FindObjectsOfType<View::Coin>().empty()); // on their way to the player
    int saves = 0;
    // Saved is shared by all root models and outlives this test, while the handler writes to a
    // local. It must be unsubscribed before the test returns.
    const auto token = Model::RootModel::Saved.Subscribe([&](Model::RootModel&) { ++saves; });
    View::Weapons::DamageHit hit;
    hit.Damage = 1000.0f;
    game->Environment().Player()->Damage(hit);
    // The save happens inside the Damage call, before another frame runs.
    EXPECT_EQ(saves, 1);
    game->Frames(1);
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Coin>().empty());
    EXPECT_EQ(Soft(), 12);
    EXPECT_EQ(game->Controller().Model().Battle().WaveLevel, 1);
    Model::RootModel::Saved.Unsubscribe(token);
}

TEST_F(BattleControllerTest, AKillAfterThePlayersDeathEarnsAndThrowsNothingAndItsBodyStillGoes) {
    Start(engine::Json::array({Wave(10, {Entry(4, {Chunk("Melee", "SP_1", 3)})}, engine::Json::array({Option(1, {{1, 3}})})),
                               Wave(3, engine::Json::array(), kOneCoin)}));
    game->Frames(1);
    Kill(1);
    auto soft = [this] {
        const int* earned = Battle().PlayerRewards()->Find(Model::ItemType::Soft);
        return earned ? *earned : 0;
    };
    ASSERT_EQ(soft(), 3);
    View::Weapons::DamageHit hit;
    hit.Damage = 1000.0f;
    game->Environment().Player()->Damage(hit);
    game->Frames(1);
    ASSERT_TRUE(game->World().FindObjectsOfType<View::Coin>(true).empty());

    // Burning ground and arrows in flight go on killing after the player.
    const engine::Ref<EnemyCharacter> late(&Enemy(0));
    Kill(2);
    game->Frames(1);
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Coin>(true).empty());
    EXPECT_EQ(soft(), 3); // what the loss shows: the kills before the death
    game->Frames(64 * 5 + 1);
    // The body must still exist as an object: it is switched off after its five seconds, not
    // destroyed.
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->GetGameObject().ActiveSelf()); // the fallen are put away as ever
}

// Both battles use the same environment and so the same player. A handler left over from the first
// battle would hear the death too and save a second time.
TEST_F(BattleControllerTest, ThePlayersDeathIsHeardOnceHoweverManyBattlesItFought) {
    Start(engine::Json::array({Wave(3, engine::Json::array(), kOneCoin), Wave(3, {Entry(4, {Chunk("Melee", "SP_1", 1)})}, kOneCoin)}));
    game->Frames(1);
    ASSERT_EQ(wavesFinished, 1);
    // The win moved WaveLevel to 1, so this starts the second wave; the ticker goes on driving the
    // same controller.
    Battle().StartBattle(game->Environment());
    game->Frames(1);
    // Subscribed only now, so that the save made by the first win isn't counted.
    int saves = 0;
    const auto token = Model::RootModel::Saved.Subscribe([&](Model::RootModel&) { ++saves; });
    View::Weapons::DamageHit hit;
    hit.Damage = 1000.0f;
    game->Environment().Player()->Damage(hit);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(game->Controller().Model().Battle().WaveLevel, 1); // a loss moves nothing
    Model::RootModel::Saved.Unsubscribe(token);
}

TEST_F(BattleControllerTest, PointersFollowTheNearestLivingEnemyOfEachStartedSpawnPoint) {
    Start(engine::Json::array({Wave(20, {Entry(4, {Chunk("Melee", "SP_1", 3), Chunk("Melee", "SP_2", 2)})}, kOneCoin)}));
    game->Frames(1);
    const engine::Vec3 player = game->Environment().Player()->GetTransform().Position();
    auto nearest = [&](const std::string& id) {
        EnemyCharacter* best = nullptr;
        for (const auto& ref : Battle().EnemiesManager()->Enemies()) {
            auto* enemy = static_cast<EnemyCharacter*>(ref.Get());
            if (enemy->SpawnPointId() != id) continue;
            // At equal distance the later enemy in the list wins, because of the <=. The expected
            // pick has to break ties as the manager does, or enemies equally far away would fail
            // the comparison.
            if (!best || engine::Distance(enemy->Position(), player) <= engine::Distance(best->Position(), player)) best = enemy;
        }
        return best;
    };
    std::vector<EnemyCharacter*> expected{nearest("SP_1"), nearest("SP_2")};
    EXPECT_EQ(Battle().EnemiesManager()->GetTargetEnemyCharacters(), expected);
    // A death hands the screen the new picks at once.
    nearest("SP_2")->Die();
    // The second call looks again and finds the other enemy of SP_2. With both gone, the spawn
    // point drops out of the targets instead of leaving a null in its place.
    nearest("SP_2")->Die();
    expected = {nearest("SP_1")};
    EXPECT_EQ(Battle().EnemiesManager()->GetTargetEnemyCharacters(), expected);
}

} // namespace

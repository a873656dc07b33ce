// The road of one battle through the game states, on the real game and frame loop: the battle
// state arms everyone and ends the battle, the result state shows it and returns to the hub.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsSystems/Analytics.h"
#include "AnalyticsSystems/AnalyticsSdk.h"
#include "BattleFixture.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/GameConfig.h"
#include "Configuration/InputScheme.h"
#include "Model/RootModel.h"
#include "UI/Common/ScreenController.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Shops/WeaponsShopScreen.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Effects/EffectsController.h"
#include "View/Environment/Merchant.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/Projectile.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;
using Client::GameStateMachine::BattleGameState;
using Client::GameStateMachine::PrepareGameState;
using Client::GameStateMachine::ResultGameState;
using QuorvaneTest::Chunk;
using QuorvaneTest::Entry;
using QuorvaneTest::Option;
using QuorvaneTest::Wave;

namespace {

// Takes whole battles from the hub to their result and back by stepping the frame loop, and checks
// at exact frame counts which state is current and what it has done. Start builds the game and
// must come first, since the helpers read through it. StartBattle puts the controller straight
// into the battle state, RunUntilWon steps up to the win, and the tests count the end delay from
// there. Pointers to states and environments are kept to be compared by address, which tells the
// same object from a new one.
const engine::Json kTwoCoins = engine::Json::array({Option(1, {{1, 2}})});
// Two melee enemies that the standing player's sword beats, then a second wave of the same.
const engine::Json kTwoWaves = engine::Json::array({Wave(4, {Entry(4, {Chunk("Melee", "SP_1", 2)})}, kTwoCoins, {{1, 10}}),
                                                    Wave(4, {Entry(4, {Chunk("Melee", "SP_1", 2)})}, kTwoCoins, {{1, 10}})});
constexpr int kFightFrames = 64 * 60;

class BattleFlowTest : public ::testing::Test {
protected:
    void Start(const engine::Json& waves = kTwoWaves, const engine::Json& gameConfig = engine::Json::object(),
               const std::string& script = "") {
        game = std::make_unique<QuorvaneTest::BattleGame>(waves, gameConfig, "", script);
        AnalyticsSystems::Analytics::SetSdk(analytics);
    }
    void StartBattle() { Controller().ChangeState(std::make_unique<BattleGameState>(Controller())); }
    Client::Controllers::GameController& Controller() const { return game->Controller(); }
    Client::Controllers::BattleController& Battle() const { return Controller().BattleController(); }
    template <typename S>
    S* StateIs() const {
        return dynamic_cast<S*>(Controller().CurrentState());
    }
    View::Characters::PlayerCharacter& Player() const { return *game->Environment().Player(); }
    UI::Common::ScreenController& Screens() const { return *UI::Common::ScreenController::Instance(); }
    bool RunUntilWon() {
        return game->RunUntil([this] { return StateIs<BattleGameState>() && StateIs<BattleGameState>()->WinFlag(); }, kFightFrames);
    }
    int ChapterPopups() const {
        int n = 0;
        for (auto* popup : Screens().CurrentPopups()) n += dynamic_cast<UI::Popups::ChapterChangedPopup*>(popup) ? 1 : 0;
        return n;
    }
    void KillPlayer() {
        View::Weapons::DamageHit hit;
        hit.Damage = 1000.0f;
        Player().Damage(hit);
    }
    int OpenPopups() const {
        int n = 0;
        for (auto* popup : Screens().CurrentPopups()) n += popup && popup->IsShowed() ? 1 : 0;
        return n;
    }
    engine::Input& Input() const { return game->World().System<engine::Input>(); }
    const Configuration::InputScheme& Keys() const { return Controller().Config().InputScheme(); }
    // A key pressed as the window reports one: down at the next sampling, up at the one after.
    void Press(engine::KeyCode key) {
        Input().PushKeyDown(key);
        game->Frames(1);
        Input().PushKeyUp(key);
        game->Frames(1);
    }
    // From a won battle to the hub, by the result screen's button.
    void ContinueFromTheWin() {
        ASSERT_TRUE(game->RunUntil([this] { return StateIs<ResultGameState>() != nullptr; }, 64 * 3));
        auto* screen = dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen());
        ASSERT_NE(screen, nullptr);
        screen->MenuButtonClicked.Raise();
        ASSERT_NE(StateIs<PrepareGameState>(), nullptr);
    }

    std::shared_ptr<AnalyticsSystems::MemoryAnalyticsSdk> analytics = std::make_shared<AnalyticsSystems::MemoryAnalyticsSdk>();
    std::unique_ptr<QuorvaneTest::BattleGame> game;
};

TEST_F(BattleFlowTest, AWonBattleShowsTheResultAfterTheEndDelayAndItsContinueReturnsToARevivedHub) {
    Start();
    StartBattle();
    auto* battle = StateIs<BattleGameState>();
    ASSERT_NE(battle, nullptr);
    EXPECT_TRUE(Battle().IsPlaying());
    EXPECT_NE(dynamic_cast<UI::BattleScreen*>(Screens().CurrentScreen()), nullptr);
    View::Characters::PlayerCharacter& player = *game->Environment().Player();
    ASSERT_NE(player.Attack(), nullptr);
    EXPECT_NE(player.Attack()->Aiming(), nullptr);
    EXPECT_EQ(analytics->Lines(), (std::vector<std::string>{"{\"event\":\"LevelStarted\",\"level\":1}"}));

    // Each spawned enemy is armed against the player, with landing marks.
    game->Frames(1);
    ASSERT_EQ(battle->ArmedEnemies().size(), 2u);
    std::vector<engine::Ref<View::Characters::EnemyCharacter>> spawned = battle->ArmedEnemies();
    for (const auto& enemy : spawned) {
        ASSERT_NE(enemy->Attack(), nullptr);
        EXPECT_TRUE(enemy->Attack()->ThrowingProjectilesMark());
    }

    ASSERT_TRUE(RunUntilWon());
    EXPECT_FALSE(Battle().IsPlaying());
    // The dead disarmed at their next turns; the player stays armed until the battle ends.
    EXPECT_TRUE(battle->ArmedEnemies().empty());
    for (const auto& enemy : spawned) EXPECT_EQ(enemy->Attack(), nullptr);
    EXPECT_NE(player.Attack(), nullptr);
    // The credited win is a passed battle at once, on the disk too: a game closed during the delay
    // keeps it with the new wave and the coins.
    EXPECT_TRUE(Controller().Model().Tutorial().FirstBattlePassed());
    const engine::Json credited = engine::Json::parse(QuorvaneTest::ReadText(game->SaveFile()));
    EXPECT_EQ(credited["tutorial"]["firstBattlePassed"], true);
    EXPECT_EQ(credited["battle"]["WaveLevel"], 1);
    // The delay is 2 s: 128 frames of 1/64 s, counted from the next frame's waits.
    game->Frames(127);
    EXPECT_EQ(StateIs<BattleGameState>(), battle);
    game->Frames(1);
    auto* result = StateIs<ResultGameState>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(player.Attack(), nullptr); // the battle's end disarmed the player
    EXPECT_TRUE(result->Result().IsWin());
    EXPECT_EQ(&result->Result().Reward(), Battle().PlayerRewards().get()); // the map itself
    EXPECT_GE(result->Result().GetItemReward(Model::ItemType::Soft), 14);
    EXPECT_TRUE(Controller().Model().Tutorial().FirstBattlePassed());
    auto* screen = dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(analytics->Lines().back(), "{\"event\":\"LevelCompleted\"}");
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Pool::Vfx>(true).empty());

    // The result waits for the player.
    game->Frames(64 * 10);
    EXPECT_EQ(StateIs<ResultGameState>(), result);
    screen->MenuButtonClicked.Raise();
    EXPECT_NE(StateIs<PrepareGameState>(), nullptr);
    EXPECT_FALSE(Player().IsDead());
    EXPECT_EQ(Player().Hp(), Player().MaxHp());
    game->Frames(1);
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Characters::EnemyCharacter>(true).empty());
    EXPECT_EQ(game->Environment().ChapterView()->EnemiesRoot()->ChildCount(), 0);
    EXPECT_EQ(analytics->Lines().size(), 2u);
    EXPECT_EQ(ChapterPopups(), 0);
}

// An enemy's blow that kills the player ends the battle inside that enemy's attack turn: the end
// disarms every fighter at once, and the striker's controller, whose update is still running, is
// let go when the turn returns.
TEST_F(BattleFlowTest, AKillingBlowEndsTheBattleInsideTheStrikersTurnAndDisarmsEveryFighter) {
    Start(engine::Json::array({Wave(8, {Entry(4, {Chunk("Melee", "SP_1", 6)})}, kTwoCoins),
                               Wave(8, {Entry(4, {Chunk("Melee", "SP_1", 6)})}, kTwoCoins)}));
    StartBattle();
    game->Frames(1);
    const std::vector<engine::Ref<View::Characters::EnemyCharacter>> armed = StateIs<BattleGameState>()->ArmedEnemies();
    ASSERT_EQ(armed.size(), 6u);
    View::Weapons::DamageHit wound;
    wound.Damage = static_cast<float>(Player().MaxHp() - 1);
    Player().Damage(wound);
    // Heard after the battle's own handlers, so the loss has disposed the battle by then.
    int stillHeld = -1;
    bool heldOneDisposed = false;
    bool playerArmed = true;
    const auto token = Player().OnDead().Subscribe([&](View::Weapons::IDamagable&) {
        stillHeld = 0;
        for (const auto& enemy : armed) {
            if (!enemy || !enemy->Attack()) continue;
            ++stillHeld;
            heldOneDisposed = enemy->Attack()->IsDisposed();
        }
        playerArmed = Player().Attack() != nullptr;
    });
    ASSERT_TRUE(game->RunUntil([this] { return StateIs<ResultGameState>() != nullptr; }, kFightFrames));
    Player().OnDead().Unsubscribe(token);
    EXPECT_FALSE(StateIs<ResultGameState>()->Result().IsWin());
    EXPECT_EQ(stillHeld, 1) << "the striker alone, inside its turn";
    EXPECT_TRUE(heldOneDisposed);
    EXPECT_FALSE(playerArmed);
    for (const auto& enemy : armed) EXPECT_TRUE(!enemy || !enemy->Attack());
}

// The attack turns come before anyone moves in a frame: an enemy that swings at the player walking
// in circles sees the player where the previous frame left it, never where this frame's walk puts
// it, although the player's own update runs before the enemies'.
TEST_F(BattleFlowTest, EveryAttackOfAFrameSeesThePlayerWhereTheFrameStarted) {
    Start(engine::Json::array({Wave(8, {Entry(4, {Chunk("Melee", "SP_1", 3)})}, kTwoCoins),
                               Wave(8, {Entry(4, {Chunk("Melee", "SP_1", 3)})}, kTwoCoins)}));
    StartBattle();
    game->Frames(1);
    struct Swing {
        int frame;
        engine::Vec3 player;
    };
    std::vector<Swing> swings;
    int frame = 0;
    for (const auto& enemy : StateIs<BattleGameState>()->ArmedEnemies()) {
        enemy->CurrentWeapon()->Attacked.Subscribe([&] { swings.push_back({frame, Player().GetTransform().Position()}); });
    }
    std::vector<engine::Vec3> frameEnds{Player().GetTransform().Position()};
    Input().SetPointer(360, 400, true);
    for (frame = 1; frame <= 64 * 20 && StateIs<BattleGameState>(); ++frame) {
        const float angle = static_cast<float>(frame) * 0.05f;
        Input().SetPointer(360 + static_cast<int>(120 * std::cos(angle)), 400 + static_cast<int>(120 * std::sin(angle)), true);
        game->Frames(1);
        frameEnds.push_back(Player().GetTransform().Position());
    }
    Input().SetPointer(360, 400, false);
    int whileWalking = 0;
    for (const Swing& swing : swings) {
        if (swing.frame < 1 || swing.frame >= static_cast<int>(frameEnds.size())) continue;
        const engine::Vec3 started = frameEnds[static_cast<std::size_t>(swing.frame - 1)];
        const engine::Vec3 ended = frameEnds[static_cast<std::size_t>(swing.frame)];
        if (engine::Distance(started, ended) < 0.01f) continue;
        ++whileWalking;
        EXPECT_LT(engine::Distance(swing.player, started), 1e-5f) << "frame " << swing.frame;
    }
    EXPECT_GT(whileWalking, 0) << "no swing came while the player walked";
}

TEST_F(BattleFlowTest, ThePlayersDeathDuringTheEndDelayStillEndsInAWin) {
    Start();
    StartBattle();
    ASSERT_TRUE(RunUntilWon());
    // The coins are in the inventory as soon as the wave is won, before the result state. The same
    // amount afterwards shows that they are not paid a second time.
    const int soft = Controller().Model().Inventory().GetItemAmount(Model::ItemType::Soft);
    EXPECT_GT(soft, 0);
    KillPlayer();
    EXPECT_NE(StateIs<BattleGameState>(), nullptr);
    game->Frames(129);
    auto* result = StateIs<ResultGameState>();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->Result().IsWin());
    EXPECT_EQ(Controller().Model().Inventory().GetItemAmount(Model::ItemType::Soft), soft);
    EXPECT_EQ(analytics->Lines().back(), "{\"event\":\"LevelCompleted\"}");
}

TEST_F(BattleFlowTest, AnEndDelayOfZeroFinishesInTheNextFrameNotInsideTheWaveFinish) {
    // With no spawn entries there is nobody to kill, so the first update wins the wave. The second
    // wave keeps that win from completing the chapter.
    Start(engine::Json::array({Wave(4, engine::Json::array(), kTwoCoins), Wave(4, engine::Json::array(), kTwoCoins)}),
          {{"battleEndDelay", 0.0}});
    StartBattle();
    game->Frames(1); // the empty wave is won in this frame's update
    ASSERT_FALSE(Battle().IsPlaying());
    // Even a delay of zero goes through a wait, so the state is replaced in a later frame and not
    // while it is still handling the end of the wave.
    EXPECT_NE(StateIs<BattleGameState>(), nullptr);
    game->Frames(1);
    EXPECT_NE(StateIs<ResultGameState>(), nullptr);
}

TEST_F(BattleFlowTest, TwoPressesOfTheDamageKeyKillThePlayerAndTheLossReturnsToTheHubOnce) {
    // A script's key of frame N goes down in the Nth pass of the frame loop.
    Start(kTwoWaves, engine::Json::object(), "10 key damagePlayer\n12 key damagePlayer\n");
    StartBattle();
    // The script counts from the game's first pass, boot included, so the frames already run are
    // taken off: after 3 of them, 9 - 3 = 6 are left. Frame 9 is the last before the first press.
    game->Frames(9 - static_cast<int>(game->Game().FramesRun()));
    ASSERT_EQ(game->Game().FramesRun(), 9);
    EXPECT_EQ(Player().Hp(), Player().MaxHp());
    game->Frames(1);
    EXPECT_EQ(Player().Hp(), Player().MaxHp() - 50);
    EXPECT_NE(StateIs<BattleGameState>(), nullptr);
    game->Frames(2);
    EXPECT_TRUE(Player().IsDead());
    auto* result = StateIs<ResultGameState>();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->Result().IsWin());
    EXPECT_EQ(&result->Result().Reward(), Battle().PlayerRewards().get());
    EXPECT_EQ(dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen()), nullptr); // a loss shows no result
    EXPECT_EQ(analytics->Lines().back(), "{\"event\":\"LevelFailed\",\"reason\":\"Killed\",\"progress\":0}");
    EXPECT_EQ(Controller().Model().Inventory().GetItemAmount(Model::ItemType::Soft), 0);

    // 3 s: 192 frames of 1/64 s, counted from the next frame.
    game->Frames(191);
    EXPECT_EQ(StateIs<ResultGameState>(), result);
    game->Frames(1);
    auto* hub = StateIs<PrepareGameState>();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(Player().Hp(), Player().MaxHp());
    game->Frames(1);
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Characters::EnemyCharacter>(true).empty());
    // 6.25 s, more than twice the loss's wait: were it to fire again, the hub would be another
    // object.
    game->Frames(400);
    EXPECT_EQ(StateIs<PrepareGameState>(), hub);
    EXPECT_EQ(Controller().Model().Battle().WaveLevel, 0);
}

TEST_F(BattleFlowTest, TheContinueKeyEndsALossEarlyAndTheDroppedWaitEntersNoSecondHub) {
    Start(kTwoWaves, engine::Json::object(), "20 key continue\n");
    StartBattle();
    game->Frames(2);
    KillPlayer();
    ASSERT_NE(StateIs<ResultGameState>(), nullptr);
    // The player died after about 5 frames, so the 3 s wait would run to about frame 197. The key
    // at frame 20 comes long before it.
    game->Frames(20 - static_cast<int>(game->Game().FramesRun()));
    auto* hub = StateIs<PrepareGameState>();
    ASSERT_NE(hub, nullptr);
    // Past the loss's 3 s: the same hub, and no battle started by a second continue.
    game->Frames(64 * 4);
    EXPECT_EQ(StateIs<PrepareGameState>(), hub);
    EXPECT_EQ(Player().Hp(), Player().MaxHp());
}

TEST_F(BattleFlowTest, WinningTheChaptersLastWaveRebuildsTheHubForTheNextAndShowsThePopupOnce) {
    // Chapter 0 has a single wave here, so its win completes the chapter.
    Start({{"0", engine::Json::array({Wave(4, {Entry(4, {Chunk("Melee", "SP_1", 2)})}, kTwoCoins, {{1, 10}})})}, {"1", kTwoWaves}});
    // A Ref goes empty when its object is destroyed, which a plain pointer could not show.
    engine::Ref<View::Environment::EnvironmentView> oldHub(&game->Environment());
    StartBattle();
    ASSERT_TRUE(RunUntilWon());
    // The chapter moves on at the win itself, but the hub is rebuilt only on the return from the
    // result.
    EXPECT_EQ(Controller().Model().Battle().ChapterLevel, 1);
    game->Frames(129);
    auto* screen = dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen());
    ASSERT_NE(screen, nullptr);
    screen->MenuButtonClicked.Raise();
    ASSERT_NE(StateIs<PrepareGameState>(), nullptr);
    EXPECT_NE(&game->Environment(), oldHub.Get());
    EXPECT_EQ(game->Environment().ChapterView()->GetGameObject().Name(), game->Game().Config().Battle().GetChapterView(1).root->Name());
    EXPECT_EQ(ChapterPopups(), 1);
    game->Frames(2);
    EXPECT_FALSE(oldHub);

    // The next battle's result does not rebuild again.
    engine::Ref<View::Environment::EnvironmentView> newHub(&game->Environment());
    // Closed so that the count of 0 at the end speaks of a second popup and not of this one.
    Screens().ClosePopup<UI::Popups::ChapterChangedPopup>();
    game->Frames(64);
    StartBattle();
    ASSERT_TRUE(RunUntilWon());
    game->Frames(129);
    screen = dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen());
    ASSERT_NE(screen, nullptr);
    screen->MenuButtonClicked.Raise();
    // Chapter 1 has two waves, so winning its first one keeps the chapter and its environment.
    EXPECT_EQ(&game->Environment(), newHub.Get());
    EXPECT_EQ(ChapterPopups(), 0);
}

TEST_F(BattleFlowTest, TheFallenOfEveryBattleLeaveWithIt) {
    Start();
    // The two rounds use up both waves of chapter 0, so the second return also brings a new
    // chapter. The environment therefore has to be asked for anew in each round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartBattle();
        ASSERT_TRUE(RunUntilWon());
        game->Frames(129);
        auto* screen = dynamic_cast<UI::ResultScreen*>(Screens().CurrentScreen());
        ASSERT_NE(screen, nullptr);
        screen->MenuButtonClicked.Raise();
        game->Frames(1);
        EXPECT_EQ(game->Environment().ChapterView()->EnemiesRoot()->ChildCount(), 0);
    }
}

} // namespace

namespace {

TEST_F(BattleFlowTest, TheDebugKeysBurnThePlayerAndSwitchTheInterfaceInBattleAndResult) {
    Start(kTwoWaves, engine::Json::object(), "10 key burnPlayer\n12 key uiSwitch\n20 key uiSwitch\n");
    // The key flips this one bit of the UI camera's culling mask, so the first press hides the
    // layer and the second shows it. The layer has to be drawn at the start for that order to
    // hold.
    const int uiBit = engine::Layers::MaskOf(engine::Layers::NameToLayer("UI"));
    engine::Camera& uiCamera = *Screens().UICamera();
    ASSERT_NE(uiCamera.cullingMask & uiBit, 0);
    StartBattle();
    game->Frames(10 - static_cast<int>(game->Game().FramesRun()));
    ASSERT_EQ(Player().GetEffects()->Effects().size(), 1u); // the configured burn
    game->Frames(2);
    EXPECT_EQ(uiCamera.cullingMask & uiBit, 0);
    // In the result of a loss the key switches it back.
    KillPlayer();
    ASSERT_NE(StateIs<ResultGameState>(), nullptr);
    // The loss came at frame 12 and stays for 192 frames, so frame 20 still falls in the result
    // state.
    game->Frames(20 - static_cast<int>(game->Game().FramesRun()));
    EXPECT_NE(uiCamera.cullingMask & uiBit, 0);
}

// The battle screen's debug buttons come out with the interface switch key: the first press hides
// the interface, the second brings it back with the buttons, which press their handlers; the next
// two take them away again.
TEST_F(BattleFlowTest, TheInterfaceSwitchKeyBringsOutTheBattleScreensDebugButtons) {
    Start();
    StartBattle();
    game->Frames(2);
    auto* screen = dynamic_cast<UI::BattleScreen*>(Screens().CurrentScreen());
    ASSERT_NE(screen, nullptr);
    engine::UiSystem& ui = game->World().System<engine::UiSystem>();
    const auto shown = [&] {
        std::vector<bool> out;
        for (const char* name : {"Restart", "Win", "Loose"}) out.push_back(ui.TapPoint(name).has_value());
        return out;
    };
    const std::vector<bool> none(3, false), all(3, true);
    EXPECT_EQ(shown(), none);
    Press(Keys().UiSwitch());
    Press(Keys().UiSwitch());
    ASSERT_EQ(shown(), all);

    std::vector<std::string> raised;
    screen->RestartButtonClicked.Subscribe([&] { raised.push_back("restart"); });
    screen->WinButtonClicked.Subscribe([&](const Model::MatchResult& r) {
        raised.push_back(r.ResultName() == Model::ResultName::Win ? "win" : "?");
    });
    screen->LooseButtonClicked.Subscribe([&](const Model::MatchResult& r) {
        raised.push_back(r.ResultName() == Model::ResultName::Lose ? "lose" : "?");
    });
    for (const char* name : {"Restart", "Win", "Loose"}) {
        const engine::Vec2 at = *ui.TapPoint(name);
        Input().SetPointer(at.x, at.y, true);
        game->Frames(1);
        Input().SetPointer(at.x, at.y, false);
        game->Frames(1);
    }
    EXPECT_EQ(raised, (std::vector<std::string>{"restart", "win", "lose"}));
    // Nothing listens to them in the game: the battle goes on.
    EXPECT_NE(StateIs<BattleGameState>(), nullptr);

    Press(Keys().UiSwitch());
    Press(Keys().UiSwitch());
    EXPECT_EQ(shown(), none);
}

// The game may end in the middle of a battle: the states go before the battle controller they
// listen to, and nothing is saved or reported on the way out.
TEST_F(BattleFlowTest, TheGameCanEndInTheMiddleOfABattleWithoutSavingOrReporting) {
    Start();
    StartBattle();
    game->Frames(30);
    ASSERT_NE(StateIs<BattleGameState>(), nullptr);
    const std::size_t reports = analytics->Lines().size();
    int saves = 0;
    // Saved belongs to the class and not to one model, so the subscription outlives the game. It
    // has to be removed before the local counter it writes to goes out of scope.
    const auto token = Model::RootModel::Saved.Subscribe([&](Model::RootModel&) { ++saves; });
    game.reset();
    Model::RootModel::Saved.Unsubscribe(token);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(analytics->Lines().size(), reports);
}

} // namespace

namespace {

// A chapter of one wave, so that its win completes the chapter, then the next chapter's waves.
const engine::Json kChapterInOneWave = {{"0", engine::Json::array({Wave(4, {Entry(4, {Chunk("Melee", "SP_1", 2)})}, kTwoCoins, {{1, 10}})})},
                                        {"1", kTwoWaves}};

TEST_F(BattleFlowTest, AnOpenPopupTakesTheContinueKeyAndOnlyTheNextPressStartsTheBattle) {
    Start(kChapterInOneWave);
    StartBattle();
    ASSERT_TRUE(RunUntilWon());
    ContinueFromTheWin();
    ASSERT_EQ(OpenPopups(), 1);
    game->Frames(2);
    auto* hub = StateIs<PrepareGameState>();

    // The key (a controller's south button) presses the popup's own button: the popup closes and
    // the hub stays.
    Press(Keys().Continue());
    EXPECT_EQ(OpenPopups(), 0);
    EXPECT_EQ(StateIs<PrepareGameState>(), hub);
    Press(Keys().Continue());
    EXPECT_NE(StateIs<BattleGameState>(), nullptr);
}

TEST_F(BattleFlowTest, EnteringABattleClosesAnOpenPopupSoTheFirstDragMovesThePlayer) {
    Start();
    Screens().ShowPopup<UI::Popups::ChapterChangedPopup>().Setup(game->Game().Config().Battle().GetChapterConfig(1));
    game->Frames(2);
    ASSERT_EQ(OpenPopups(), 1);
    StartBattle();
    EXPECT_EQ(OpenPopups(), 0);
    game->Frames(20); // past the closing animation

    const engine::Vec3 before = Player().GetTransform().Position();
    Input().SetPointer(360, 400, true);
    game->Frames(1);
    Input().SetPointer(360, 560, true);
    game->Frames(20);
    EXPECT_TRUE(Input().JoystickDragging());
    EXPECT_GT(engine::Distance(Player().GetTransform().Position(), before), 1.0f);
    Input().SetPointer(360, 560, false);
    game->Frames(1);
}

TEST_F(BattleFlowTest, ABurnCaughtInAWonBattleEndsWithTheReturnToTheHub) {
    Start();
    StartBattle();
    ASSERT_TRUE(RunUntilWon());
    Press(Keys().BurnPlayer()); // the debug key of the battle, during the end delay
    ASSERT_EQ(Player().GetEffects()->Effects().size(), 1u);
    ContinueFromTheWin();
    EXPECT_TRUE(Player().GetEffects()->Effects().empty());
    // The burn would have ticked on for two seconds.
    game->Frames(64 * 3);
    EXPECT_EQ(Player().Hp(), Player().MaxHp());
}

TEST_F(BattleFlowTest, AWinWhileStandingInTheWeaponsMerchantsZoneReopensItsShop) {
    Start();
    game->Frames(2);
    View::Characters::CharacterTriggerInterval& zone = *game->Environment().WeaponsMerchant()->Trigger();
    auto inZone = [&] {
        for (const auto& c : zone.Characters()) {
            if (c.Get() == &Player()) return true;
        }
        return false;
    };
    auto shopOpen = [this] {
        auto* hub = dynamic_cast<UI::PrepareScreen*>(Screens().CurrentScreen());
        return hub && hub->WeaponsShopScreen()->GetGameObject().ActiveSelf();
    };
    // Walked in with the joystick's axes, as a player does.
    const engine::Vec3 from = Player().GetTransform().Position();
    const engine::Vec3 to = game->Environment().WeaponsMerchant()->GetTransform().Position();
    const float length = std::hypot(to.x - from.x, to.z - from.z);
    Input().SetAxes((to.x - from.x) / length, (to.z - from.z) / length);
    ASSERT_TRUE(game->RunUntil(inZone, 64 * 20));
    Input().SetAxes(0, 0);
    game->Frames(10);
    ASSERT_TRUE(shopOpen());

    Press(Keys().Continue());
    ASSERT_NE(StateIs<BattleGameState>(), nullptr);
    EXPECT_FALSE(shopOpen());
    ASSERT_TRUE(RunUntilWon());
    ContinueFromTheWin();
    ASSERT_TRUE(inZone()); // it never left
    EXPECT_TRUE(shopOpen());
}

} // namespace

namespace {

TEST_F(BattleFlowTest, EveryReleaseHandsThePointersTheNearestEnemyOfEachStartedSpawnPoint) {
    struct Case {
        const char* name;
        engine::Json wave;
        int alive;
    };
    const Case cases[] = {
        // Like the first wave: every entry on a spawn point of its own, none with more to come.
        {"one spawn point an entry",
         Wave(6, {Entry(0.25f, {Chunk("Melee", "SP_1", 1)}), Entry(0.25f, {Chunk("Melee", "SP_2", 1)}), Entry(0.25f, {Chunk("Melee", "SP_3", 1)})}, kTwoCoins),
         3},
        // Like the second: three, then two and one.
        {"three then two and one",
         Wave(6, {Entry(0.25f, {Chunk("Melee", "SP_1", 3)}), Entry(0.25f, {Chunk("Melee", "SP_2", 2), Chunk("Melee", "SP_3", 1)})}, kTwoCoins),
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.reset();
        Start(engine::Json::array({c.wave, c.wave}));
        StartBattle();
        ASSERT_TRUE(game->RunUntil([this] { return Battle().QueuedEntries() == 0; }, 64 * 2));
        game->Frames(2); // the pointers of a new list are made in the next frame
        ASSERT_EQ(static_cast<int>(Battle().EnemiesManager()->Enemies().size()), c.alive);
        const UI::Controls::OffScreenPointers& pointers =
                *Screens().GetScreen<UI::BattleScreen>().OffScreenPointers();
        EXPECT_EQ(pointers.Pointers().size(), 3u);
        for (const View::Characters::EnemyCharacter* enemy : Battle().EnemiesManager()->GetTargetEnemyCharacters()) {
            EXPECT_NE(pointers.PointerOf(*enemy), nullptr);
        }
    }
}

} // namespace

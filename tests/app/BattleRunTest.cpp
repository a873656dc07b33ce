// Whole battles on the shipped content, played by scripted input the way a player or a bug report
// would: the real executable for what the files show (save, analytics, screenshot), and the same
// run in-process, frame for frame, for what only the scene shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/GameConfig.h"
#include "UI/Common/ScreenController.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "UI/Screens/DefeatScreen.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Items/Coin.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/DamageArea.h"
#include "View/Weapons/Projectile.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace Quorvane;
using QuorvaneTest::ReadText;

namespace {

// One second is 50 frames, so the 3 s wait after a loss is 150 frames in the tests below. It is
// text because Args pastes it into the command line and Options sends it through the same parser
// as the executable.
constexpr const char* kStep = "0.02"; // one physics step a frame
// Frames named in the scripts and expectations, such as the late kill in frame 618, hold for this
// seed and step; changing either means finding them again.
constexpr std::uint64_t kSeed = 5;

using QuorvaneTest::Quote;
// One description of a run that can be played two ways: Args for the executable and Options for
// the game in-process. A setting added to one must be added to the other, or the byte-for-byte
// comparisons of saves and analytics stop comparing the same run.
struct ScriptedRun {
    fs::path data, analytics, input, screenshot;
    int frames = 0;

    std::string Args() const {
        std::string args = "--headless --seed " + std::to_string(kSeed) + " --fixed-dt " + kStep + " --frames " +
                           std::to_string(frames) + " --data-dir " + Quote(data.string()) + " --analytics " +
                           Quote(analytics.string()) + " --input " + Quote(input.string());
        if (!screenshot.empty()) args += " --screenshot " + Quote(screenshot.string());
        return args;
    }
    App::Options Options() const {
        App::Options o;
        o.headless = true;
        o.seed = kSeed;
        o.fixedDt = App::ParseCommandLine({"--fixed-dt", kStep}).fixedDt;
        o.frames = frames;
        o.dataDir = data.string();
        o.analyticsFile = analytics.string();
        o.inputFile = input.string();
        o.screenshotFile = screenshot.string();
        return o;
    }
};

int RunQuorvane(const ScriptedRun& run, std::string* output = nullptr) {
    // The offscreen GL driver keeps memory until exit in stacks the leak checker cannot attribute.
    const QuorvaneTest::RunResult r = QuorvaneTest::RunGame(run.Args(), "ASAN_OPTIONS=detect_leaks=0 ");
    if (output) *output = r.output;
    return r.exitCode;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Prepare writes the files, then the run goes to RunQuorvane or to StartInProcess and StepTo.
// In-process, the state, screen and world can be looked at between frames; what the executable did
// is read from its files afterwards.
class BattleRun : public ::testing::Test {
protected:
    // The save goes under this run's own data directory. A copy of the run that is given another
    // directory therefore starts as a new player unless the save is written there too.
    ScriptedRun Prepare(const std::string& name, const std::string& script, int frames, const std::string& save = "") const {
        ScriptedRun run;
        run.data = dir / (name + "-data");
        run.analytics = dir / (name + ".jsonl");
        run.input = dir / (name + "-input.txt");
        run.frames = frames;
        QuorvaneTest::WriteText(run.input, script);
        if (!save.empty()) QuorvaneTest::WriteText(run.data / "prefs/PlayerData", save);
        return run;
    }

    // The same run in-process; Step() one frame at a time.
    void StartInProcess(const ScriptedRun& run) {
        game = std::make_unique<App::Game>(run.Options());
        game->Start();
    }
    // The frame is absolute, counted from the start of the game, and asking for one already
    // reached does nothing. After StepTo(62) the input of frame 62 has been handled.
    void StepTo(int frame) {
        while (game->FramesRun() < frame) game->Step();
    }
    // Goes through the global ScenesManager, so it needs a started game whose current scene is the
    // first scene.
    Client::Controllers::GameController& Controller() const {
        return dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic())->GameController();
    }
    template <typename S>
    S* StateIs() const {
        // Null when the current state is of another type. Tests also keep the pointer and compare
        // it later: a different address would mean the hub was entered a second time.
        return dynamic_cast<S*>(Controller().CurrentState());
    }
    // Nothing of the battle is left: no enemy, coin, projectile, effect or damage area, even hidden.
    void ExpectNothingOfTheBattleLeft() const {
        engine::World& world = game->World();
        EXPECT_TRUE(world.FindObjectsOfType<View::Characters::EnemyCharacter>(true).empty());
        EXPECT_TRUE(world.FindObjectsOfType<View::Coin>(true).empty());
        EXPECT_TRUE(world.FindObjectsOfType<View::Weapons::Projectile>(true).empty());
        EXPECT_TRUE(world.FindObjectsOfType<View::Pool::Vfx>(true).empty());
        EXPECT_TRUE(world.FindObjectsOfType<View::Weapons::DamageArea>(true).empty());
    }

    // Ends the game while the scratch directory still exists, also when an ASSERT left the test
    // early.
    void TearDown() override { game.reset(); }

    QuorvaneTest::ScratchDir scratch{"quorvane-battle-run"};
    const fs::path dir = scratch.path;
    std::unique_ptr<App::Game> game;
};

constexpr const char* kBow = "39b164fb-56fe-49b6-b79c-81817406204c";

// SaveAt(1, 0) gives a save with just the battle part, at ChapterLevel 1 and WaveLevel 0, both
// counted from 0. A weapon adds a part before it that lists the same id as picked and as bought.
std::string SaveAt(int chapter, int wave, const std::string& weapon = "") {
    std::string save = "{";
    if (!weapon.empty()) save += R"("playerCharacter":{"pickedWeaponId":")" + weapon + R"(","boughtWeapons":[")" + weapon + R"("]},)";
    return save + R"("battle":{"ChapterLevel":)" + std::to_string(chapter) + R"(,"WaveLevel":)" + std::to_string(wave) +
           R"(,"EnemiesInputDamageMultiplier":1}})";
}

// A new player presses continue and stands still: the first wave (won within 30 s) and its result,
// left at frame kWinContinue.
constexpr int kWinContinue = 2000;
const std::string kStandAndWin = "5 key continue\n" + std::to_string(kWinContinue) + " key continue\n";

TEST_F(BattleRun, ANewPlayerStandingStillWinsTheFirstWaveAndComesBackToAnEmptyHub) {
    const ScriptedRun run = Prepare("win", kStandAndWin, kWinContinue + 50);
    std::string output;
    ASSERT_EQ(RunQuorvane(run, &output), 0) << output;
    EXPECT_EQ(Lines(ReadText(run.analytics)),
              (std::vector<std::string>{R"({"event":"GameplayStarted"})", R"({"event":"LevelStarted","level":1})", R"({"event":"LevelCompleted"})"}));
    const auto save = engine::Json::parse(ReadText(run.data / "prefs/PlayerData"));
    EXPECT_EQ(save["battle"]["ChapterLevel"], 0);
    EXPECT_EQ(save["battle"]["WaveLevel"], 1);
    EXPECT_EQ(save["tutorial"]["firstBattlePassed"], true);
    // The wave's 20 and two to four coins for each of its three kills, all soft.
    ASSERT_EQ(save["inventory"]["Items"]["Keys"], engine::Json::array({1}));
    const int soft = save["inventory"]["Items"]["Values"][0];
    // The bounds are 20 + 3 * 2 = 26 and 20 + 3 * 4 = 32; where the sum falls between them depends
    // on what the three kills drop.
    EXPECT_GE(soft, 20 + 3 * 2);
    EXPECT_LE(soft, 20 + 3 * 4);

    // The same run in-process shows what the files cannot.
    ScriptedRun same = run;
    // A separate directory, since the executable has already saved wave 1 in its own and the
    // second run must begin as a new player.
    same.data = dir / "win-inprocess-data";
    same.analytics = dir / "win-inprocess.jsonl";
    StartInProcess(same);
    // Frame 1999 is the last before the continue key, so the result must still be up; one more
    // frame handles the key and brings the hub state.
    StepTo(kWinContinue - 1);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    EXPECT_TRUE(StateIs<Client::GameStateMachine::ResultGameState>()->Result().IsWin());
    EXPECT_NE(dynamic_cast<UI::ResultScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen()), nullptr);
    StepTo(kWinContinue);
    ASSERT_NE(StateIs<Client::GameStateMachine::PrepareGameState>(), nullptr);
    StepTo(kWinContinue + 1);
    const View::Characters::PlayerCharacter& player = *Controller().Environment()->Player();
    EXPECT_FALSE(player.IsDead());
    EXPECT_EQ(player.Hp(), player.MaxHp());
    ExpectNothingOfTheBattleLeft();
    // The in-process run is taken to the executable's frame count and closed before its files are
    // read, so that both runs end at the same point.
    StepTo(run.frames);
    game.reset();
    // Frame for frame the executable's run.
    EXPECT_EQ(ReadText(same.data / "prefs/PlayerData"), ReadText(run.data / "prefs/PlayerData"));
    EXPECT_EQ(ReadText(same.analytics), ReadText(run.analytics));
}

TEST_F(BattleRun, ABattleLostOnTheDamageKeyCreditsNothingAndTheHubReturnsOnceAfterTheWait) {
    // Two presses of 50 kill the player of 100 in frame 62; the loss waits 3 s (150 frames).
    const ScriptedRun run = Prepare("loss", "5 key continue\n60 key damagePlayer\n62 key damagePlayer\n", 600);
    std::string output;
    ASSERT_EQ(RunQuorvane(run, &output), 0) << output;
    EXPECT_EQ(Lines(ReadText(run.analytics)),
              (std::vector<std::string>{R"({"event":"GameplayStarted"})", R"({"event":"LevelStarted","level":1})",
                                        R"({"event":"LevelFailed","reason":"Killed","progress":0})"}));
    const auto save = engine::Json::parse(ReadText(run.data / "prefs/PlayerData"));
    EXPECT_EQ(save["battle"]["WaveLevel"], 0);
    EXPECT_TRUE(save["inventory"]["Items"]["Keys"].empty());
    EXPECT_EQ(save["tutorial"]["firstBattlePassed"], false);

    ScriptedRun same = run;
    same.data = dir / "loss-inprocess-data";
    same.analytics = dir / "loss-inprocess.jsonl";
    StartInProcess(same);
    StepTo(62);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    // A loss enters the same state as a win but must not show the win's screen.
    EXPECT_EQ(dynamic_cast<UI::ResultScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen()), nullptr);
    // Frame 211 is the last of the wait and 212 (62 + 3 / 0.02) the first of the hub, so the two
    // steps pin the wait to the exact frame.
    StepTo(62 + 149);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    StepTo(62 + 150);
    auto* hub = StateIs<Client::GameStateMachine::PrepareGameState>();
    ASSERT_NE(hub, nullptr);
    StepTo(62 + 151);
    EXPECT_EQ(Controller().Environment()->Player()->Hp(), Controller().Environment()->Player()->MaxHp());
    ExpectNothingOfTheBattleLeft();
    StepTo(run.frames);
    EXPECT_EQ(StateIs<Client::GameStateMachine::PrepareGameState>(), hub); // no second hub
}

// The running stops here, the result is left 100 frames later, and the popup is tapped 100 frames
// after that; the gaps leave time for one screen to come up before the next input.
constexpr int kChapterStop = 4100;
constexpr int kChapterContinue = 4200;
constexpr int kPopupClosed = 4300;

TEST_F(BattleRun, WinningAChaptersLastWaveRebuildsTheHubForTheNextChapterWithItsPopupOnce) {
    // The boss wave of the first chapter, with a bought bow, won by running squares (100 frames a
    // side) that the boss's volleys miss; over by frame 4000.
    std::string script = "5 key continue\n";
    const char* sides[] = {"1 0", "0 1", "-1 0", "0 -1"};
    // The last side starts at frame 4010 and the axis is set back to 0 0 at 4100, so the player is
    // not still running when the hub appears.
    for (int f = 10, k = 0; f < kChapterStop; f += 100, ++k) script += std::to_string(f) + " axis " + sides[k % 4] + "\n";
    // The popup's own button closes it, so that the picture shows the hub behind it.
    script += std::to_string(kChapterStop) + " axis 0 0\n" + std::to_string(kChapterContinue) + " key continue\n" +
              std::to_string(kPopupClosed) + " tap Continue\n";
    ScriptedRun run = Prepare("chapter", script, kPopupClosed + 150, SaveAt(0, 5, kBow));
    run.screenshot = dir / "chapter1-hub.png";
    std::string output;
    ASSERT_EQ(RunQuorvane(run, &output), 0) << output;
    EXPECT_EQ(Lines(ReadText(run.analytics)).at(2), R"({"event":"LevelCompleted"})");
    const auto save = engine::Json::parse(ReadText(run.data / "prefs/PlayerData"));
    EXPECT_EQ(save["battle"]["ChapterLevel"], 1);
    EXPECT_EQ(save["battle"]["WaveLevel"], 0);

    // The picture is the second chapter's hub: the ground reads as that chapter's, not the first's.
    const engine::FrameImage after = engine::ReadPng(run.screenshot);
    // Two reference pictures: with an empty script the game stays in the hub it loaded, here the
    // second chapter's and below the first's.
    ScriptedRun hub1 = Prepare("hub1", "", 30, SaveAt(1, 0));
    hub1.screenshot = dir / "hub1.png";
    ScriptedRun hub0 = Prepare("hub0", "", 30, SaveAt(0, 0));
    hub0.screenshot = dir / "hub0.png";
    ASSERT_EQ(RunQuorvane(hub1), 0);
    ASSERT_EQ(RunQuorvane(hub0), 0);
    const engine::FrameImage chapter1 = engine::ReadPng(hub1.screenshot), chapter0 = engine::ReadPng(hub0.screenshot);
    ASSERT_EQ(after.width, chapter1.width);
    long long to1 = 0, to0 = 0;
    for (float fy : {0.15f, 0.3f, 0.7f, 0.85f}) {
        for (float fx : {0.1f, 0.5f, 0.9f}) {
            const int x = static_cast<int>(fx * (after.width - 1)), y = static_cast<int>(fy * (after.height - 1));
            for (int c = 0; c < 3; ++c) {
                to1 += std::abs(after.Pixel(x, y)[c] - chapter1.Pixel(x, y)[c]);
                to0 += std::abs(after.Pixel(x, y)[c] - chapter0.Pixel(x, y)[c]);
            }
        }
    }
    // The picture must be more than three times closer to the second chapter's hub: with a
    // distance of 900 to the first's, the other must be below 300.
    EXPECT_LT(to1 * 3, to0) << "distance to the second chapter's hub " << to1 << ", to the first's " << to0;

    ScriptedRun same = run;
    same.data = dir / "chapter-inprocess-data";
    same.analytics = dir / "chapter-inprocess.jsonl";
    same.screenshot.clear();
    // The copied run has a new data directory, so the boss-wave save must be written again;
    // without it the game would start at the first wave.
    QuorvaneTest::WriteText(same.data / "prefs/PlayerData", SaveAt(0, 5, kBow));
    StartInProcess(same);
    StepTo(kChapterContinue - 1);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    // A Ref instead of a plain pointer, because the old hub is to be destroyed during the steps
    // below and the test asks afterwards whether it is gone.
    engine::Ref<View::Environment::EnvironmentView> oldHub(Controller().Environment());
    StepTo(kChapterContinue);
    ASSERT_NE(StateIs<Client::GameStateMachine::PrepareGameState>(), nullptr);
    EXPECT_NE(Controller().Environment(), oldHub.Get());
    EXPECT_EQ(Controller().Environment()->ChapterView()->GetGameObject().Name(),
              game->Config().Battle().GetChapterView(1).root->Name());
    auto popups = [] {
        int n = 0;
        for (auto* popup : UI::Common::ScreenController::Instance()->CurrentPopups()) {
            n += dynamic_cast<UI::Popups::ChapterChangedPopup*>(popup) ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(popups(), 1);
    // Frame 4299 is the last before the tap: the popup must still be there once, and the old hub
    // must be gone by then.
    StepTo(kPopupClosed - 1);
    EXPECT_EQ(popups(), 1);
    EXPECT_FALSE(oldHub);
    StepTo(run.frames);
    EXPECT_EQ(popups(), 0);
}

TEST_F(BattleRun, TheSameSeedAndInputGiveByteIdenticalSavesAndAnalytics) {
    std::string saves[2], reports[2];
    for (int i = 0; i < 2; ++i) {
        const ScriptedRun run = Prepare("same" + std::to_string(i), kStandAndWin, kWinContinue + 50);
        ASSERT_EQ(RunQuorvane(run), 0);
        saves[i] = ReadText(run.data / "prefs/PlayerData");
        reports[i] = ReadText(run.analytics);
    }
    // Two runs that both failed to win could also match, so the save is first shown to hold the
    // won wave.
    EXPECT_NE(saves[0].find("\"WaveLevel\":1"), std::string::npos);
    EXPECT_EQ(saves[0], saves[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

// The first wave's result screen is up by frame 1299: the tap's release (its click) and the key
// both land in frame 1300.
TEST_F(BattleRun, ATapOnMenuAndTheContinueKeyOfTheSameFrameLeaveTheResultOnceAndTheHubStays) {
    const ScriptedRun run = Prepare("menu-and-key", "5 key continue\n1299 tap Menu\n1300 key continue\n", 1400);
    StartInProcess(run);
    StepTo(1299);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    StepTo(1300);
    auto* hub = StateIs<Client::GameStateMachine::PrepareGameState>();
    ASSERT_NE(hub, nullptr);
    StepTo(run.frames);
    EXPECT_EQ(StateIs<Client::GameStateMachine::PrepareGameState>(), hub);
    game.reset();
    // A single LevelStarted shows that the key, coming in the same frame as the click, did not
    // also start the next battle from the hub.
    EXPECT_EQ(Lines(ReadText(run.analytics)),
              (std::vector<std::string>{R"({"event":"GameplayStarted"})", R"({"event":"LevelStarted","level":1})", R"({"event":"LevelCompleted"})"}));
}

TEST_F(BattleRun, CoinsOfEnemiesThatDieAfterThePlayerDoNotOutliveTheBattle) {
    // With the bow the player dies in frame 595, and an enemy still falls to it in frame 618,
    // during the loss's wait.
    const ScriptedRun run = Prepare("late-kills", "5 key continue\n593 key damagePlayer\n595 key damagePlayer\n", 1500, SaveAt(0, 0, kBow));
    StartInProcess(run);
    StepTo(595);
    ASSERT_NE(StateIs<Client::GameStateMachine::ResultGameState>(), nullptr);
    const Client::Battle::EnemiesManager& enemies = *Controller().BattleController().EnemiesManager();
    // The count at the moment of death. The comparison at the end of the wait proves that an enemy
    // did die later, without which the coin check would pass for nothing.
    const int deadAtTheDeath = enemies.DeadCount();
    StepTo(595 + 149);
    ASSERT_GT(enemies.DeadCount(), deadAtTheDeath);
    // Checked in the wait itself, at frame 744: the late kill must have left no coin, not even a
    // hidden one, before the hub is back.
    EXPECT_TRUE(game->World().FindObjectsOfType<View::Coin>(true).empty());
    StepTo(run.frames);
    ASSERT_NE(StateIs<Client::GameStateMachine::PrepareGameState>(), nullptr);
    ExpectNothingOfTheBattleLeft();
}

TEST_F(BattleRun, ALossShowsTheDefeatedBannerOverTheDimmedBattleForTheWholeWait) {
    // Killed in frame 62; the hub is back in frame 212.
    const std::string script = "5 key continue\n60 key damagePlayer\n62 key damagePlayer\n";
    ScriptedRun run = Prepare("defeat", script, 300);
    StartInProcess(run);
    StepTo(62);
    auto* defeat = dynamic_cast<UI::DefeatScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen());
    ASSERT_NE(defeat, nullptr);
    ASSERT_NE(defeat->Title(), nullptr);
    ASSERT_NE(defeat->Hint(), nullptr);
    EXPECT_EQ(defeat->Title()->text, "DEFEATED");
    EXPECT_EQ(defeat->Hint()->text, "Upgrade your weapon at the merchant");
    StepTo(62 + 30);
    // Nothing on it takes a press: the flow stays a wait.
    engine::UiSystem& ui = game->World().System<engine::UiSystem>();
    // The banner is the title's parent. Its rect is copied out, so it can still be used on the
    // picture after the game is gone.
    const engine::UiRect banner = engine::RectTransform::Of(*defeat->Title()->GetGameObject().Parent())->ScreenRect();
    EXPECT_FALSE(ui.IsPointerOverUi(banner.Center()));
    EXPECT_FALSE(ui.IsPointerOverUi(engine::Vec2{360, 200}));
    StepTo(62 + 149);
    EXPECT_EQ(UI::Common::ScreenController::Instance()->CurrentScreen(), defeat);
    StepTo(62 + 150);
    EXPECT_NE(dynamic_cast<UI::PrepareScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen()), nullptr);
    game.reset();

    // The picture a second into the wait, beside the battle just before the death.
    run.frames = 62 + 50;
    run.screenshot = dir / "defeat.png";
    // 61 frames end after the first hit of 50 and before the second, so the battle is seen
    // undimmed with the player alive.
    ScriptedRun alive = Prepare("alive", script, 61);
    alive.screenshot = dir / "alive.png";
    ASSERT_EQ(RunQuorvane(run), 0);
    ASSERT_EQ(RunQuorvane(alive), 0);
    const engine::FrameImage loss = engine::ReadPng(run.screenshot), before = engine::ReadPng(alive.screenshot);
    ASSERT_EQ(loss.width, before.width);
    // UI heights count from the bottom and image rows from the top, so y 0 is the last row, height
    // - 1.
    const auto top = [&](float y) { return loss.height - 1 - static_cast<int>(y); };
    // The banner's strip, beside its text: deep red.
    const std::uint8_t* strip = loss.Pixel(static_cast<int>(banner.x + banner.width * 0.04f), top(banner.y + banner.height * 0.5f));
    // Red must be over 90 and more than three times green and blue: 120, 30, 30 passes, while 120,
    // 45, 30 fails since 3 * 45 = 135.
    EXPECT_GT(strip[0], 90);
    EXPECT_GT(strip[0], 3 * strip[1]);
    EXPECT_GT(strip[0], 3 * strip[2]);
    // The battle around it is dimmed.
    long long dimmed = 0, lit = 0;
    for (float fy : {0.1f, 0.2f, 0.8f, 0.9f}) {
        for (float fx : {0.1f, 0.5f, 0.9f}) {
            const int x = static_cast<int>(fx * (loss.width - 1)), y = static_cast<int>(fy * (loss.height - 1));
            for (int c = 0; c < 3; ++c) {
                dimmed += loss.Pixel(x, y)[c];
                lit += before.Pixel(x, y)[c];
            }
        }
    }
    // Below 60 percent of the earlier brightness, in whole numbers: if the battle summed to 1000,
    // the loss must stay under 600.
    EXPECT_LT(dimmed * 10, lit * 6) << "around the banner " << dimmed << ", the battle before " << lit;
}

} // namespace

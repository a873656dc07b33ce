// The autoplay bot: its policies as named, in the real game on small fixtures (the bot starts the
// battles and shops through the interface), and its steering on made-up pictures of a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Autoplay/PersonWatch.h"
#include "Autoplay/Steering.h"
#include "BattleFixture.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "Configuration/WeaponConfig.h"
#include "Model/RootModel.h"
#include "View/Characters/PlayerCharacter.h"
#include "engine/input/Input.h"
#include "support/Text.h"

namespace {

using namespace Quorvane;
using QuorvaneTest::BattleGame;
using QuorvaneTest::Chunk;
using QuorvaneTest::Entry;
using QuorvaneTest::Option;
using QuorvaneTest::Wave;

const engine::Json kTwoCoins = engine::Json::array({Option(1, {{1, 2}})});

std::function<void(App::Options&)> Autoplay(const std::string& policy) {
    return [policy](App::Options& o) { o.autoplay = policy; };
}

bool InBattle(const BattleGame& game) {
    return dynamic_cast<const Client::GameStateMachine::BattleGameState*>(game.Controller().CurrentState()) != nullptr;
}

// The health the player lost in the first battle the bot plays, from the start button to the end.
float HealthLostInFirstBattle(const std::string& policy, const engine::Json& waves) {
    BattleGame game(waves, engine::Json::object(), "", "", Autoplay(policy));
    EXPECT_TRUE(game.RunUntil([&] { return InBattle(game); }, 600)) << policy << " never started the battle";
    const float full = game.Environment().Player()->Health();
    float least = full;
    game.RunUntil(
        [&] {
            least = std::min(least, game.Environment().Player()->Health());
            return !InBattle(game);
        },
        64 * 90);
    return full - least;
}

TEST(AutoplayTest, AKitingBotTakesLessDamageThanAStandingOneFromTheSameMeleeWave) {
    const engine::Json waves = engine::Json::array(
        {Wave(4, {Entry(3, {Chunk("Melee", "SP_1", 2)}), Entry(3, {Chunk("Melee", "SP_2", 2)})}, kTwoCoins)});
    const float standing = HealthLostInFirstBattle("stand", waves);
    const float kiting = HealthLostInFirstBattle("kite", waves);
    EXPECT_GT(standing, 0.0f);
    EXPECT_LT(kiting, standing * 0.5f) << "standing lost " << standing << ", kiting " << kiting;
}

int WeaponLevel(const engine::Json& save, const std::string& id) {
    const auto& levels = save["upgrade"]["weaponsUpgradeLevels"];
    for (std::size_t i = 0; i < levels["Keys"].size(); ++i)
        if (levels["Keys"][i] == id) return levels["Values"][i].get<int>();
    return 0;
}

// What one hub visit buys, from a save with some coins and nothing else: the bot shops, then starts
// the battle, whose start saves nothing.
TEST(AutoplayTest, EachPolicyBuysWhatItsRuleSaysBeforeItStartsTheBattle) {
    struct Case {
        const char* policy;
        int coins;
        int swordLevel, healthLevel, speedLevel, coinsLeft;
        const char* weapon; // held afterwards, by name
    };
    // Prices of the shipped content: sword +20, speed +25, health +30, then 40, 50, 60; the bow 150.
    const Case cases[] = {
        // The cheapest first: the sword (20), then the speed (25); not the health (30) first.
        {"greedy", 45, 1, 0, 1, 0, "Sword"},
        {"greedy", 29, 1, 0, 0, 9, "Sword"},
        {"greedy", 19, 0, 0, 0, 19, "Sword"},
        {"kite", 45, 0, 0, 0, 45, "Sword"},
        {"stand", 45, 0, 0, 0, 45, "Sword"},
        // The bow first (150), then of its upgrade and health (both 30) the one the shop lists first.
        {"bow", 200, 0, 1, 0, 20, "Bow"},
        {"bow", 140, 0, 0, 0, 140, "Sword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.policy) + " with " + std::to_string(c.coins) + " coins");
        const std::string save = R"({"inventory":{"Items":{"Keys":[1],"Values":[)" + std::to_string(c.coins) + "]}}}";
        BattleGame game(nullptr, engine::Json::object(), save, "", Autoplay(c.policy));
        ASSERT_TRUE(game.RunUntil([&] { return InBattle(game); }, 60 * 64));
        const Model::RootModel& model = game.Controller().Model();
        const Configuration::GameConfig& config = game.Controller().Config();
        std::string swordId, heldName;
        for (const auto& weapon : config.Weapons()) {
            if (weapon->Name() == "Sword") swordId = weapon->Id();
            if (weapon->Id() == model.PlayerCharacter().PickedWeaponId()) heldName = weapon->Name();
        }
        const engine::Json saved = engine::Json::parse(QuorvaneTest::ReadText(game.SaveFile()));
        EXPECT_EQ(WeaponLevel(saved, swordId), c.swordLevel);
        EXPECT_EQ(model.Upgrade().PlayerCharacter().HealthLevel(), c.healthLevel);
        EXPECT_EQ(model.Upgrade().PlayerCharacter().MovementSpeedLevel(), c.speedLevel);
        EXPECT_EQ(model.Inventory().GetItemAmount(Model::ItemType::Soft), c.coinsLeft);
        EXPECT_EQ(heldName, c.weapon);
    }
}

// Run control for the balance runs: the run stops by itself, back in the hub or at the chapter.
TEST(AutoplayTest, RunsStopAfterTheirBattlesOrAtTheirChapter) {
    // One short wave in each of the first two chapters: each win is a chapter.
    const engine::Json wave = engine::Json::array({Wave(2, {Entry(1, {Chunk("Melee", "SP_1", 1)})}, kTwoCoins)});
    const engine::Json waves = {{"0", wave}, {"1", wave}};
    struct Case {
        const char* what;
        std::function<void(App::Options&)> goal;
        int battles;
    };
    const Case cases[] = {
        {"--battles 1", [](App::Options& o) { o.battles = 1; }, 1},
        {"--battles 2", [](App::Options& o) { o.battles = 2; }, 2},
        {"--until-chapter 1", [](App::Options& o) { o.untilChapter = 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattleGame game(waves, engine::Json::object(), "", "", [&](App::Options& o) {
            o.autoplay = "kite";
            o.frames = 64 * 600;
            c.goal(o);
        });
        game.Game().Run();
        EXPECT_LT(game.Game().FramesRun(), 64 * 600) << "the run went on to its frame limit";
        const Model::RootModel& model = game.Controller().Model();
        // Each battle was won, and each win is a chapter.
        EXPECT_EQ(model.Battle().ChapterLevel, c.battles);
        if (std::string(c.what).starts_with("--battles")) {
            EXPECT_NE(dynamic_cast<const Client::GameStateMachine::PrepareGameState*>(game.Controller().CurrentState()), nullptr)
                << "stopped before the hub was back";
        }
    }
}

// Steering alone: from a spot in or at the edge of burning ground, at the player's walking speed,
// the bot is out within a second, with or without an enemy pushing it back in.
TEST(AutoplayTest, TheBotWalksOutOfBurningGroundWithinASecond) {
    struct Case {
        const char* what;
        engine::Vec3 start;
        std::vector<Autoplay::Sight::Foe> foes;
    };
    const Autoplay::Sight::Fire fire{{0.0f, 0.0f, 0.0f}, 1.5f, 1.5f};
    const Case cases[] = {
        {"in the middle", {0.0f, 0.0f, 0.0f}, {}},
        {"near a corner", {1.2f, 0.0f, -1.1f}, {}},
        {"with an enemy outside the near edge", {1.0f, 0.0f, 0.0f}, {{{3.0f, 0.0f, 0.0f}, 1.6f}}},
        {"between two enemies", {0.2f, 0.0f, 0.3f}, {{{2.5f, 0.0f, 0.0f}, 1.6f}, {{-2.5f, 0.0f, 0.0f}, 1.6f}}},
    };
    constexpr float kSpeed = 5.0f, kDt = 0.02f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Autoplay::Sight sight;
        sight.player = c.start;
        sight.foes = c.foes;
        sight.fires = {fire};
        sight.middle = {6.0f, 0.0f, 6.0f};
        Autoplay::SteerMemory memory;
        for (int step = 0; step < 50; ++step) sight.player += Autoplay::Steer(sight, memory, kDt) * (kSpeed * kDt);
        EXPECT_FALSE(Autoplay::InFire(fire, sight.player, 0.0f)) << "still in it at " << sight.player.x << ", " << sight.player.z;
    }
}

// A shot coming straight at it is sidestepped; a shot flying away is not.
TEST(AutoplayTest, TheBotSidestepsAShotComingAtIt) {
    Autoplay::Sight sight;
    sight.player = {0.0f, 0.0f, 0.0f};
    sight.middle = sight.player;
    Autoplay::SteerMemory memory;
    sight.shots = {{{0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -1.0f}}};
    const engine::Vec3 dodge = Autoplay::Steer(sight, memory, 0.02f);
    EXPECT_GT(std::abs(dodge.x), 0.9f) << "moves across the shot's line";
    sight.shots = {{{0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 1.0f}}};
    EXPECT_EQ(Autoplay::Steer(sight, memory, 0.02f).SqrLength(), 0.0f);
}

// In the window a person's first key or press takes over, and the bot's joystick is let go before
// it: a key that is not a direction leaves the player standing, not walking on the bot's way.
TEST(AutoplayTest, APersonsFirstKeyOrPressHandsBackAndLetsGoOfTheBotsJoystick) {
    struct Case {
        const char* what;
        std::function<void(engine::IInputSink&)> act;
        bool handsBack;
        float horizontal; // afterwards
    };
    const Case cases[] = {
        {"a key", [](engine::IInputSink& s) { s.PushKeyDown(engine::KeyCode::Space); }, true, 0.0f},
        {"a click", [](engine::IInputSink& s) { s.SetPointer(10.0f, 10.0f, true); }, true, 0.0f},
        {"the mouse moving over the window", [](engine::IInputSink& s) { s.SetPointer(10.0f, 10.0f, false); }, false, 0.5f},
        {"a key let go", [](engine::IInputSink& s) { s.PushKeyUp(engine::KeyCode::Space); }, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        engine::Input& input = world.System<engine::Input>();
        input.SetAxes(0.5f, 0.5f); // the bot walking
        world.Frame(1.0f / 60.0f);
        Autoplay::PersonWatch watch(input);
        c.act(watch);
        world.Frame(1.0f / 60.0f);
        EXPECT_EQ(watch.PersonPressed(), c.handsBack);
        EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), c.horizontal);
    }
}

} // namespace

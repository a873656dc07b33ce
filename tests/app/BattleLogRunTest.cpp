// --battle-log: the line each decided battle leaves, from scripted runs of the real executable on
// the shipped content, and in-process where the test has to act between two battles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "Service/InventoryService.h"
#include "engine/di/Container.h"
#include "engine/json/Json.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace Quorvane;
using QuorvaneTest::Quote;
using QuorvaneTest::ReadText;

namespace {

// Kept as text because it is pasted into the command line and also handed to ParseCommandLine for
// the in-process run. kDt is the same step as a number, used to turn frame numbers into the
// seconds expected in the log, so the two must change together.
constexpr const char* kStep = "0.02";
constexpr double kDt = 0.02;
// The frames at which a wave is decided hold for this seed and step; with another seed the result
// screen may not be up when the script presses continue.
constexpr std::uint64_t kSeed = 5;

// Battle 1 (the first wave) starts in frame 5 and is won standing still, its result left in frame
// 1300; battle 2 starts in frame 1310 and is lost to two presses of the damage key (50 each, of 100).
constexpr int kSecondStart = 1310;
constexpr int kSecondDeath = 1402;
// Each line is a frame number and a command. The key of frame 1300 leaves the result screen, and
// the ten frames in the hub before 1310 are where a purchase can fall between the two battles.
const std::string kWinThenLoss = "5 key continue\n1300 key continue\n1310 key continue\n1400 key damagePlayer\n1402 key damagePlayer\n";
constexpr int kWinThenLossFrames = 1500;

// Compared as an ordered list, so a key that is added, dropped, renamed or moved in the log line
// fails the test.
const std::vector<std::string> kKeys = {
    "battle",  "chapter",     "wave",       "level",       "boss",       "won",           "seconds",
    "bossSeconds", "kills",   "enemies",    "health",      "maxHealth",  "coinsBefore",   "coinsAfter",
    "coinsEarned", "coinsSpent", "nextUpgradePrice", "weapon", "weaponLevel", "healthLevel", "speedLevel",
    "chaptersCompleted", "enemiesDamageMultiplier", "gameSeconds"};

// An empty log gives an empty vector, which is why the tests assert the size before indexing. The
// newline that ends the last line adds no extra entry, but a blank line in between would go to the
// parser.
std::vector<engine::Json> ReadLog(const fs::path& file) {
    std::vector<engine::Json> lines;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) lines.push_back(engine::Json::parse(line));
    return lines;
}

std::vector<std::string> KeysOf(const engine::Json& line) {
    std::vector<std::string> keys;
    for (const auto& item : line.items()) keys.push_back(item.key());
    return keys;
}

engine::Json Content(const std::string& file) { return engine::Json::parse(ReadText(fs::path(QUORVANE_CONTENT_DIR) / file))["fields"]; }

// What a new player is offered in the first chapter, from the content as it stands: the cheapest
// first level of health, speed and the sword.
int CheapestFirstUpgrade() {
    const engine::Json player = Content("config/PlayerCharacter.json");
    const engine::Json sword = Content("config/Weapons/Sword.json");
    int cheapest = INT32_MAX;
    for (const engine::Json* levels : {&player["healthLevels"], &player["movementSpeedLevels"], &sword["upgradeLevels"]}) {
        // Entry 0 is the level a new player already stands on (the log shows level 0 for health,
        // speed and weapon), so entry 1 is the first one to buy.
        const engine::Json& next = levels->at(1);
        // A level tied to a later chapter or priced in another currency is passed over. If none of
        // the three qualifies, INT32_MAX is returned.
        if (next["chapter"] == 0 && next["currency"] == 1) cheapest = std::min(cheapest, next["price"].get<int>());
    }
    return cheapest;
}

// Keys and Values are parallel arrays, matched by index: Keys [1] with Values [30] gives 30.
// Without a key 1 the player holds no coins and the answer is 0.
int SavedCoins(const fs::path& data) {
    const engine::Json save = engine::Json::parse(ReadText(data / "prefs/PlayerData"));
    const engine::Json& items = save["inventory"]["Items"];
    for (std::size_t i = 0; i < items["Keys"].size(); ++i) {
        if (items["Keys"][i] == 1) return items["Values"][i];
    }
    return 0;
}

// One name ties a test's files together. For the name "two", Script writes two.txt and, if given,
// a save under two-data, and Args points the executable at the same paths and at two.jsonl for the
// log. Script has to come first, since the run reads what it wrote.
class BattleLogRun : public ::testing::Test {
protected:
    std::string Args(const std::string& name, int frames) const {
        return "--headless --seed " + std::to_string(kSeed) + " --fixed-dt " + kStep + " --frames " + std::to_string(frames) +
               " --data-dir " + Quote((dir / (name + "-data")).string()) + " --input " + Quote((dir / (name + ".txt")).string()) +
               " --battle-log " + Quote((dir / (name + ".jsonl")).string());
    }
    void Script(const std::string& name, const std::string& text, const std::string& save = "") const {
        QuorvaneTest::WriteText(dir / (name + ".txt"), text);
        if (!save.empty()) QuorvaneTest::WriteText(dir / (name + "-data") / "prefs/PlayerData", save);
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-battle-log"};
    const fs::path dir = scratch.path;
};

TEST_F(BattleLogRun, AWonAndALostBattleEachWriteTheirLine) {
    Script("two", kWinThenLoss);
    // Leak checking is off in the child process, because a leak report would by itself change the
    // exit code asserted below.
    const QuorvaneTest::RunResult r = QuorvaneTest::RunGame(Args("two", kWinThenLossFrames), "ASAN_OPTIONS=detect_leaks=0 ");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<engine::Json> log = ReadLog(dir / "two.jsonl");
    ASSERT_EQ(log.size(), 2u);
    for (const engine::Json& line : log) EXPECT_EQ(KeysOf(line), kKeys);

    const engine::Json& win = log[0];
    EXPECT_EQ(win["battle"], 1);
    EXPECT_EQ(win["chapter"], 0);
    EXPECT_EQ(win["wave"], 0);
    EXPECT_EQ(win["level"], 1);
    EXPECT_EQ(win["boss"], false);
    EXPECT_EQ(win["won"], true);
    EXPECT_TRUE(win["bossSeconds"].is_null());
    EXPECT_GT(win["kills"].get<int>(), 0);
    EXPECT_EQ(win["kills"], win["enemies"]);
    EXPECT_GT(win["health"].get<double>(), 0.0);
    EXPECT_LE(win["health"].get<double>(), win["maxHealth"].get<double>());
    EXPECT_EQ(win["maxHealth"], 100);
    EXPECT_EQ(win["coinsBefore"], 0);
    EXPECT_GT(win["coinsAfter"].get<int>(), 0);
    EXPECT_EQ(win["coinsEarned"], win["coinsAfter"]);
    EXPECT_EQ(win["coinsSpent"], 0);
    EXPECT_EQ(win["nextUpgradePrice"], CheapestFirstUpgrade());
    EXPECT_EQ(win["weapon"], "Sword");
    EXPECT_EQ(win["weaponLevel"], 0);
    EXPECT_EQ(win["healthLevel"], 0);
    EXPECT_EQ(win["speedLevel"], 0);
    EXPECT_EQ(win["chaptersCompleted"], 0);
    EXPECT_EQ(win["enemiesDamageMultiplier"], 1.0);
    // Started in frame 5, decided at the last kill, before the result screen of frame 1299.
    EXPECT_NEAR(win["gameSeconds"].get<double>() - win["seconds"].get<double>(), 5 * kDt, kDt + 1e-6);
    EXPECT_LT(win["gameSeconds"].get<double>(), 1299 * kDt);

    const engine::Json& loss = log[1];
    EXPECT_EQ(loss["battle"], 2);
    EXPECT_EQ(loss["wave"], 1);
    EXPECT_EQ(loss["level"], 2);
    EXPECT_EQ(loss["won"], false);
    EXPECT_EQ(loss["health"], 0.0);
    EXPECT_EQ(loss["coinsBefore"], win["coinsAfter"]);
    EXPECT_EQ(loss["coinsAfter"], win["coinsAfter"]);
    EXPECT_EQ(loss["coinsEarned"], 0);
    EXPECT_EQ(loss["coinsSpent"], 0);
    EXPECT_LT(loss["kills"].get<int>(), loss["enemies"].get<int>());
    // gameSeconds runs from the start of the game and seconds from the start of the battle, so
    // their difference is the starting time: 1310 * 0.02 = 26.2 s, give or take one frame.
    EXPECT_NEAR(loss["gameSeconds"].get<double>() - loss["seconds"].get<double>(), kSecondStart * kDt, kDt + 1e-6);
    EXPECT_LE(loss["gameSeconds"].get<double>(), kSecondDeath * kDt + 1e-6);
    EXPECT_EQ(SavedCoins(dir / "two-data"), loss["coinsAfter"]);
}

TEST_F(BattleLogRun, CoinsPaidInTheHubCountAsSpentAndTheRunMatchesTheExecutables) {
    Script("exe", kWinThenLoss);
    ASSERT_EQ(QuorvaneTest::RunGame(Args("exe", kWinThenLossFrames), "ASAN_OPTIONS=detect_leaks=0 ").exitCode, 0);

    App::Options o;
    o.headless = true;
    o.seed = kSeed;
    // Parsing the same text as the executable gives the same step value; a number converted
    // another way could drift from it frame by frame.
    o.fixedDt = App::ParseCommandLine({"--fixed-dt", kStep}).fixedDt;
    o.frames = kWinThenLossFrames;
    o.dataDir = (dir / "in-data").string();
    o.inputFile = (dir / "exe.txt").string();
    o.battleLogFile = (dir / "in.jsonl").string();
    {
        // The inner scope destroys the game before its log is read back.
        App::Game game(o);
        game.Start();
        while (game.FramesRun() < kSecondStart - 5) game.Step();
        // Back in the hub: 7 coins go, as a purchase would take them.
        ASSERT_TRUE(engine::Container::Global().Resolve<Service::InventoryService>().SpendItem(Model::ItemType::Soft, 7));
        while (game.FramesRun() < kWinThenLossFrames) game.Step();
    }
    const std::vector<engine::Json> exe = ReadLog(dir / "exe.jsonl");
    const std::vector<engine::Json> in = ReadLog(dir / "in.jsonl");
    ASSERT_EQ(exe.size(), 2u);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0], exe[0]);
    EXPECT_EQ(in[1]["coinsSpent"], 7);
    EXPECT_EQ(in[1]["coinsBefore"], in[0]["coinsAfter"].get<int>() - 7);
    EXPECT_EQ(exe[1]["coinsSpent"], 0);
}

TEST_F(BattleLogRun, ABossWaveWonLogsWhenTheBossFellAndTheChapterCompleted) {
    // The first chapter's boss wave with a bought bow, won by running squares (100 frames a side)
    // that the boss's volleys miss; over by frame 4000.
    std::string script = "5 key continue\n";
    const char* sides[] = {"1 0", "0 1", "-1 0", "0 -1"};
    // Starts a new side at frames 10, 110, 210 and so on up to 4010; k % 4 picks the direction, so
    // four sides (400 frames, 8 s) add up to a closed square.
    for (int f = 10, k = 0; f < 4100; f += 100, ++k) script += std::to_string(f) + " axis " + sides[k % 4] + "\n";
    const std::string bow = "39b164fb-56fe-49b6-b79c-81817406204c";
    // The bow is listed as bought as well as picked, and WaveLevel counts from 0, so 5 is the
    // sixth wave.
    Script("boss", script,
           R"({"playerCharacter":{"pickedWeaponId":")" + bow + R"(","boughtWeapons":[")" + bow +
               R"("]},"battle":{"ChapterLevel":0,"WaveLevel":5,"EnemiesInputDamageMultiplier":1}})");
    const QuorvaneTest::RunResult r = QuorvaneTest::RunGame(Args("boss", 4100), "ASAN_OPTIONS=detect_leaks=0 ");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<engine::Json> log = ReadLog(dir / "boss.jsonl");
    ASSERT_EQ(log.size(), 1u);
    const engine::Json& line = log[0];
    EXPECT_EQ(line["wave"], 5);
    EXPECT_EQ(line["boss"], true);
    EXPECT_EQ(line["won"], true);
    EXPECT_EQ(line["weapon"], "Bow");
    // Asserted first because the value is null when the wave has no boss, and the reads below need
    // a number.
    ASSERT_TRUE(line["bossSeconds"].is_number());
    EXPECT_GT(line["bossSeconds"].get<double>(), 0.0);
    EXPECT_LE(line["bossSeconds"].get<double>(), line["seconds"].get<double>());
    EXPECT_EQ(line["chaptersCompleted"], 1);
}

} // namespace

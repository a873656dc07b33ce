// The hub played by the real executable: a scripted player taps the cheat-coins control and then
// the start button.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using QuorvaneTest::Quote;
// Appends to the caller's string instead of replacing it, so a test can start several runs and
// still print all their output when a check fails.
int RunGame(const std::string& args, std::string& output) {
    const QuorvaneTest::RunResult r = QuorvaneTest::RunGame(args);
    output += r.output;
    return r.exitCode;
}

// Reads one JSON value per line in file order. Empty lines are skipped, so a trailing blank line
// adds no report and the size of the result is the number of events.
std::vector<engine::Json> Reports(const fs::path& file) {
    std::vector<engine::Json> out;
    std::istringstream lines(QuorvaneTest::ReadText(file));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back(engine::Json::parse(line));
    return out;
}

TEST(PrepareRun, CheatCoinsAreSavedAndTheStartButtonStartsTheFirstLevel) {
    QuorvaneTest::ScratchDir dir{"quorvane-prepare-run"};
    const fs::path data = dir.path / "data", analytics = dir.path / "analytics.jsonl", input = dir.path / "input.txt";
    // Both taps come well before the run's 40 frames are over, and the coins are tapped ten frames
    // before the start button takes the player out of the hub.
    QuorvaneTest::WriteText(input, "# in the hub from the second frame\n10 tap CheatCoins\n20 tap StartButton\n");
    // A player who has won the first battle and bought a weapon upgrade: the start of the next battle
    // is written to the save as the second battle.
    QuorvaneTest::WriteText(data / "prefs/PlayerData",
                            R"({"tutorial":{"weaponUpgradeTutorialPassed":true,"firstBattlePassed":true,"secondBattlePassed":false}})");
    std::string output;
    const int code = RunGame("--headless --frames 40 --seed 3 --data-dir " + Quote(data.string()) + " --analytics " +
                             Quote(analytics.string()) + " --input " + Quote(input.string()),
                         output);
    ASSERT_EQ(code, 0) << output;

    const auto config = engine::Json::parse(QuorvaneTest::ReadText(fs::path(QUORVANE_CONTENT_DIR) / "config/GameConfig.json"));
    // The expected amount is read from the shipped config, so a change of the cheat there needs no
    // change here.
    const int cheat = config["fields"]["cheatCoins"];
    const auto save = engine::Json::parse(QuorvaneTest::ReadText(data / "prefs/PlayerData"));
    const auto& items = save["inventory"]["Items"];
    // The save keeps a map as two parallel arrays, where Keys[i] belongs to Values[i]. Starting at
    // -1 tells a missing key 1 apart from a stored amount of 0.
    int soft = -1;
    for (std::size_t i = 0; i < items["Keys"].size(); ++i)
        if (items["Keys"][i] == 1) soft = items["Values"][i];
    EXPECT_EQ(soft, cheat) << save.dump();
    EXPECT_EQ(save["tutorial"]["secondBattlePassed"], true) << save.dump();

    const auto reports = Reports(analytics);
    // Has to stop the test on a mismatch, as the lines below index the first two reports.
    ASSERT_EQ(reports.size(), 2u) << QuorvaneTest::ReadText(analytics);
    EXPECT_EQ(reports[0]["event"], "GameplayStarted");
    EXPECT_EQ(reports[1]["event"], "LevelStarted");
    EXPECT_EQ(reports[1]["level"], 1);
}

} // namespace

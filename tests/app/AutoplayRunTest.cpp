// --autoplay as the balance runs use it, and proof that the bot is a player like any other: what
// it presses is an ordinary input script (axes and pointer presses, nothing else), and that script
// replayed without the bot leaves the same save and analytics, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "App/Game.h"
#include "engine/json/Json.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"
#include "support/Text.h"

namespace fs = std::filesystem;
using namespace Quorvane;

namespace {

using QuorvaneTest::Quote;
using QuorvaneTest::ReadText;
using QuorvaneTest::RunGame;
using QuorvaneTest::RunResult;

constexpr float kStep = 1.0f / 60.0f;
// Long enough for the first battle, its result, and a visit to a merchant with its coins.
constexpr int kFrames = 60 * 90;

class AutoplayRun : public ::testing::Test {
protected:
    // The game in-process, stepped as fast as it goes (a --record run of the executable is paced
    // to the clock).
    void Play(const fs::path& data, const std::string& autoplay, const std::string& record, const std::string& input) {
        App::Options o;
        o.headless = true;
        o.seed = 11;
        o.fixedDt = kStep;
        o.dataDir = data.string();
        o.analyticsFile = (data.string() + ".analytics.jsonl");
        o.autoplay = autoplay;
        o.recordFile = record;
        o.inputFile = input;
        auto game = std::make_unique<App::Game>(o);
        game->Start();
        for (int i = 0; i < kFrames; ++i) game->Step();
        game->FinishRecording();
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-autoplay-run"};
};

TEST_F(AutoplayRun, ARecordedAutoplaySessionIsPlainInputAndReplaysToTheSameSave) {
    const fs::path played = scratch.path / "played";
    const fs::path replayed = scratch.path / "replayed";
    const std::string script = (scratch.path / "session.txt").string();
    Play(played, "greedy", script, "");
    Play(replayed, "", "", script);

    // Only what a person has: the joystick's axes and presses of the pointer (the taps).
    std::istringstream lines(ReadText(script));
    int axes = 0, presses = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string frame, verb, what;
        words >> frame >> verb >> what;
        if (verb == "axis") ++axes;
        else if (verb == "pointer" && what == "down") ++presses;
        else EXPECT_EQ(verb, "pointer") << line;
    }
    EXPECT_GT(axes, 10) << "the bot walked and fought";
    // The start button, the result's button, and at least one purchase.
    EXPECT_GE(presses, 3);

    const engine::Json save = engine::Json::parse(ReadText(played / "prefs/PlayerData"));
    EXPECT_GE(save["battle"]["WaveLevel"].get<int>(), 1) << "the first battle was won";
    EXPECT_EQ(ReadText(replayed / "prefs/PlayerData"), ReadText(played / "prefs/PlayerData"));
    EXPECT_EQ(ReadText(replayed.string() + ".analytics.jsonl"), ReadText(played.string() + ".analytics.jsonl"));
}

TEST_F(AutoplayRun, TwoRunsWithTheSameArgumentsWriteByteIdenticalSavesAndAnalytics) {
    std::string saves[2], reports[2];
    for (int run = 0; run < 2; ++run) {
        const fs::path data = scratch.path / ("run" + std::to_string(run));
        const std::string analytics = data.string() + ".jsonl";
        const RunResult r = RunGame("--headless --autoplay greedy --seed 1 --fixed-dt 0.02 --frames 6000 --battles 3 --data-dir " +
                                    Quote(data.string()) + " --analytics " + Quote(analytics));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, "") << "a balance run stays quiet";
        saves[run] = ReadText(data / "prefs/PlayerData");
        reports[run] = ReadText(analytics);
    }
    EXPECT_NE(reports[0].find("level"), std::string::npos) << reports[0];
    EXPECT_EQ(saves[0], saves[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

} // namespace

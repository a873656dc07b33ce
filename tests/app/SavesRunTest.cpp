// The saved progress as the executable treats its data folder: one running game holds it, a
// second one is turned away (or plays without saving when asked to), and a folder that cannot be
// written is said once while the game plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using QuorvaneTest::Quote;
using QuorvaneTest::ReadText;
using QuorvaneTest::RunGame;
using QuorvaneTest::RunResult;

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class SavesRunTest : public ::testing::Test {
protected:
    // A headless run on the data folder, with a script and analytics of its own.
    RunResult Run(const fs::path& data, const std::string& script, int frames, const std::string& extra = "") {
        const fs::path input = scratch.path / "input.txt";
        QuorvaneTest::WriteText(input, script);
        return RunGame("--headless --seed 5 --fixed-dt 0.02 --frames " + std::to_string(frames) + " --data-dir " +
                       Quote(data.string()) + " --input " + Quote(input.string()) + " --analytics " +
                       Quote(analytics.string()) + " " + extra);
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-saves-run"};
    const fs::path analytics = scratch.path / "analytics.jsonl";
};

// A saved player at the fourth wave of the first chapter.
const std::string kAtWaveFour = R"({"battle":{"ChapterLevel":0,"WaveLevel":3,"EnemiesInputDamageMultiplier":1}})";

TEST_F(SavesRunTest, ASecondGameOnAFolderInUseIsTurnedAwayOrPlaysWithoutSavingWhenAsked) {
    const fs::path data = scratch.path / "data";
    QuorvaneTest::WriteText(data / "prefs/PlayerData", kAtWaveFour);
    // Another running game, as far as the folder can tell.
    engine::DataFolderLock running(data.string());
    ASSERT_TRUE(running.Held());

    const RunResult refused = Run(data, "", 5);
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find("quorvane: the data folder " + data.string() + " is in use by another running game"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("--data-dir"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(analytics)) << "nothing ran";

    // Without saving it plays from the saved progress (the fourth wave starts) and leaves the
    // folder as it was, another game's temporary file too.
    QuorvaneTest::WriteText(data / "prefs/pending~a1b2c3", "the other game's save in flight");
    const RunResult unsaved = Run(data, "5 key continue\n", 20, "--no-save");
    EXPECT_EQ(unsaved.exitCode, 0) << unsaved.output;
    EXPECT_NE(ReadText(analytics).find(R"({"event":"LevelStarted","level":4})"), std::string::npos) << ReadText(analytics);
    EXPECT_EQ(ReadText(data / "prefs/PlayerData"), kAtWaveFour);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data / "prefs")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PlayerData", "pending~a1b2c3"}));
}

TEST_F(SavesRunTest, AFolderThatCannotBeWrittenIsSaidOnceAndAWonWaveIsPlayedOut) {
    // Tests run as root, whom permission bits do not stop: a file where the preference folder
    // should be refuses every write as a read-only folder does.
    const fs::path data = scratch.path / "blocked";
    QuorvaneTest::WriteText(data / "prefs", "not a folder");
    // The first wave, won standing still, and its result left.
    const RunResult run = Run(data, "5 key continue\n2000 key continue\n", 2050);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, "Progress cannot be saved"), 1) << run.output;
    EXPECT_NE(run.output.find(data.string() + "/prefs"), std::string::npos) << run.output;
    EXPECT_NE(ReadText(analytics).find(R"({"event":"LevelCompleted"})"), std::string::npos) << ReadText(analytics);
    EXPECT_EQ(ReadText(data / "prefs"), "not a folder");
}

} // namespace

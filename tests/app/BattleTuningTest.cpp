// The balance of the shipped waves. A new player who stands still with the free weapon and buys
// nothing wins the first wave and loses by the first chapter's boss wave at the latest, played by
// the executable over a save of each wave in turn; later chapters ask more than earlier ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "App/Game.h"
#include "Configuration/GameConfig.h"
#include "engine/content/Content.h"
#include "engine/json/Json.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"
#include "support/Text.h"

namespace fs = std::filesystem;
using namespace Quorvane;

namespace {

using QuorvaneTest::Quote;
enum class Outcome { Won, Lost, Undecided };

// One battle of the first chapter's wave `wave`, standing still from the continue key on, for at
// most two simulated minutes; the outcome is what the analytics file reports.
Outcome StandStill(const fs::path& dir, int wave) {
    const fs::path data = dir / QuorvaneTest::Numbered("data", wave);
    const fs::path analytics = dir / QuorvaneTest::Numbered("a", wave, ".jsonl");
    const fs::path input = dir / "input.txt";
    QuorvaneTest::WriteText(input, "5 key continue\n");
    QuorvaneTest::WriteText(data / "prefs/PlayerData",
                            R"({"battle":{"ChapterLevel":0,"WaveLevel":)" + std::to_string(wave) + R"(,"EnemiesInputDamageMultiplier":1}})");
    const std::string command = Quote(QUORVANE_BINARY) + " --headless --seed 5 --fixed-dt 0.02 --frames 6000 --data-dir " +
                                Quote(data.string()) + " --analytics " + Quote(analytics.string()) + " --input " +
                                Quote(input.string()) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return Outcome::Undecided;
    const std::string report = QuorvaneTest::ReadText(analytics);
    if (report.find("LevelCompleted") != std::string::npos) return Outcome::Won;
    if (report.find("LevelFailed") != std::string::npos) return Outcome::Lost;
    return Outcome::Undecided;
}

class BattleTuning : public ::testing::Test {
protected:
    void SetUp() override {
        App::RegisterGameTypes();
        store = std::make_unique<engine::ContentStore>(QUORVANE_CONTENT_DIR, App::GameLayerNames());
        config = store->LoadAsset<Configuration::GameConfig>("config/GameConfig.json");
    }
    std::unique_ptr<engine::ContentStore> store;
    std::shared_ptr<const Configuration::GameConfig> config;
};

TEST_F(BattleTuning, StandingStillWinsTheFirstWaveAndLosesByTheFirstBossWave) {
    QuorvaneTest::ScratchDir scratch{"quorvane-tuning"};
    const auto& waves = config->Battle().GetChapterConfig(0).WaveConfigs();
    int boss = -1;
    for (std::size_t i = 0; i < waves.size() && boss < 0; ++i) boss = waves[i].IsBoss() ? static_cast<int>(i) : -1;
    ASSERT_GE(boss, 0) << "the first chapter has a boss wave";

    ASSERT_EQ(StandStill(scratch.path, 0), Outcome::Won);
    int firstLoss = -1;
    for (int wave = 1; wave <= boss && firstLoss < 0; ++wave) {
        const Outcome outcome = StandStill(scratch.path, wave);
        ASSERT_NE(outcome, Outcome::Undecided) << "wave " << wave << " did not end within two minutes";
        if (outcome == Outcome::Lost) firstLoss = wave;
    }
    EXPECT_GE(firstLoss, 1) << "standing still beat every wave up to the boss";
}

// What a chapter asks of the player, wave by wave: the health it sends, and how much of it may
// stand at once.
struct ChapterDemand {
    double health = 0.0;  // the enemies' total health, averaged over the waves
    double atOnce = 0.0;  // MaxUnits, averaged over the waves
    double reward = 0.0;  // the soft currency a win pays, averaged over the waves
};

ChapterDemand DemandOf(const Configuration::ChapterConfig& chapter) {
    ChapterDemand d;
    for (const auto& wave : chapter.WaveConfigs()) {
        for (const auto& entry : wave.SpawnConfig()) {
            for (const auto& chunk : entry.ChunksConfig()) d.health += chunk.Amount() * static_cast<double>(chunk.EnemyPrefab()->maxHealth);
        }
        d.atOnce += wave.MaxUnits();
        for (const auto& pair : wave.WaveReward()) d.reward += pair.Type() == Model::ItemType::Soft ? pair.Value() : 0;
    }
    const double n = static_cast<double>(chapter.WaveConfigs().size());
    d.health /= n;
    d.atOnce /= n;
    d.reward /= n;
    return d;
}

TEST_F(BattleTuning, EachChapterSendsMoreThanTheOneBeforeAndPaysMore) {
    const auto& chapters = config->Battle().Chapters();
    ASSERT_GE(chapters.Count(), 2);
    for (int c = 1; c < chapters.Count(); ++c) {
        SCOPED_TRACE(c);
        const ChapterDemand before = DemandOf(chapters[c - 1]), now = DemandOf(chapters[c]);
        EXPECT_GT(now.health, before.health * 1.2);
        EXPECT_GT(now.atOnce, before.atOnce);
        EXPECT_GT(now.reward, before.reward);
        // Each chapter opens harder than the last one opened, and its boss wave is its last.
        EXPECT_GE(chapters[c].WaveConfigs().front().MaxUnits(), chapters[c - 1].WaveConfigs().front().MaxUnits());
    }
    for (int c = 0; c < chapters.Count(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(chapters[c].WaveConfigs().back().IsBoss());
    }
}

} // namespace

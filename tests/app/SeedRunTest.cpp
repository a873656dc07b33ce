// --seed fixes every random number of a run: the world's draws, the list helpers' picks and
// shuffles, and the weapon ids made while it runs all come from the one seeded source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "Configuration/WeaponConfig.h"
#include "Utils/ListExtensions.h"
#include "Utils/SceneExtensions.h"
#include "engine/core/World.h"
#include "support/ScratchDir.h"

namespace {

using namespace Quorvane;

struct Draws {
    std::vector<std::string> guids;
    std::vector<int> picks;
    std::vector<int> shuffled;
    std::vector<int> cycled;
    float worldValue = 0;
};

// A headless run of a few frames (the game draws on its own meanwhile), then one of each kind of draw.
// Each run starts from a data folder of its own: a new player every time.
Draws SeededRun(const QuorvaneTest::ScratchDir& scratch, const std::string& seed) {
    static int runs = 0;
    const std::string data = (scratch.path / ("data-" + std::to_string(++runs))).string();
    App::Game game(App::ParseCommandLine({"--headless", "--seed", seed, "--data-dir", data}));
    game.Start();
    for (int i = 0; i < 5; ++i) game.Step();

    Draws d;
    for (int i = 0; i < 3; ++i) d.guids.push_back(Configuration::WeaponConfig::NewGuid());
    std::vector<int> list(40);
    for (int i = 0; i < 40; ++i) list[static_cast<std::size_t>(i)] = i;
    d.picks = Utils::ListExtensions::GetRandomElements(list, 6).ToVector();
    d.shuffled = list;
    Utils::ListExtensions::Shuffle(d.shuffled);
    d.cycled = Utils::SceneExtensions::GetShuffled(list);
    d.worldValue = game.World().Rng().Range(0.0f, 1.0f);
    return d;
}

TEST(SeedRun, TheSameSeedMakesTheSameIdsAndPicksAndAnotherSeedOthers) {
    const QuorvaneTest::ScratchDir scratch("quorvane-seed");
    const Draws first = SeededRun(scratch, "5");
    const Draws again = SeededRun(scratch, "5");
    const Draws other = SeededRun(scratch, "6");
    EXPECT_EQ(again.guids, first.guids);
    EXPECT_EQ(again.picks, first.picks);
    EXPECT_EQ(again.shuffled, first.shuffled);
    EXPECT_EQ(again.cycled, first.cycled);
    EXPECT_EQ(again.worldValue, first.worldValue);
    EXPECT_NE(other.guids, first.guids);
    EXPECT_NE(other.picks, first.picks);
    EXPECT_NE(other.shuffled, first.shuffled);
    EXPECT_NE(other.cycled, first.cycled);
}

} // namespace

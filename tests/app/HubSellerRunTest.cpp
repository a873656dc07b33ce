// A scripted headless run on the shipped content, as a player walks the hub: onto the first seller,
// standing there until its decoration is bought; onto the second, paying part of it; then off again.
// A restart with the same data dir keeps the purchase, the part payment and the coins, and shows
// the decoration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/json/Json.h"
#include "engine/render/Render.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using QuorvaneTest::Quote;
int RunQuorvane(const std::string& args, std::string& output) {
    const QuorvaneTest::RunResult r = QuorvaneTest::RunGame(args);
    output += r.output;
    return r.exitCode;
}

// From the start (0, 0) of the forest the first seller is at (-4.6, 7.6) and the second at
// (4.6, 7.6); the camera looks along +z. The player walks at the first speed level's value.
float WalkingSpeed() {
    const auto config = engine::Json::parse(QuorvaneTest::ReadText(fs::path(QUORVANE_CONTENT_DIR) / "config/PlayerCharacter.json"));
    return config["fields"]["movementSpeedLevels"][0]["value"].get<float>();
}

struct Walk {
    std::string script;
    int onSecond = 0; // a frame while the player stands on the second seller
    int frames = 0;   // the whole run
};

Walk MakeWalk() {
    const float perFrame = WalkingSpeed() / 60.0f;
    const auto frames = [&](float distance) { return static_cast<int>(std::lround(distance / perFrame)); };
    const float diagonal = std::hypot(4.6f, 7.6f);
    Walk w;
    int f = 10;
    std::string s = "# onto the first seller, and stand there until it is paid\n";
    s += std::to_string(f) + " axis -0.5178 0.8555\n";
    f += frames(diagonal);
    s += std::to_string(f) + " axis 0 0\n";
    f += 150;
    s += "# onto the second, and stand a little\n" + std::to_string(f) + " axis 1 0\n";
    f += frames(9.2f);
    s += std::to_string(f) + " axis 0 0\n";
    w.onSecond = f + 30;
    f += 54;
    s += "# off again, back to the start, and stand there\n" + std::to_string(f) + " axis -0.5178 -0.8555\n";
    f += frames(diagonal);
    s += std::to_string(f) + " axis 0 0\n";
    w.frames = f + 180;
    w.script = s;
    return w;
}

struct Paid {
    int coins = 0;
    bool firstBought = false;
    bool secondBought = false;
    int first = 0;
    int second = 0;
};

Paid ReadSave(const fs::path& data) {
    const auto doc = engine::Json::parse(QuorvaneTest::ReadText(data / "prefs/PlayerData"));
    Paid p;
    const auto& items = doc["inventory"]["Items"];
    for (std::size_t i = 0; i < items["Keys"].size(); ++i)
        if (items["Keys"][i] == 1) p.coins = items["Values"][i];
    const auto& chapters = doc["environment"]["ChaptersData"];
    for (std::size_t c = 0; c < chapters["Keys"].size(); ++c) {
        if (chapters["Keys"][c] != "forest") continue;
        const auto& chapter = chapters["Values"][c];
        for (const auto& v : chapter["PurchasedViews"]) {
            p.firstBought |= v == "forest_deco_1";
            p.secondBought |= v == "forest_deco_2";
        }
        const auto& money = chapter["SellersMoney"];
        for (std::size_t i = 0; i < money["Keys"].size(); ++i) {
            if (money["Keys"][i] == "forest_deco_1") p.first = money["Values"][i];
            if (money["Keys"][i] == "forest_deco_2") p.second = money["Values"][i];
        }
    }
    return p;
}

// Whether some pixel of the box (fractions of the picture, from the top-left) is the lanterns'
// glow, an unlit #ffd766.
bool LanternGlowIn(const engine::FrameImage& image, float x0, float y0, float x1, float y1) {
    for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y) {
        for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            if (std::abs(p[0] - 255) + std::abs(p[1] - 215) + std::abs(p[2] - 102) < 30) return true;
        }
    }
    return false;
}

TEST(HubSellerRun, StandingOnASellerPaysUntilItsDecorationIsBoughtWalkingOffStopsAndARestartKeepsIt) {
    QuorvaneTest::ScratchDir dir("quorvane-seller-run");
    const fs::path data = dir.path / "data";
    QuorvaneTest::WriteText(data / "prefs/PlayerData", R"({"inventory":{"Items":{"Keys":[1],"Values":[500]}}})");
    const Walk walk = MakeWalk();
    QuorvaneTest::WriteText(dir.path / "walk.txt", walk.script);
    const std::string common = "--headless --seed 7 --fixed-dt 0.0166667 --data-dir " + Quote(data.string());
    std::string output;
    ASSERT_EQ(RunQuorvane(common + " --frames " + std::to_string(walk.frames) + " --input " + Quote((dir.path / "walk.txt").string()), output), 0)
        << output;

    const Paid after = ReadSave(data);
    EXPECT_TRUE(after.firstBought);
    EXPECT_EQ(after.first, 50) << "exactly its price";
    EXPECT_FALSE(after.secondBought) << "the player walked off before it was paid";
    EXPECT_GT(after.second, 0);
    EXPECT_LT(after.second, 100);
    EXPECT_EQ(after.second % 10, 0) << "in whole payments of 10";
    EXPECT_EQ(after.coins, 500 - 50 - after.second);

    // A stand cut short: the same script stopped while the player is still on the second seller.
    const fs::path partial = dir.path / "partial";
    QuorvaneTest::WriteText(partial / "prefs/PlayerData", R"({"inventory":{"Items":{"Keys":[1],"Values":[500]}}})");
    output.clear();
    ASSERT_EQ(RunQuorvane("--headless --seed 7 --fixed-dt 0.0166667 --data-dir " + Quote(partial.string()) + " --frames " + std::to_string(walk.onSecond) + " --input " +
                      Quote((dir.path / "walk.txt").string()),
                  output),
              0)
        << output;
    const Paid standing = ReadSave(partial);
    EXPECT_GT(standing.second, 0);
    EXPECT_LT(standing.second, after.second) << "it went on paying while the player stood there";

    // A restart on the same data dir: nothing is lost, nothing more is paid, the lanterns stand.
    const fs::path restartShot = dir.path / "restart.png";
    output.clear();
    ASSERT_EQ(RunQuorvane(common + " --frames 60 --screenshot " + Quote(restartShot.string()), output), 0) << output;
    const Paid restarted = ReadSave(data);
    EXPECT_TRUE(restarted.firstBought);
    EXPECT_EQ(restarted.second, after.second);
    EXPECT_EQ(restarted.coins, after.coins);

    const fs::path freshShot = dir.path / "fresh.png";
    output.clear();
    ASSERT_EQ(RunQuorvane("--headless --seed 7 --frames 60 --data-dir " + Quote((dir.path / "fresh").string()) + " --screenshot " +
                      Quote(freshShot.string()),
                  output),
              0)
        << output;
    // The first decoration's lanterns, in the upper left of the start's picture.
    EXPECT_TRUE(LanternGlowIn(engine::ReadPng(restartShot), 0.0f, 0.16f, 0.2f, 0.22f));
    EXPECT_FALSE(LanternGlowIn(engine::ReadPng(freshShot), 0.0f, 0.16f, 0.2f, 0.22f));
}

} // namespace

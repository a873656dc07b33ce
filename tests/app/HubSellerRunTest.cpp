// A scripted headless run on the shipped content, as a player walks the hub: onto the first seller,
// standing there until its decoration is bought; onto the second, paying part of it; then off again.
// A restart with the same data dir keeps the purchase, the part payment and the coins, and shows
// the decoration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/json/Json.h"
#include "engine/render/Render.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int RunQuorvane(const std::string& args, std::string& output) {
    const std::string command = Quote(QUORVANE_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// From the start (0, -1) of the forest the first seller is at (-4.6, 7.6) and the second at
// (4.6, 7.6); the player walks 5 units a second (the first speed level), the camera looks along +z.
constexpr const char* kWalk = R"(# onto the first seller, and stand there
10 axis -0.4717 0.8818
128 axis 0 0
# onto the second, stand a little
280 axis 1 0
390 axis 0 0
# off again, back to the start, and stand there
444 axis -0.4717 -0.8818
562 axis 0 0
)";
constexpr int kFrames = 748;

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
    QuorvaneTest::WriteText(dir.path / "walk.txt", kWalk);
    const std::string common = "--headless --seed 7 --fixed-dt 0.0166667 --data-dir " + Quote(data.string());
    std::string output;
    ASSERT_EQ(RunQuorvane(common + " --frames " + std::to_string(kFrames) + " --input " + Quote((dir.path / "walk.txt").string()), output), 0)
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
    ASSERT_EQ(RunQuorvane("--headless --seed 7 --fixed-dt 0.0166667 --data-dir " + Quote(partial.string()) + " --frames 420 --input " +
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
    EXPECT_TRUE(LanternGlowIn(engine::ReadPng(restartShot), 0.0f, 0.14f, 0.2f, 0.2f));
    EXPECT_FALSE(LanternGlowIn(engine::ReadPng(freshShot), 0.0f, 0.14f, 0.2f, 0.2f));
}

} // namespace

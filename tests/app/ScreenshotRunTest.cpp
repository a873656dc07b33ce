// The hub as a person sees it: the game run headless with --screenshot, the picture read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/Backend.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

int RunQuorvane(const std::string& args) {
    // In the sanitized build the system's GL driver keeps memory until exit, in stacks the leak
    // checker cannot attribute; the game's own leaks are checked by the in-process tests.
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 '") + QUORVANE_BINARY + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Rgb {
    int r, g, b;
};
Rgb At(const engine::FrameImage& image, float fx, float fy) {
    const std::uint8_t* p = image.Pixel(static_cast<int>(fx * (image.width - 1)), static_cast<int>(fy * (image.height - 1)));
    return {p[0], p[1], p[2]};
}
int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

engine::FrameImage ShootHub(const fs::path& dir, int chapterLevel) {
    const fs::path data = dir / ("data" + std::to_string(chapterLevel));
    if (chapterLevel > 0) {
        QuorvaneTest::WriteText(data / "prefs/PlayerData",
                                "{\"battle\":{\"ChapterLevel\":" + std::to_string(chapterLevel) + ",\"WaveLevel\":0}}");
    }
    const fs::path png = dir / ("hub" + std::to_string(chapterLevel) + ".png");
    EXPECT_EQ(RunQuorvane("--headless --frames 30 --data-dir '" + data.string() + "' --screenshot '" + png.string() + "'"), 0);
    return engine::ReadPng(png);
}

TEST(ScreenshotRun, HubOfTheSavedChapterIsDrawnInPortrait) {
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    const engine::FrameImage forest = ShootHub(dir.path, 0);
    const engine::FrameImage desert = ShootHub(dir.path, 1);
    ASSERT_GT(forest.width, 0);
    ASSERT_GT(desert.width, 0);
    EXPECT_EQ(forest.width, 720);
    EXPECT_EQ(forest.height, 1280);

    // Beside the player the ground fills the picture: forest green, then desert sand.
    const Rgb forestGround = At(forest, 0.25f, 0.5f);
    const Rgb desertGround = At(desert, 0.25f, 0.5f);
    EXPECT_LT(Distance(forestGround, At(forest, 0.75f, 0.45f)), 30); // the same ground on both sides
    EXPECT_GT(forestGround.g, forestGround.r) << forestGround.r << "," << forestGround.g << "," << forestGround.b;
    EXPECT_GT(desertGround.r, desertGround.b) << desertGround.r << "," << desertGround.g << "," << desertGround.b;
    EXPECT_GT(Distance(forestGround, desertGround), 60);
}

} // namespace

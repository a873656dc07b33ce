// The hub as a person sees it: the game run headless with --screenshot, the picture read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "App/Game.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/ScratchDir.h"
#include "game/HubFixture.h"

namespace fs = std::filesystem;

namespace {

// The binary's path is quoted here, but `args` reaches the shell as it is, so callers put their
// own quotes around paths.
int RunQuorvane(const std::string& args) {
    // In the sanitized build the system's GL driver keeps memory until exit, in stacks the leak
    // checker cannot attribute; the game's own leaks are checked by the in-process tests.
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 '") + QUORVANE_BINARY + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // What std::system returns is a wait status, not the exit code. WEXITSTATUS means something
    // only after a normal exit. Everything else becomes -1, which lies outside the 0 to 255 of
    // real exit codes and so cannot match an expected one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct RunResult {
    // The same value that stands for a run without a normal exit.
    int exitCode = -1;
    std::string errors; // what the run wrote to stderr
};

// Runs with stderr kept in a file, stdout dropped.
RunResult RunQuorvaneKeepingErrors(const std::string& args, const fs::path& errorsFile) {
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QUORVANE_BINARY + "' " + args +
                                " >/dev/null 2>'" + errorsFile.string() + "'";
    const int status = std::system(command.c_str());
    // The file is read after std::system has returned, when the run's stderr is complete. The
    // shell creates it for the redirection, so it exists even when nothing was written.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QuorvaneTest::ReadText(errorsFile)};
}

struct Rgb {
    int r, g, b;
};
// Takes fractions of the picture from 0 to 1. Scaling by size minus one keeps 1.0 on the last
// pixel instead of one past it: at width 720, 0.25 gives 179.75, cut to column 179.
Rgb At(const engine::FrameImage& image, float fx, float fy) {
    const std::uint8_t* p = image.Pixel(static_cast<int>(fx * (image.width - 1)), static_cast<int>(fy * (image.height - 1)));
    return {p[0], p[1], p[2]};
}
// Sum of the channel differences, from 0 for equal colours to 765 for black against white. (10,
// 20, 30) and (40, 10, 30) are 30 + 10 + 0 = 40 apart.
int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The level is part of both the data folder's and the picture's name, so two calls in one scratch
// folder share neither save nor output. Level 0 writes no save at all and shows what a new player
// sees.
engine::FrameImage ShootHub(const fs::path& dir, int chapterLevel) {
    const fs::path data = dir / ("data" + std::to_string(chapterLevel));
    if (chapterLevel > 0) {
        QuorvaneTest::WriteText(data / "prefs/PlayerData",
                                "{\"battle\":{\"ChapterLevel\":" + std::to_string(chapterLevel) + ",\"WaveLevel\":0}}");
    }
    const fs::path png = dir / ("hub" + std::to_string(chapterLevel) + ".png");
    // A failure here is recorded without leaving the function, since gtest's ASSERT macros need a
    // void return type. The caller's check of the width then stops the test.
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

    // Around the player the ground fills the picture: forest green, then desert sand. The ground
    // has patches and paths, so most of a grid of points around the player, not every one, reads
    // as the chapter's ground.
    int green = 0, sand = 0, far = 0, points = 0;
    // Four columns by three rows give 12 points. The columns leave out the middle of the picture,
    // where the player would cover the ground.
    for (float fx : {0.15f, 0.3f, 0.7f, 0.85f}) {
        for (float fy : {0.55f, 0.65f, 0.75f}) {
            const Rgb f = At(forest, fx, fy);
            const Rgb d = At(desert, fx, fy);
            // Each comparison adds 1 when it holds. A yellowish green could pass the sand test
            // too, so the distance between the two pictures at the same point is counted as well.
            green += f.g > f.r && f.g > f.b;
            sand += d.r > d.b && d.g > d.b;
            far += Distance(f, d) > 60;
            ++points;
        }
    }
    // Three quarters in whole numbers: of 12 points 9 are enough (36 >= 36) and 8 are not (32 <
    // 36).
    EXPECT_GE(green * 4, points * 3) << green << " of " << points;
    EXPECT_GE(sand * 4, points * 3) << sand << " of " << points;
    EXPECT_GE(far * 4, points * 3) << far << " of " << points;
}

TEST(ScreenshotRun, OneFrameIsDrawnFromTheWorldItLeaves) {
    // The first frame's render comes before its scene load: the picture must still show the scene
    // that frame loaded (its camera's sky), not the empty clear of the frame before.
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    const fs::path png = dir.path / "one.png";
    ASSERT_EQ(RunQuorvane("--headless --frames 1 --data-dir '" + (dir.path / "data").string() + "' --screenshot '" +
                          png.string() + "'"),
              0);
    const engine::FrameImage image = engine::ReadPng(png);
    ASSERT_EQ(image.width, 720);
    const Rgb centre = At(image, 0.5f, 0.5f);
    // Over 60 in total is an average above 20 per channel, which a black or nearly black picture
    // does not reach.
    EXPECT_GT(centre.r + centre.g + centre.b, 60) << centre.r << "," << centre.g << "," << centre.b;
}

// `make` runs inside the test, when the scratch folder exists, and may create what the case needs
// before it returns the path. `what` becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct BadPathCase {
    const char* what;
    std::function<fs::path(const fs::path& dir)> make;
    const char* reason;
};

class ScreenshotBadPathTest : public testing::TestWithParam<BadPathCase> {};

TEST_P(ScreenshotBadPathTest, IsRefusedBeforeTheRunWithTheReason) {
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    const fs::path png = GetParam().make(dir.path);
    const fs::path data = dir.path / "data";
    const RunResult r = RunQuorvaneKeepingErrors(
        "--headless --frames 30 --data-dir '" + data.string() + "' --screenshot '" + png.string() + "'", dir.path / "errors.txt");
    EXPECT_EQ(r.exitCode, 2); // as for any bad argument
    // Compares the whole of stderr, so one extra line of output fails the test as well. The
    // reasons are the system's own error texts.
    EXPECT_EQ(r.errors, "quorvane: --screenshot: cannot write " + png.string() + ": " + GetParam().reason + "\n");
    EXPECT_FALSE(fs::exists(data)); // refused before the game was even set up
}

INSTANTIATE_TEST_SUITE_P(ScreenshotRun, ScreenshotBadPathTest,
                         testing::Values(BadPathCase{"MissingFolder", [](const auto& d) { return d / "missing" / "hub.png"; },
                                                     "No such file or directory"},
                                         BadPathCase{"AFolder",
                                                     [](const auto& d) {
                                                         // The picture's own path is already a folder, so the
                                                         // parent is fine and only opening the target for
                                                         // writing can fail.
                                                         fs::create_directory(d / "hub.png");
                                                         return d / "hub.png";
                                                     },
                                                     "Is a directory"},
                                         BadPathCase{"UnderAFile",
                                                     [](const auto& d) {
                                                         // A plain file stands where the parent folder should
                                                         // be, which the system reports differently from a
                                                         // missing folder.
                                                         QuorvaneTest::WriteText(d / "file", "x");
                                                         return d / "file" / "hub.png";
                                                     },
                                                     "Not a directory"}),
                         [](const auto& param) { return std::string(param.param.what); });

TEST(ScreenshotRun, AFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    const fs::path locked = dir.path / "locked";
    fs::create_directory(locked);
    // Reading and entering the folder stay allowed, so creating a file in it is the one thing
    // refused.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult r =
        RunQuorvaneKeepingErrors("--headless --frames 30 --screenshot '" + (locked / "hub.png").string() + "'", dir.path / "errors.txt");
    // Given back right after the run and ahead of the checks, so the folder is writable again
    // however they turn out.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("Permission denied"), std::string::npos) << r.errors;
}

TEST(ScreenshotRun, ARunThatFailsLaterLeavesNoFileAndAnEarlierOneUntouched) {
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    const fs::path content = dir.path / "no-content"; // passes the path check, then fails as bad content
    fs::create_directory(content);
    const fs::path fresh = dir.path / "fresh.png";
    const fs::path earlier = dir.path / "earlier.png";
    QuorvaneTest::WriteText(earlier, "an earlier picture");
    // The same failing run is made once for a path with no file and once for a path that has one.
    // Exit code 3 instead of 2 shows that the path was accepted and the failure came later.
    for (const fs::path& png : {fresh, earlier}) {
        const RunResult r = RunQuorvaneKeepingErrors("--headless --frames 30 --content '" + content.string() + "' --data-dir '" +
                                                         (dir.path / "data").string() + "' --screenshot '" + png.string() + "'",
                                                     dir.path / "errors.txt");
        EXPECT_EQ(r.exitCode, 3) << r.errors;
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(QuorvaneTest::ReadText(earlier), "an earlier picture");
}

// A picture that cannot be written whole fails the run with the reason, and no part of it is left.
TEST(ScreenshotRun, AWriteThatFailsEndsTheRunWithTheErrorAndLeavesNoPartialFile) {
    QuorvaneTest::ScratchDir dir("quorvane-shot");
    struct Case {
        const char* what;
        std::string limits; // shell commands run before the game
        fs::path png;
        const char* reason;
    };
    const fs::path partial = dir.path / "partial.png";
    // The file-size limit stands for a full disk: the saves are small, the picture is not (dash's
    // ulimit -f counts 512-byte blocks).
    for (const Case& c : {Case{"DevFull", "", "/dev/full", "No space left on device"},
                          Case{"DiskFillsUp", "trap '' XFSZ; ulimit -f 64; ", partial, "File too large"}}) {
        SCOPED_TRACE(c.what);
        const fs::path errors = dir.path / "errors.txt";
        const std::string command = c.limits + "ASAN_OPTIONS=detect_leaks=0 '" + QUORVANE_BINARY + "' --headless --frames 5 --data-dir '" +
                                    (dir.path / "data").string() + "' --screenshot '" + c.png.string() + "' >/dev/null 2>'" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(QuorvaneTest::ReadText(errors), "quorvane: cannot write " + c.png.string() + ": " + c.reason + "\n");
    }
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists("/dev/full"));
}

using ScreenshotInProcess = QuorvaneTest::HubFixture;

TEST_F(ScreenshotInProcess, AHeadlessRunDrawsOnlyThePictureItWrites) {
    options.seed.reset();
    options.frames = 20;
    options.screenshotFile = (dir / "hub.png").string();
    LaunchGame();
    if (IsSkipped()) return;
    game->Run();
    const auto& render = game->World().System<engine::RenderSystem>();
    EXPECT_EQ(game->FramesRun(), 20);
    EXPECT_EQ(render.FramesDrawn(), 0);
    game->WriteScreenshot();
    EXPECT_EQ(render.FramesDrawn(), 1);
    const engine::FrameImage image = engine::ReadPng(options.screenshotFile);
    ASSERT_EQ(image.width, 720);
    const Rgb ground = At(image, 0.25f, 0.5f);
    EXPECT_GT(ground.g, ground.r); // the forest hub, as the thirty-frame picture shows it
}

} // namespace

// What a run played, as a person would hear it: --audio-out on the shipped content, in-process
// and through the real executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Game.h"
#include "Client/Controllers/SoundManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"
#include "support/AudioOut.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"
#include "game/HubFixture.h"

namespace fs = std::filesystem;
using Quorvane::Client::Controllers::SoundKind;
using Quorvane::Client::Controllers::SoundManager;

namespace {

using QuorvaneTest::Quote;
using QuorvaneTest::RunResult;
// Runs the executable with AddressSanitizer's leak check switched off and its other checks left
// on. The windowed test further down needs more environment than this and calls the support
// function directly.
RunResult RunGame(const std::string& args) { return QuorvaneTest::RunGame(args, "ASAN_OPTIONS=detect_leaks=0 "); }

// Runs of the executable and of the game in this process share the scratch directory.
using AudioOutRun = QuorvaneTest::HubFixture;

TEST_F(AudioOutRun, ASoundAskedForInTheHubIsInTheFileFromTheSampleOfItsGameTime) {
    options.dataDir = (dir / "data").string();
    options.audioOutFile = (dir / "hub.wav").string();
    LaunchGame();
    Frames(45);
    SoundManager* manager = SoundManager::Instance();
    ASSERT_NE(manager, nullptr) << "the gameplay scene has no sound manager";
    const double startTime = game->World().GameTime();
    manager->PlayWinSound();
    Frames(75);
    const double endTime = game->World().GameTime();
    const engine::AudioClip win = *manager->Clip(SoundKind::Win);
    game->WriteAudioOut();
    game.reset();

    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(dir / "hub.wav");
    EXPECT_EQ(out.format, 1);
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.bits, 16);
    EXPECT_EQ(out.rate, 44100u);
    // 120 frames of 1/60 s: two seconds of sound.
    EXPECT_EQ(static_cast<std::int64_t>(out.samples.size()), std::llround(endTime * 44100));
    EXPECT_EQ(out.samples.size(), 88200u);
    const auto start = static_cast<std::size_t>(QuorvaneTest::SampleAt(startTime));
    EXPECT_EQ(static_cast<std::int64_t>(start), QuorvaneTest::SampleAt(QuorvaneTest::GameTimeAfter(45)));
    EXPECT_EQ(start, 33075u); // 45 frames of 1/60 s
    ASSERT_GE(out.samples.size(), start + 2 * win.samples.size());
    // Nothing before it; then the clip's own samples on every second sample (22050 Hz in 44100).
    for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(out.samples[i], 0) << "sample " << i;
    EXPECT_EQ(QuorvaneTest::FindClip(out.samples, win), (std::vector<std::int64_t>{static_cast<std::int64_t>(start)}));
}

TEST_F(AudioOutRun, TheExecutableWritesTheRunsLengthOfSound) {
    const fs::path wav = dir / "run.wav";
    // No step is given, so the default of 1/60 s applies: 30 frames are half a second, and 0.5 *
    // 44100 = 22050 samples.
    const RunResult r = RunGame("--headless --frames 30 --data-dir " + Quote((dir / "data").string()) + " --audio-out " + Quote(wav.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
    EXPECT_EQ(out.rate, 44100u);
    EXPECT_EQ(out.samples.size(), 22050u);
}

TEST_F(AudioOutRun, AnUnwritablePathIsRefusedBeforeTheGameIsBuilt) {
    // `message` is only the beginning of the expected output, so a case may leave out the system's
    // reason, as the one that passes a directory does.
    struct Case {
        std::string args;
        std::string message;
    };
    const std::vector<Case> cases = {
        // The missing content would be exit 3: the path is checked first.
        {"--audio-out " + Quote((dir / "missing/out.wav").string()) + " --content " + Quote((dir / "nowhere").string()),
         "quorvane: --audio-out: cannot write " + (dir / "missing/out.wav").string() + ": No such file or directory"},
        {"--audio-out " + Quote(dir.string()), "quorvane: --audio-out: cannot write " + dir.string()},
        {"--audio-out", "quorvane: --audio-out needs a value"},
        {"--audio-out ''", "quorvane: --audio-out needs a non-empty path"},
    };
    for (const Case& c : cases) {
        // The case's arguments go last, so that a bare --audio-out is the end of the command line
        // and finds no value after it.
        const RunResult r = RunGame("--headless --frames 1 --data-dir " + Quote((dir / "data").string()) + " " + c.args);
        // Exit code 2 is the refusal of the command line, as against 3 for bad content.
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        // rfind with position 0 can match only at the very start, so this reads as "the output
        // begins with the message".
        EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << c.args << "\n" << r.output;
    }
    // All the cases share this data folder, so one look after the loop covers them all: had one of
    // them got as far as building the game, the folder would exist.
    EXPECT_FALSE(fs::exists(dir / "data")) << "the game was built";
}

TEST_F(AudioOutRun, AnUnreadableShippedSoundStopsTheGameWithTheFileNamed) {
    const fs::path content = dir / "content";
    // The whole content is copied so that the one file overwritten next is the only thing wrong
    // with it, and the shipped folder stays untouched.
    fs::copy(QUORVANE_CONTENT_DIR, content, fs::copy_options::recursive);
    // Starts with the letters of a real WAV header, so a check of the first four bytes alone would
    // let it through.
    QuorvaneTest::WriteText(content / "sounds/coin.wav", "RIFF but not really");
    const RunResult r = RunGame("--headless --frames 1 --data-dir " + Quote((dir / "data").string()) + " --content " + Quote(content.string()));
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(r.output.find("quorvane: bad content: sounds/coin.wav: not a WAV file"), std::string::npos) << r.output;
}

TEST_F(AudioOutRun, ARunWithThreeTapsOnAClickingButtonHoldsThreeClicksAtTheTapsTimes) {
    // The shipped game with one more canvas whose button carries a ClickSound.
    const fs::path content = dir / "content";
    fs::copy(QUORVANE_CONTENT_DIR, content, fs::copy_options::recursive);
    // The copied scene is parsed, extended and written back, which keeps the rest of the shipped
    // scene as it is.
    engine::Json scene = engine::Json::parse(QuorvaneTest::ReadText(content / "scenes/FirstScene.json"));
    scene["objects"].push_back(engine::Json::parse(R"({
        "name": "TestCanvas", "layer": "UI",
        "components": [{"type": "RectTransform"}, {"type": "Canvas", "fields": {"referenceResolution": [720, 1280], "sortOrder": 50}}],
        "children": [{"name": "TestButton", "layer": "UI",
                      "components": [{"type": "RectTransform", "fields": {"sizeDelta": [300, 120]}}, {"type": "Image"},
                                     {"type": "Button"}, {"type": "ClickSound"}]}]})"));
    QuorvaneTest::WriteText(content / "scenes/FirstScene.json", scene.dump(1));
    // Each line is a frame number, an action and its argument. The button is found by the name
    // given to it in the scene above.
    QuorvaneTest::WriteText(dir / "taps.txt", "30 tap TestButton\n45 tap TestButton\n90 tap TestButton\n");
    const fs::path wav = dir / "taps.wav";
    const RunResult r = RunGame("--headless --frames 120 --data-dir " + Quote((dir / "data").string()) + " --content " +
                                Quote(content.string()) + " --input " + Quote((dir / "taps.txt").string()) + " --audio-out " +
                                Quote(wav.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    // Read from the same content folder the run used, so the samples searched for are those the
    // game played.
    const engine::AudioClip click = engine::ReadWav("sounds/click.wav", QuorvaneTest::ReadText(content / "sounds/click.wav"));
    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
    // A tap presses in its frame and releases in the next; the click comes with the release.
    using QuorvaneTest::GameTimeAfter;
    using QuorvaneTest::SampleAt;
    // A frame of 1/60 s is 735 samples, so the clicks belong at about samples 22785, 33810 and
    // 66885. A missing, doubled or late click changes the list and fails the test.
    EXPECT_EQ(QuorvaneTest::FindClip(out.samples, click),
              (std::vector<std::int64_t>{SampleAt(GameTimeAfter(31)), SampleAt(GameTimeAfter(46)), SampleAt(GameTimeAfter(91))}));
}

TEST_F(AudioOutRun, TheShippedHubsButtonsClickOnEveryTap) {
    // Three taps on the prepare screen's cheat-coins control, on the shipped content.
    QuorvaneTest::WriteText(dir / "hub-taps.txt", "30 tap CheatCoins\n45 tap CheatCoins\n90 tap CheatCoins\n");
    const fs::path wav = dir / "hub-taps.wav";
    // The step is a rounded 1/60. By frame 91 the difference adds up to about 3 microseconds, some
    // 0.13 of a sample, so the times computed below still apply.
    const RunResult r = RunGame("--headless --seed 1 --fixed-dt 0.0166667 --frames 120 --data-dir " + Quote((dir / "hub-data").string()) +
                                " --input " + Quote((dir / "hub-taps.txt").string()) + " --audio-out " + Quote(wav.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;

    const fs::path shipped(QUORVANE_CONTENT_DIR);
    const engine::AudioClip click = engine::ReadWav("sounds/click.wav", QuorvaneTest::ReadText(shipped / "sounds/click.wav"));
    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
    using QuorvaneTest::GameTimeAfter;
    using QuorvaneTest::SampleAt;
    EXPECT_EQ(QuorvaneTest::FindClip(out.samples, click),
              (std::vector<std::int64_t>{SampleAt(GameTimeAfter(31)), SampleAt(GameTimeAfter(46)), SampleAt(GameTimeAfter(91))}));
}

// Every button of the shipped interface carries the click, so a new button cannot be left silent.
TEST(ShippedButtons, EveryButtonOfTheInterfaceClicks) {
    std::vector<std::string> silent;
    int buttons = 0;
    // Declared as a std::function because the lambda calls itself, which it could not do through a
    // variable declared with auto. `where` is the file name, passed down unchanged for the report.
    const std::function<void(const engine::Json&, const std::string&)> walk = [&](const engine::Json& node, const std::string& where) {
        if (node.is_object()) {
            if (node.contains("components") && node["components"].is_array()) {
                bool button = false, click = false;
                // Both flags are gathered over the whole list before they are judged, so the order
                // of the components on the object does not matter.
                for (const auto& c : node["components"]) {
                    button |= c.value("type", "") == "Button";
                    click |= c.value("type", "") == "ClickSound";
                }
                // The bool counts as 0 or 1.
                buttons += button;
                if (button && !click) silent.push_back(where + ": " + node.value("name", "?"));
            }
            // Goes on into every value, also below an object that was just examined, so buttons
            // nested under other buttons or panels are reached at any depth.
            for (const auto& [key, value] : node.items()) walk(value, where);
        } else if (node.is_array()) {
            for (const auto& value : node) walk(value, where);
        }
    };
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUORVANE_CONTENT_DIR) / "templates/ui")) {
        if (entry.path().extension() != ".json") continue;
        walk(engine::Json::parse(QuorvaneTest::ReadText(entry.path())), entry.path().filename().string());
    }
    // With no buttons found the list of silent ones would be empty too, and the test would pass
    // without having looked at anything.
    EXPECT_GT(buttons, 10);
    EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}

TEST_F(AudioOutRun, ABattleLostOnTheDamageKeySoundsTheLossOnce) {
    // The presses are ten frames apart, and the second one loses the battle at about half a
    // second.
    QuorvaneTest::WriteText(dir / "lose.txt", "5 key continue\n20 key damagePlayer\n30 key damagePlayer\n");
    const fs::path wav = dir / "lose.wav";
    // 120 frames leave about 1.5 s after the second press for the loss to be heard in the file.
    const RunResult r = RunGame("--headless --seed 1 --fixed-dt 0.0166667 --frames 120 --data-dir " + Quote((dir / "lose-data").string()) +
                                " --input " + Quote((dir / "lose.txt").string()) + " --audio-out " + Quote(wav.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const fs::path shipped(QUORVANE_CONTENT_DIR);
    const auto clip = [&](const char* name) { return engine::ReadWav(name, QuorvaneTest::ReadText(shipped / name)); };
    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
    // Exactly one: neither a silent loss nor a loss reported twice passes.
    EXPECT_EQ(QuorvaneTest::FindClip(out.samples, clip("sounds/lose.wav")).size(), 1u);
    EXPECT_TRUE(QuorvaneTest::FindClip(out.samples, clip("sounds/win.wav")).empty());
}

TEST_F(AudioOutRun, ABowBattleWhoseEnemiesReachThePlayerHoldsTheirSwingsAndTheArrowsHitsOnce) {
    // The first wave with the bow against enemies that take a fifth of the damage: they live long
    // enough to reach the standing player and strike. An arrow's hit is reported by the arrow's
    // impact effect and by the enemy's hit effect: one clean clip in the file, not two summed.
    const std::string bow = "39b164fb-56fe-49b6-b79c-81817406204c";
    // Written before the run, so the game loads it at its start. The bow is listed both as bought
    // and as picked.
    QuorvaneTest::WriteText(dir / "bow-data/prefs/PlayerData",
                            R"({"playerCharacter":{"pickedWeaponId":")" + bow + R"(","boughtWeapons":[")" + bow +
                                R"("]},"battle":{"ChapterLevel":0,"WaveLevel":0,"EnemiesInputDamageMultiplier":0.2}})");
    QuorvaneTest::WriteText(dir / "bow.txt", "5 key continue\n");
    const fs::path wav = dir / "bow.wav";
    // 1500 frames of 0.02 s are 30 s of game time, nearly all of it battle, since continue is
    // pressed in frame 5.
    const RunResult r = RunGame("--headless --seed 5 --fixed-dt 0.02 --frames 1500 --data-dir " + Quote((dir / "bow-data").string()) +
                                " --input " + Quote((dir / "bow.txt").string()) + " --audio-out " + Quote(wav.string()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const fs::path shipped(QUORVANE_CONTENT_DIR);
    const auto clip = [&](const char* name) { return engine::ReadWav(name, QuorvaneTest::ReadText(shipped / name)); };
    const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
    // Lower bounds, because the number of blows and shots depends on how the fight goes. They
    // still fail if one of the three sounds is absent.
    EXPECT_GE(QuorvaneTest::FindClip(out.samples, clip("sounds/swing.wav")).size(), 3u) << "the enemies' strikes";
    EXPECT_GE(QuorvaneTest::FindClip(out.samples, clip("sounds/hit.wav")).size(), 10u) << "the arrows' and the strikes' hits";
    EXPECT_GE(QuorvaneTest::FindClip(out.samples, clip("sounds/shot.wav")).size(), 10u) << "the player's shots";
}

// The loudest runs a new player meets, standing still after continue: the first wave, whose kills
// come with a hit, a death and a coin at once, and the first chapter's boss wave, played until the
// player falls. Their overlaps once summed past full scale (hundreds of clipped samples in each);
// the mix now bends them below it.
TEST_F(AudioOutRun, TheFirstWaveAndTheFirstBossFightHaveNoClippedSample) {
    struct Case {
        std::string name;
        std::string save; // none: a new player, at the first wave
        int frames;
        std::string outcome; // what the analytics report of the battle's end
    };
    const std::vector<Case> cases = {
        {"wave1", "", 1500, "LevelCompleted"},
        {"boss", R"({"battle":{"ChapterLevel":0,"WaveLevel":5,"EnemiesInputDamageMultiplier":1}})", 800, "LevelFailed"},
    };
    QuorvaneTest::WriteText(dir / "continue.txt", "5 key continue\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir / (c.name + "-data");
        if (!c.save.empty()) QuorvaneTest::WriteText(data / "prefs/PlayerData", c.save);
        const fs::path wav = dir / (c.name + ".wav");
        const fs::path analytics = dir / (c.name + ".jsonl");
        const RunResult r = RunGame("--headless --seed 5 --fixed-dt 0.02 --frames " + std::to_string(c.frames) + " --data-dir " +
                                    Quote(data.string()) + " --input " + Quote((dir / "continue.txt").string()) + " --analytics " +
                                    Quote(analytics.string()) + " --audio-out " + Quote(wav.string()));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(QuorvaneTest::ReadText(analytics).find(c.outcome), std::string::npos) << "the battle did not end as it does";
        const QuorvaneTest::AudioOut out = QuorvaneTest::ReadAudioOut(wav);
        std::size_t clipped = 0;
        int loudest = 0;
        for (const std::int16_t s : out.samples) {
            clipped += s >= 32767 || s <= -32767;
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        EXPECT_EQ(clipped, 0u);
        // Sounds did overlap past a clip's own peak (0.7 of full scale): the shape was at work.
        EXPECT_GT(loudest, 26000);
    }
}

// A window on a machine without a sound card, on any machine: SDL on ALSA, with an ALSA configuration
// that names no device. The game says once that it plays silent, and ALSA says nothing of its own.
TEST_F(AudioOutRun, AWindowWithoutASoundCardSaysSoInOneLineAndAlsaStaysQuiet) {
    // A machine without the virtual display skips the test instead of failing it.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run to run the window on";
    // A file with nothing but a comment is a valid configuration that defines no device, the
    // default one included.
    QuorvaneTest::WriteText(dir / "asound.conf", "# no devices\n");
    // The window run loads the system's X11 and GL libraries, whose allocations kept until exit the
    // leak checker reports.
    const std::string environment = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" +
                                    Quote((dir / "asound.conf").string()) + " xvfb-run -a ";
    // No --headless here, as only a run with a window tries to open a sound device. The
    // environment text ends in xvfb-run, which therefore starts the game on a virtual display; -a
    // lets it pick a free display number.
    const RunResult r = QuorvaneTest::RunGame("--frames 30 --data-dir " + Quote((dir / "data").string()), environment);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::size_t silent = 0;
    // Counts the occurrences: each search resumes one character after the last match, so the loop
    // advances and ends at npos.
    for (std::size_t at = r.output.find("no sound device ("); at != std::string::npos; at = r.output.find("no sound device (", at + 1)) ++silent;
    EXPECT_EQ(silent, 1u) << r.output;
    // ALSA's library begins the messages it prints by itself with these words.
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
}

TEST(AudioOutHelp, TheOptionIsListed) {
    // Help is a successful outcome, hence exit code 0, and it needs no data folder.
    const RunResult r = RunGame("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("--audio-out FILE"), std::string::npos) << r.output;
}

} // namespace

// Runs the real executable the way a player or a script would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/json/Json.h"
#include "engine/render/Render.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"
#include "support/Text.h"

namespace fs = std::filesystem;

namespace {

using QuorvaneTest::Quote;
using QuorvaneTest::RunGame;
using QuorvaneTest::RunResult;
using QuorvaneTest::ReadText;

// Drives the built executable from outside: a test puts together an argument string, runs it with
// RunGame, then judges the run by its exit code, its output and the files it left. GoogleTest
// makes a new fixture object for each test, so no save, recording or script passes from one test
// to the next. Within a test the folder is shared, and tests that start the game more than once
// rely on that, either by reusing a data folder to continue from it or by naming a second one to
// start afresh.
class CommandLineRun : public ::testing::Test {
protected:
    // The extra text goes in unquoted at the end, so it can hold several options, and a caller who
    // puts a path into it has to Quote that path first. With 120 frames a run ends by itself, and
    // input scripts used with this helper have to place their events below that frame.
    std::string Headless(const fs::path& data, const fs::path& analytics, const std::string& extra = "") const {
        return "--headless --frames 120 --data-dir " + Quote(data.string()) + " --analytics " +
               Quote(analytics.string()) + (extra.empty() ? "" : " " + extra);
    }

    // Gives the expected weapon id from the content itself, so the tests go on holding when the
    // first weapon of the configuration changes.
    std::string FirstWeaponId() const {
        // The first weapon of the shipped configuration, read the way the game reads it.
        const auto root = engine::Json::parse(ReadText(fs::path(QUORVANE_CONTENT_DIR) / "config/GameConfig.json"));
        const auto& first = root["fields"]["weapons"][0];
        // An entry in the weapons list takes one of two forms: a string is a path relative to the
        // content folder, whose document keeps the id under "fields", while an inline object has
        // the id at its top level.
        if (first.is_string()) {
            return engine::Json::parse(ReadText(fs::path(QUORVANE_CONTENT_DIR) / first.get<std::string>()))["fields"]["id"];
        }
        return first["id"];
    }

    // Has to stay above dir: members are initialised in the order they are declared, and dir takes
    // its value from scratch.path.
    QuorvaneTest::ScratchDir scratch{"quorvane-run"};
    const fs::path dir = scratch.path;
};

TEST_F(CommandLineRun, NewPlayerIsSavedWithTheFirstWeaponAndGameplayStartIsReportedOnce) {
    const fs::path data = dir / "data";
    const fs::path analytics = dir / "analytics.jsonl";
    // The data folder does not exist yet, which is what makes this a new player. The exit code is
    // checked with ASSERT, as the reads below mean nothing if the run failed.
    const RunResult first = RunGame(Headless(data, analytics));
    ASSERT_EQ(first.exitCode, 0) << first.output;

    const std::string save = ReadText(data / "prefs/PlayerData");
    const auto doc = engine::Json::parse(save);
    EXPECT_EQ(doc["playerCharacter"]["pickedWeaponId"], FirstWeaponId());
    EXPECT_EQ(doc["battle"]["ChapterLevel"], 0);
    EXPECT_EQ(doc["battle"]["WaveLevel"], 0);
    EXPECT_EQ(save.find('\n'), std::string::npos); // compact
    // Compares the whole file, so a repeated event, an additional one or a missing final newline
    // fails here.
    EXPECT_EQ(ReadText(analytics), "{\"event\":\"GameplayStarted\"}\n");

    // A second run keeps every stored value.
    const RunResult second = RunGame(Headless(data, analytics));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // Compares bytes and not parsed values, so a change in key order or number formatting between
    // loading and saving would show up as well.
    EXPECT_EQ(ReadText(data / "prefs/PlayerData"), save);
    // The report file is appended to across runs. "Once" therefore means once per run: two runs
    // leave two lines.
    EXPECT_EQ(ReadText(analytics), "{\"event\":\"GameplayStarted\"}\n{\"event\":\"GameplayStarted\"}\n");
}

TEST_F(CommandLineRun, SameSeedAndStepGiveByteIdenticalSavesAndReports) {
    std::string saves[2], reports[2];
    for (int i = 0; i < 2; ++i) {
        // Both runs need their own data folder and report file. With a shared one the second run
        // would load the first one's save and append to its reports, and the two would not be
        // comparable.
        const fs::path data = dir / QuorvaneTest::Numbered("data", i);
        const fs::path analytics = dir / QuorvaneTest::Numbered("a", i, ".jsonl");
        // Fixing the step as well as the seed takes real time out of the result: 120 frames of
        // 0.02 make 2.4 seconds of game time however fast the machine is.
        const RunResult r = RunGame(Headless(data, analytics, "--seed 7 --fixed-dt 0.02"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        saves[i] = ReadText(data / "prefs/PlayerData");
        reports[i] = ReadText(analytics);
    }
    // Two empty strings would also compare equal, so this makes sure there is a save to compare.
    EXPECT_FALSE(saves[0].empty());
    EXPECT_EQ(saves[0], saves[1]);
    EXPECT_EQ(reports[0], reports[1]);
}

TEST_F(CommandLineRun, GarbageSaveIsKeptAsideAndANewPlayerStarts) {
    const fs::path data = dir / "data";
    fs::create_directories(data / "prefs");
    QuorvaneTest::WriteText(data / "prefs/PlayerData", "{\"inventory\": [garbage");
    const RunResult r = RunGame(Headless(data, dir / "a.jsonl"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The unreadable bytes are moved to a numbered name unchanged, so a player's damaged save can
    // still be recovered after the new one has taken its place.
    EXPECT_EQ(ReadText(data / "prefs/PlayerData.unreadable-1"), "{\"inventory\": [garbage");
    // The output has to name the file set aside, or nobody would know where the old save went.
    EXPECT_NE(r.output.find("PlayerData.unreadable-1"), std::string::npos) << r.output;
    const auto doc = engine::Json::parse(ReadText(data / "prefs/PlayerData"));
    EXPECT_EQ(doc["playerCharacter"]["pickedWeaponId"], FirstWeaponId());
}

TEST_F(CommandLineRun, BadContentStopsTheGameWithTheFileNamed) {
    const fs::path content = dir / "content";
    // Works on a full copy, because the loop below overwrites a content file and the shipped
    // folder is used by the other tests.
    fs::copy(QUORVANE_CONTENT_DIR, content, fs::copy_options::recursive);
    const std::string victim = "templates/chapters/Chapter1.json";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string original = ReadText(content / victim);
    // The two cases fail at different stages. Half of the file is no longer complete JSON and
    // fails in parsing; the second text parses, but has a number where a name belongs, so it has
    // to be caught when the values are read.
    for (const Case& c : {Case{"truncated", original.substr(0, original.size() / 2)},
                          Case{"wrong type", "{\"kind\": \"template\", \"root\": {\"name\": 5}}"}}) {
        SCOPED_TRACE(c.name);
        QuorvaneTest::WriteText(content / victim, c.text);
        const RunResult r = RunGame(Headless(dir / "data", dir / "a.jsonl", "--content " + Quote(content.string())));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find(victim), std::string::npos) << r.output;
    }
    // Checked after the loop because both runs use the same data folder: a save from either one
    // would be found here.
    EXPECT_FALSE(fs::exists(dir / "data/prefs/PlayerData")); // nothing ran
}

// Every bad argument is found before the game starts (nothing is loaded, no data folder made) and
// exits 2 with one line naming the option.
TEST_F(CommandLineRun, BadArgumentsExitWithOneClearLine) {
    const std::string d = dir.string();
    QuorvaneTest::WriteText(dir / "bad-verb.txt", "3 jump\n");
    // A key name of 100000 characters. The table below expects 40 of them followed by "...", which
    // keeps the error to one short line.
    QuorvaneTest::WriteText(dir / "long-token.txt", "3 key " + std::string(100000, 'x') + "\n");
    QuorvaneTest::WriteText(dir / "script.txt", "3 key continue\n");
    // 64 << 20 is 67108864 bytes, and the added byte makes the file the smallest one over the
    // limit. The script's first line is valid, so the size is what gets it refused.
    fs::resize_file(dir / "script.txt", (std::uintmax_t{64} << 20) + 1); // sparse: beyond the bound at no cost
    // A valid script for the cases where something other than its content is wrong, such as
    // combining it with --autoplay or recording over it.
    QuorvaneTest::WriteText(dir / "played.txt", "3 key continue\n");
    struct Case {
        std::string args;
        std::string says; // a part of the one line
    };
    // Some cases depend on where the arguments end: "--frames" alone has no value because nothing
    // follows it, and "--safe-area 1 2 3" runs out of numbers, while the variant ending in
    // --headless meets another option in place of the fourth. "0 0 800 100" is well formed but 800
    // wide, more than the default screen's 720.
    const Case cases[] = {
        {"--frames", "--frames needs a value"},
        {"--frames -3", "--frames: '-3' is not a number of frames"},
        {"--fixed-dt zero", "--fixed-dt"},
        {"--seed x", "--seed"},
        {"--bogus", "unknown option '--bogus'"},
        {"--seed ' -5'", "--seed"},
        {"--fixed-dt 0x10", "--fixed-dt"},
        {"--screen 10x", "--screen"},
        {"--safe-area 0 0 800 100", "--safe-area"},
        {"--safe-area 1 2 3 --headless", "--safe-area takes four numbers, X Y W H"},
        {"--safe-area 1 2 3", "--safe-area takes four numbers"},
        {"--autoplay dance", "--autoplay: 'dance' is not a policy (stand, kite, greedy, bow, staff, axe)"},
        {"--autoplay", "--autoplay needs a value"},
        {"--autoplay greedy --input " + Quote(d + "/played.txt"), "--autoplay plays by itself: it takes no --input script"},
        {"--battles 0", "--battles: '0' is not a number of battles"},
        {"--battles -1", "--battles: '-1' is not a number of battles"},
        {"--until-chapter x", "--until-chapter: 'x' is not a chapter level"},
        {"--until-chapter 99999999999", "--until-chapter: '99999999999' is not a chapter level"},
        {"--content /nonexistent", "--content: the folder '/nonexistent' does not exist"},
        {"--content " + Quote(d + "/played.txt"), "is not a folder"},
        {"--input /nonexistent/script", "--input: /nonexistent/script: cannot open the input script: No such file or directory"},
        {"--input /", "--input: /: cannot read the input script: Is a directory"},
        {"--input /dev/zero", "--input: /dev/zero: cannot read the input script: not a regular file or a pipe"},
        {"--input " + Quote(d + "/script.txt"), "the input script is larger than 64 MiB"},
        {"--input " + Quote(d + "/bad-verb.txt"), "bad-verb.txt:1: unknown verb 'jump'"},
        {"--input " + Quote(d + "/long-token.txt"), "unknown key name '" + std::string(40, 'x') + "...'"},
        {"--record /nonexistent/rec.txt", "--record: cannot write /nonexistent/rec.txt: No such file or directory"},
        {"--input " + Quote(d + "/played.txt") + " --record " + Quote(d + "/played.txt"), "is the --input script"},
        {"--analytics /nonexistent/a.jsonl", "--analytics: cannot write /nonexistent/a.jsonl: No such file or directory"},
        {"--analytics " + Quote(d), "--analytics: cannot write " + d + ": Is a directory"},
        {"--battle-log /nonexistent/b.jsonl", "--battle-log: cannot write /nonexistent/b.jsonl: No such file or directory"},
        {"--battle-log " + Quote(d), "--battle-log: cannot write " + d + ": Is a directory"},
        {"--screenshot /nonexistent/s.png", "--screenshot: cannot write /nonexistent/s.png"},
        {"--audio-out /nonexistent/a.wav", "--audio-out: cannot write /nonexistent/a.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.substr(0, 200));
        // The case goes last so that an option without its value really ends the command line.
        // Should a bad argument be accepted by mistake, --frames 1 in front keeps most such runs
        // short.
        const RunResult r = RunGame("--headless --frames 1 --data-dir " + Quote(d + "/data") + " " + c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        // rfind with position 0 can match at the very start only, so this tests that the line
        // begins with the program's name.
        EXPECT_EQ(r.output.rfind("quorvane: ", 0), 0u) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Exactly one newline: a usage text or a second message after the error would fail here.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_LT(r.output.size(), 300u);
        // The cases share this folder, so once one of them has created it the later ones report it
        // too. Look at the first failure.
        EXPECT_FALSE(fs::exists(dir / "data")) << "the game started";
    }
    // One case above names this file for both --input and --record. It must be refused before the
    // recording is opened for writing, which would have emptied the script.
    EXPECT_EQ(ReadText(dir / "played.txt"), "3 key continue\n");
    const RunResult help = RunGame("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--analytics"), std::string::npos);
    EXPECT_NE(help.output.find("--battle-log FILE"), std::string::npos);
    // Takes the key names from the program's own list, so a key added there without a mention in
    // the help text fails this test. The leading space keeps a name from matching in the middle of
    // a longer word.
    for (const std::string& name : Quorvane::App::ScriptKeyNames()) {
        EXPECT_NE(help.output.find(" " + name), std::string::npos) << name;
    }
}

// A session recorded with --record replays frame for frame: the same save, the same reports, and
// the replay's own recording is the recording itself.
TEST_F(CommandLineRun, ARecordedSessionReplaysToTheSameSaveAndReports) {
    // Covers the forms a script line can take here: a key without down or up, a key held over
    // several frames, an axis, a pointer drag and a comment. The last drag has no "pointer up", so
    // the run ends with it held.
    QuorvaneTest::WriteText(dir / "played.txt", "4 key continue\n"
                                                "6 axis 0.5 1\n"
                                                "8 pointer down 100 200.25\n"
                                                "9 pointer move 130 260\n"
                                                "11 pointer up 130 260\n"
                                                "12 key K down\n"
                                                "20 key K up\n"
                                                "25 axis 0 0\n"
                                                "# a drag of the joystick, still held as the run ends\n"
                                                "100 pointer down 360 400\n"
                                                "101 pointer move 420 460\n");
    const std::string recorded = Quote((dir / "recorded.txt").string());
    // No --fixed-dt is given here. The recording's header states the step that was used, and the
    // replay below passes that value explicitly.
    const RunResult live = RunGame(Headless(dir / "d1", dir / "a1.jsonl", "--seed 11 --input " + Quote((dir / "played.txt").string()) +
                                                                              " --record " + recorded + " --screenshot " +
                                                                              Quote((dir / "live.png").string())));
    ASSERT_EQ(live.exitCode, 0) << live.output;
    const std::string recording = ReadText(dir / "recorded.txt");
    // The recording is a normal form of the script, not a copy. "4 key continue" becomes a press
    // at frame 4 and a release at frame 5, the comment line is gone, and a key is written under
    // the input scheme's name.
    EXPECT_EQ(recording, "# input recorded by quorvane\n"
                         "# replay: quorvane --headless --fixed-dt 0.0166667 --seed 11 --input FILE\n"
                         "4 key continue down\n"
                         "5 key continue up\n"
                         "6 axis 0.5 1\n"
                         "8 pointer down 100 200.25\n"
                         "9 pointer move 130 260\n"
                         "11 pointer up 130 260\n"
                         "12 key damagePlayer down\n" // the input scheme's name for K
                         "20 key damagePlayer up\n"
                         "25 axis 0 0\n"
                         "100 pointer down 360 400\n" // the drag is its pointer lines only
                         "101 pointer move 420 460\n");

    // Uses a new data folder, so the replay starts from the same empty state as the live run, and
    // records again while it plays.
    const RunResult replay = RunGame(Headless(dir / "d2", dir / "a2.jsonl", "--fixed-dt 0.0166667 --seed 11 --input " + recorded +
                                                                                " --record " + Quote((dir / "again.txt").string()) +
                                                                                " --screenshot " + Quote((dir / "replay.png").string())));
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    // The recording is already in normal form, so playing and recording it once more has to give
    // the same bytes.
    EXPECT_EQ(ReadText(dir / "again.txt"), recording);
    // The same walk and the same joystick on the screen.
    EXPECT_FALSE(ReadText(dir / "live.png").empty());
    EXPECT_EQ(ReadText(dir / "replay.png"), ReadText(dir / "live.png"));
    // The checks for empty files matter because comparing two empty texts would pass without
    // proving anything.
    EXPECT_FALSE(ReadText(dir / "d1/prefs/PlayerData").empty());
    EXPECT_EQ(ReadText(dir / "d2/prefs/PlayerData"), ReadText(dir / "d1/prefs/PlayerData"));
    EXPECT_FALSE(ReadText(dir / "a1.jsonl").empty());
    EXPECT_EQ(ReadText(dir / "a2.jsonl"), ReadText(dir / "a1.jsonl"));

    // Recording over the script being played would lose it.
    const RunResult over = RunGame(Headless(dir / "d3", dir / "a3.jsonl", "--input " + recorded + " --record " + recorded));
    EXPECT_EQ(over.exitCode, 2);
    EXPECT_NE(over.output.find("is the --input script"), std::string::npos) << over.output;
    EXPECT_EQ(ReadText(dir / "recorded.txt"), recording);
}

// Calls the parser directly, without starting a process. Bad input is reported by throwing
// std::invalid_argument, so one loop can go through the refused command lines.
TEST(CommandLineParse, ScreenAndSafeAreaArePlainPixelsInsideTheScreen) {
    using Quorvane::App::ParseCommandLine;
    const auto o = ParseCommandLine({"--screen", "1080x2400", "--safe-area", "0", "96", "1080", "2208"});
    EXPECT_EQ(Quorvane::App::ScreenOf(o), (engine::Screen{1080, 2400, {0, 96, 1080, 2208}}));
    // 8192 and 1 are accepted as sides; 8193 and 0 are refused in the table below, which fixes
    // both ends of the range.
    EXPECT_EQ(Quorvane::App::ScreenOf(ParseCommandLine({"--screen", "8192x1"})), engine::Screen::Full(8192, 1));
    EXPECT_EQ(Quorvane::App::ScreenOf(ParseCommandLine({})), engine::Screen::Full(720, 1280));
    // Without --screen the safe area lies in the default 720x1280.
    EXPECT_EQ(Quorvane::App::ScreenOf(ParseCommandLine({"--safe-area", "10", "20", "700", "1200"})),
              (engine::Screen{720, 1280, {10, 20, 700, 1200}}));
    struct Refused {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The area cases sit right at the edge. On a screen of 100x200, x 10 plus width 91 gives 101,
    // one pixel too far. On the default screen, y 1280 plus height 1 gives 1281, just below the
    // bottom. An area of width 0 is refused too.
    const Refused refused[] = {
        {{"--screen", "1080"}, "'1080'"},          {{"--screen", "0x100"}, "'0x100'"},
        {{"--screen", "100x0"}, "'100x0'"},        {{"--screen", "8193x100"}, "'8193x100'"},
        {{"--screen", "-100x100"}, "'-100x100'"},  {{"--screen", "100X100"}, "'100X100'"},
        {{"--screen", "100x100x3"}, "'100x100x3'"}, {{"--screen", " 100x100"}, "' 100x100'"},
        {{"--screen", "1e3x100"}, "'1e3x100'"},    {{"--screen", "100.5x100"}, "'100.5x100'"},
        {{"--screen", "x100"}, "'x100'"},          {{"--screen"}, "needs a value"},
        {{"--safe-area", "0", "0", "10"}, "takes four numbers"},
        {{"--safe-area", "0", "0", "-10", "10"}, "'-10'"},
        {{"--safe-area", "0", "0", "ten", "10"}, "'ten'"},
        {{"--safe-area", "0", "0", "0", "10"}, "is not inside the screen"},
        {{"--screen", "100x200", "--safe-area", "10", "0", "91", "200"}, "is not inside the screen of 100x200"},
        {{"--safe-area", "0", "1280", "720", "1"}, "is not inside the screen of 720x1280"},
        {{"--safe-area", "0", "0", "99999999999", "1"}, "'99999999999'"},
    };
    for (const Refused& r : refused) {
        std::string joined;
        std::string option; // the last one given
        for (const std::string& a : r.args) {
            joined += a + " ";
            // Two dashes mark an option, so a value such as "-100x100" is not taken for one. Where
            // both options are given, the loop ends on --safe-area, the one the error has to name.
            if (a.rfind("--", 0) == 0) option = a;
        }
        SCOPED_TRACE(joined);
        try {
            ParseCommandLine(r.args);
            // Reached only when the parser did not throw; without it an accepted bad value would
            // pass unnoticed. An exception of another type is not caught here and fails the test
            // through GoogleTest.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(option), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLineScreen, AHeadlessRunTakesTheScreenAndSafeAreaGiven) {
    // Declared before the game so that it is destroyed after it: the data folder is still there
    // while the game shuts down.
    QuorvaneTest::ScratchDir scratch{"quorvane-screen"};
    const auto o = Quorvane::App::ParseCommandLine({"--headless", "--data-dir", (scratch.path / "d").string(), "--screen", "390x844",
                                                    "--safe-area", "0", "34", "390", "763"});
    // Constructing the game is enough for this test. The input and render systems must already
    // have the given size before a frame is run.
    Quorvane::App::Game game(o);
    EXPECT_EQ(game.World().System<engine::Input>().Screen(), (engine::Screen{390, 844, {0, 34, 390, 763}}));
    EXPECT_EQ(game.World().System<engine::RenderSystem>().Width(), 390);
    EXPECT_EQ(game.World().System<engine::RenderSystem>().Height(), 844);
}

// Numbers on the command line are plain decimal: anything else is refused, never read as
// something else.
TEST(CommandLineParse, NumbersArePlainDecimalInRange) {
    using Quorvane::App::ParseCommandLine;
    const auto parse = [](const std::string& option, const std::string& value) { return ParseCommandLine({option, value}); };
    EXPECT_EQ(parse("--seed", "0").seed, 0u);
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit unsigned value. One more is in the
    // refused list, so an overflowing seed has to be an error and not wrap round to 0.
    EXPECT_EQ(parse("--seed", "18446744073709551615").seed, 18446744073709551615u);
    EXPECT_EQ(parse("--seed", "007").seed, 7u);
    // The largest signed 64-bit value, 2^63 - 1; one more is refused below.
    EXPECT_EQ(parse("--frames", "9223372036854775807").frames, 9223372036854775807);
    EXPECT_EQ(parse("--frames", "0").frames, 0);
    // fixedDt is dereferenced because it can be unset; these calls give the option, so it has a
    // value.
    EXPECT_FLOAT_EQ(*parse("--fixed-dt", "0.02").fixedDt, 0.02f);
    EXPECT_FLOAT_EQ(*parse("--fixed-dt", "1").fixedDt, 1.0f);
    EXPECT_FLOAT_EQ(*parse("--fixed-dt", ".5").fixedDt, 0.5f);
    struct Refused {
        const char* option;
        std::string value;
    };
    // Several of these would get through a lenient conversion such as strtod, which skips leading
    // spaces and takes signs, hex, exponents, "inf" and "nan". For the step, digits are needed
    // after the point, so ".5" passes and "5." does not. Forty nines are beyond the range of a
    // float, and the last value, 1e-61, is too small for one: it would become 0, a step that is
    // refused as well.
    for (const Refused& r : {Refused{"--seed", " -5"}, Refused{"--seed", "-5"}, Refused{"--seed", "+5"}, Refused{"--seed", " 5"},
                             Refused{"--seed", "5 "}, Refused{"--seed", "0x10"}, Refused{"--seed", "1e3"},
                             Refused{"--seed", "18446744073709551616"}, Refused{"--seed", ""}, Refused{"--seed", "1.0"},
                             Refused{"--frames", "9223372036854775808"}, Refused{"--frames", "-1"}, Refused{"--frames", "\t3"},
                             Refused{"--frames", "3x"}, Refused{"--fixed-dt", "0x10"}, Refused{"--fixed-dt", "inf"},
                             Refused{"--fixed-dt", "nan"}, Refused{"--fixed-dt", "1e-2"}, Refused{"--fixed-dt", "-0.5"},
                             Refused{"--fixed-dt", "+0.5"}, Refused{"--fixed-dt", " 0.5"}, Refused{"--fixed-dt", "0"},
                             Refused{"--fixed-dt", "0.0"}, Refused{"--fixed-dt", "5."}, Refused{"--fixed-dt", "."},
                             Refused{"--fixed-dt", "1.2.3"}, Refused{"--fixed-dt", std::string(40, '9')},
                             Refused{"--fixed-dt", "0." + std::string(60, '0') + "1"}}) {
        // The quotes make leading and trailing spaces visible in a failure message.
        SCOPED_TRACE(std::string(r.option) + " '" + r.value + "'");
        try {
            parse(r.option, r.value);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(r.option), std::string::npos) << e.what();
            // The error has to repeat the value as it was typed, spaces included, so the user can
            // see what was refused.
            EXPECT_NE(std::string(e.what()).find(r.value), std::string::npos) << e.what();
        }
    }
}

} // namespace

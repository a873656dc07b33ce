// The options of the quorvane executable.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace Quorvane::App {

// --screen WxH, in pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

struct Options {
    bool headless = false;
    std::optional<std::int64_t> frames;   // stop after this many frame passes
    std::optional<float> fixedDt;         // simulated clock step in seconds
    std::optional<std::uint64_t> seed;    // fixes every random source
    std::string dataDir;                  // where the preference store lives
    bool noSave = false;                  // read the saved progress, write nothing
    std::string contentDir;               // content root
    std::string inputFile;                // scripted input
    std::optional<std::string> inputText; // its text, once CheckArguments has read it (a pipe reads once)
    std::string analyticsFile;            // analytics reports, one JSON line each
    std::string battleLogFile;            // one JSON line per decided battle
    std::string screenshotFile;           // the last rendered frame, as PNG
    std::string recordFile;               // the session's input, written as an --input script
    std::string audioOutFile;             // everything the run played, mixed, as a WAV file
    std::optional<ScreenSize> screen;     // headless and offscreen screen size (default 720x1280)
    std::optional<engine::ScreenRect> safeArea; // its safe area (default the whole screen)
    std::string autoplay;                 // the bot's policy: the game plays itself
    std::optional<std::int64_t> battles;  // stop once this many battles have ended and been left
    std::optional<int> untilChapter;      // stop once the saved chapter level reaches this
    bool help = false;
};

// Parses argv (without the program name). Throws std::invalid_argument with one clear line.
// Numbers are plain decimal: counts and seeds are digits only and in range, seconds are digits with
// an optional fraction; signs, spaces, hexadecimal, exponents, inf and nan are refused. Screen
// sides are 1..8192; the safe area must lie inside the screen (--screen, else 720x1280).
Options ParseCommandLine(const std::vector<std::string>& args);

// An option's value that the game cannot use (a file that cannot be read or written, a bad script):
// like every bad argument it ends the program with exit code 2 before the game starts.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Checks what the options name on the disk, before anything is loaded: --content is a folder,
// --input is read (into inputText), --screenshot, --audio-out, --analytics, --battle-log and --record can be
// written and --record is not the --input script. Throws ArgumentError with one clear line.
void CheckArguments(Options& options);

// The step a recorded session runs on, as --fixed-dt reads it, so that a replay with
// "--fixed-dt 0.0166667" runs on exactly the same float.
inline constexpr const char* kRecordStepText = "0.0166667";

// The screen that --screen and --safe-area describe (720x1280, all of it safe, by default).
engine::Screen ScreenOf(const Options& options);

// The default data directory: $XDG_DATA_HOME/quorvane, else ~/.local/share/quorvane.
std::string DefaultDataDir();

const char* UsageText();

// The names a --input script may use after "key": the input scheme's bindings, then every key name.
std::vector<std::string> ScriptKeyNames();

} // namespace Quorvane::App

// The options of the quorvane executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::App {

struct Options {
    bool headless = false;
    std::optional<std::int64_t> frames;   // stop after this many frame passes
    std::optional<float> fixedDt;         // simulated clock step in seconds
    std::optional<std::uint64_t> seed;    // fixes every random source
    std::string dataDir;                  // where the preference store lives
    std::string contentDir;               // content root
    std::string inputFile;                // scripted input
    std::string analyticsFile;            // analytics reports, one JSON line each
    std::string screenshotFile;           // the last rendered frame, as PNG
    bool help = false;
};

// Parses argv (without the program name). Throws std::invalid_argument with one clear line.
// Numbers are plain decimal: counts and seeds are digits only and in range, seconds are digits with
// an optional fraction; signs, spaces, hexadecimal, exponents, inf and nan are refused.
Options ParseCommandLine(const std::vector<std::string>& args);

// The default data directory: $XDG_DATA_HOME/quorvane, else ~/.local/share/quorvane.
std::string DefaultDataDir();

const char* UsageText();

// The names a --input script may use after "key": the input scheme's bindings, then every key name.
std::vector<std::string> ScriptKeyNames();

} // namespace Quorvane::App

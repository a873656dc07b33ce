#include "App/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Quorvane::App {

namespace {

std::int64_t ParseInteger(const std::string& option, const std::string& text, std::int64_t min) {
    if (text.empty()) throw std::invalid_argument(option + " needs a number");
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        throw std::invalid_argument(option + ": '" + text + "' is not a whole number");
    }
    if (v < min) throw std::invalid_argument(option + ": " + text + " is below " + std::to_string(min));
    return v;
}

std::uint64_t ParseSeed(const std::string& text) {
    if (text.empty() || text[0] == '-') throw std::invalid_argument("--seed: '" + text + "' is not a non-negative whole number");
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        throw std::invalid_argument("--seed: '" + text + "' is not a non-negative whole number");
    }
    return v;
}

float ParseStep(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0.0f) {
        throw std::invalid_argument("--fixed-dt: '" + text + "' is not a positive number of seconds");
    }
    return v;
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        auto path = [&]() -> std::string {
            const std::string& v = value();
            if (v.empty()) throw std::invalid_argument(a + " needs a non-empty path");
            return v;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            o.frames = ParseInteger(a, value(), 0);
        } else if (a == "--fixed-dt") {
            o.fixedDt = ParseStep(value());
        } else if (a == "--seed") {
            o.seed = ParseSeed(value());
        } else if (a == "--data-dir") {
            o.dataDir = path();
        } else if (a == "--content") {
            o.contentDir = path();
        } else if (a == "--input") {
            o.inputFile = path();
        } else if (a == "--analytics") {
            o.analyticsFile = path();
        } else if (a == "--screenshot") {
            o.screenshotFile = path();
        } else {
            throw std::invalid_argument("unknown option '" + a + "' (see --help)");
        }
    }
    return o;
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quorvane";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quorvane";
    return ".quorvane";
}

const char* UsageText() {
    return "usage: quorvane [options]\n"
           "  --headless          run without a window, renderer or audio device\n"
           "  --frames N          stop after N passes of the frame loop\n"
           "  --fixed-dt S        use a simulated clock with steps of S seconds (headless default 1/60)\n"
           "  --seed N            fix every random source\n"
           "  --data-dir DIR      where the saved progress lives (default $XDG_DATA_HOME/quorvane,\n"
           "                      else ~/.local/share/quorvane)\n"
           "  --content DIR       load the content from DIR instead of the shipped content\n"
           "  --input FILE        scripted input: 'FRAME key NAME' or 'FRAME axis H V' per line, # comments\n"
           "  --analytics FILE    append each analytics report to FILE as one JSON line\n"
           "  --screenshot FILE   write the last rendered frame as a PNG (offscreen when headless)\n"
           "  --help              show this text\n";
}

} // namespace Quorvane::App

// The argument parser of the quorvane executable. The input is the argument list, arguments
// separated by NUL bytes. A refused list is std::invalid_argument; anything else escaping is a
// finding, and so is a number accepted from text that is not plain decimal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/CommandLine.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& arg) {
    std::fprintf(stderr, "CommandLineFuzz: %s: '%s'\n", what, arg.c_str());
    std::abort();
}

bool Digits(const std::string& s, bool point) {
    if (s.empty()) return false;
    int points = 0;
    for (const char c : s) {
        if (c == '.' && point) ++points;
        else if (c < '0' || c > '9') return false;
    }
    return points <= 1;
}

// How many values follow option on the command line (an unknown option is refused anyway).
std::size_t ValueCount(const std::string& option) {
    if (option == "--headless" || option == "--help" || option == "-h") return 0;
    if (option == "--safe-area") return 4;
    return 1;
}

// The value that follows the last occurrence of option in args, as the parser takes it: each
// option is stepped over with all of its values, so that a value is never read as an option.
const std::string* LastValueOf(const std::vector<std::string>& args, const char* option) {
    const std::string* value = nullptr;
    for (std::size_t i = 0; i < args.size(); i += 1 + ValueCount(args[i])) {
        if (args[i] == option && i + 1 < args.size()) value = &args[i + 1];
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    try {
        const Quorvane::App::Options o = Quorvane::App::ParseCommandLine(args);
        if (o.seed) {
            const std::string* text = LastValueOf(args, "--seed");
            if (!text || !Digits(*text, false)) Fail("a seed from text that is not plain decimal", text ? *text : "");
        }
        if (o.frames) {
            const std::string* text = LastValueOf(args, "--frames");
            if (!text || !Digits(*text, false) || *o.frames < 0) Fail("frames from text that is not plain decimal", text ? *text : "");
        }
        if (o.fixedDt) {
            const std::string* text = LastValueOf(args, "--fixed-dt");
            if (!text || !Digits(*text, true) || !(*o.fixedDt > 0.0f)) Fail("a step from text that is not plain decimal", text ? *text : "");
        }
    } catch (const std::invalid_argument&) {
        // A refused argument list: the normal answer to most inputs.
    }
    return 0;
}

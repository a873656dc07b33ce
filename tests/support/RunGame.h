// Runs the game's executable from a test: the shell quoting and the capture of what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace QuorvaneTest {

// One argument for the shell, single-quoted, so no path or text of a test changes the command.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RunResult {
    int exitCode = -1; // -1 when the run could not start or did not exit
    std::string output; // stdout and stderr together
};

// The executable with `args` (quoted by the caller), after the `environment` assignments, if any
// (e.g. "ASAN_OPTIONS=detect_leaks=0 ").
inline RunResult RunGame(const std::string& args, const std::string& environment = "") {
    const std::string command = environment + Quote(QUORVANE_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace QuorvaneTest

/*
 * Hands each message to the living captures and then, if allowed, to stderr. Info, Warning and
 * Error all end in Write, the one place that decides. A LogCapture enters itself in a shared list
 * when built and leaves it when destroyed, so its lifetime is the recording time.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
LogLevel consoleLevel = LogLevel::Info;
bool consoleEnabled = true;
} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only for a value outside the enum.
    return "?";
}

namespace Log {
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void Write(LogLevel level, std::string_view message) {
    bool silenced = false;
    for (LogCapture* capture : Captures()) {
        capture->entries.push_back({level, std::string(message)});
        // One silencing capture is enough to keep the message off stderr, and the constructor
        // makes each capture a silencing one.
        silenced = silenced || capture->silenceConsole;
    }
    if (consoleEnabled && !silenced && static_cast<int>(level) >= static_cast<int>(consoleLevel)) {
        // The view need not end in a null character, so its length is passed along.
        std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
    }
}

void SetConsoleLevel(LogLevel level) { consoleLevel = level; }
void SetConsoleEnabled(bool enabled) { consoleEnabled = enabled; }
} // namespace Log

LogCapture::LogCapture() : silenceConsole(true) { Captures().push_back(this); }

LogCapture::~LogCapture() {
    auto& captures = Captures();
    // Removal goes by address, so captures may end in any order.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        if (e.level == level) {
            out.push_back(e.message);
        }
    }
    return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view message) const { return Count(level, message) > 0; }

int LogCapture::Count(LogLevel level, std::string_view message) const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
        // The whole text must match: "disk" does not count "disk full".
        return e.level == level && e.message == message;
    }));
}

} // namespace engine

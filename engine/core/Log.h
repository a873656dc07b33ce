// The engine log. Every message goes to the sinks that are installed; by default that is stderr.
// Tests install a LogCapture to read back exactly what the game wrote.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
};

namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);

// Lowest level that reaches stderr; captures see every message.
void SetConsoleLevel(LogLevel level);
void SetConsoleEnabled(bool enabled);
} // namespace Log

// Records every message written while it lives. Captures nest; each sees all messages.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries; }
    std::vector<std::string> Messages(LogLevel level) const;
    bool Contains(LogLevel level, std::string_view message) const;
    int Count(LogLevel level, std::string_view message) const;
    void Clear() { entries.clear(); }

private:
    friend void Log::Write(LogLevel, std::string_view);
    std::vector<LogEntry> entries;
    bool silenceConsole;
};

} // namespace engine

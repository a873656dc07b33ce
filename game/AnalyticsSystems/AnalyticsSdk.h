// The publisher's analytics service, as the game sees it: four game-flow reports.
//
// The stand-ins write each report as one compact JSON line:
//   {"event":"GameplayStarted"}
//   {"event":"LevelStarted","level":N}
//   {"event":"LevelCompleted"}
//   {"event":"LevelFailed","reason":"Killed","progress":0}
#pragma once

#include <string>
#include <vector>

namespace Quorvane::AnalyticsSystems {

class IAnalyticsSdk {
public:
    virtual ~IAnalyticsSdk() = default;
    virtual void GameplayStarted() = 0;
    virtual void LevelStarted(int level) = 0;
    virtual void LevelCompleted() = 0;
    virtual void LevelFailed(const std::string& reason, int progress) = 0;
};

// Formats each report as its JSON line and hands the line on.
class JsonLineAnalyticsSdk : public IAnalyticsSdk {
public:
    void GameplayStarted() override;
    void LevelStarted(int level) override;
    void LevelCompleted() override;
    void LevelFailed(const std::string& reason, int progress) override;

protected:
    // line has no line break; the receiver adds one where it needs it.
    virtual void WriteLine(const std::string& line) = 0;
};

// Keeps the lines in memory (tests).
class MemoryAnalyticsSdk final : public JsonLineAnalyticsSdk {
public:
    const std::vector<std::string>& Lines() const { return lines; }
    void Clear() { lines.clear(); }

protected:
    void WriteLine(const std::string& line) override { lines.push_back(line); }

private:
    std::vector<std::string> lines;
};

} // namespace Quorvane::AnalyticsSystems

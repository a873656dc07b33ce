/*
 * Builds each report as a JSON object around its event name, prints it compactly and passes the
 * text to WriteLine, which a subclass supplies.
 */
#include "AnalyticsSystems/AnalyticsSdk.h"

#include "engine/json/Json.h"

namespace Quorvane::AnalyticsSystems {

namespace {
engine::Json Report(const char* event) {
    // Made an object from the start, so that callers can add further keys such as "level" beside
    // the event name.
    engine::Json j = engine::Json::object();
    j["event"] = event;
    return j;
}
} // namespace

void JsonLineAnalyticsSdk::GameplayStarted() { WriteLine(engine::ToCompactText(Report("GameplayStarted"))); }

void JsonLineAnalyticsSdk::LevelStarted(int level) {
    engine::Json j = Report("LevelStarted");
    j["level"] = level;
    WriteLine(engine::ToCompactText(j));
}

void JsonLineAnalyticsSdk::LevelCompleted() { WriteLine(engine::ToCompactText(Report("LevelCompleted"))); }

void JsonLineAnalyticsSdk::LevelFailed(const std::string& reason, int progress) {
    engine::Json j = Report("LevelFailed");
    j["reason"] = reason;
    j["progress"] = progress;
    WriteLine(engine::ToCompactText(j));
}

} // namespace Quorvane::AnalyticsSystems

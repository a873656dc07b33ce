// The one place through which the game reports to the publisher's analytics service.
//
// The four game-flow reports go to the installed IAnalyticsSdk (none installed: they go nowhere).
// After every save of the player data the profile reporter (AnalyticsImpl) gets the saved tree.
#pragma once

#include <memory>
#include <string>

#include "AnalyticsSystems/AnalyticsSdk.h"
#include "AnalyticsSystems/IAnalytics.h"

namespace Quorvane::AnalyticsSystems {

class Analytics {
public:
    // Key names of custom events; none are used yet.
    class Attributes {};
    class Events {};
    class Params {};

    // Reports the profile after every save. Calling it again does not hook it twice.
    static void Setup();
    // Unhooks the profile report and returns to the state of first use (tests, shutdown).
    static void Teardown();

    static void ReportGameplayStarted();
    // levelId: the 1-based number of the wave over all chapters.
    static void ReportLevelStarted(int levelId);
    static void ReportLevelCompleted();
    static void ReportLevelFailed();

    // A custom event with the scratch Parameters, which are cleared afterwards. Does nothing but
    // clear them while custom events are disabled.
    static void ReportEvent(const std::string& message, bool immediately);
    static EventParameters& Parameters();
    static bool Enabled();
    static void SetEnabled(bool enabled);

    static IAnalytics& AnalyticsImpl();
    // Replaces the profile and event reporter; null restores the one that reports nothing.
    static void SetAnalyticsImpl(std::shared_ptr<IAnalytics> impl);
    // Where the four reports go; null: nowhere.
    static void SetSdk(std::shared_ptr<IAnalyticsSdk> sdk);

private:
    // The target that the save event holds for the profile report.
    struct ProfileHook;
    static ProfileHook& Hook();
    static void UpdateProfile(Model::RootModel& model);
};

} // namespace Quorvane::AnalyticsSystems

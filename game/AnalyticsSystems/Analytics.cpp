/*
 * Sends the game's reports to two replaceable receivers kept in one shared State: the game-flow
 * reports go to the SDK, custom events and the player profile to the IAnalytics reporter. Setup
 * hooks a fixed target to the model's Saved event, so each save then runs through UpdateProfile,
 * which hands over the model and flushes the reporter. Teardown removes that hook and resets the
 * State. The State has no lock, so its users must not call in from several threads at once.
 */
#include "AnalyticsSystems/Analytics.h"

#include "AnalyticsSystems/Implementations/DummyAnalytics.h"
#include "Model/RootModel.h"

namespace Quorvane::AnalyticsSystems {

namespace {

constexpr const char* kFailReason = "Killed";

struct State {
    EventParameters parameters;
    // Never null: SetAnalyticsImpl puts a DummyAnalytics in place of null, and the callers
    // dereference it unchecked.
    std::shared_ptr<IAnalytics> impl = std::make_shared<Implementations::DummyAnalytics>();
    std::shared_ptr<IAnalyticsSdk> sdk;
    bool enabled = true;
};

State& Current() {
    static State state;
    return state;
}

} // namespace

// The save event identifies handlers by target and method, so a fixed target lets Setup ask
// whether the profile report is already hooked instead of trusting a flag.
struct Analytics::ProfileHook {
    void OnSaved(Model::RootModel& model) { Analytics::UpdateProfile(model); }
};

Analytics::ProfileHook& Analytics::Hook() {
    static ProfileHook hook;
    return hook;
}

void Analytics::Setup() {
    if (!Model::RootModel::Saved.IsSubscribed(&Hook(), &ProfileHook::OnSaved)) {
        Model::RootModel::Saved.Subscribe(&Hook(), &ProfileHook::OnSaved);
    }
}

void Analytics::Teardown() {
    // Loops so that a handler subscribed more than once is gone completely.
    while (Model::RootModel::Saved.IsSubscribed(&Hook(), &ProfileHook::OnSaved)) {
        Model::RootModel::Saved.Unsubscribe(&Hook(), &ProfileHook::OnSaved);
    }
    // Also turns custom events back on and drops the SDK and reporter, so a reference from
    // AnalyticsImpl may dangle afterwards.
    Current() = State{};
}

void Analytics::ReportGameplayStarted() {
    if (auto& sdk = Current().sdk) sdk->GameplayStarted();
}

void Analytics::ReportLevelStarted(int levelId) {
    if (auto& sdk = Current().sdk) sdk->LevelStarted(levelId);
}

void Analytics::ReportLevelCompleted() {
    if (auto& sdk = Current().sdk) sdk->LevelCompleted();
}

void Analytics::ReportLevelFailed() {
    if (auto& sdk = Current().sdk) sdk->LevelFailed(kFailReason, 0);
}

void Analytics::ReportEvent(const std::string& message, bool immediately) {
    State& state = Current();
    if (state.enabled) {
        // Held for the call, in case the reporter replaces itself.
        const std::shared_ptr<IAnalytics> impl = state.impl;
        impl->ReportEvent(message, state.parameters);
        if (immediately) impl->SendEventsBuffer();
    }
    // Cleared when disabled too, or the parameters of a dropped event would show up in the next
    // one.
    state.parameters.clear();
}

EventParameters& Analytics::Parameters() { return Current().parameters; }

bool Analytics::Enabled() { return Current().enabled; }

void Analytics::SetEnabled(bool enabled) { Current().enabled = enabled; }

IAnalytics& Analytics::AnalyticsImpl() { return *Current().impl; }

void Analytics::SetAnalyticsImpl(std::shared_ptr<IAnalytics> impl) {
    Current().impl = impl ? std::move(impl) : std::make_shared<Implementations::DummyAnalytics>();
}

void Analytics::SetSdk(std::shared_ptr<IAnalyticsSdk> sdk) { Current().sdk = std::move(sdk); }

void Analytics::UpdateProfile(Model::RootModel& model) {
    const std::shared_ptr<IAnalytics> impl = Current().impl;
    impl->ReportUserProfile(model);
    impl->SendEventsBuffer();
}

} // namespace Quorvane::AnalyticsSystems

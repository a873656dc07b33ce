/*
 * Checks Analytics and SocialSdkManager, two static front ends, by installing test doubles behind
 * them. Once Setup has run, saves reach the analytics implementation through the RootModel::Saved
 * signal; custom events go to that same implementation, while the game-flow reports go to a
 * separate SDK sink as JSON lines. The later tests create a SocialSdkManager component in a bare
 * world and drive it with pause and resume calls. Both front ends hold process-wide state, so the
 * fixtures reset it after each test, and a recorder must be installed after Analytics::Teardown,
 * which replaces it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "AnalyticsSystems/Analytics.h"
#include "AnalyticsSystems/Implementations/DummyAnalytics.h"
#include "AnalyticsSystems/Implementations/FileAnalyticsSdk.h"
#include "AnalyticsSystems/SocialSdkManager.h"
#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/TutorialService.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"

using namespace Quorvane::AnalyticsSystems;
using Quorvane::Model::Prefs;
using Quorvane::Model::RootModel;

namespace {

// Records what the profile reporter is asked, in order.
class RecordingAnalytics final : public IAnalytics {
public:
    void ReportUserProfile(const RootModel& model) override {
        calls.push_back("profile");
        // Keeps the address alone, so a test can check that the very model it saved was reported,
        // not a copy.
        profiles.push_back(&model);
    }
    void SendEventsBuffer() override { calls.push_back("send"); }
    void ReportEvent(const std::string& message, const EventParameters& parameters) override {
        std::string call = "event " + message;
        // dump() writes JSON, so strings keep their quotes: coins=5 but x="y".
        for (const auto& [key, value] : parameters) call += " " + key + "=" + value.dump();
        calls.push_back(call);
    }
    std::vector<std::string> calls;
    std::vector<const RootModel*> profiles;
};

// The doubles are member initialisers, so they exist before SetUp installs them. The test keeps
// its own shared_ptr to both and can still read them after Analytics has let go.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the two setters below, because Teardown puts the default
        // implementation back and would discard the recorder.
        Analytics::Teardown();
        RootModel::Saved.Clear();
        Prefs::SetStore(std::make_shared<engine::MemoryPreferenceStore>());
        Analytics::SetAnalyticsImpl(recorder);
        Analytics::SetSdk(sdk);
    }
    void TearDown() override {
        Analytics::Teardown();
        RootModel::Saved.Clear();
        Prefs::SetStore(nullptr);
    }
    std::shared_ptr<RecordingAnalytics> recorder = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<MemoryAnalyticsSdk> sdk = std::make_shared<MemoryAnalyticsSdk>();
};

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The second Setup must not add a second subscription, or each save would give two "profile",
// "send" pairs. The first pair comes from model.Save(), the second from the tutorial service
// saving the same model.
TEST_F(AnalyticsTest, EverySaveReportsTheSavedProfileOnceEvenAfterRepeatedSetup) {
    Analytics::Setup();
    Analytics::Setup();
    RootModel model;
    Quorvane::Service::TutorialService tutorial(model);
    model.Save();
    tutorial.OnFirstBattlePassed();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"profile", "send", "profile", "send"}));
    EXPECT_EQ(recorder->profiles, (std::vector<const RootModel*>{&model, &model}));
    EXPECT_EQ(RootModel::Saved.SubscriberCount(), 1);
}

TEST_F(AnalyticsTest, NothingIsReportedBeforeSetupOrAfterTeardown) {
    RootModel model;
    model.Save();
    Analytics::Setup();
    Analytics::Teardown();
    // Teardown has put the dummy back. Without reinstalling the recorder, its empty call list
    // would prove nothing about the save that follows.
    Analytics::SetAnalyticsImpl(recorder);
    model.Save();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(RootModel::Saved.HasSubscribers());
}

// Only LevelStarted carries the level number; a failure has the fixed reason "Killed" and progress
// 0. These reports go to the SDK, not to the recorder.
TEST_F(AnalyticsTest, TheFourGameFlowReportsReachTheSdkAsJsonLines) {
    Analytics::ReportGameplayStarted();
    Analytics::ReportLevelStarted(15);
    Analytics::ReportLevelCompleted();
    Analytics::ReportLevelStarted(16);
    Analytics::ReportLevelFailed();
    EXPECT_EQ(sdk->Lines(), (std::vector<std::string>{
                                R"({"event":"GameplayStarted"})",
                                R"({"event":"LevelStarted","level":15})",
                                R"({"event":"LevelCompleted"})",
                                R"({"event":"LevelStarted","level":16})",
                                R"({"event":"LevelFailed","reason":"Killed","progress":0})",
                            }));
    // They do not look at the switch for custom events.
    Analytics::SetEnabled(false);
    Analytics::ReportLevelCompleted();
    // Five lines from above plus the one sent while the switch was off.
    EXPECT_EQ(sdk->Lines().size(), 6u);
}

TEST_F(AnalyticsTest, WithoutAnSdkTheReportsGoNowhere) {
    Analytics::SetSdk(nullptr);
    EXPECT_NO_THROW({
        Analytics::ReportGameplayStarted();
        Analytics::ReportLevelStarted(1);
        Analytics::ReportLevelCompleted();
        Analytics::ReportLevelFailed();
    });
    EXPECT_TRUE(sdk->Lines().empty());
}

// Parameters() is one shared map that callers fill before ReportEvent, which uses it up. The
// second argument asks for an immediate send: "shop" with false records only the event, "now" with
// true records the event and then "send".
TEST_F(AnalyticsTest, CustomEventsFollowTheSwitchAndAlwaysClearTheParameters) {
    EXPECT_TRUE(Analytics::Enabled());
    Analytics::Parameters()["coins"] = 5;
    Analytics::ReportEvent("shop", false);
    Analytics::Parameters()["x"] = "y";
    Analytics::ReportEvent("now", true);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"event shop coins=5", "event now x=\"y\"", "send"}));
    EXPECT_TRUE(Analytics::Parameters().empty());

    Analytics::SetEnabled(false);
    Analytics::Parameters()["dropped"] = true;
    Analytics::ReportEvent("off", true);
    // Still the three calls from before: with the switch off, neither the event nor its requested
    // send gets through. The map is emptied all the same, so "dropped" cannot turn up in a later
    // event.
    EXPECT_EQ(recorder->calls.size(), 3u);
    EXPECT_TRUE(Analytics::Parameters().empty());
}

TEST_F(AnalyticsTest, TeardownRestoresTheDefaults) {
    Analytics::SetEnabled(false);
    Analytics::Parameters()["a"] = 1;
    Analytics::Teardown();
    EXPECT_TRUE(Analytics::Enabled());
    EXPECT_TRUE(Analytics::Parameters().empty());
    // Casting the pointer gives null on a type mismatch, where casting the reference would throw.
    EXPECT_NE(dynamic_cast<Implementations::DummyAnalytics*>(&Analytics::AnalyticsImpl()), nullptr);
}

TEST_F(AnalyticsTest, TheFileSdkAppendsOneFlushedLinePerReport) {
    // The process id keeps test processes running side by side from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quorvane-analytics-" + std::to_string(::getpid()) + ".jsonl");
    // The temporary stream closes at the end of this statement, before the SDK opens the file. The
    // line it leaves shows that the SDK appends instead of truncating.
    std::ofstream(path) << "{\"event\":\"Earlier\"}\n";
    {
        auto file = std::make_shared<Implementations::FileAnalyticsSdk>(path.string());
        Analytics::SetSdk(file);
        Analytics::ReportLevelStarted(3);
        // Readable at once, before the sink goes away.
        EXPECT_EQ(ReadFile(path), "{\"event\":\"Earlier\"}\n{\"event\":\"LevelStarted\",\"level\":3}\n");
        Analytics::ReportLevelFailed();
        // Detached inside the block, so the last read happens after the sink's scope has ended.
        Analytics::SetSdk(nullptr);
    }
    EXPECT_EQ(ReadFile(path), "{\"event\":\"Earlier\"}\n{\"event\":\"LevelStarted\",\"level\":3}\n"
                              "{\"event\":\"LevelFailed\",\"reason\":\"Killed\",\"progress\":0}\n");
    std::filesystem::remove(path);
    // The parent directory does not exist, so the file cannot be opened, and the constructor
    // reports that by throwing.
    EXPECT_THROW(Implementations::FileAnalyticsSdk("/nonexistent-dir/analytics.jsonl"), std::system_error);
}

// --- social SDK ---

namespace {

// An SDK that answers its initialisation only when the test says so.
class DeferredSocialSdk final : public ISocialSdk {
public:
    bool IsInitialized() const override { return initialized; }
    // Counts the request and holds the completion callback until Complete. An empty hide callback
    // leaves the stored one alone, so a test that wants to see what a later request passes must
    // clear hide first.
    void Init(InitDelegate onInitComplete, HideDelegate onHideGame) override {
        ++initRequests;
        pending = std::move(onInitComplete);
        if (onHideGame) hide = std::move(onHideGame);
    }
    void ActivateApp() override { ++activations; }
    // The flag goes up before the callback runs, so the callback already sees an initialised SDK.
    // The callback is moved out first, so a new Init made from inside it could store its own
    // without losing it afterwards.
    void Complete() {
        initialized = true;
        auto callback = std::move(pending);
        pending = nullptr;
        if (callback) callback();
    }
    bool initialized = false;
    int initRequests = 0;
    int activations = 0;
    InitDelegate pending;
    HideDelegate hide;
};

class SocialSdkManagerTest : public ::testing::Test {
protected:
    // Runs before the world member is destroyed, so the manager component still exists when the
    // static SDK is taken away.
    void TearDown() override { SocialSdkManager::SetSdk(nullptr); }
    SocialSdkManager& Create() { return world.CreateObject("social").AddComponent<SocialSdkManager>(); }
    engine::World world;
};

} // namespace

TEST_F(SocialSdkManagerTest, TheStandInIsInitialisedByTheFirstRequestAndActivatedOnResume) {
    auto sdk = std::make_shared<StandInSocialSdk>();
    SocialSdkManager::SetSdk(sdk);
    Create();
    EXPECT_EQ(sdk->InitRequests(), 1);
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_EQ(sdk->Activations(), 1); // from the init callback
    EXPECT_FALSE(SocialSdkManager::InitCalled());

    world.SetApplicationPaused(true);
    EXPECT_EQ(sdk->Activations(), 1);
    world.SetApplicationPaused(false);
    EXPECT_EQ(sdk->Activations(), 2);
    EXPECT_EQ(sdk->InitRequests(), 1);
}

TEST_F(SocialSdkManagerTest, AnInitialisedSdkIsOnlyActivatedOnCreation) {
    auto sdk = std::make_shared<StandInSocialSdk>();
    // This is the single request counted below; the manager adds none of its own.
    sdk->Init({});
    SocialSdkManager::SetSdk(sdk);
    Create();
    EXPECT_EQ(sdk->InitRequests(), 1);
    EXPECT_EQ(sdk->Activations(), 1);
}

// InitCalled marks a request still waiting for its answer. While it is set, a resume neither asks
// again nor activates.
TEST_F(SocialSdkManagerTest, ResumesWaitForAPendingInitialisation) {
    auto sdk = std::make_shared<DeferredSocialSdk>();
    SocialSdkManager::SetSdk(sdk);
    Create();
    EXPECT_TRUE(SocialSdkManager::InitCalled());
    world.SetApplicationPaused(true);
    world.SetApplicationPaused(false);
    EXPECT_EQ(sdk->initRequests, 1);
    EXPECT_EQ(sdk->activations, 0);

    sdk->Complete();
    EXPECT_FALSE(SocialSdkManager::InitCalled());
    EXPECT_EQ(sdk->activations, 1);
    // No pause precedes this call, yet it still counts as a resume and activates again.
    world.SetApplicationPaused(false);
    EXPECT_EQ(sdk->activations, 2);
}

TEST_F(SocialSdkManagerTest, AResumeBeforeInitialisationAsksAgainWithoutTheHideCallback) {
    auto sdk = std::make_shared<DeferredSocialSdk>();
    SocialSdkManager::SetSdk(sdk);
    Create();
    // Calls the callback directly instead of through Complete, so initialized stays false. The
    // manager clears its waiting flag but does not activate.
    sdk->pending(); // reports back, still not initialised
    EXPECT_FALSE(SocialSdkManager::InitCalled());
    EXPECT_EQ(sdk->activations, 0);
    sdk->hide = nullptr;
    world.SetApplicationPaused(false);
    EXPECT_EQ(sdk->initRequests, 2);
    // Init would have stored a hide callback had the second request passed one.
    EXPECT_FALSE(sdk->hide);
}

TEST_F(SocialSdkManagerTest, TheSdkCoveringTheGameStopsTime) {
    auto sdk = std::make_shared<StandInSocialSdk>();
    SocialSdkManager::SetSdk(sdk);
    Create();
    sdk->SetGameCovered(true);
    EXPECT_EQ(world.TimeScale(), 0.0f);
    sdk->SetGameCovered(false);
    EXPECT_EQ(world.TimeScale(), 1.0f);
}

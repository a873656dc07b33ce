#include "AnalyticsSystems/SocialSdkManager.h"

#include "engine/core/World.h"

namespace Quorvane::AnalyticsSystems {

bool SocialSdkManager::initCalled = false;

namespace {
std::shared_ptr<ISocialSdk>& InstalledSdk() {
    static std::shared_ptr<ISocialSdk> sdk = std::make_shared<StandInSocialSdk>();
    return sdk;
}
} // namespace

ISocialSdk& SocialSdkManager::Sdk() { return *InstalledSdk(); }

void SocialSdkManager::SetSdk(std::shared_ptr<ISocialSdk> sdk) {
    InstalledSdk() = sdk ? std::move(sdk) : std::make_shared<StandInSocialSdk>();
    initCalled = false;
}

void SocialSdkManager::Awake() {
    ISocialSdk& sdk = Sdk();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    // Set before asking: an SDK may deliver the callback inside Init, and the flag must then end
    // up cleared, not stuck.
    initCalled = true;
    sdk.Init(&SocialSdkManager::InitCallback, &SocialSdkManager::OnHideGame);
}

void SocialSdkManager::OnApplicationPause(bool pause) {
    if (pause || initCalled) return;
    ISocialSdk& sdk = Sdk();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
    } else {
        sdk.Init(&SocialSdkManager::InitCallback);
    }
}

void SocialSdkManager::InitCallback() {
    initCalled = false;
    ISocialSdk& sdk = Sdk();
    if (sdk.IsInitialized()) sdk.ActivateApp();
}

void SocialSdkManager::OnHideGame(bool isGameShown) {
    // The game stands still while the SDK's own interface covers it.
    if (engine::World::HasCurrent()) engine::World::Current().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

} // namespace Quorvane::AnalyticsSystems

// Keeps the social-network SDK initialised and tells it when the app becomes active.
#pragma once

#include <memory>

#include "AnalyticsSystems/SocialSdk.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::AnalyticsSystems {

class SocialSdkManager final : public engine::Component {
public:
    void Awake() override;
    void OnApplicationPause(bool pause) override;

    // The SDK in use; a StandInSocialSdk until another is installed.
    static ISocialSdk& Sdk();
    static void SetSdk(std::shared_ptr<ISocialSdk> sdk);
    // True while an initialisation this component asked for has not reported back.
    static bool InitCalled() { return initCalled; }

    static void Describe(engine::TypeBuilder<SocialSdkManager>& t) { t.Name("SocialSdkManager"); }

private:
    // Static, so that a callback the SDK delivers late never reaches a destroyed component.
    static void InitCallback();
    static void OnHideGame(bool isGameShown);

    static bool initCalled;
};

} // namespace Quorvane::AnalyticsSystems

// The social-network SDK as the game sees it: initialise, report app activation, and say when its
// own interface covers the game.
#pragma once

#include <functional>

namespace Quorvane::AnalyticsSystems {

class ISocialSdk {
public:
    using InitDelegate = std::function<void()>;
    // Called with true when the game is visible again, false when the SDK covers it.
    using HideDelegate = std::function<void(bool isGameShown)>;

    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(InitDelegate onInitComplete, HideDelegate onHideGame = {}) = 0;
    virtual void ActivateApp() = 0;
};

// Stands in for the SDK: initialised by its first initialisation request, whose callback it
// delivers at once. SetGameCovered plays the SDK's interface covering or uncovering the game.
class StandInSocialSdk final : public ISocialSdk {
public:
    bool IsInitialized() const override { return initialized; }
    void Init(InitDelegate onInitComplete, HideDelegate onHideGame = {}) override {
        ++initRequests;
        initialized = true;
        if (onHideGame) hide = std::move(onHideGame);
        if (onInitComplete) onInitComplete();
    }
    void ActivateApp() override { ++activations; }

    void SetGameCovered(bool covered) {
        if (hide) hide(!covered);
    }
    int InitRequests() const { return initRequests; }
    int Activations() const { return activations; }

private:
    bool initialized = false;
    int initRequests = 0;
    int activations = 0;
    HideDelegate hide;
};

} // namespace Quorvane::AnalyticsSystems

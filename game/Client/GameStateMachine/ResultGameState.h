// Between a battle and the hub. A win shows the result screen until its menu button (or the
// continue key); a loss shows the defeat banner, which has nothing to press, and returns by itself
// after ResultStateDuration (or at the continue key, which drops the wait). Returning clears what the battle left, revives the player,
// rebuilds the hub after a chapter change and enters the prepare state.
#pragma once

#include "Client/GameStateMachine/GameState.h"
#include "Model/MatchResult.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"

namespace Quorvane::UI {
class ResultScreen;
}

namespace Quorvane::Client::GameStateMachine {

class ResultGameState : public GameState {
public:
    ResultGameState(IGameStateMachine& machine, Model::MatchResult result);
    ~ResultGameState() override;

    void Init() override;
    void Update() override;
    void Dispose() override;

    const Model::MatchResult& Result() const { return result; }
    // Shown only for a win.
    UI::ResultScreen* Screen() const { return screen.Get(); }

private:
    engine::Task ContinueTask(int milliseconds);
    void UpdateKeyboardInput();
    void Continue();

    const Model::MatchResult result;
    engine::Ref<UI::ResultScreen> screen;
    // The loss's wait belongs to the state: leaving early drops it, so Continue runs once.
    engine::CancellationSource lifetime;
};

} // namespace Quorvane::Client::GameStateMachine

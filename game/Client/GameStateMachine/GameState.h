// Base of the prepare, battle and result states.
#pragma once

#include "Client/GameStateMachine/IGameStateMachine.h"

namespace Quorvane::Client::GameStateMachine {

class GameState {
public:
    explicit GameState(IGameStateMachine& machine) : stateMachine(machine) {}
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    virtual void Init() {}
    virtual void Dispose() {}
    virtual void Update() {}

protected:
    IGameStateMachine& StateMachine() const { return stateMachine; }
    // States read their keys through the machine, never from the input directly (see
    // IGameStateMachine::GetKeyDown).
    bool GetKeyDown(engine::KeyCode key) const { return stateMachine.GetKeyDown(key); }

private:
    IGameStateMachine& stateMachine;
};

} // namespace Quorvane::Client::GameStateMachine

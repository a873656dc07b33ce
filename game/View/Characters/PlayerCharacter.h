// The player's character in the hub and in battle.
#pragma once

#include <memory>

#include "View/Characters/Character.h"
#include "View/Characters/CharacterMovement.h"
#include "View/Characters/InputHandler.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Characters {

class PlayerCharacter : public Character {
public:
    // Prepares the character for a new environment: skin, health, movement and effects.
    void Setup();
    bool IsSetUp() const { return isSetUp; }

    // Made by Setup from movementConfig and controller; null before, or without a controller.
    CharacterMovement* Movement() const { return movement.get(); }
    // Where the walking direction comes from; without one the player stands still.
    void SetInputHandler(std::unique_ptr<InputHandler> handler) { inputHandler = std::move(handler); }
    InputHandler* GetInputHandler() const { return inputHandler.get(); }

    // Each frame: the handler's direction to the movement.
    void Update() override;

    static void Describe(engine::TypeBuilder<PlayerCharacter>& t) {
        t.Name("PlayerCharacter")
            .Base<Character>()
            .Field("movementConfig", &PlayerCharacter::movementConfig)
            .Field("controller", &PlayerCharacter::controller);
    }

    // Editor-set: the walking and turning speeds, and the body the movement moves.
    CharacterMovement::Config movementConfig;
    engine::Ref<engine::CharacterController> controller;

private:
    bool isSetUp = false;
    std::unique_ptr<CharacterMovement> movement;
    std::unique_ptr<InputHandler> inputHandler;
};

} // namespace Quorvane::View::Characters

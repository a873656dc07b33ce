// The player's character in the hub and in battle.
#pragma once

#include "View/Characters/Character.h"

namespace Quorvane::View::Characters {

class PlayerCharacter : public Character {
public:
    // Prepares the character for a new environment: skin, health, movement and effects.
    void Setup() {
        Character::Setup();
        isSetUp = true;
    }
    bool IsSetUp() const { return isSetUp; }

    static void Describe(engine::TypeBuilder<PlayerCharacter>& t) { t.Name("PlayerCharacter").Base<Character>(); }

private:
    bool isSetUp = false;
};

} // namespace Quorvane::View::Characters

// Debug and desktop key bindings. Content names keys ("Space", "K") or gives their numbers.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/input/Input.h"

namespace Quorvane::Configuration {

class InputScheme {
public:
    // Prepare: start the battle; result: back to the hub.
    engine::KeyCode Continue() const { return continueKey; }
    engine::KeyCode DamagePlayer() const { return damagePlayer; }
    engine::KeyCode NextWeapon() const { return nextWeapon; }
    engine::KeyCode PreviousWeapon() const { return previousWeapon; }
    engine::KeyCode BurnPlayer() const { return burnPlayer; }
    engine::KeyCode UiSwitch() const { return uiSwitch; }

    static void Describe(engine::TypeBuilder<InputScheme>& t) {
        t.Name("InputScheme")
            .Field("continue", &InputScheme::continueKey)
            .Field("damagePlayer", &InputScheme::damagePlayer)
            .Field("nextWeapon", &InputScheme::nextWeapon)
            .Field("previousWeapon", &InputScheme::previousWeapon)
            .Field("burnPlayer", &InputScheme::burnPlayer)
            .Field("uiSwitch", &InputScheme::uiSwitch);
    }

private:
    // "continue" is a keyword, hence the suffix; its content name is "continue".
    engine::KeyCode continueKey = engine::KeyCode::None;
    engine::KeyCode damagePlayer = engine::KeyCode::None;
    engine::KeyCode nextWeapon = engine::KeyCode::None;
    engine::KeyCode previousWeapon = engine::KeyCode::None;
    engine::KeyCode burnPlayer = engine::KeyCode::None;
    engine::KeyCode uiSwitch = engine::KeyCode::None;
};

} // namespace Quorvane::Configuration

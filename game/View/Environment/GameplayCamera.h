// Marks the camera of the game; the player's joystick direction is turned by its heading.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

class GameplayCamera : public engine::Component {
public:
    // The camera marked last, or null once its object is gone.
    static GameplayCamera* Instance() { return instance.Get(); }

    void Awake() override { instance = engine::Ref<GameplayCamera>(this); }

    static void Describe(engine::TypeBuilder<GameplayCamera>& t) { t.Name("GameplayCamera"); }

private:
    static inline engine::Ref<GameplayCamera> instance;
};

} // namespace Quorvane::View::Environment

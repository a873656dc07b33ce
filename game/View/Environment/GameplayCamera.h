// Marks the camera of the game; the player's joystick direction is turned by its heading.
#pragma once

#include "Utils/Singleton.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Environment {

// Instance() is the camera marked last, or null once its object is gone: a rebuilt environment
// brings the next one.
class GameplayCamera : public Utils::Singleton<GameplayCamera, Utils::InstanceRule::CreatedLast> {
public:
    static void Describe(engine::TypeBuilder<GameplayCamera>& t) { t.Name("GameplayCamera"); }
};

} // namespace Quorvane::View::Environment

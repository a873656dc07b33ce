// The player's handler: the virtual joystick, turned by the gameplay camera's heading, so that
// pushing the stick up walks away from the camera whichever way it faces.
#pragma once

#include "View/Characters/InputHandler.h"

namespace Quorvane::View::Characters {

class UserInputHandler final : public InputHandler {
public:
    // Full speed for any deflection: only the joystick's direction counts, not its magnitude.
    // Unturned when there is no gameplay camera; zero when there is no input.
    engine::Vec3 GetMotionVector() const override;
    engine::Vec3 GetTargetPosition() const override { return {}; }
};

} // namespace Quorvane::View::Characters

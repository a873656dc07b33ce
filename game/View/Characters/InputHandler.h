// Where a character wants to go: the player's joystick, or an enemy's chase of its target.
#pragma once

#include "engine/math/Math.h"

namespace Quorvane::View::Characters {

class InputHandler {
public:
    virtual ~InputHandler() = default;
    // The wanted direction of motion, unit length or zero. A pure read of input and scene.
    virtual engine::Vec3 GetMotionVector() const = 0;
    // Where the character is heading for (a navigation destination); zero when it has none.
    virtual engine::Vec3 GetTargetPosition() const = 0;

    // Lengths not above this read as no direction at all.
    static constexpr float kMinLength = 0.00001f;
    // v scaled to unit length, or zero when its length is not above kMinLength.
    static engine::Vec3 NormalizedOrZero(const engine::Vec3& v);
};

} // namespace Quorvane::View::Characters

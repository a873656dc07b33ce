// The player's walking: once per frame a wanted direction becomes a horizontal velocity for the
// character controller, and the body turns toward that direction, or toward a look direction set
// apart from it, never faster than the turn speed.
#pragma once

#include <optional>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace Quorvane::View::Characters {

class CharacterMovement {
public:
    // Authored on the player character (its movementConfig).
    struct Config {
        float moveSpeed = 5.0f;   // units per second
        float turnSpeed = 720.0f; // degrees per second

        float MoveSpeed() const { return moveSpeed; }
        float TurnSpeed() const { return turnSpeed; }

        static void Describe(engine::TypeBuilder<Config>& t);
    };

    // config must outlive the movement (it is its owner's field).
    CharacterMovement(const Config& config, engine::CharacterController& controller);

    // Once per frame, with the wanted direction (unit length or zero). Its y is ignored, so a
    // direction with a vertical part walks slower. A zero direction stands still and keeps the
    // heading, unless a look direction is set.
    void Update(const engine::Vec3& direction);

    // Replaces Config::moveSpeed from now on.
    void OverrideMoveSpeed(float moveSpeed) { overrideMoveSpeed = moveSpeed; }
    // The body turns toward direction instead of the walking direction (a zero one holds the heading).
    void SetLookDirection(const engine::Vec3& direction) { lookDirection = direction; }
    void SetFreeLook() { lookDirection.reset(); }

    float MoveSpeed() const { return overrideMoveSpeed ? *overrideMoveSpeed : config.moveSpeed; }
    const Config& GetConfig() const { return config; }
    engine::CharacterController* Controller() const { return controller.Get(); }
    // The velocity last commanded, units per second; y is always 0.
    const engine::Vec3& Velocity() const { return velocity; }
    // The world position of the controller's transform (zero once it is gone).
    engine::Vec3 Position() const;
    const std::optional<engine::Vec3>& LookDirection() const { return lookDirection; }

    // Degrees from `from` to `to` about the world up axis, in (-180, 180]; positive turns clockwise
    // seen from above (forward toward right). 0 when either has no horizontal part.
    static float SignedAngleAboutUp(const engine::Vec3& from, const engine::Vec3& to);

private:
    void Turn(const engine::Vec3& wanted, float dt);

    const Config& config;
    engine::Ref<engine::CharacterController> controller;
    std::optional<float> overrideMoveSpeed;
    engine::Vec3 velocity;
    std::optional<engine::Vec3> lookDirection;
};

} // namespace Quorvane::View::Characters

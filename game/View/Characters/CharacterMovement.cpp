#include "View/Characters/CharacterMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace Quorvane::View::Characters {

void CharacterMovement::Config::Describe(engine::TypeBuilder<Config>& t) {
    t.Name("CharacterMovementConfig")
        .Field("moveSpeed", &Config::moveSpeed)
        .Field("turnSpeed", &Config::turnSpeed)
        .Validate([](const Config& c, engine::ReadContext& ctx) {
            if (!(c.moveSpeed > 0.0f) || !std::isfinite(c.moveSpeed)) ctx.Error("moveSpeed must be a positive number");
            if (!(c.turnSpeed > 0.0f) || !std::isfinite(c.turnSpeed)) ctx.Error("turnSpeed must be a positive number");
        });
}

CharacterMovement::CharacterMovement(const Config& config_, engine::CharacterController& controller_)
    : config(config_), controller(&controller_) {}

engine::Vec3 CharacterMovement::Position() const {
    return controller ? controller->GetTransform().Position() : engine::Vec3{};
}

float CharacterMovement::SignedAngleAboutUp(const engine::Vec3& from, const engine::Vec3& to) {
    // On the ground plane: the body turns about up only, whatever the vectors' tilt.
    const float fromLength = std::hypot(from.x, from.z);
    const float toLength = std::hypot(to.x, to.z);
    if (fromLength <= 1e-6f || toLength <= 1e-6f) return 0.0f;
    // Seen from above with z forward and x right: the cross product's up part is positive when
    // `to` lies clockwise of `from`.
    const float cross = from.z * to.x - from.x * to.z;
    const float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross, dot) * engine::kRad2Deg;
}

void CharacterMovement::Update(const engine::Vec3& direction) {
    engine::CharacterController* body = controller.Get();
    if (!body) return;
    const float speed = MoveSpeed();
    velocity = {direction.x * speed, 0.0f, direction.z * speed};
    body->SimpleMove(velocity);
    Turn(lookDirection ? *lookDirection : direction, body->GetWorld().DeltaTime());
}

void CharacterMovement::Turn(const engine::Vec3& wanted, float dt) {
    engine::Transform& transform = controller->GetTransform();
    const float angle = SignedAngleAboutUp(transform.Forward(), wanted);
    const float step = std::min(std::fabs(angle), config.turnSpeed * dt);
    if (step == 0.0f) return;
    // Exactly 0 counts as positive; a step never exceeds the angle left, so it never overshoots.
    const float signedStep = angle < 0.0f ? -step : step;
    transform.SetRotation(transform.Rotation() * engine::Quat::AngleAxis(signedStep, engine::Vec3::Up()));
}

} // namespace Quorvane::View::Characters

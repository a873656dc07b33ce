/*
 * Turns two input axes into a unit direction on the ground, then rotates it by the camera's yaw.
 */
#include "View/Characters/UserInputHandler.h"

#include "View/Environment/GameplayCamera.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::View::Characters {

engine::Vec3 UserInputHandler::GetMotionVector() const {
    if (!engine::World::HasCurrent()) return {};
    const engine::Input* input = engine::World::Current().FindSystem<engine::Input>();
    if (!input) return {};
    // Horizontal runs along world x (right), Vertical along world z (forward).
    const engine::Vec3 stick = NormalizedOrZero({input->GetAxis("Horizontal"), 0.0f, input->GetAxis("Vertical")});
    const Environment::GameplayCamera* camera = Environment::GameplayCamera::Instance();
    if (!camera) return stick;
    const float yaw = camera->GetTransform().Rotation().EulerAngles().y;
    // Pitch is left out, so a tilted camera never tips the motion off the ground. At yaw 90, (0,
    // 0, 1) becomes (1, 0, 0).
    return engine::Quat::AngleAxis(yaw, engine::Vec3::Up()) * stick;
}

} // namespace Quorvane::View::Characters

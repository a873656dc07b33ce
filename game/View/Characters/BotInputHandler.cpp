/*
 * Steers by two checked references whose positions are read afresh on each call, so a moving
 * target is followed without any update step here.
 */
#include "View/Characters/BotInputHandler.h"

namespace Quorvane::View::Characters {

BotInputHandler::BotInputHandler(engine::Transform& self_, engine::Transform& target_) : self(&self_), target(&target_) {}

engine::Vec3 BotInputHandler::GetMotionVector() const {
    if (!self || !target) return {};
    return NormalizedOrZero(target->Position() - self->Position());
}

engine::Vec3 BotInputHandler::GetTargetPosition() const { return target ? target->Position() : engine::Vec3{}; }

} // namespace Quorvane::View::Characters

// An enemy's handler: straight at its target, which is also its navigation destination.
#pragma once

#include "View/Characters/InputHandler.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Characters {

class BotInputHandler final : public InputHandler {
public:
    BotInputHandler(engine::Transform& self, engine::Transform& target);

    // From self to target, unit length in three dimensions; zero when they meet or either is gone.
    engine::Vec3 GetMotionVector() const override;
    // The target's world position; zero once it is gone.
    engine::Vec3 GetTargetPosition() const override;

    engine::Transform* Self() const { return self.Get(); }
    engine::Transform* Target() const { return target.Get(); }

private:
    engine::Ref<engine::Transform> self;
    engine::Ref<engine::Transform> target;
};

} // namespace Quorvane::View::Characters

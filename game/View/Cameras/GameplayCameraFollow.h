// Keeps the game's camera at a fixed offset and angle from the player, as phone games of this
// kind frame their hero: above and behind, looking down, in portrait.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Cameras {

class GameplayCameraFollow final : public engine::Component {
public:
    // The player of the current environment, found again whenever the followed one is gone.
    void LateUpdate() override;
    // Puts the camera on its place at once.
    void Snap();

    engine::Vec3 Offset() const { return offset; }
    engine::Transform* Target() const { return target.Get(); }

    static void Describe(engine::TypeBuilder<GameplayCameraFollow>& t) {
        t.Name("GameplayCameraFollow")
            .Field("offset", &GameplayCameraFollow::offset)
            .Field("angles", &GameplayCameraFollow::angles)
            .Field("followSharpness", &GameplayCameraFollow::followSharpness);
    }

private:
    bool FindTarget();

    engine::Vec3 offset{0.0f, 15.0f, -9.5f};
    engine::Vec3 angles{56.0f, 0.0f, 0.0f};
    // How quickly the camera catches up, per second; 0 snaps every frame.
    float followSharpness = 0.0f;
    engine::Ref<engine::Transform> target;
};

} // namespace Quorvane::View::Cameras

/*
 * Derives the camera's place from the player's position plus an offset, looking the player up
 * again when the held reference is no longer usable.
 */
#include "View/Cameras/GameplayCameraFollow.h"

#include <cmath>

#include "View/Characters/PlayerCharacter.h"
#include "engine/core/World.h"

namespace Quorvane::View::Cameras {

bool GameplayCameraFollow::FindTarget() {
    // A player marked for destruction can still be referenced, so the mark is checked as well.
    if (target && !target->IsMarkedForDestroy()) return true;
    auto* player = GetWorld().FindObjectOfType<Characters::PlayerCharacter>();
    target = player && !player->IsMarkedForDestroy() ? engine::Ref<engine::Transform>(&player->GetTransform()) : nullptr;
    return static_cast<bool>(target);
}

void GameplayCameraFollow::Snap() {
    if (!FindTarget()) return;
    GetTransform().SetPosition(target->Position() + offset);
    GetTransform().SetRotation(engine::Quat::Euler(angles.x, angles.y, angles.z));
}

void GameplayCameraFollow::LateUpdate() {
    if (!FindTarget()) return;
    const engine::Vec3 wanted = target->Position() + offset;
    engine::Transform& self = GetTransform();
    // Zero needs its own branch: the easing factor below would be 0 and the camera would never
    // move.
    if (followSharpness <= 0.0f) {
        self.SetPosition(wanted);
    } else {
        // Frame-rate independent easing towards the wanted place.
        const float t = 1.0f - std::exp(-followSharpness * GetWorld().DeltaTime());
        // Sharpness 10 and a 0.1 s frame give t of about 0.63, so about 37% of the gap remains.
        self.SetPosition(engine::Lerp(self.Position(), wanted, t));
    }
    self.SetRotation(engine::Quat::Euler(angles.x, angles.y, angles.z));
}

} // namespace Quorvane::View::Cameras

/*
 * Picks the closest target on each update and points the movement's look direction at it. Once
 * there is a movement, a missing weapon or target, or one out of reach, falls back to free look,
 * so the body never stays turned to an old target.
 */
#include "View/Characters/PlayerCharacterAiming.h"

#include "Utils/SceneExtensions.h"
#include "View/Characters/PlayerCharacter.h"

namespace Quorvane::View::Characters {

PlayerCharacterAiming::PlayerCharacterAiming(PlayerCharacter& character_, const Weapons::CharacterList& targets_)
    : character(&character_), targets(&targets_) {}

void PlayerCharacterAiming::Update() {
    PlayerCharacter* player = character.Get();
    CharacterMovement* movement = player ? player->Movement() : nullptr;
    if (!movement) return;
    const Weapons::Weapon* weapon = player->CurrentWeapon();
    if (targets->empty() || !weapon) return SetFreeLook();
    const float range = weapon->AttackDistance();
    const engine::Vec3 position = movement->Position();
    const Character* closest = Utils::SceneExtensions::GetClosest(position, *targets).Get();
    if (!closest) return SetFreeLook();
    const engine::Vec3 offset = closest->GetTransform().Position() - position;
    // Height counts here though the look direction drops it: at range 5, an offset of (3, 4, 3)
    // gives 34 against 25, out of reach.
    if (offset.SqrLength() > range * range) return SetFreeLook();
    movement->SetLookDirection(Weapons::NormalizedOrZero(engine::Vec3{offset.x, 0.0f, offset.z}));
}

void PlayerCharacterAiming::Dispose() { SetFreeLook(); }

void PlayerCharacterAiming::SetFreeLook() const {
    if (PlayerCharacter* player = character.Get(); player && player->Movement()) player->Movement()->SetFreeLook();
}

} // namespace Quorvane::View::Characters

#include "View/Characters/PlayerCharacter.h"

namespace Quorvane::View::Characters {

void PlayerCharacter::Setup() {
    isSetUp = true;
    movement = controller ? std::make_unique<CharacterMovement>(movementConfig, *controller) : nullptr;
}

void PlayerCharacter::Update() {
    if (IsDead() || !movement) return;
    const engine::Vec3 direction = inputHandler ? inputHandler->GetMotionVector() : engine::Vec3{};
    movement->Update(direction);
}

} // namespace Quorvane::View::Characters

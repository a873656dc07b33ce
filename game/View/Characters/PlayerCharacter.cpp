#include "View/Characters/PlayerCharacter.h"

#include "View/Characters/CharacterAnimation.h"
#include "View/Characters/CharacterSkin.h"

namespace Quorvane::View::Characters {

void PlayerCharacter::Setup() {
    Character::Setup();
    isSetUp = true;
    movement = controller ? std::make_unique<CharacterMovement>(movementConfig, *controller) : nullptr;
}

void PlayerCharacter::Update() {
    if (IsDead() || !movement) return;
    const engine::Vec3 direction = inputHandler ? inputHandler->GetMotionVector() : engine::Vec3{};
    movement->Update(direction);
    if (CharacterSkin* skin = Skin(); skin && skin->Animation()) skin->Animation()->SetVelocity(movement->Velocity());
}

} // namespace Quorvane::View::Characters

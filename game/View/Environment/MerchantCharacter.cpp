/*
 * Turns the figure's two states into animator triggers; without an animator nothing happens.
 */
#include "View/Environment/MerchantCharacter.h"

namespace Quorvane::View::Environment {

void MerchantCharacter::Idle() {
    if (animator) animator->SetTrigger(IdleTriggerId);
}

void MerchantCharacter::Hide() {
    if (animator) animator->SetTrigger(HidingTriggerId);
}

} // namespace Quorvane::View::Environment

// The idle and hiding animations come with the hub's merchants.
#include "View/Environment/MerchantCharacter.h"

namespace Quorvane::View::Environment {

void MerchantCharacter::Idle() {}

void MerchantCharacter::Hide() {}

} // namespace Quorvane::View::Environment

// The zone, the figure and its animations come with the hub's merchants.
#include "View/Environment/Merchant.h"

namespace Quorvane::View::Environment {

void Merchant::EnableMerchant(bool /*isEnable*/) {}

} // namespace Quorvane::View::Environment

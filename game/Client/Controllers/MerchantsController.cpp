// Opening the shops and checking and paying purchases come with the hub's merchants.
#include "Client/Controllers/MerchantsController.h"

namespace Quorvane::Client::Controllers {

MerchantsController::MerchantsController(View::Environment::EnvironmentView& environment, UI::PrepareScreen& screen)
    : environment(environment), screen(screen) {}

void MerchantsController::Dispose() {}

} // namespace Quorvane::Client::Controllers

// The sellers' payments and purchases come with the hub's environment.
#include "Client/Controllers/EnvironmentController.h"

namespace Quorvane::Client::Controllers {

EnvironmentController::EnvironmentController(View::Environment::EnvironmentView& environmentView)
    : environmentView(environmentView) {}

void EnvironmentController::Dispose() {}

} // namespace Quorvane::Client::Controllers

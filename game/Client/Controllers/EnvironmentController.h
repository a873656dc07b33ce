// Runs the current chapter's sellers while the hub is played: shows each in its saved state, takes
// the player's payments and records the purchases.
//
// Each time a seller's zone triggers, one payment is taken: the smallest of what is still owed, the
// seller's payment amount and what the player holds of the price's currency, but at least 1. A
// payment that cannot be spent (the player has none) changes nothing. The paid amount is saved at
// once, a coin flies from the player to the seller, and once the price is reached the decoration
// shows, the seller hides, the effect plays and the purchase is saved.
#pragma once

#include <string>

#include "engine/di/Container.h"

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::Service {
class EnvironmentService;
class InventoryService;
} // namespace Quorvane::Service

namespace Quorvane::View::Battle {
class EnvironmentSeller;
}

namespace Quorvane::View::Environment {
class EnvironmentView;
}

namespace Quorvane::Client::Controllers {

class EnvironmentController {
public:
    // Shows every seller of the environment's chapter in its saved state and listens to it.
    explicit EnvironmentController(View::Environment::EnvironmentView& environmentView);
    EnvironmentController(const EnvironmentController&) = delete;
    EnvironmentController& operator=(const EnvironmentController&) = delete;

    // Stops listening to the sellers and hides them, so none shows during a battle.
    void Dispose();

    static void Injections(engine::InjectionList<EnvironmentController>& list);

private:
    void SellerOnTriggered(View::Battle::EnvironmentSeller& seller);
    void SellerPopupOnPurchased(const std::string& id);

    Service::EnvironmentService* environmentService = nullptr;
    Service::InventoryService* inventoryService = nullptr;
    // Written only through the services; held here to make a payment one save.
    Model::RootModel* model = nullptr;
    View::Environment::EnvironmentView& environmentView;
};

} // namespace Quorvane::Client::Controllers

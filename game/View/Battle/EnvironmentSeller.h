// A place in the hub where the player buys a decoration of the chapter by standing on it: while the
// player stays, its zone triggers at intervals and the environment controller takes one payment
// per trigger until the price is paid. Bought, the seller hides for good and its decoration shows.
#pragma once

#include <string>
#include <vector>

#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Environment/WorldLabel.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Battle {

class EnvironmentSeller : public engine::Component {
public:
    // The purchasable view's id in the chapter's configuration.
    const std::string& Id() const { return id; }
    // The largest payment taken per trigger.
    int PaymentAmount() const { return paymentAmount; }
    Characters::CharacterTriggerInterval* Trigger() const { return trigger.Get(); }
    const std::vector<engine::Ref<engine::GameObject>>& EnableObjects() const { return enableObjects; }
    const std::vector<engine::Ref<engine::GameObject>>& DisableObjects() const { return disableObjects; }
    Environment::WorldLabel* PriceText() const { return priceText.Get(); }
    engine::GameObject* Vfx() const { return vfx.Get(); }

    // Raised each time the zone triggers.
    engine::Event<EnvironmentSeller&> Triggered;

    // Shows the price still to pay, then the bought or unbought state.
    void Setup(int price, bool isPurchased);
    void SetPriceText(int price);
    // Bought: the decoration (enableObjects) shows, the rest (disableObjects) and the seller's own
    // object hide. Not bought: the other way round.
    void Purchase(bool isPurchased);
    // Plays the purchase effect, when there is one.
    void PurchaseVfx();

    void Awake() override;
    void OnDestroy() override;

    static void Describe(engine::TypeBuilder<EnvironmentSeller>& t) {
        t.Name("EnvironmentSeller")
            .Field("id", &EnvironmentSeller::id)
            .Field("paymentAmount", &EnvironmentSeller::paymentAmount)
            .Field("enableObjects", &EnvironmentSeller::enableObjects)
            .Field("disableObjects", &EnvironmentSeller::disableObjects)
            .Field("priceText", &EnvironmentSeller::priceText)
            .Field("trigger", &EnvironmentSeller::trigger)
            .Field("vfx", &EnvironmentSeller::vfx);
    }

private:
    void OnPlayerTriggered(Characters::PlayerCharacter& player);

    std::string id;
    int paymentAmount = 0;
    std::vector<engine::Ref<engine::GameObject>> enableObjects;
    std::vector<engine::Ref<engine::GameObject>> disableObjects;
    engine::Ref<Environment::WorldLabel> priceText;
    engine::Ref<Characters::CharacterTriggerInterval> trigger;
    engine::Ref<engine::GameObject> vfx;
};

} // namespace Quorvane::View::Battle

// A display coin: what a killed enemy throws out and what flies to the player.
//
// Its value and currency are for the eye only: currencies are credited from the battle's numbers,
// never from the coins that reach the player.
#pragma once

#include <string>

#include "Model/Enums.h"
#include "Utils/SerializableDictionary.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View {

class Coin : public engine::Component {
public:
    // One look per currency; the one of the coin's own currency is the one shown.
    using CoinViews = Utils::SerializableDictionary<Model::ItemType, engine::Ref<engine::GameObject>>;

    Model::ItemType CoinType() const { return type; }
    int DefaultCost() const { return defaultCost; }
    int CoinCost() const { return coinCost; }
    engine::Transform& CoinTransform() { return GetTransform(); }
    const CoinViews& Views() const { return coinViews; }

    // The value starts at defaultCost and the look of the coin's currency is shown.
    void Awake() override;

    // Gives the coin another value and currency, and shows that currency's look. Nothing in the
    // game calls it: thrown coins keep their template's.
    Coin& Setup(int cost, Model::ItemType currency);

    // Flies the coin toward `target`, closing a share of the remaining way each frame, and
    // destroys it once it is within kArrivalDistance. A coin may be sent twice (touched, then
    // collected at the end of a wave): both flights move it and the first to arrive destroys it.
    // The task is bound to the coin, so a flight whose coin goes first ends cancelled (an awaiting
    // task gets TaskCanceled); one whose target goes first stops where it is and keeps the coin.
    engine::Task MoveToTarget(engine::Transform& target);

    // About 6 times the remaining distance per second; a frame of 1/6 s or more arrives at once.
    static constexpr float kApproachRate = 6.0f;
    static constexpr float kArrivalDistance = 1.2f;

    static void Describe(engine::TypeBuilder<Coin>& t) {
        t.Name("Coin")
            .Field("defaultCost", &Coin::defaultCost)
            .Field("type", &Coin::type)
            .Field("coinViews", &Coin::coinViews);
    }

private:
    static engine::Task Fly(engine::Ref<Coin> coin, engine::Ref<engine::Transform> target);
    // One frame's step toward the target; whether it is still farther than the arrival distance.
    bool TargetMoving(const engine::Transform& target);
    // Shows exactly the look whose currency is the coin's own.
    void UpdateCoinView();

    int defaultCost = 1;
    Model::ItemType type = Model::ItemType::Soft;
    CoinViews coinViews;
    int coinCost = 0;
};

} // namespace Quorvane::View

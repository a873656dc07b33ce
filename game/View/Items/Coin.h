// A display coin: what a killed enemy throws out and what flies to the player.
#pragma once

#include "Model/Enums.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/tasks/Task.h"

namespace Quorvane::View {

class Coin : public engine::Component {
public:
    Model::ItemType CoinType() const { return type; }
    int DefaultCost() const { return defaultCost; }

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
        t.Name("Coin").Field("defaultCost", &Coin::defaultCost).Field("type", &Coin::type);
    }

private:
    static engine::Task Fly(engine::Ref<Coin> coin, engine::Ref<engine::Transform> target);
    // One frame's step toward the target; whether it is still farther than the arrival distance.
    bool TargetMoving(const engine::Transform& target);

    int defaultCost = 1;
    Model::ItemType type = Model::ItemType::Soft;
};

} // namespace Quorvane::View

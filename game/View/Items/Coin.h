// A display coin: what a killed enemy throws out and what flies to the player.
#pragma once

#include "Model/Enums.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View {

class Coin : public engine::Component {
public:
    Model::ItemType CoinType() const { return type; }
    int DefaultCost() const { return defaultCost; }

    static void Describe(engine::TypeBuilder<Coin>& t) {
        t.Name("Coin").Field("defaultCost", &Coin::defaultCost).Field("type", &Coin::type);
    }

private:
    int defaultCost = 1;
    Model::ItemType type = Model::ItemType::Soft;
};

} // namespace Quorvane::View

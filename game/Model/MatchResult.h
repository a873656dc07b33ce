// The outcome of a battle, handed from the battle state to the result state. Not saved.
#pragma once

#include <memory>

#include "Model/Enums.h"
#include "Model/ItemAmounts.h"

namespace Quorvane::Model {

class MatchResult {
public:
    // reward is shared with the battle controller that collected it; it must be present (it may be
    // empty), so a null reward is refused here rather than at the first read.
    MatchResult(Model::ResultName result, std::shared_ptr<const ItemAmounts> reward);

    Model::ResultName ResultName() const { return resultName; }
    const ItemAmounts& Reward() const { return *reward; }
    bool IsWin() const { return resultName == Model::ResultName::Win; }
    // The reward's amount of the currency, or 0 when it has none.
    int GetItemReward(ItemType itemType) const;

private:
    std::shared_ptr<const ItemAmounts> reward;
    Model::ResultName resultName;
};

} // namespace Quorvane::Model

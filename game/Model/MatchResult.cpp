/*
 * Builds a battle's outcome around a shared reward map and looks up single currencies in it.
 */
#include "Model/MatchResult.h"

#include <stdexcept>

namespace Quorvane::Model {

MatchResult::MatchResult(Model::ResultName result, std::shared_ptr<const ItemAmounts> rewardMap)
    : reward(std::move(rewardMap)), resultName(result) {
    // Tests the member, because rewardMap has been moved from and is null here.
    if (!reward) throw std::invalid_argument("a match result needs a reward map (it may be empty)");
}

int MatchResult::GetItemReward(ItemType itemType) const {
    const int* amount = reward->Find(itemType);
    return amount ? *amount : 0;
}

} // namespace Quorvane::Model

// What the player has bought in one chapter's hub, and what has been paid towards the rest.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Utils/SerializableDictionary.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Model::Environment {

class ChapterEnvironmentModel {
public:
    // Bought purchasable view ids, in purchase order.
    std::vector<std::string> PurchasedViews;
    // Purchasable view id to the coins already paid towards it.
    Utils::SerializableDictionary<std::string, int> SellersMoney;

    bool IsPurchased(const std::string& id) const {
        return std::find(PurchasedViews.begin(), PurchasedViews.end(), id) != PurchasedViews.end();
    }

    static void Describe(engine::TypeBuilder<ChapterEnvironmentModel>& t) {
        t.Name("ChapterEnvironmentModel")
            .Field("PurchasedViews", &ChapterEnvironmentModel::PurchasedViews)
            .Field("SellersMoney", &ChapterEnvironmentModel::SellersMoney);
    }
};

} // namespace Quorvane::Model::Environment

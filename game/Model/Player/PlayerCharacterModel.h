// The equipped weapon and the weapons bought so far.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class PlayerCharacterModel {
public:
    // Id of the equipped weapon; empty until one is picked.
    const std::string& PickedWeaponId() const { return pickedWeaponId; }
    void SetPickedWeaponId(std::string id) { pickedWeaponId = std::move(id); }

    // Bought weapon ids in purchase order.
    const std::vector<std::string>& BoughtWeapons() const { return boughtWeapons; }
    // The list itself, for the services.
    std::vector<std::string>& GetBoughtWeapons() { return boughtWeapons; }

    static void Describe(engine::TypeBuilder<PlayerCharacterModel>& t) {
        t.Name("PlayerCharacterModel")
            .Field("pickedWeaponId", &PlayerCharacterModel::pickedWeaponId)
            .Field("boughtWeapons", &PlayerCharacterModel::boughtWeapons);
    }

private:
    std::string pickedWeaponId;
    std::vector<std::string> boughtWeapons;
};

} // namespace Quorvane::Model

// The equipped weapon and the bought weapons. Ids are stored as given: the callers check them.
#pragma once

#include <string>

#include "Service/BaseService.h"

namespace Quorvane::Service {

class PlayerCharacterService final : public BaseService {
public:
    explicit PlayerCharacterService(Model::RootModel& mainModel) : BaseService(mainModel) {}

    void SetPickedWeaponId(const std::string& id);
    // Appends in purchase order; a repeated id is listed again.
    void AddBoughtWeapon(const std::string& weaponId);
};

} // namespace Quorvane::Service

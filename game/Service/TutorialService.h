// The tutorial flags. Each call sets its flag and saves, even when it was already set.
#pragma once

#include "Service/BaseService.h"

namespace Quorvane::Service {

class TutorialService final : public BaseService {
public:
    explicit TutorialService(Model::RootModel& mainModel) : BaseService(mainModel) {}

    void OnWeaponUpgradeTutorialPassed();
    void OnFirstBattlePassed();
    void OnSecondBattlePassed();
};

} // namespace Quorvane::Service

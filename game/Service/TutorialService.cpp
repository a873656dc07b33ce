/*
 * Records tutorial milestones in the root model. The flag is changed in memory before the model is
 * saved, so the save already includes it.
 */
#include "Service/TutorialService.h"

#include "Model/RootModel.h"

namespace Quorvane::Service {

void TutorialService::OnWeaponUpgradeTutorialPassed() {
    MainModel().Tutorial().SetWeaponUpgradeTutorialPassed(true);
    MainModel().Save();
}

void TutorialService::OnFirstBattlePassed() {
    MainModel().Tutorial().SetFirstBattlePassed(true);
    MainModel().Save();
}

void TutorialService::OnSecondBattlePassed() {
    MainModel().Tutorial().SetSecondBattlePassed(true);
    MainModel().Save();
}

} // namespace Quorvane::Service

// Which tutorial steps the player has done.
#pragma once

#include "engine/core/Reflect.h"

namespace Quorvane::Model::Tutorial {

// Three independent flags, each false for a new player and stored as part of the saved player
// tree. A setter changes memory only, so the caller must save the root model afterwards or the
// step is forgotten at the next start.
class TutorialModel {
public:
    bool WeaponUpgradeTutorialPassed() const { return weaponUpgradeTutorialPassed; }
    bool FirstBattlePassed() const { return firstBattlePassed; }
    bool SecondBattlePassed() const { return secondBattlePassed; }
    // For the tutorial service.
    void SetWeaponUpgradeTutorialPassed(bool value) { weaponUpgradeTutorialPassed = value; }
    void SetFirstBattlePassed(bool value) { firstBattlePassed = value; }
    void SetSecondBattlePassed(bool value) { secondBattlePassed = value; }

    // These strings name the fields in the save document, so renaming one loses touch with values
    // already stored.
    static void Describe(engine::TypeBuilder<TutorialModel>& t) {
        t.Name("TutorialModel")
            .Field("weaponUpgradeTutorialPassed", &TutorialModel::weaponUpgradeTutorialPassed)
            .Field("firstBattlePassed", &TutorialModel::firstBattlePassed)
            .Field("secondBattlePassed", &TutorialModel::secondBattlePassed);
    }

private:
    bool weaponUpgradeTutorialPassed = false;
    bool firstBattlePassed = false;
    bool secondBattlePassed = false;
};

} // namespace Quorvane::Model::Tutorial

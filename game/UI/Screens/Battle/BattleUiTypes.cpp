/*
 * Hands the engine the component types of the battle's interface one by one; besides the bars,
 * unit views and pointers, the list takes in the result screen's nested reward view and the
 * tutorial screen.
 */
#include "UI/Screens/Battle/BattleUiTypes.h"

#include "UI/OffScreen/OffScreenPointer.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/Screens/Battle/HealthBarView.h"
#include "UI/Screens/Battle/UnitInfoView.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Screens/TutorialScreen.h"

namespace Quorvane::UI {

void RegisterBattleUiTypes() {
    engine::RegisterType<HealthBarView>();
    engine::RegisterType<Controls::UnitInfoView>();
    engine::RegisterType<Controls::OffScreenPointer>();
    engine::RegisterType<Controls::OffScreenPointers>();
    engine::RegisterType<ResultScreen::RewardView>();
    engine::RegisterType<TutorialScreen>();
}

} // namespace Quorvane::UI

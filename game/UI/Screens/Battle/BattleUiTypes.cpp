#include "UI/Screens/Battle/BattleUiTypes.h"

#include "UI/OffScreen/OffScreenPointer.h"
#include "UI/Screens/Battle/HealthBarView.h"
#include "UI/Screens/Battle/UnitInfoView.h"

namespace Quorvane::UI {

void RegisterBattleUiTypes() {
    engine::RegisterType<HealthBarView>();
    engine::RegisterType<Controls::UnitInfoView>();
    engine::RegisterType<Controls::OffScreenPointer>();
}

} // namespace Quorvane::UI

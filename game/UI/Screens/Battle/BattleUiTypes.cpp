#include "UI/Screens/Battle/BattleUiTypes.h"

#include "UI/OffScreen/OffScreenPointer.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/Screens/Battle/HealthBarView.h"
#include "UI/Screens/Battle/UnitInfoView.h"

namespace Quorvane::UI {

void RegisterBattleUiTypes() {
    engine::RegisterType<HealthBarView>();
    engine::RegisterType<Controls::UnitInfoView>();
    engine::RegisterType<Controls::OffScreenPointer>();
    engine::RegisterType<Controls::OffScreenPointers>();
}

} // namespace Quorvane::UI

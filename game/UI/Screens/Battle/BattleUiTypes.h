// The battle's interface components: health bars, unit views and the off-screen pointers.
#pragma once

namespace Quorvane::UI {

void RegisterBattleUiTypes();

} // namespace Quorvane::UI

// The screen controller lives with the view bases; the game reaches it as UI::ScreenController.
#pragma once

#include "UI/Common/ScreenController.h"

namespace Quorvane::UI {
using Common::ScreenController;
} // namespace Quorvane::UI

// Registers the small interface controls for content.
#pragma once

namespace Quorvane::UI::Controls {
void RegisterControlTypes();
} // namespace Quorvane::UI::Controls

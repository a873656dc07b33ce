#include "UI/Controls/TimerView.h"

#include <cstdio>

namespace Quorvane::UI::Controls {

std::string TimerView::Format(std::chrono::nanoseconds duration) {
    // Whole seconds toward zero, so 59.9 s still reads 00:59 until the minute is really up.
    const long long total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const long long size = total < 0 ? -total : total;
    char out[8];
    std::snprintf(out, sizeof out, "%02lld:%02lld", size / 60 % 60, size % 60);
    return out;
}

} // namespace Quorvane::UI::Controls

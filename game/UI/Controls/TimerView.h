// A minutes-and-seconds timer text. Nothing in the game uses it yet: it is a control for screens
// to carry.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

class TimerView final : public engine::Component {
public:
    // "mm:ss": the minutes within the hour (hours are dropped) and the seconds, two digits each; a
    // negative time shows its size, as a countdown past zero would.
    static std::string Format(std::chrono::nanoseconds duration);

    void SetTime(std::int32_t seconds) { SetTime(std::chrono::seconds(seconds)); }
    void SetTime(std::chrono::nanoseconds duration) {
        if (timeText) timeText->SetText(Format(duration));
    }

    static void Describe(engine::TypeBuilder<TimerView>& t) { t.Name("TimerView").Field("timeText", &TimerView::timeText); }

private:
    engine::Ref<engine::Text> timeText;
};

} // namespace Quorvane::UI::Controls

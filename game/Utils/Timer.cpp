/*
 * Counts seconds down in a float and compares them with the whole seconds last reported to decide
 * when to raise events.
 */
#include "Utils/Timer.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quorvane::Utils {

namespace {
// Exactly representable as a float, while 2^31 - 1 is not, so the upper checks use >= and the
// lower ones <.
constexpr float kIntRange = 2147483648.0f; // 2^31

// Truncation toward zero that cannot overflow: AddTime may push the time past the 32-bit range.
int WholeSeconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    if (seconds >= kIntRange) return std::numeric_limits<int>::max();
    if (seconds < -kIntRange) return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}
} // namespace

void Timer::Start(float timeSec) {
    if (std::isnan(timeSec)) throw std::invalid_argument("Value passed in timer is not a number");
    // 2^31 itself does not fit an int either, so it is refused too.
    if (timeSec >= kIntRange) throw std::overflow_error("Value passed in timer more that int.MaxValue");
    if (timeSec < -kIntRange) throw std::overflow_error("Value passed in timer less than int.MinValue");
    initialTime = timeSec;
    timeLeft = timeSec;
    secondsLeft = static_cast<int>(timeSec);
    running = true;
}

void Timer::Reset() {
    initialTime = 0.0f;
    timeLeft = 0.0f;
    secondsLeft = 0;
    running = false;
}

// Leaves secondsLeft alone so that Update notices the difference. The total grows too: 5 of 10
// left plus 5 becomes 10 of 15.
void Timer::AddTime(int sec) {
    initialTime += static_cast<float>(sec);
    timeLeft += static_cast<float>(sec);
}

void Timer::Update(float deltaTime) {
    if (!running) return;
    timeLeft -= deltaTime;
    const int whole = WholeSeconds(timeLeft);
    // The first test catches the fall below the reported second, the other a rise after AddTime.
    // From 3.5, 3.2 is silent and 2.9 reports 2.
    const bool changed = timeLeft < static_cast<float>(secondsLeft) || whole > secondsLeft;
    if (!changed) return;
    secondsLeft = whole;
    second.Raise(TimeSpan(secondsLeft));
    if (timeLeft <= 0.0f) {
        // The final state is set before the event, so a handler can call Start again without its
        // values being overwritten.
        timeLeft = 0.0f;
        secondsLeft = 0;
        running = false;
        timeout.Raise();
    }
}

} // namespace Quorvane::Utils

// A countdown that its owner feeds with the frame time. It reports every change of the whole
// seconds left and the end. Time spans are std::chrono::seconds (a count of whole seconds; the
// minutes and seconds of a display are its count / 60 and % 60).
#pragma once

#include <chrono>

#include "engine/core/Event.h"

namespace Quorvane::Utils {

using TimeSpan = std::chrono::seconds;

// The read side of a timer.
class ITimer {
public:
    virtual ~ITimer() = default;
    virtual bool Running() const = 0;
    // Whole seconds left, as last reported.
    virtual TimeSpan Time() const = 0;
    // Seconds left.
    virtual float TimeRaw() const = 0;
    // Fraction of the time left: 1 at the start, 0 at the end. Not finite before the first Start.
    virtual float TimeLeftPercent() const = 0;
    // Raised when the whole-second count changes, with the new count.
    virtual engine::Event<TimeSpan>& Second() = 0;
    // Raised once when the time has run out, just after the last Second.
    virtual engine::Event<>& Timeout() = 0;
};

class Timer final : public ITimer {
public:
    bool Running() const override { return running; }
    TimeSpan Time() const override { return TimeSpan(secondsLeft); }
    float TimeRaw() const override { return timeLeft; }
    float TimeLeftPercent() const override { return timeLeft / initialTime; }
    engine::Event<TimeSpan>& Second() override { return second; }
    engine::Event<>& Timeout() override { return timeout; }

    // Starts counting timeSec down. Raises nothing. Throws std::overflow_error when the whole
    // seconds do not fit a 32-bit count (above int.MaxValue, or below int.MinValue) and
    // std::invalid_argument for NaN; the timer is then unchanged.
    void Start(float timeSec);
    void Reset();
    // Extends the countdown; the next Update reports the new whole seconds.
    void AddTime(int sec);
    void Pause() { running = false; }
    void UnPause() { running = true; }
    void Update(float deltaTime);

private:
    bool running = false;
    engine::Event<TimeSpan> second;
    engine::Event<> timeout;
    float timeLeft = 0.0f;
    int secondsLeft = 0;
    float initialTime = 0.0f;
};

} // namespace Quorvane::Utils

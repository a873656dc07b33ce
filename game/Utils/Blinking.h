// Switches something between a normal and a highlighted state in a rhythm, a given number of
// times: normal for BlinkDelay seconds, highlighted for BlinkTime seconds, and so on. The owner
// calls Update once per frame; a switch happens in the frame after a clock reaches its limit.
#pragma once

#include <functional>

#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace Quorvane::Utils {

class Blinking {
public:
    using ColorCallback = std::function<void(const engine::Rgba&)>;
    using StateCallback = std::function<void(bool)>;

    // Editor-set settings of a blinking.
    class Config {
    public:
        Config() = default;
        Config(float blinkDelay_, float blinkTime_, engine::Rgba unblinkedColor_, engine::Rgba blinkedColor_)
            : blinkDelay(blinkDelay_), blinkTime(blinkTime_), unblinkedColor(unblinkedColor_),
              blinkedColor(blinkedColor_) {}

        float BlinkDelay() const { return blinkDelay; }
        float BlinkTime() const { return blinkTime; }
        const engine::Rgba& UnblinkedColor() const { return unblinkedColor; }
        const engine::Rgba& BlinkedColor() const { return blinkedColor; }

        static void Describe(engine::TypeBuilder<Config>& t);

    private:
        float blinkDelay = 0.0f;
        float blinkTime = 0.0f;
        engine::Rgba unblinkedColor;
        engine::Rgba blinkedColor;
    };

    // Settings built in code, with the colour receiver.
    struct Description {
        float BlinkDelay = 0.0f;
        float BlinkTime = 0.0f;
        engine::Rgba UnblinkedColor;
        engine::Rgba BlinkedColor;
        ColorCallback SetColor;
    };

    explicit Blinking(const Description& description);
    Blinking(const Config& config, ColorCallback setColor);
    Blinking(const Config& config, StateCallback setBlinkState);

    // Blinks blinksCount times, or until Pause when blinksCount is 0. The clocks and the current
    // state carry over from before.
    void Start(int blinksCount);
    // Stops, ending a blink in progress; always reports the normal state, counted as a blink.
    void Pause();
    // One frame step with the world's frame time.
    void Update();
    void Update(float dt);

    bool IsActive() const { return !blinkingBlock; }
    bool IsBlinked() const { return isBlinked; }
    float BlinkDelay() const { return blinkDelay; }
    void SetBlinkDelay(float value) { blinkDelay = value; }
    float BlinkTime() const { return blinkTime; }
    void SetBlinkTime(float value) { blinkTime = value; }

private:
    void EnterBlink();
    void LeaveBlink();

    int blinkCounter = 0;
    int maxBlinksCount = 0;
    float currentBlinkDelay = 0.0f;
    float currentBlinkTime = 0.0f;
    engine::Rgba unblinkedColor;
    engine::Rgba blinkedColor;
    ColorCallback setColor;
    StateCallback setBlinkState;
    bool blinkingBlock = true;
    float blinkDelay = 0.0f;
    float blinkTime = 0.0f;
    bool isBlinked = false;
};

} // namespace Quorvane::Utils

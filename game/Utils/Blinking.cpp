/*
 * Runs a two-state timer that alternates between waiting and blinking, and reports each switch
 * through whichever callback was given. Update advances the clock of the current state; EnterBlink
 * and LeaveBlink each reset the clock of the state they begin. A new object is blocked until
 * Start.
 */
#include "Utils/Blinking.h"

#include "engine/core/World.h"

namespace Quorvane::Utils {

void Blinking::Config::Describe(engine::TypeBuilder<Config>& t) {
    t.Name("Blinking.Config")
        .Field("blinkDelay", &Config::blinkDelay)
        .Field("blinkTime", &Config::blinkTime)
        .Field("unblinkedColor", &Config::unblinkedColor)
        .Field("blinkedColor", &Config::blinkedColor);
}

Blinking::Blinking(const Description& d)
    : unblinkedColor(d.UnblinkedColor), blinkedColor(d.BlinkedColor), setColor(d.SetColor),
      blinkDelay(d.BlinkDelay), blinkTime(d.BlinkTime) {}

Blinking::Blinking(const Config& config, ColorCallback setColor_)
    : unblinkedColor(config.UnblinkedColor()), blinkedColor(config.BlinkedColor()), setColor(std::move(setColor_)),
      blinkDelay(config.BlinkDelay()), blinkTime(config.BlinkTime()) {}

// setColor stays empty here, which is why the switches test each callback before calling it.
Blinking::Blinking(const Config& config, StateCallback setBlinkState_)
    : unblinkedColor(config.UnblinkedColor()), blinkedColor(config.BlinkedColor()),
      setBlinkState(std::move(setBlinkState_)), blinkDelay(config.BlinkDelay()), blinkTime(config.BlinkTime()) {}

void Blinking::Start(int blinksCount) {
    blinkingBlock = false;
    blinkCounter = 0;
    maxBlinksCount = blinksCount;
}

void Blinking::Pause() {
    blinkingBlock = true;
    LeaveBlink();
}

void Blinking::Update() { Update(engine::World::Current().DeltaTime()); }

void Blinking::Update(float dt) {
    // A zero duration turns blinking off altogether, leaving the state and clocks as they are.
    if (blinkTime == 0.0f || blinkDelay == 0.0f || blinkingBlock) return;
    if (!isBlinked) {
        // With a delay of 1 and steps of 0.4, three updates bring the clock to 1.2 and the fourth
        // switches. The excess is dropped at the reset.
        if (currentBlinkDelay >= blinkDelay) EnterBlink();
        else currentBlinkDelay += dt;
    } else {
        if (currentBlinkTime >= blinkTime) LeaveBlink();
        else currentBlinkTime += dt;
    }
}

void Blinking::EnterBlink() {
    if (setColor) setColor(blinkedColor);
    if (setBlinkState) setBlinkState(true);
    isBlinked = true;
    currentBlinkTime = 0.0f;
}

void Blinking::LeaveBlink() {
    if (setColor) setColor(unblinkedColor);
    if (setBlinkState) setBlinkState(false);
    isBlinked = false;
    currentBlinkDelay = 0.0f;
    ++blinkCounter;
    // Blinks are counted as they end: after Start(2), the second return to normal blocks further
    // updates. A maximum of 0 never blocks here.
    if (maxBlinksCount != 0 && blinkCounter >= maxBlinksCount) blinkingBlock = true;
}

} // namespace Quorvane::Utils

// Passes a window's input on to the game and notes the first press of a person (a key, a click, a
// touch): in the window that press hands the game back from the bot. The joystick the bot held is
// let go just before that press arrives, so the person starts from rest and moves only as they do.
#pragma once

#include "engine/input/Input.h"

namespace Quorvane::Autoplay {

class PersonWatch final : public engine::IInputSink {
public:
    explicit PersonWatch(engine::IInputSink& to_) : to(to_) {}
    void PushKeyDown(engine::KeyCode key) override {
        Pressed();
        to.PushKeyDown(key);
    }
    void PushKeyUp(engine::KeyCode key) override { to.PushKeyUp(key); }
    void SetAxes(float horizontal, float vertical) override { to.SetAxes(horizontal, vertical); }
    void SetPointer(float x, float y, bool pressed) override {
        if (pressed) Pressed();
        to.SetPointer(x, y, pressed);
    }
    bool PersonPressed() const { return pressed; }

private:
    void Pressed() {
        if (!pressed) to.SetAxes(0.0f, 0.0f);
        pressed = true;
    }
    engine::IInputSink& to;
    bool pressed = false;
};

} // namespace Quorvane::Autoplay

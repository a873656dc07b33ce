// The autoplay bot: a source of input that plays the game as a person would.
//
// It looks at what a player sees (where the player, the enemies, the shots, the burning ground and
// the merchants are; which controls the interface shows; the coins and prices the shops show) and
// answers only with what a person can do: joystick axes and taps on visible controls. It writes
// them as the lines of a scripted input (`FRAME axis H V`, `FRAME tap NAME`), frame by frame, and
// hands them to a ScriptedInput, which reads and reports them exactly as it does a script file's
// lines; so a --record of an autoplay session is an ordinary script that replays to the same save.
// It never calls the game.
//
// It thinks in the sampling of each frame, from the world as the previous frame left it, so a run
// with a seed and a fixed step is the same run every time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Autoplay/Policy.h"
#include "Autoplay/Steering.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::Controllers {
class GameController;
}

namespace Quorvane::Autoplay {

class AutoplayInput final : public engine::IInputSource {
public:
    // Where a control of that name is drawn now, or none when no such control can be tapped.
    using TapPoint = std::function<std::optional<engine::PointerPosition>(std::string_view name)>;
    AutoplayInput(Policy policy, TapPoint tapPoint);

    void Poll(std::int64_t frame, engine::IInputSink& sink) override;

    // A person took over: from now on it presses nothing new (a tap already pressed is released).
    void HandBack() { handedBack = true; }
    bool HandedBack() const { return handedBack; }

    Policy GetPolicy() const { return policy; }
    // Script lines written so far.
    std::int64_t LinesWritten() const { return linesWritten; }

    // The battle as the bot sees it in the world now; none outside a battle. For tests and benchmarks.
    static std::optional<Sight> LookAtBattle(const Client::Controllers::GameController& game);

private:
    void Think(std::int64_t frame);
    void Battle(std::int64_t frame, const Client::Controllers::GameController& game);
    void Hub(std::int64_t frame, const Client::Controllers::GameController& game);
    // Walks toward `to` on the ground; true once within `within` of it.
    bool WalkTo(std::int64_t frame, const Client::Controllers::GameController& game, const engine::Vec3& to, float within);
    void Stick(std::int64_t frame, const engine::Vec3& groundDirection);
    bool CanTap(std::int64_t frame, std::string_view name) const;
    void Tap(std::int64_t frame, std::string_view name, int waitFrames);

    Policy policy;
    TapPoint tapPoint;
    // This frame's lines, then the scripts they became, kept until their taps are released.
    std::string lines;
    std::vector<engine::ScriptedInput> scripts;
    std::int64_t linesWritten = 0;
    bool handedBack = false;

    float stickH = 0.0f;
    float stickV = 0.0f;
    std::int64_t nextTapFrame = 0;
    SteerMemory steer;
    // The hub visit being played: which one, and how its purchases went.
    const void* visit = nullptr;
    int coinsBeforeTap = -1;
    int refusedTaps = 0;
    int scrollTaps = 0;
    std::string focused; // the weapons carousel's card in the middle, as last seen
    bool doneShopping = false;
};

} // namespace Quorvane::Autoplay

// The window's input logic that runs without a display: the pointer, controller sticks, the pause
// while minimised and the mapping of window positions to picture pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/Window.h"

using namespace engine;

namespace {

struct Sink : IInputSink {
    struct Pointer {
        float x, y;
        bool pressed;
        bool operator==(const Pointer&) const = default;
    };
    void PushKeyDown(KeyCode) override {}
    void PushKeyUp(KeyCode) override {}
    void SetAxes(float h, float v) override { axes.push_back({h, v}); }
    void SetPointer(float x, float y, bool pressed) override { pointers.push_back({x, y, pressed}); }
    std::vector<std::pair<float, float>> axes;
    std::vector<Pointer> pointers;
};

// The window reports the pointer as it is and leaves the drag to the input, so that a script and
// a replay of the same pointer lines drag the joystick the same way.
TEST(WindowPointer, APressAndItsDragAreReportedAsThePointerOnly) {
    WindowInputMapper mapper;
    Sink sink;
    mapper.PointerDown(300, 200, sink);
    mapper.PointerMove(380, 200, sink);
    mapper.Flush(sink);
    mapper.PointerUp(380, 200, sink);
    mapper.PointerMove(390, 210, sink);
    mapper.Flush(sink);
    EXPECT_TRUE(sink.axes.empty());
    const std::vector<Sink::Pointer> pointers{{300, 200, true}, {380, 200, true}, {380, 200, false}, {390, 210, false}};
    EXPECT_EQ(sink.pointers, pointers);
}

TEST(WindowController, StickAxesHaveARadialDeadZoneAndReachFullDeflection) {
    struct Case {
        int x, y;
        float h, v;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {6000, 0, 0, 0},            // inside the dead zone of 0.2
        {4000, -4000, 0, 0},        // diagonal, length 0.17: still inside
        {32767, 0, 1, 0},           // full right
        {0, -32768, 0, 1},          // SDL's up is negative: +Vertical
        {0, 32767, 0, -1},
        {-16384, 0, -0.375f, 0},    // half way: (0.5 - 0.2) / 0.8
        {32767, 32767, std::sqrt(0.5f), -std::sqrt(0.5f)}, // a corner is clamped to length 1
    };
    for (const Case& c : cases) {
        const StickAxes s = StickAxes::FromRaw(c.x, c.y, 0.2f);
        EXPECT_NEAR(s.horizontal, c.h, 1e-4f) << c.x << " " << c.y;
        EXPECT_NEAR(s.vertical, c.v, 1e-4f) << c.x << " " << c.y;
    }
}

TEST(WindowController, TheStickWinsOverTheKeys) {
    WindowInputMapper mapper;
    Sink sink;
    mapper.Key(KeyCode::A, true, sink);
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(-1.0f, 0.0f));
    mapper.Stick({0.0f, 0.5f});
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(0.0f, 0.5f));
    // A press does not take the axes from the stick here: a drag wins inside the input.
    mapper.PointerDown(100, 100, sink);
    mapper.PointerMove(140, 100, sink);
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(0.0f, 0.5f));
    mapper.PointerUp(140, 100, sink);
    mapper.Stick({}); // centred, or the pad pulled out
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(-1.0f, 0.0f));
}

TEST(WindowMinimise, RunsNoFrameWhileMinimisedAndComesBackToTheTimeScaleItHad) {
    MinimisePause pause;
    struct Frame {
        bool minimised;
        float worldScale; // the world's time scale as the pass begins
        float scale;      // what the pause answers
        bool restart;
    };
    const Frame frames[] = {
        {false, 0.5f, 0.5f, false}, {true, 0.5f, 0.0f, false}, {true, 0.0f, 0.0f, false},
        {false, 0.0f, 0.5f, true},  {false, 0.5f, 0.5f, false},
        // A scale set while away (the social SDK's) is the one the game comes back to.
        {true, 1.0f, 0.0f, false},  {true, 0.7f, 0.0f, false}, {false, 0.0f, 0.7f, true},
        // Minimised while paused by the game: stays paused after.
        {false, 0.0f, 0.0f, false}, {true, 0.0f, 0.0f, false}, {false, 0.0f, 0.0f, true},
    };
    int i = 0;
    for (const Frame& f : frames) {
        const MinimisePause::Step step = pause.Update(f.minimised, f.worldScale);
        // Minimised, the loop draws nothing and waits for the window's events instead of a frame.
        EXPECT_EQ(step.runFrame, !f.minimised) << "pass " << i;
        EXPECT_EQ(step.timeScale, f.scale) << "pass " << i;
        EXPECT_EQ(step.restartClock, f.restart) << "pass " << i;
        EXPECT_EQ(pause.Paused(), f.minimised) << "pass " << i;
        ++i;
    }
}

TEST(WindowMapping, PositionsInAResizedWindowLandInTheLetterboxedPicture) {
    struct Case {
        int ww, wh;
        float wx, wy;
        float x, y;
    };
    const Case cases[] = {
        {720, 1280, 0, 0, 0, 1280},       // top-left corner: picture's top
        {720, 1280, 360, 640, 360, 640},
        {1920, 1080, 960, 540, 360, 640}, // full-screen landscape: bars left and right
        {1920, 1080, 656, 1080, 0, 0},     // the picture's bottom-left corner (608 wide, from 656)
        {1920, 1080, 100, 540, 0, 640},   // in the left bar: clamped to the edge
        {360, 2000, 180, 1000, 360, 640}, // tall: bars above and below
        {360, 2000, 180, 0, 360, 1280},
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        ASSERT_TRUE(WindowToPicture(c.ww, c.wh, 720, 1280, c.wx, c.wy, x, y));
        EXPECT_NEAR(x, c.x, 0.01f) << c.ww << "x" << c.wh << " at " << c.wx << "," << c.wy;
        EXPECT_NEAR(y, c.y, 0.01f) << c.ww << "x" << c.wh << " at " << c.wx << "," << c.wy;
    }
    float x = 0, y = 0;
    EXPECT_FALSE(WindowToPicture(0, 0, 720, 1280, 1, 1, x, y)); // minimised windows report no size
}

} // namespace

namespace {

struct KeySink : Sink {
    void PushKeyDown(KeyCode k) override { keys.push_back({k, true}); }
    void PushKeyUp(KeyCode k) override { keys.push_back({k, false}); }
    std::vector<std::pair<KeyCode, bool>> keys;
};

// SDL drops pad events while the process has a window and none has the keyboard focus, and an
// earlier test's offscreen drawing leaves a hidden window for the rest of the process. Allowing
// background events, while a pad test runs, makes it read the same whatever ran before it.
class PadEventsWithoutFocus {
public:
    PadEventsWithoutFocus() {
        if (const char* old = std::getenv(kHint)) previous = old;
        ::setenv(kHint, "1", 1);
    }
    ~PadEventsWithoutFocus() {
        if (previous) ::setenv(kHint, previous->c_str(), 1);
        else ::unsetenv(kHint);
    }
    PadEventsWithoutFocus(const PadEventsWithoutFocus&) = delete;
    PadEventsWithoutFocus& operator=(const PadEventsWithoutFocus&) = delete;

private:
    static constexpr const char* kHint = "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS";
    std::optional<std::string> previous;
};

// SDL's game controllers need no display: a software pad goes through the same events.
TEST(WindowController, APadPluggedInDrivesTheAxesAndContinueAndLeavesNothingHeldWhenPulledOut) {
    const PadEventsWithoutFocus backgroundEvents; // read when the controllers start; outlives them
    GameControllers pads({0.2f}, KeyCode::Space);
    if (!pads.Start()) GTEST_SKIP() << "no game-controller support here";
    WindowInputMapper mapper;
    KeySink sink;
    auto pad = std::make_unique<VirtualController>();
    pads.Pump(mapper, sink);
    ASSERT_EQ(pads.Count(), 1u);

    pad->LeftStick(32767, 0);
    pads.Pump(mapper, sink);
    mapper.Flush(sink);
    ASSERT_FALSE(sink.axes.empty());
    EXPECT_EQ(sink.axes.back(), std::make_pair(1.0f, 0.0f));
    pad->LeftStick(3000, -3000); // drift inside the dead zone reads as centred
    pads.Pump(mapper, sink);
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(0.0f, 0.0f));
    pad->LeftStick(0, -32768);
    pad->South(true);
    pads.Pump(mapper, sink);
    mapper.Flush(sink);
    EXPECT_EQ(sink.axes.back(), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(sink.keys, (std::vector<std::pair<KeyCode, bool>>{{KeyCode::Space, true}}));

    pad.reset(); // pulled out with the button held and the stick pushed
    pads.Pump(mapper, sink);
    mapper.Flush(sink);
    EXPECT_EQ(pads.Count(), 0u);
    EXPECT_EQ(sink.keys, (std::vector<std::pair<KeyCode, bool>>{{KeyCode::Space, true}, {KeyCode::Space, false}}));
    EXPECT_EQ(sink.axes.back(), std::make_pair(0.0f, 0.0f));

    pad = std::make_unique<VirtualController>(); // and in again while the game runs
    pads.Pump(mapper, sink);
    EXPECT_EQ(pads.Count(), 1u);
}

} // namespace

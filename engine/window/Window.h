// The game window: a resizable portrait window, its events turned into engine input.
//
// Pointer: the left mouse button or the first finger drives the input's pointer (Input::Pointer,
// IsPointerPressed), in render pixels (the 720x1280 picture the renderer draws, whatever the
// window size), origin bottom-left, like Camera::WorldToScreenPoint. One mapping
// (WindowToPicture) turns window positions into those pixels for the pointer and the joystick
// alike; a position in the letterbox bars is clamped to the picture's edge.
//
// Virtual joystick: the window only reports the pointer; the input turns a drag into the axes
// (see engine/input/Input.h), the same way for the window, a script and a replay. A press on a
// button of the interface therefore presses the button only.
//
// Game controller (SDL's game-controller interface; plugged in or out at any time): the left
// stick drives the same two axes, through a radial dead zone (ControllerOptions::deadZone) with
// the rest of its travel rescaled to [0, 1]. The south button (A on most pads) is reported as the
// key WindowOptions::southButtonKey, which the game sets to the key its input scheme binds to
// "continue", so everything that reads that key reads the button too.
//
// The axes the window reports: a deflected controller stick, else W/A/S/D and the arrow keys
// (diagonals have length 1); a pointer drag wins over both inside the input. The axes are
// reported only when they change, so scripted axes are left alone while nobody touches the window.
//
// The window: resizable; F11 toggles desktop full-screen (F11 is the window's and is not reported
// as a key), with or without a window manager, and back to where the window was. The renderer draws
// the picture at its own size and scales it to fit the window, letterboxed, so the portrait picture
// stays whole at any window shape. Minimised() tells the game to pause and to run no frame until the
// window comes back (see MinimisePause); WaitForEvents lets it sleep meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/input/Input.h"

namespace engine {

struct ControllerOptions {
    float deadZone = 0.2f; // stick deflections below this read as 0 (worn sticks drift)
};

struct WindowOptions {
    std::string title = "Quorvane";
    int width = 720;   // the picture's size; the window is scaled down to fit the display
    int height = 1280;
    bool resizable = true;
    ControllerOptions controller;
    KeyCode southButtonKey = KeyCode::None; // the key a controller's south button reports; None: none
};

// A controller stick's raw axes (SDL's -32768..32767, +y down) as joystick axes (+Vertical up):
// a radial dead zone, the travel beyond it rescaled so that it still reaches 1, length at most 1.
struct StickAxes {
    float horizontal = 0.0f;
    float vertical = 0.0f;
    static StickAxes FromRaw(int rawX, int rawY, float deadZone);
};

// The pause while the window is minimised, apart from SDL so that it can be tested. Asked once
// per pass of the loop, before the world's frame, with whether the window is minimised now and the
// world's time scale; the answer is whether to run a frame at all (not while minimised: nothing is
// shown and nothing moves, so the loop waits for the window's events instead), the time scale to
// run with, and whether the real clock must restart, so that the time spent minimised does not come
// as one long frame.
class MinimisePause {
public:
    struct Step {
        bool runFrame = true;
        float timeScale = 1.0f;
        bool restartClock = false;
    };
    Step Update(bool minimised, float timeScale);
    bool Paused() const { return paused; }

private:
    bool paused = false;
    float resumeScale = 1.0f;
};

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Call before SDL's video starts. SDL looks for a Wayland display as it starts, and without a usable
// XDG_RUNTIME_DIR (a machine without a session: a server, a container, CI) that look-up prints an
// error which reads like a failure of the game. When XDG_RUNTIME_DIR is unset or unusable, this points
// it at a private directory of this user ($TMPDIR or /tmp, quorvane-runtime-UID, mode 0700) that it
// makes; a directory there that is not this user's own and private is left alone, and so is the
// variable then.
void PrepareVideoEnvironment();

// Where a picture of inner size goes inside an outer area of another size, keeping its aspect
// (centred, letterboxed).
struct FitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    static FitRect Fit(int outerWidth, int outerHeight, int innerWidth, int innerHeight);
};

// A window position (pixels from the top-left of a window of windowWidth x windowHeight) in the
// pixels of a picture shown letterboxed in it (FitRect), origin bottom-left; positions in the bars
// are clamped to the picture's edge. False when either size is empty. The one mapping of the
// pointer and touches (and so of the joystick they drag).
bool WindowToPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, float windowX, float windowY,
                     float& x, float& y);

// Pointer, key and stick logic, apart from SDL so that it can be tested.
class WindowInputMapper {
public:
    // Positions in render pixels, bottom-left origin.
    void PointerDown(float x, float y, IInputSink& sink);
    void PointerMove(float x, float y, IInputSink& sink);
    void PointerUp(float x, float y, IInputSink& sink);
    void Key(KeyCode key, bool down, IInputSink& sink);
    // A controller stick, already through its dead zone (StickAxes).
    void Stick(StickAxes stick);
    // Called after each batch of events: reports the axes if they changed.
    void Flush(IInputSink& sink);

    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }

private:
    void Recompute();

    bool pressed = false; // the pointer
    StickAxes stick;
    bool left = false, right = false, up = false, down = false;
    float horizontal = 0.0f, vertical = 0.0f;
    float reportedH = 0.0f, reportedV = 0.0f;
};

// The game controllers plugged in (SDL's game-controller interface), apart from the window so
// that they can be tested without a display: SDL's controllers need no video, and
// VirtualController plugs in one that is software only.
class GameControllers {
public:
    GameControllers(ControllerOptions options, KeyCode southButtonKey);
    ~GameControllers();
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Starts SDL's game-controller subsystem; false (and no controllers) when it cannot start.
    // Pads already plugged in arrive as plug-in events, like those plugged in later.
    bool Start();
    // Handles one SDL event (an SDL_Event) when it is a controller's; false for any other.
    bool Handle(const void* sdlEvent, WindowInputMapper& mapper, IInputSink& sink);
    // Without a window: takes the controllers' pending events off SDL's queue and handles them.
    void Pump(WindowInputMapper& mapper, IInputSink& sink);
    std::size_t Count() const { return pads.size(); }

private:
    void Added(int deviceIndex);
    void Removed(std::int32_t instanceId, WindowInputMapper& mapper, IInputSink& sink);
    void Axis(std::int32_t instanceId, int axis, int value, WindowInputMapper& mapper);
    void Button(std::int32_t instanceId, int button, bool down, IInputSink& sink);
    void UpdateStick(WindowInputMapper& mapper) const;

    struct Pad {
        void* handle = nullptr; // SDL_GameController
        int rawX = 0;
        int rawY = 0;
        bool southHeld = false;
    };
    ControllerOptions options;
    KeyCode southButtonKey;
    bool started = false;
    std::map<std::int32_t, Pad> pads; // by SDL instance id
};

// A software game controller (SDL's virtual joystick), for tests and demonstrations: plugged in
// on construction, pulled out on destruction. Needs GameControllers::Start first.
class VirtualController {
public:
    VirtualController();
    ~VirtualController();
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;
    void LeftStick(int rawX, int rawY);
    void South(bool down);

private:
    int device = -1;
    void* joystick = nullptr; // SDL_Joystick
};

// SDL keycode to engine key; KeyCode::None for keys the engine does not name.
KeyCode KeyFromSdl(std::int32_t sdlKeycode);

class Window {
public:
    // Throws WindowError when there is no display (or SDL cannot open a window there); the caller
    // then runs headless.
    static std::unique_ptr<Window> Open(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles every pending event: input goes to sink, a close request sets QuitRequested.
    void PumpEvents(IInputSink& sink);
    bool QuitRequested() const { return quit; }
    // Minimised (iconified) as of the last PumpEvents.
    bool Minimised() const { return minimised; }
    // Sleeps until an event is pending (it stays pending for PumpEvents) or timeoutMs have passed.
    void WaitForEvents(int timeoutMs);
    bool FullScreen() const;
    void SetFullScreen(bool on);

    int PictureWidth() const { return options.width; }
    int PictureHeight() const { return options.height; }
    // The window's drawable size in pixels.
    void DrawableSize(int& width, int& height) const;
    // The SDL_Window, for the renderer's back end.
    void* NativeHandle() const { return handle; }

private:
    Window(void* sdlWindow, WindowOptions options);
    bool ToPicture(float windowX, float windowY, float& x, float& y) const;

    void* handle = nullptr;
    WindowOptions options;
    WindowInputMapper mapper;
    bool quit = false;
    bool minimised = false;
    // Where the window was before a full-screen that SetFullScreen placed itself, to go back there.
    bool placedByUs = false;
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
    GameControllers pads;
    std::int64_t finger = -1; // the touch that drives the pointer
};

} // namespace engine

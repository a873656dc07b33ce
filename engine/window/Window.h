// The game window: a resizable portrait window, its events turned into engine input.
//
// Pointer positions reach the input in render pixels (the 720x1280 picture the renderer draws,
// whatever the window size), origin bottom-left, like Camera::WorldToScreenPoint.
//
// Virtual joystick: pressing the pointer (mouse button or first finger) anywhere and dragging sets
// the axes from the drag vector divided by VirtualJoystick::radius, its length clamped to 1; up on
// the screen is +Vertical, right is +Horizontal. Releasing centres the stick. While no drag is on,
// W/A/S/D and the arrow keys drive the axes (diagonals have length 1). The axes are reported only
// when they change, so scripted axes are left alone while nobody touches the window.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/input/Input.h"

namespace engine {

// Part of the game's input scheme.
struct VirtualJoystick {
    float radius = 80.0f;   // render pixels of drag for a full deflection
    float deadZone = 0.05f; // deflections below this share of the radius read as 0

    static void Describe(TypeBuilder<VirtualJoystick>& t);
};

struct WindowOptions {
    std::string title = "Quorvane";
    int width = 720;   // the picture's size; the window is scaled down to fit the display
    int height = 1280;
    bool resizable = true;
    VirtualJoystick joystick;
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

// Joystick and pointer logic, apart from SDL so that it can be tested.
class WindowInputMapper {
public:
    explicit WindowInputMapper(VirtualJoystick joystick = {}) : settings(joystick) {}

    // Positions in render pixels, bottom-left origin.
    void PointerDown(float x, float y, IInputSink& sink);
    void PointerMove(float x, float y, IInputSink& sink);
    void PointerUp(float x, float y, IInputSink& sink);
    void Key(KeyCode key, bool down, IInputSink& sink);
    // Called after each batch of events: reports the axes if they changed.
    void Flush(IInputSink& sink);

    float Horizontal() const { return horizontal; }
    float Vertical() const { return vertical; }

private:
    void Recompute();

    VirtualJoystick settings;
    bool dragging = false;
    float originX = 0.0f, originY = 0.0f, pointerX = 0.0f, pointerY = 0.0f;
    bool left = false, right = false, up = false, down = false;
    float horizontal = 0.0f, vertical = 0.0f;
    float reportedH = 0.0f, reportedV = 0.0f;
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
    std::int64_t finger = -1; // the touch that drives the pointer
};

} // namespace engine

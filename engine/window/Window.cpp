/*
 * Opens an SDL window and turns SDL's queue into engine input: keys, a bottom-left pointer and two
 * axes. Window::PumpEvents drains the queue, sends keys to the sink at once, maps pointer
 * positions through WindowToPicture, and passes controller events to GameControllers. Key and
 * stick state gathers in WindowInputMapper, which merges both into one pair of axes and reports it
 * in Flush, once the batch is over. The SDL subsystems are reference counted, so each successful
 * start here is paired with a quit. Window::Open has to succeed before the other Window methods
 * can run, and GameControllers ignores plug-in events until Start has succeeded.
 */
#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__unix__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

// Takes the smaller of the two side ratios, so that the inner picture touches the outer area on
// one axis and is centred on the other. For a 720x1280 picture in a 1920x1080 area the ratios are
// 2.67 and 0.84375, which gives 608x1080 at x 656, y 0. An empty size gives the all-zero
// rectangle, which WindowToPicture reads as "no mapping".
FitRect FitRect::Fit(int outerWidth, int outerHeight, int innerWidth, int innerHeight) {
    if (outerWidth <= 0 || outerHeight <= 0 || innerWidth <= 0 || innerHeight <= 0) return {};
    const double scale = std::min(static_cast<double>(outerWidth) / innerWidth, static_cast<double>(outerHeight) / innerHeight);
    FitRect r;
    // At least one pixel, so that a valid fit never has a zero side that a caller would divide by.
    r.width = std::max(1, static_cast<int>(std::lround(innerWidth * scale)));
    r.height = std::max(1, static_cast<int>(std::lround(innerHeight * scale)));
    r.x = (outerWidth - r.width) / 2;
    r.y = (outerHeight - r.height) / 2;
    return r;
}

// --- joystick and pointer ---

StickAxes StickAxes::FromRaw(int rawX, int rawY, float deadZone) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it back.
    const float h = std::clamp(static_cast<float>(rawX) / 32767.0f, -1.0f, 1.0f);
    // Negated as an integer, so that a centred axis reads 0, not -0.
    const float v = std::clamp(static_cast<float>(-static_cast<long>(rawY)) / 32767.0f, -1.0f, 1.0f);
    const float length = std::sqrt(h * h + v * v);
    // Capped below 1 because the rescale divides by 1 - zone.
    const float zone = std::clamp(deadZone, 0.0f, 0.99f);
    // The test is on the length of both axes together, so the zone is a circle. It also catches a
    // length of 0 before the division by length below.
    if (length <= zone) return {};
    // Rescaled past the dead zone, so that the stick leaves 0 smoothly and still reaches 1.
    const float scaled = (std::min(length, 1.0f) - zone) / (1.0f - zone);
    // Direction times the new length. With a zone of 0.2, a stick pushed half way along one axis
    // gives (0.5 - 0.2) / 0.8 = 0.375, and one in a full corner (1, 1) gives about 0.707 on each
    // axis.
    return {h / length * scaled, v / length * scaled};
}

// Remembers the time scale on the way into the pause and hands it back on the way out. Going away
// at scale 1 returns 0; if the next passes bring in that 0, it is not mistaken for the scale to
// resume, and coming back returns 1 with a clock restart. A game that was already at 0 when
// minimised comes back at 0, since the first pass records whatever it is given.
MinimisePause::Step MinimisePause::Update(bool minimised, float timeScale) {
    if (minimised) {
        // A scale set while away (not by this pause) is the one to come back to.
        if (!paused || timeScale != 0.0f) resumeScale = timeScale;
        paused = true;
        return {false, 0.0f, false};
    }
    if (paused) {
        paused = false;
        // The clock restart is asked for on this one pass; later passes take the plain return
        // below.
        return {true, resumeScale, true};
    }
    return {true, timeScale, false};
}

// The drag of the joystick is the input's (Input.h), so that a script and a replay drag it alike.
void WindowInputMapper::PointerDown(float x, float y, IInputSink& sink) {
    // Kept because a move event is reported with the button state: PointerMove sends this flag
    // along with the position.
    pressed = true;
    sink.SetPointer(x, y, true);
}

void WindowInputMapper::PointerMove(float x, float y, IInputSink& sink) { sink.SetPointer(x, y, pressed); }

void WindowInputMapper::PointerUp(float x, float y, IInputSink& sink) {
    pressed = false;
    sink.SetPointer(x, y, false);
}

// Records which directions are held and recomputes the axes, but sends nothing: the sink is unused
// here, and the new axes go out with the next Flush. Keys that do not steer return early and leave
// the axes as they are.
void WindowInputMapper::Key(KeyCode key, bool isDown, IInputSink&) {
    switch (key) {
    case KeyCode::A: case KeyCode::LeftArrow: left = isDown; break;
    case KeyCode::D: case KeyCode::RightArrow: right = isDown; break;
    case KeyCode::W: case KeyCode::UpArrow: up = isDown; break;
    case KeyCode::S: case KeyCode::DownArrow: down = isDown; break;
    default: return;
    }
    Recompute();
}

void WindowInputMapper::Stick(StickAxes s) {
    stick = s;
    Recompute();
}

// Chooses one source for both axes; stick and keys are never added together. Comparing with
// exactly 0 works because StickAxes::FromRaw returns plain zeros inside the dead zone.
void WindowInputMapper::Recompute() {
    float h = 0.0f;
    float v = 0.0f;
    if (stick.horizontal != 0.0f || stick.vertical != 0.0f) {
        h = stick.horizontal;
        v = stick.vertical;
    } else {
        // Opposite keys held together cancel out to 0.
        h = static_cast<float>(right) - static_cast<float>(left);
        v = static_cast<float>(up) - static_cast<float>(down);
        // Two keys would give a length of 1.41; scaling each axis to about 0.707 brings a diagonal
        // back to length 1.
        if (h != 0.0f && v != 0.0f) {
            h *= std::sqrt(0.5f);
            v *= std::sqrt(0.5f);
        }
    }
    horizontal = h;
    vertical = v;
}

// Compares with the last values sent, not with the last event. A key pressed and released within
// one batch therefore sends no axes, and several changes in a batch send just their final result.
void WindowInputMapper::Flush(IInputSink& sink) {
    if (horizontal != reportedH || vertical != reportedV) {
        sink.SetAxes(horizontal, vertical);
        reportedH = horizontal;
        reportedV = vertical;
    }
}

// Printable keys go through by number, the rest by name or by range. What matches nothing becomes
// KeyCode::None, which PumpEvents drops.
KeyCode KeyFromSdl(std::int32_t k) {
    // SDL's codes in this range are ASCII, and the cast relies on KeyCode using the same numbers;
    // a number without a KeyCode name is refused. 127 is left out so that it reaches the
    // SDLK_DELETE case below.
    if (k > 0 && k < 128 && k != 127) {
        const auto key = static_cast<KeyCode>(k);
        return KeyCodeName(key).empty() ? KeyCode::None : key;
    }
    switch (k) {
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LGUI: return KeyCode::LeftCommand;
    case SDLK_RGUI: return KeyCode::RightCommand;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
    case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDLK_PRINTSCREEN: return KeyCode::Print;
    case SDLK_MENU: return KeyCode::Menu;
    case SDLK_PAUSE: return KeyCode::Pause;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
    default: break;
    }
    // SDL numbers the keypad digits 1 to 9 in a row with 0 after 9, so 0 is handled apart.
    // SDLK_KP_3 becomes Keypad1 + 2, which needs the KeyCode digits to be consecutive too.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (k - SDLK_KP_1));
    if (k == SDLK_KP_0) return KeyCode::Keypad0;
    // Again by offset, so F1 to F12 must stay consecutive in KeyCode. Function keys above F12 give
    // None.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    return KeyCode::None;
}

// --- game controllers ---

GameControllers::GameControllers(ControllerOptions options_, KeyCode southButtonKey_)
    : options(options_), southButtonKey(southButtonKey_) {}

// The pads are closed while their subsystem is still up. The quit is tied to started, because
// quitting without a matching start would take away a reference held by someone else.
GameControllers::~GameControllers() {
    for (auto& [id, pad] : pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.handle));
    pads.clear();
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A second call after a success does nothing, so the subsystem is referenced once. After a failure
// started stays false and a later call tries again; the SDL error is cleared so that it is not
// picked up by a later, unrelated SDL_GetError.
bool GameControllers::Start() {
    if (started) return true;
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started) SDL_ClearError();
    return started;
}

// The return value tells whether the event was of a controller type, not whether it changed
// something: an event of an unknown pad still gives true.
bool GameControllers::Handle(const void* sdlEvent, WindowInputMapper& mapper, IInputSink& sink) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    // For this event SDL's which is a device index; for the other controller events it is the
    // instance id that keys the pads map.
    case SDL_CONTROLLERDEVICEADDED: Added(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Removed(e.cdevice.which, mapper, sink); return true;
    case SDL_CONTROLLERAXISMOTION: Axis(e.caxis.which, e.caxis.axis, e.caxis.value, mapper); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: Button(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, sink); return true;
    default: return false;
    }
}

void GameControllers::Pump(WindowInputMapper& mapper, IInputSink& sink) {
    if (!started) return;
    // SDL_PeepEvents only reads what is already queued, so the devices have to be polled first.
    // The range taken off the queue spans the event types that Handle knows, and events outside it
    // and the flushed joystick range stay queued for others.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMOVED) > 0) Handle(&e, mapper, sink);
    // The raw joystick events of the same pads are not wanted: the controller events say it all.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

void GameControllers::Added(int deviceIndex) {
    if (!started || !SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) return;
    // Keyed by instance id because that stays with the pad while it is plugged in, whereas device
    // indices shift as others come and go.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // The startup events and an explicit open can both name one pad: keep one handle.
    if (pads.count(id) != 0) {
        SDL_GameControllerClose(pad);
        return;
    }
    pads[id].handle = pad;
}

// Releases what the pad was holding, then forgets it. The erase comes before UpdateStick so that
// the last position of the removed pad no longer counts; with no pad left, the mapper gets a
// centred stick and the keys steer again.
void GameControllers::Removed(std::int32_t id, WindowInputMapper& mapper, IInputSink& sink) {
    const auto it = pads.find(id);
    if (it == pads.end()) return;
    // A pad pulled out with its button held must not leave the key held, nor its stick pushed.
    if (it->second.southHeld && southButtonKey != KeyCode::None) sink.PushKeyUp(southButtonKey);
    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.handle));
    pads.erase(it);
    UpdateStick(mapper);
}

// SDL sends each axis in its own event, while the dead zone needs both, so the raw values are
// stored per pad and combined in UpdateStick. Axes other than the left stick's are ignored.
void GameControllers::Axis(std::int32_t id, int axis, int value, WindowInputMapper& mapper) {
    const auto it = pads.find(id);
    if (it == pads.end()) return;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) it->second.rawX = value;
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY) it->second.rawY = value;
    else return;
    UpdateStick(mapper);
}

void GameControllers::Button(std::int32_t id, int button, bool down, IInputSink& sink) {
    const auto it = pads.find(id);
    // A state equal to the stored one is dropped, so the sink gets one key-down and one key-up for
    // each press.
    if (it == pads.end() || button != SDL_CONTROLLER_BUTTON_A || it->second.southHeld == down) return;
    // Noted even when no key is bound; Removed reads it to decide whether a key-up is still owed.
    it->second.southHeld = down;
    if (southButtonKey == KeyCode::None) return;
    if (down) sink.PushKeyDown(southButtonKey); else sink.PushKeyUp(southButtonKey);
}

void GameControllers::UpdateStick(WindowInputMapper& mapper) const {
    // With two pads in, the first whose stick is out of its dead zone steers.
    StickAxes stick;
    // Goes in ascending instance id. If no pad is deflected, or none is plugged in, stick ends up
    // as zeros, which is what lets the mapper fall back to the keys.
    for (const auto& [id, pad] : pads) {
        stick = StickAxes::FromRaw(pad.rawX, pad.rawY, options.deadZone);
        if (stick.horizontal != 0.0f || stick.vertical != 0.0f) break;
    }
    mapper.Stick(stick);
}

// Attaches the device, then opens it in order to feed it values. A constructor that throws gets no
// destructor call, so a failed open has to detach the device itself.
VirtualController::VirtualController() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) throw WindowError(std::string("cannot plug in a virtual controller: ") + SDL_GetError());
    joystick = SDL_JoystickOpen(device);
    if (!joystick) {
        // Copied before the detach, which may replace SDL's error text.
        const std::string error = SDL_GetError();
        SDL_JoystickDetachVirtual(device);
        throw WindowError("cannot open the virtual controller: " + error);
    }
}

VirtualController::~VirtualController() {
    // Read before the close, since the joystick handle cannot be asked afterwards.
    const SDL_JoystickID id = SDL_JoystickInstanceID(static_cast<SDL_Joystick*>(joystick));
    SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick));
    // The device index may have moved since: detach the device that has this instance.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

// Takes raw SDL units, +y down, and clamps them to 16 bits so that the cast cannot wrap: 40000
// becomes 32767 instead of a negative value. The update makes SDL take up the new state and queue
// the events for it.
void VirtualController::LeftStick(int rawX, int rawY) {
    auto* j = static_cast<SDL_Joystick*>(joystick);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(std::clamp(rawX, -32768, 32767)));
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(std::clamp(rawY, -32768, 32767)));
    SDL_JoystickUpdate();
}

void VirtualController::South(bool down) {
    SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick), SDL_CONTROLLER_BUTTON_A, down ? 1 : 0);
    SDL_JoystickUpdate();
}

// --- the SDL window ---

namespace {

SDL_Window* Sdl(void* handle) { return static_cast<SDL_Window*>(handle); }

// Buttons other than these three give None, which PumpEvents skips.
KeyCode MouseKey(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    default: return KeyCode::None;
    }
}

} // namespace

#if defined(__unix__)
namespace {
// Wants an absolute path to an existing directory in which this process can create entries, which
// takes both write and search permission. The null test comes first because getenv returns null
// for an unset variable.
bool UsableRuntimeDir(const char* dir) {
    struct stat st {};
    return dir && dir[0] == '/' && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && access(dir, W_OK | X_OK) == 0;
}

// A real directory (not a link to one) of this user that nobody else may enter.
bool IsPrivateDir(const std::string& path) {
    // lstat does not follow a symbolic link, so a link fails the directory test even when it
    // points at a suitable directory. The mask 077 covers the group and other permission bits.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}
} // namespace

void PrepareVideoEnvironment() {
    if (UsableRuntimeDir(std::getenv("XDG_RUNTIME_DIR"))) return;
    const char* tmp = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as the result would depend on the working directory.
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string dir = base + "/quorvane-runtime-" + std::to_string(geteuid());
    // EEXIST is accepted because an earlier run of the same user leaves the directory behind;
    // whether it really is that one is decided by the check that follows.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    // In a shared directory the name may have been taken by someone else first.
    if (!IsPrivateDir(dir)) return;
    // The last argument overwrites a value that is set but failed the check above.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}
#else
void PrepareVideoEnvironment() {}
#endif

// Each failure after the video start gives the subsystem back before throwing, so a caller that
// goes on without a window is left with no video reference.
std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    if (options.width <= 0 || options.height <= 0) throw WindowError("window size must be positive");
    PrepareVideoEnvironment();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw WindowError(std::string("cannot open a window: ") + SDL_GetError());
    }
    // SDL falls back to these when there is no display; a window there would show nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError(std::string("cannot open a window: no display (video driver '") + (driver ? driver : "none") + "')");
    }
    // SDL reads these attributes when it creates the window and its context, so they have to be
    // set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // Portrait at full size when it fits, else scaled down to 90% of the usable display height.
    double scale = 1.0;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The smallest factor wins, and 1.0 keeps the window from growing past the picture's size.
        // For a 720x1280 picture on 1024x640 usable pixels the factors are 1.0, 0.45 and 1.28,
        // giving a 324x576 window. If the bounds cannot be read, the scale stays 1.
        scale = std::min({1.0, 0.9 * usable.h / options.height, 0.9 * usable.w / options.width});
    }
    const int w = std::max(1, static_cast<int>(options.width * scale));
    const int h = std::max(1, static_cast<int>(options.height * scale));
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        // Saved first, since shutting the subsystem down may change SDL's error text.
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("cannot open a window: " + error);
    }
    // From here the Window owns both the SDL window and the video reference, and its destructor
    // gives them back. The constructor is private, which rules out make_unique.
    auto opened = std::unique_ptr<Window>(new Window(window, options));
    // Without controller support the game still plays with the keyboard, mouse and touch.
    opened->pads.Start();
    return opened;
}

Window::Window(void* sdlWindow, WindowOptions options_)
    : handle(sdlWindow), options(std::move(options_)),
      pads(options.controller, options.southButtonKey) {}

// Undoes Open in reverse. The pads member is destroyed after this body and closes its controllers
// then; that works because it holds its own reference to the controller subsystem.
Window::~Window() {
    SDL_DestroyWindow(Sdl(handle));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::FullScreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP is made of two bits, one shared with exclusive full-screen, so
    // the whole mask is compared instead of testing for non-zero.
    return (SDL_GetWindowFlags(Sdl(handle)) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::SetFullScreen(bool on) {
    SDL_Window* window = Sdl(handle);
    // Asking for the current state must do nothing: a second "on" would otherwise record the
    // full-screen place as the one to go back to.
    if (on == FullScreen()) return;
    // Desktop full-screen keeps the display's mode; the renderer letterboxes the picture in it. SDL
    // asks the window manager for it and from then on takes the window for the display's size. With
    // no window manager nobody acts on the request, and the picture, fitted to a size the window
    // does not have, shows as a zoomed strip, even after the way back. So a window that nothing
    // frames (no window manager, or one that draws no borders) is moved and sized to the display
    // here, and on the way back put where it was, at its size; a framed one is left to its manager,
    // which puts it back itself.
    if (on) {
        int top = 0, left = 0, bottom = 0, right = 0;
        // Borders that cannot be read count as no frame, as do four borders of 0.
        const bool framed = SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) != 0;
        placedByUs = false;
        SDL_Rect display{};
        // SDL_GetWindowDisplayIndex is negative on failure; max turns that into the first display.
        if (!framed && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) == 0) {
            // Position and size are read before the two calls below change them, as they are what
            // the way back restores.
            SDL_GetWindowPosition(window, &windowedX, &windowedY);
            SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
            SDL_SetWindowPosition(window, display.x, display.y);
            SDL_SetWindowSize(window, display.w, display.h);
            placedByUs = true;
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window, 0);
    // Set only when the way in moved the window; otherwise the saved place is out of date or was
    // never filled in.
    if (placedByUs) {
        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
        SDL_SetWindowPosition(window, windowedX, windowedY);
        placedByUs = false;
    }
}

void Window::WaitForEvents(int timeoutMs) { SDL_WaitEventTimeout(nullptr, timeoutMs); }


// Can be larger than the window size that events are measured in, because the window allows
// high-DPI drawing. Pointer mapping therefore uses SDL_GetWindowSize, not this.
void Window::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(Sdl(handle), &width, &height); }

// Undoes the letterbox offset and scale, then flips y. In a 1920x1080 window a 720x1280 picture
// sits at x 656 with size 608x1080, so window position (960, 270) gives x = 304 * 720 / 608 = 360
// and y = 1280 - 320 = 960. Position (100, 270) lies in the left bar, and its x is clamped to 0.
bool WindowToPicture(int ww, int wh, int pw, int ph, float windowX, float windowY, float& x, float& y) {
    const FitRect fit = FitRect::Fit(ww, wh, pw, ph);
    // Fit returns a zero width just for an empty size; x and y are then left untouched.
    if (fit.width <= 0) return false;
    x = std::clamp((windowX - static_cast<float>(fit.x)) * static_cast<float>(pw) / static_cast<float>(fit.width), 0.0f,
                   static_cast<float>(pw));
    const float fromTop = (windowY - static_cast<float>(fit.y)) * static_cast<float>(ph) / static_cast<float>(fit.height);
    y = std::clamp(static_cast<float>(ph) - fromTop, 0.0f, static_cast<float>(ph));
    return true;
}

bool Window::ToPicture(float windowX, float windowY, float& x, float& y) const {
    // Asked at each event, so a resize or a switch to full-screen counts from the next event on.
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(Sdl(handle), &ww, &wh);
    return WindowToPicture(ww, wh, options.width, options.height, windowX, windowY, x, y);
}

void Window::PumpEvents(IInputSink& sink) {
    SDL_Event e;
    float x = 0.0f;
    float y = 0.0f;
    int ww = 0;
    int wh = 0;
    // Kept for the finger events, whose positions are fractions of the window. The size-changed
    // case refreshes it, so touches later in the same batch use the new size.
    SDL_GetWindowSize(Sdl(handle), &ww, &wh);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: SDL_GetWindowSize(Sdl(handle), &ww, &wh); break;
            default: break;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: pads.Handle(&e, mapper, sink); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key makes the system send repeats; dropping them leaves the sink with one
            // key-down per press.
            if (e.key.repeat) break;
            // Both press and release stop here, so the sink never sees half of an F11 stroke. The
            // toggle acts on the press.
            if (e.key.keysym.sym == SDLK_F11) {
                if (e.type == SDL_KEYDOWN) SetFullScreen(!FullScreen());
                break;
            }
            const KeyCode key = KeyFromSdl(e.key.keysym.sym);
            if (key == KeyCode::None) break;
            const bool isDown = e.type == SDL_KEYDOWN;
            // Keys go straight to the sink in event order, while the axes they steer wait for the
            // Flush at the end.
            if (isDown) sink.PushKeyDown(key); else sink.PushKeyUp(key);
            mapper.Key(key, isDown, sink);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // the finger events report touches
            const KeyCode key = MouseKey(e.button.button);
            if (key == KeyCode::None) break;
            const bool isDown = e.type == SDL_MOUSEBUTTONDOWN;
            if (isDown) sink.PushKeyDown(key); else sink.PushKeyUp(key);
            // The left button is reported twice, as the key Mouse0 and as the pointer. The other
            // buttons are keys only.
            if (key == KeyCode::Mouse0 && ToPicture(static_cast<float>(e.button.x), static_cast<float>(e.button.y), x, y)) {
                if (isDown) mapper.PointerDown(x, y, sink); else mapper.PointerUp(x, y, sink);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (ToPicture(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), x, y)) mapper.PointerMove(x, y, sink);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
            // The first finger down claims the pointer and holds it until it lifts; events of
            // other fingers are ignored meanwhile, so a second touch cannot make the pointer jump.
            if (e.type == SDL_FINGERDOWN && finger < 0) finger = id;
            if (id != finger) break;
            if (!ToPicture(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh), x, y)) break;
            if (e.type == SDL_FINGERDOWN) {
                // A touch is reported like the left mouse button, key first and then pointer, so
                // code that reads either sees the same for both.
                sink.PushKeyDown(KeyCode::Mouse0);
                mapper.PointerDown(x, y, sink);
            } else if (e.type == SDL_FINGERMOTION) {
                mapper.PointerMove(x, y, sink);
            } else {
                sink.PushKeyUp(KeyCode::Mouse0);
                mapper.PointerUp(x, y, sink);
                // Frees the pointer for the next finger that goes down. A finger already resting
                // on the screen does not take over, as claiming needs a finger-down event.
                finger = -1;
            }
            break;
        }
        default: break;
        }
    }
    // Once per call, after the queue is empty, so the sink gets the final axes of the batch
    // instead of each step on the way.
    mapper.Flush(sink);
}

} // namespace engine

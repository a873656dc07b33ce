// Input: keyboard keys, the virtual joystick's two axes and a pointer, sampled once per frame.
//
// The virtual joystick is dragged by the pointer: a press that the joystick-start predicate
// accepts (SetJoystickStart) starts a drag there, and while it is held the axes are the drag
// vector divided by VirtualJoystick::radius (up on the screen is +Vertical, right +Horizontal),
// its length clamped to 1, nothing inside the dead zone. The rule is applied here, at sampling,
// to every pointer report whatever its source (a window, a script, a replayed recording), so all
// of them give the same axes. A drag wins over the axes that sources report (SetAxes: keys, a
// controller stick, scripted axis lines); releasing the pointer gives those back. The drag is no
// change of its own for the applied listener: a recording writes the pointer lines that make it.
//
// Sources (a window backend, a scripted input file) report what happened through IInputSink;
// their reports are queued and take effect at the next sampling, which the world runs in phase 4
// of every frame, before Update. So a key that went down or up is seen by that frame's Update and
// LateUpdate calls, and the edge is cleared at the next sampling.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

// Keys of a desktop keyboard and the mouse buttons. The numbers are the usual desktop engine key
// codes (printable keys are their lower-case ASCII code), so that authored key bindings keep their
// meaning; content may name keys instead (see Codec<KeyCode> below).
enum class KeyCode : std::int32_t {
    None = 0,
    Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32,
    Quote = 39, Comma = 44, Minus = 45, Period = 46, Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Semicolon = 59, Equals = 61,
    LeftBracket = 91, Backslash = 92, RightBracket = 93, BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEquals,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow,
    Insert = 277, Home, End, PageUp, PageDown,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Numlock = 300, CapsLock, ScrollLock,
    RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
    LeftCommand = 310, RightCommand = 309,
    Print = 316, Menu = 319,
    Mouse0 = 323, Mouse1, Mouse2,
};

// The canonical name of a key ("Space", "K", "Alpha1", "LeftArrow"); empty for a number that
// names no key.
std::string_view KeyCodeName(KeyCode key);
// The key of a name, ignoring case. Besides the canonical names it accepts the digits "0".."9"
// and "Enter" and "Esc".
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

// Where sources report input. Reports are queued and take effect at the next sampling.
class IInputSink {
public:
    virtual ~IInputSink() = default;
    virtual void PushKeyDown(KeyCode key) = 0;
    virtual void PushKeyUp(KeyCode key) = 0;
    // Virtual-joystick axes, each clamped to [-1, 1]; they hold until set again.
    virtual void SetAxes(float horizontal, float vertical) = 0;
    // Pointer (mouse or first touch) position in screen pixels and whether it is pressed.
    virtual void SetPointer(float x, float y, bool pressed) = 0;
};

// A source that is asked for its reports at every sampling. Push sources (a window backend's
// event pump) may instead call the Input's IInputSink methods whenever events arrive.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    // frame: World::Time().frameCount of the pass that is sampling (1 in the first pass).
    virtual void Poll(std::int64_t frame, IInputSink& sink) = 0;
};

struct PointerPosition {
    float x = 0.0f;
    float y = 0.0f;
};

// A rectangle of screen pixels, origin bottom-left.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The screen the game draws to and takes pointer positions on: its size in render pixels (the
// render size; pointer positions are in these pixels) and its safe area, the part that no notch,
// rounded corner or system bar covers, which the interface canvas keeps its controls inside.
// A window run's screen is the window's portrait picture; headless and offscreen runs take
// --screen and --safe-area, so phone shapes can be tried on a desktop.
struct Screen {
    static constexpr int kMaxSide = 8192;
    int width = 720;
    int height = 1280;
    ScreenRect safeArea{0, 0, 720, 1280};
    bool operator==(const Screen&) const = default;

    // The whole screen as its safe area.
    static Screen Full(int width, int height);
    // Throws std::invalid_argument unless both sides are in [1, kMaxSide] and the safe area, at
    // least one pixel a side, lies inside the screen.
    void Check() const;
};

// One change of input state as a sampling applied it (what a recording writes).
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, Axes, PointerDown, PointerMove, PointerUp };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    float x = 0.0f; // axes: horizontal; pointer: x
    float y = 0.0f; // axes: vertical; pointer: y
    bool operator==(const InputEvent&) const = default;
};

// How a pointer drag becomes joystick axes.
struct VirtualJoystick {
    float radius = 80.0f;   // screen pixels of drag for a full deflection
    float deadZone = 0.05f; // deflections below this share of the radius read as 0

    static void Describe(TypeBuilder<VirtualJoystick>& t);
};

class Input final : public WorldSystem, public IInputSink {
public:
    explicit Input(World& w) : WorldSystem(w) {}

    // --- state of this frame ---
    bool GetKey(KeyCode key) const;
    // Went down in this frame's sampling.
    bool GetKeyDown(KeyCode key) const;
    // Went up in this frame's sampling.
    bool GetKeyUp(KeyCode key) const;
    // "Horizontal" or "Vertical", in [-1, 1]; 0 for any other name. The drag's axes while the
    // pointer drags the joystick, else the axes sources last reported.
    float GetAxis(std::string_view axisName) const;

    PointerPosition Pointer() const { return pointer; }
    bool IsPointerPressed() const { return pointerPressed; }
    bool GetPointerDown() const { return pointerDown; }
    bool GetPointerUp() const { return pointerUp; }

    // --- the screen (see Screen) ---
    const engine::Screen& Screen() const { return screen; }
    // Throws std::invalid_argument for a screen that fails Screen::Check.
    void SetScreen(const engine::Screen& s);

    // --- who owns a press: the joystick or the interface ---
    // Whether a press of the pointer at x, y (screen pixels, bottom-left origin) starts a drag of
    // the virtual joystick. The interface canvas sets this (a press on one of its interactable
    // elements is the element's, not the joystick's); without it every press starts the joystick.
    // Asked once per press, at the sampling that applies it.
    using JoystickStartPredicate = std::function<bool(float x, float y)>;
    void SetJoystickStart(JoystickStartPredicate predicate) { joystickStart = std::move(predicate); }
    bool StartsJoystick(float x, float y) const { return !joystickStart || joystickStart(x, y); }
    // Throws std::invalid_argument unless the radius is positive and the dead zone in [0, 1).
    void SetJoystick(const VirtualJoystick& settings);
    const VirtualJoystick& Joystick() const { return joystickSettings; }
    // Whether the pointer's current press drags the joystick, and where that press landed.
    bool JoystickDragging() const { return dragging; }
    PointerPosition JoystickOrigin() const { return dragOrigin; }

    // --- observing what takes effect ---
    // Called for every change a sampling applies, in order, with that pass's frame number; an
    // unchanged axes report is no change. Empty: nobody listens.
    using AppliedListener = std::function<void(std::int64_t frame, const InputEvent& event)>;
    void SetAppliedListener(AppliedListener listener) { applied = std::move(listener); }

    // --- sources ---
    IInputSource& AddSource(std::unique_ptr<IInputSource> source);
    void RemoveSource(const IInputSource& source);

    // --- IInputSink: queued until the next sampling ---
    void PushKeyDown(KeyCode key) override;
    void PushKeyUp(KeyCode key) override;
    void SetAxes(float horizontal, float vertical) override;
    void SetPointer(float x, float y, bool pressed) override;

    void SampleInput() override;

private:
    struct Report {
        enum class Kind { KeyDown, KeyUp, Axes, Pointer };
        Kind kind;
        KeyCode key = KeyCode::None;
        float x = 0.0f;
        float y = 0.0f;
        bool pressed = false;
    };
    void Apply(const Report& report, std::set<KeyCode>& wentDownNow, std::vector<Report>& deferred);
    void Tell(InputEvent::Kind kind, KeyCode key, float x, float y) const;
    void UpdateDrag();

    std::vector<std::unique_ptr<IInputSource>> sources;
    std::vector<Report> pending;
    // Releases that arrived in the same sampling as their press: kept for the next one, so that a
    // quick tap is still seen as held for one frame.
    std::vector<Report> carried;
    std::set<KeyCode> held;
    std::set<KeyCode> down;
    std::set<KeyCode> up;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    PointerPosition pointer;
    bool pointerPressed = false;
    VirtualJoystick joystickSettings;
    bool dragging = false;
    PointerPosition dragOrigin;
    float dragHorizontal = 0.0f;
    float dragVertical = 0.0f;
    bool pointerDown = false;
    bool pointerUp = false;
    engine::Screen screen;
    AppliedListener applied;
    JoystickStartPredicate joystickStart;
};

// --- scripted input (the --input file) ---
//
// One event per line:
//   FRAME key NAME          NAME pressed in frame FRAME: down in that frame, up in the next
//   FRAME key NAME down     NAME goes down in frame FRAME and stays held ...
//   FRAME key NAME up       ... until it goes up (what a recording writes for a held key)
//   FRAME axis H V          joystick axes from frame FRAME on, each in [-1, 1]
//   FRAME pointer down X Y  the pointer is pressed at X Y (screen pixels from the bottom-left)
//   FRAME pointer move X Y  the pointer moves to X Y, pressed or not as it was
//   FRAME pointer up X Y    the pointer is released at X Y
//   FRAME tap NAME          the pointer is pressed in FRAME, and released in the next, at the point
//                           the tap resolver gives for NAME (the rest of the line, words joined by
//                           one space): the interface's element of that name. No such element in
//                           FRAME (or no resolver) is an InputScriptError naming file, line, NAME.
// X and Y are non-negative numbers (fractions allowed); the script does not know the screen, so
// it does not bound them above.
// FRAME is the 1-based frame pass (World::Time().frameCount). NAME is one of the game's aliases
// (an input-scheme field such as "continue") or a key name; aliases win, both ignore case. '#'
// starts a comment; blank lines are ignored. Frames may come in any order: events are applied in
// frame order, and in file order within a frame.

// Alias name -> key, supplied by the game from its input scheme.
using KeyAliases = std::map<std::string, KeyCode, std::less<>>;

// A malformed script line, or a script that cannot be read. The message is "FILE:LINE: problem"
// (or "FILE: problem" when no line is concerned).
class InputScriptError : public std::runtime_error {
public:
    InputScriptError(std::string file_, int line_, const std::string& problem_);
    std::string file;
    int line;
    std::string problem;
};

struct ScriptedEvent {
    enum class Kind { Key, KeyDown, KeyUp, Axis, PointerDown, PointerMove, PointerUp, Tap };
    std::int64_t frame = 0;
    Kind kind = Kind::Key;
    KeyCode key = KeyCode::None;
    float horizontal = 0.0f; // axis: H; pointer: X
    float vertical = 0.0f;   // axis: V; pointer: Y
    std::string name;        // tap: what to tap
    int line = 0;
};

class ScriptedInput final : public IInputSource {
public:
    static ScriptedInput Parse(std::string_view text, const KeyAliases& aliases = {},
                               const std::string& fileName = "<input>");
    static ScriptedInput Load(const std::filesystem::path& file, const KeyAliases& aliases = {});

    // The largest script read (a recording of hours of play is a few megabytes).
    static constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;
    // The text of a script file: a regular file or a pipe (a FIFO, "<(generate)"), at most
    // kMaxScriptBytes. A pipe without a writer is waited for; a signal that has a handler ends the
    // wait (the open itself never blocks). Throws InputScriptError naming the file.
    static std::string ReadText(const std::filesystem::path& file);

    // Reports the events due by this frame. Events of frames that passed before the source was
    // first polled are reported late rather than lost.
    void Poll(std::int64_t frame, IInputSink& sink) override;

    // Where a tap of a name presses, asked in the frame of the tap; none when nothing of that name
    // can be tapped then. The game sets it (the interface canvas knows its elements; this module
    // does not).
    using TapResolver = std::function<std::optional<PointerPosition>(std::string_view name)>;
    void SetTapResolver(TapResolver resolver) { tapResolver = std::move(resolver); }

    // In frame order, file order within a frame.
    const std::vector<ScriptedEvent>& Events() const { return events; }
    // Every event reported and every scripted press released.
    bool Finished() const { return next == events.size() && releases.empty() && !tapRelease; }

private:
    ScriptedInput(std::vector<ScriptedEvent> sorted, std::string file)
        : events(std::move(sorted)), fileName(std::move(file)) {}

    struct Release {
        std::int64_t frame;
        KeyCode key;
    };
    std::vector<ScriptedEvent> events;
    std::size_t next = 0;
    std::vector<Release> releases;
    bool pointerPressed = false;
    std::string fileName;
    TapResolver tapResolver;
    // The release of a tap, due in the frame after its press.
    struct TapRelease {
        std::int64_t frame;
        PointerPosition at;
    };
    std::optional<TapRelease> tapRelease;
};

// --- recording (the --record file) ---
//
// Writes what the input applies as a script that ScriptedInput replays frame for frame: keys as
// "key NAME down" and "key NAME up" (NAME the first alias bound to the key, else its key name),
// axes and pointer changes as they are, numbers with enough digits to read back the same float.
// The file is opened (and emptied) on construction, so a path that cannot be written is found
// before the first frame; lines are flushed at the end of each frame that had any.
class ScriptRecorder {
public:
    // Throws InputScriptError when the file cannot be opened for writing. header: comment lines
    // written first (each prefixed with "# ").
    ScriptRecorder(const std::filesystem::path& file, KeyAliases aliases, const std::vector<std::string>& header = {});
    ~ScriptRecorder();
    ScriptRecorder(const ScriptRecorder&) = delete;
    ScriptRecorder& operator=(const ScriptRecorder&) = delete;

    // Listens to input's applied changes from now on, until Close or destruction.
    void Attach(Input& input);
    void Record(std::int64_t frame, const InputEvent& event);
    // Flushes what was written; throws InputScriptError when a write failed.
    void Flush();
    // Flushes and closes; throws InputScriptError when a write or the close failed.
    void Close();

    // The script line of one change, without the newline.
    static std::string Line(std::int64_t frame, const InputEvent& event, const KeyAliases& aliases);

private:
    std::string path;
    KeyAliases aliases;
    std::FILE* out = nullptr;
    Input* attached = nullptr;
    bool failed = false;
    bool dirty = false;
};

// Key codes in content: either a key name ("Space") or the number; written as the number.
template <>
struct Codec<KeyCode> {
    static void Read(const Json& j, KeyCode& v, ReadContext& ctx);
    static Json Write(const KeyCode& v, WriteContext&) { return static_cast<std::int32_t>(v); }
    static void Copy(const KeyCode& s, KeyCode& d, CloneContext&) { d = s; }
};

} // namespace engine

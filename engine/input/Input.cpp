/*
 * Turns queued reports of keys, axes and the pointer into the input state that one frame reads.
 * The push and set methods only append to a queue; SampleInput clears last frame's edges, polls
 * the sources, then applies the queue in order, so the getters change at sampling and not when a
 * report arrives. Pointer reports also drive the joystick drag, whose axes are recomputed after
 * each one. Screen sizes and joystick settings are checked before they are stored, so a rejected
 * value leaves the old one in place.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// NaN needs its own test because std::clamp would hand it back unchanged; infinities simply clamp
// to -1 or 1.
float ClampAxis(float value) {
    // A broken backend must not push NaN into every character's movement.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}
} // namespace

Screen Screen::Full(int width, int height) {
    Screen s;
    s.width = width;
    s.height = height;
    s.safeArea = {0, 0, width, height};
    return s;
}

void Screen::Check() const {
    // Checked first, since the safe-area test below subtracts from these sides. With width 720 and
    // a.x 700, an area 20 wide fits and one 21 wide is refused.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        throw std::invalid_argument("screen size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 1.." + std::to_string(kMaxSide) + " pixels a side");
    }
    const ScreenRect& a = safeArea;
    // Compared without adding, so that huge values cannot wrap round into range.
    if (a.x < 0 || a.y < 0 || a.width < 1 || a.height < 1 || a.x >= width || a.y >= height || a.width > width - a.x ||
        a.height > height - a.y) {
        throw std::invalid_argument("safe area " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                                    std::to_string(a.width) + " " + std::to_string(a.height) +
                                    " is not inside the screen of " + std::to_string(width) + "x" + std::to_string(height));
    }
}

void VirtualJoystick::Describe(TypeBuilder<VirtualJoystick>& t) {
    t.Name("VirtualJoystick")
        .Field("radius", &VirtualJoystick::radius)
        .Field("deadZone", &VirtualJoystick::deadZone)
        .Validate([](const VirtualJoystick& j, ReadContext& ctx) {
            // Both conditions are negated so that NaN, which fails every comparison, is reported
            // too.
            if (!(j.radius > 0.0f)) ctx.Error("radius must be positive");
            if (!(j.deadZone >= 0.0f && j.deadZone < 1.0f)) ctx.Error("deadZone must be in [0, 1)");
        });
}

void Input::SetJoystick(const VirtualJoystick& settings) {
    if (!(settings.radius > 0.0f) || !std::isfinite(settings.radius)) {
        throw std::invalid_argument("joystick radius must be a positive number");
    }
    if (!(settings.deadZone >= 0.0f && settings.deadZone < 1.0f)) throw std::invalid_argument("joystick dead zone must be in [0, 1)");
    joystickSettings = settings;
    // A drag under way takes the new radius and dead zone at once, without waiting for the next
    // pointer report.
    UpdateDrag();
}

void Input::SetScreen(const engine::Screen& s) {
    s.Check();
    screen = s;
}

void Input::Tell(InputEvent::Kind kind, KeyCode key, float x, float y) const {
    if (applied) applied(world.Time().frameCount, InputEvent{kind, key, x, y});
}

bool Input::GetKey(KeyCode key) const { return held.count(key) != 0; }
bool Input::GetKeyDown(KeyCode key) const { return down.count(key) != 0; }
bool Input::GetKeyUp(KeyCode key) const { return up.count(key) != 0; }

float Input::GetAxis(std::string_view axisName) const {
    // A drag hides the reported axes even while it rests in the dead zone and reads 0.
    if (axisName == "Horizontal") return dragging ? dragHorizontal : horizontal;
    if (axisName == "Vertical") return dragging ? dragVertical : vertical;
    return 0.0f;
}

void Input::UpdateDrag() {
    dragHorizontal = dragVertical = 0.0f;
    if (!dragging) return;
    float h = (pointer.x - dragOrigin.x) / joystickSettings.radius;
    float v = (pointer.y - dragOrigin.y) / joystickSettings.radius;
    const float length = std::sqrt(h * h + v * v);
    // The remainder is not rescaled past the dead zone: with radius 80 and dead zone 0.05, a drag
    // under 4 pixels gives 0 and one of 4 pixels gives about 0.05.
    if (!(length >= joystickSettings.deadZone) || length == 0.0f) return;
    // Dividing both parts by the length keeps the direction: a drag of 120 right and 160 up at
    // radius 80 is (1.5, 2), length 2.5, and becomes (0.6, 0.8).
    if (length > 1.0f) {
        h /= length;
        v /= length;
    }
    dragHorizontal = ClampAxis(h);
    dragVertical = ClampAxis(v);
}

IInputSource& Input::AddSource(std::unique_ptr<IInputSource> source) {
    if (!source) throw std::invalid_argument("Input::AddSource: no source");
    sources.push_back(std::move(source));
    return *sources.back();
}

void Input::RemoveSource(const IInputSource& source) {
    // Matched by address; the removed source is destroyed here, and an unknown one changes
    // nothing.
    std::erase_if(sources, [&source](const auto& s) { return s.get() == &source; });
}

void Input::PushKeyDown(KeyCode key) {
    if (key != KeyCode::None) pending.push_back({Report::Kind::KeyDown, key});
}

void Input::PushKeyUp(KeyCode key) {
    if (key != KeyCode::None) pending.push_back({Report::Kind::KeyUp, key});
}

void Input::SetAxes(float h, float v) {
    pending.push_back({Report::Kind::Axes, KeyCode::None, ClampAxis(h), ClampAxis(v)});
}

void Input::SetPointer(float x, float y, bool pressed) {
    // Like the axes: a position that is no number would spread to every hit test.
    if (!std::isfinite(x)) x = 0.0f;
    if (!std::isfinite(y)) y = 0.0f;
    pending.push_back({Report::Kind::Pointer, KeyCode::None, x, y, pressed});
}

void Input::SampleInput() {
    down.clear();
    up.clear();
    pointerDown = false;
    pointerUp = false;

    const std::int64_t frame = world.Time().frameCount;
    // Index loop: a source may add or remove sources while it reports.
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->Poll(frame, *this);

    // Deferred releases go ahead of new reports, so a key tapped last frame is released before a
    // new press of it is applied. Apply refills carried while this separate batch is walked.
    std::vector<Report> batch = std::move(carried);
    carried.clear();
    batch.insert(batch.end(), pending.begin(), pending.end());
    pending.clear();

    std::set<KeyCode> wentDownNow;
    for (const Report& r : batch) Apply(r, wentDownNow, carried);
}

void Input::Apply(const Report& r, std::set<KeyCode>& wentDownNow, std::vector<Report>& deferred) {
    switch (r.kind) {
    case Report::Kind::KeyDown:
        // Auto-repeat of a held key is not a new press.
        if (held.insert(r.key).second) {
            down.insert(r.key);
            wentDownNow.insert(r.key);
            Tell(InputEvent::Kind::KeyDown, r.key, 0.0f, 0.0f);
        }
        break;
    case Report::Kind::KeyUp:
        // A press and release both sampled in frame 5 leave the key held in 5; the release is
        // applied in frame 6.
        if (wentDownNow.count(r.key) != 0) {
            deferred.push_back(r);
        } else if (held.erase(r.key) != 0) {
            up.insert(r.key);
            Tell(InputEvent::Kind::KeyUp, r.key, 0.0f, 0.0f);
        }
        break;
    case Report::Kind::Axes:
        // Compared with the last reported axes, not the drag's, so reports during a drag are still
        // stored and return when it ends.
        if (r.x == horizontal && r.y == vertical) break;
        horizontal = r.x;
        vertical = r.y;
        Tell(InputEvent::Kind::Axes, KeyCode::None, r.x, r.y);
        break;
    case Report::Kind::Pointer: {
        InputEvent::Kind kind = InputEvent::Kind::PointerMove;
        // Edges are judged against the old pressed state, so this must precede its update below.
        if (r.pressed && !pointerPressed) {
            pointerDown = true;
            kind = InputEvent::Kind::PointerDown;
        }
        if (!r.pressed && pointerPressed) {
            pointerUp = true;
            kind = InputEvent::Kind::PointerUp;
        }
        const bool moved = r.x != pointer.x || r.y != pointer.y;
        pointer = {r.x, r.y};
        pointerPressed = r.pressed;
        if (kind == InputEvent::Kind::PointerDown) {
            // Decided only at the press: a refused press never becomes a drag by moving later.
            dragging = StartsJoystick(r.x, r.y);
            dragOrigin = pointer;
        } else if (!r.pressed) {
            dragging = false;
        }
        UpdateDrag();
        if (moved || kind != InputEvent::Kind::PointerMove) Tell(kind, KeyCode::None, r.x, r.y);
        break;
    }
    }
}

} // namespace engine

#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float ClampAxis(float value) {
    // A broken backend must not push NaN into every character's movement.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}
} // namespace

bool Input::GetKey(KeyCode key) const { return held.count(key) != 0; }
bool Input::GetKeyDown(KeyCode key) const { return down.count(key) != 0; }
bool Input::GetKeyUp(KeyCode key) const { return up.count(key) != 0; }

float Input::GetAxis(std::string_view axisName) const {
    if (axisName == "Horizontal") return horizontal;
    if (axisName == "Vertical") return vertical;
    return 0.0f;
}

IInputSource& Input::AddSource(std::unique_ptr<IInputSource> source) {
    if (!source) throw std::invalid_argument("Input::AddSource: no source");
    sources.push_back(std::move(source));
    return *sources.back();
}

void Input::RemoveSource(const IInputSource& source) {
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
        }
        break;
    case Report::Kind::KeyUp:
        if (wentDownNow.count(r.key) != 0) {
            deferred.push_back(r);
        } else if (held.erase(r.key) != 0) {
            up.insert(r.key);
        }
        break;
    case Report::Kind::Axes:
        horizontal = r.x;
        vertical = r.y;
        break;
    case Report::Kind::Pointer:
        pointer = {r.x, r.y};
        if (r.pressed && !pointerPressed) pointerDown = true;
        if (!r.pressed && pointerPressed) pointerUp = true;
        pointerPressed = r.pressed;
        break;
    }
}

} // namespace engine

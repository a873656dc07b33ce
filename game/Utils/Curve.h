// An editor-authored float-to-float curve: keys of (time, value), straight lines between them,
// flat before the first key and after the last.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"

namespace Quorvane::Utils {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;

    static void Describe(engine::TypeBuilder<Keyframe>& t) {
        t.Name("Keyframe").Field("time", &Keyframe::time).Field("value", &Keyframe::value);
    }
};

class Curve {
public:
    Curve() = default;
    // Keys in any order; they are kept sorted by time.
    explicit Curve(std::vector<Keyframe> keyframes);
    // From (0, from) to (duration, to).
    static Curve Linear(float from, float to, float duration = 1.0f);

    // 0 for a curve without keys.
    float Evaluate(float t) const;
    const std::vector<Keyframe>& Keys() const { return keys; }
    // The time and value of the last key (0 without keys).
    float LastKeyTime() const { return keys.empty() ? 0.0f : keys.back().time; }
    float LastKeyValue() const { return keys.empty() ? 0.0f : keys.back().value; }

    static void Describe(engine::TypeBuilder<Curve>& t) {
        t.Name("Curve").Field("keys", &Curve::keys).Validate([](const Curve& c, engine::ReadContext& ctx) {
            for (std::size_t i = 1; i < c.keys.size(); ++i) {
                if (c.keys[i].time < c.keys[i - 1].time) return ctx.Error("curve keys must be in time order");
            }
        });
    }

private:
    std::vector<Keyframe> keys;
};

} // namespace Quorvane::Utils

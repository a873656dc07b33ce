// An authored map from 0 … 1 to a colour: keys of (time, colour), straight blends between them, the
// end colours before the first key and after the last.
#pragma once

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

namespace Quorvane::UI::Controls {

class ColorGradient {
public:
    struct Key {
        float time = 0.0f;
        engine::Rgba color;
        static void Describe(engine::TypeBuilder<Key>& t) {
            t.Name("ColorGradient.Key").Field("time", &Key::time).Field("color", &Key::color);
        }
    };

    ColorGradient() = default;
    explicit ColorGradient(std::vector<Key> keys) : keys(std::move(keys)) {}

    // White for a gradient without keys.
    engine::Rgba Evaluate(float t) const;

    static void Describe(engine::TypeBuilder<ColorGradient>& t) {
        t.Name("ColorGradient").Field("keys", &ColorGradient::keys).Validate([](const ColorGradient& g, engine::ReadContext& ctx) {
            for (std::size_t i = 1; i < g.keys.size(); ++i)
                if (g.keys[i].time < g.keys[i - 1].time) return ctx.Error("gradient keys must be in time order");
        });
    }

private:
    std::vector<Key> keys;
};

} // namespace Quorvane::UI::Controls

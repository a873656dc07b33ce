/*
 * Evaluates a piecewise linear curve; the search for a segment relies on the time order set up by
 * the constructor.
 */
#include "Utils/Curve.h"

#include <algorithm>

namespace Quorvane::Utils {

Curve::Curve(std::vector<Keyframe> keyframes) : keys(std::move(keyframes)) {
    // Stable, so keys with equal times keep their given order.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float from, float to, float duration) { return Curve({{0.0f, from}, {duration, to}}); }

float Curve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The early returns above ensure a key on both sides of t. For keys (0, 0) and (2, 10), t =
    // 0.5 gives 2.5.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    return a.value + (b.value - a.value) * ((t - a.time) / span);
}

} // namespace Quorvane::Utils

#include "engine/core/Random.h"

#include <cmath>

namespace engine {

// Distributions are written out by hand: the standard ones differ between library versions,
// and runs with the same seed must match everywhere.
float Random::Range(float min, float max) {
    const double unit = static_cast<double>(engine() >> 11) * (1.0 / 9007199254740991.0); // [0, 1]
    return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection sampling keeps the draw exactly uniform.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    std::uint64_t r;
    do {
        r = engine();
    } while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

Quat Random::Rotation() {
    // Shoemake's uniform rotation.
    const float u1 = Range(0.0f, 1.0f);
    const float u2 = Range(0.0f, 1.0f) * 2.0f * kPi;
    const float u3 = Range(0.0f, 1.0f) * 2.0f * kPi;
    const float a = std::sqrt(1.0f - u1);
    const float b = std::sqrt(u1);
    return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.Normalized();
}

Vec3 Random::InsideUnitSphere() {
    for (;;) {
        const Vec3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.SqrLength() <= 1.0f) return v;
    }
}

} // namespace engine

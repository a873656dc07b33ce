// The engine's source of uniform random numbers. A seed fixes the whole sequence.
#pragma once

#include <cstdint>
#include <random>

#include "engine/math/Math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) : engine(seed) {}

    void Seed(std::uint64_t seed) { engine.seed(seed); }

    // Uniform float in the closed range [min, max].
    float Range(float min, float max);
    // Uniform integer in the half-open range [min, max); min when max <= min.
    int Range(int min, int max);
    // Integer in [0, n).
    int Next(int n) { return Range(0, n); }
    int Next(int min, int max) { return Range(min, max); }
    float Value() { return Range(0.0f, 1.0f); }
    Quat Rotation();
    Vec3 InsideUnitSphere();

    std::uint64_t NextRaw() { return engine(); }

private:
    std::mt19937_64 engine;
};

} // namespace engine

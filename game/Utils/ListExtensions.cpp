#include "Utils/ListExtensions.h"

#include <chrono>
#include <random>

namespace Quorvane::Utils::ListExtensions {

namespace {
std::uint64_t ClockSeed() {
    // random_device alone may be deterministic on some platforms; mix in the clock.
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return (static_cast<std::uint64_t>(device()) << 32) ^ ticks;
}
} // namespace

engine::Random& Rng() {
    static engine::Random rng(ClockSeed());
    return rng;
}

void SeedRng(std::uint64_t seed) { Rng().Seed(seed); }

} // namespace Quorvane::Utils::ListExtensions

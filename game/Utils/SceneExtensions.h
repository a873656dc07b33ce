// Scene helpers: the cyclic shuffles. Further helpers of SceneExtensions live in their own headers
// in this folder, in the same namespace.
#pragma once

#include <ranges>

#include "Utils/ListExtensions.h"

namespace Quorvane::Utils::SceneExtensions {

// A generator of its own for one shuffle, seeded from the shared one so seeded runs repeat.
engine::Random NewGenerator();

// Permutes in place as a single cycle (Sattolo): every element leaves its position.
template <ListExtensions::RandomAccessList Array>
void Shuffle(Array& array) {
    engine::Random random = NewGenerator();
    auto first = std::ranges::begin(array);
    for (auto n = static_cast<int>(std::ranges::size(array)) - 1; n >= 1; --n) {
        const int k = random.Next(0, n);
        std::ranges::iter_swap(first + n, first + k);
    }
}

// A copy in a random single-cycle order (the inside-out form of Shuffle); `array` is unchanged.
template <ListExtensions::RandomAccessList Array>
Array GetShuffled(const Array& array) {
    engine::Random random = NewGenerator();
    Array result = array; // every slot is written before it is read, so a copy is a fine start
    auto out = std::ranges::begin(result);
    const auto in = std::ranges::begin(array);
    const auto size = static_cast<int>(std::ranges::size(array));
    for (int i = 0; i < size; ++i) {
        const int k = random.Next(0, i);
        out[i] = out[k];
        out[k] = in[i];
    }
    return result;
}

} // namespace Quorvane::Utils::SceneExtensions

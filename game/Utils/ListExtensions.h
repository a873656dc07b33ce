// Random picks without repetition and shuffles over random-access lists (std::vector, std::array,
// spans), drawing from the running world's random source unless given a generator of their own.
//
// The generator interface is that of engine::Random: Next(n) is an integer in [0, n) and
// Next(min, max) one in [min, max) (min when min == max). Any type with those members works as
// the optional generator argument.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Random.h"

namespace Quorvane::Utils::ListExtensions {

namespace detail {
constexpr bool IsPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}
constexpr std::array<int, 168> PrimesBelow1000() {
    std::array<int, 168> primes{};
    std::size_t count = 0;
    for (int n = 2; n < 1000; ++n) {
        if (IsPrime(n)) primes[count++] = n;
    }
    return primes;
}
} // namespace detail

// The 168 primes below 1000, ascending; the candidate strides of GetRandomElements.
inline constexpr std::array<int, 168> PrimesBefore1000 = detail::PrimesBelow1000();

// The shared generator: the running world's random source, so the one seed of a run (--seed, or
// the one the game picks) fixes these draws with all the others. Main thread only; throws
// std::logic_error when no world is running.
engine::Random& Rng();

template <typename G>
concept UniformIntSource = requires(G& g, int n) {
    { g.Next(n) } -> std::convertible_to<int>;
    { g.Next(n, n) } -> std::convertible_to<int>;
};

template <typename L>
concept RandomAccessList = std::ranges::random_access_range<L> && std::ranges::sized_range<L>;

// `count` distinct elements of a list, drawn lazily: nothing is checked or drawn until begin() is
// called, and every begin() draws a new selection. It walks the list from a random start with a
// random prime stride that does not divide the list's size, so the positions never repeat.
// The range refers to the list and the generator; both must outlive the iteration.
template <RandomAccessList List, UniformIntSource Generator>
class RandomElements {
public:
    using value_type = std::ranges::range_value_t<List>;
    using reference = std::ranges::range_reference_t<List>;

    class Iterator {
    public:
        using iterator_concept = std::input_iterator_tag;
        using value_type = RandomElements::value_type;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        reference operator*() const { return std::ranges::begin(*list)[Position()]; }
        Iterator& operator++() {
            ++index;
            return *this;
        }
        void operator++(int) { ++index; }
        friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.index >= it.count; }

    private:
        friend class RandomElements;
        Iterator(List* l, std::int64_t m, std::int64_t s, std::int64_t a, std::int64_t c)
            : list(l), size(m), start(s), stride(a), count(c) {}
        std::ptrdiff_t Position() const { return static_cast<std::ptrdiff_t>((start + index * stride) % size); }

        List* list = nullptr;
        std::int64_t size = 1;
        std::int64_t start = 0;
        std::int64_t stride = 1;
        std::int64_t count = 0;
        std::int64_t index = 0;
    };

    RandomElements(List& l, int c, Generator& g) : list(&l), count(c), generator(&g) {}

    // Validates and draws. Throws std::invalid_argument when the list is smaller than count.
    Iterator begin() const {
        const auto m = static_cast<std::int64_t>(std::ranges::size(*list));
        if (m < count) {
            throw std::invalid_argument("Collection size(" + std::to_string(m) +
                                        ") is smaller than requested elements count(" + std::to_string(count) + ").");
        }
        if (count <= 0) return Iterator(list, 1, 0, 1, 0);
        const int primeCount = static_cast<int>(PrimesBefore1000.size());
        int j = generator->Next(0, primeCount);
        // Ends: a 32-bit size has at most nine distinct prime factors.
        while (m % PrimesBefore1000[static_cast<std::size_t>(j)] == 0) j = (j + 1) % primeCount;
        const std::int64_t stride = PrimesBefore1000[static_cast<std::size_t>(j)];
        const std::int64_t start = generator->Next(0, static_cast<int>(m));
        return Iterator(list, m, start, stride, count);
    }
    std::default_sentinel_t end() const { return {}; }

    std::vector<value_type> ToVector() const {
        std::vector<value_type> out;
        for (auto&& e : *this) out.push_back(e);
        return out;
    }

private:
    List* list;
    int count;
    Generator* generator;
};

// A lazy selection of `count` distinct elements (distinct positions) of `list`, drawn from Rng().
// A negative count selects nothing.
template <RandomAccessList List>
RandomElements<List, engine::Random> GetRandomElements(List& list, int count) {
    return {list, count, Rng()};
}
// The same with the caller's generator.
template <RandomAccessList List, UniformIntSource Generator>
RandomElements<List, Generator> GetRandomElements(List& list, int count, Generator& random) {
    return {list, count, random};
}
// The selection refers to the list, so a temporary list would be gone before it is read.
template <RandomAccessList List>
void GetRandomElements(const List&& list, int count) = delete;
template <RandomAccessList List, UniformIntSource Generator>
void GetRandomElements(const List&& list, int count, Generator& random) = delete;

// Shuffles in place, every order equally likely (Fisher-Yates from the end), with Rng().
template <RandomAccessList List>
void Shuffle(List& list) {
    engine::Random& rng = Rng();
    auto first = std::ranges::begin(list);
    auto n = static_cast<int>(std::ranges::size(list));
    while (n > 1) {
        const int k = rng.Next(n);
        --n;
        std::ranges::iter_swap(first + k, first + n);
    }
}

} // namespace Quorvane::Utils::ListExtensions

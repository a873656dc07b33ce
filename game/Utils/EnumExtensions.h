// Stepping through the declared values of an enumeration.
//
// C++ cannot list an enumeration's values, so the author of an enumeration that is stepped
// through specialises EnumValues next to it, listing every declared value once:
//
//     enum class EnemyType { None = 0, Melee = 1, Range = 2 };
//     template <> struct Quorvane::Utils::EnumValues<EnemyType> {
//         static constexpr std::array values{EnemyType::None, EnemyType::Melee, EnemyType::Range};
//     };
//
// The order of the list does not matter; values are taken in ascending order of their numbers.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <type_traits>

namespace Quorvane::Utils {

template <typename E>
struct EnumValues; // specialised by enumeration authors, see above

template <typename E>
concept EnumWithValues = std::is_enum_v<E> && requires {
    { EnumValues<E>::values.size() } -> std::convertible_to<std::size_t>;
    { EnumValues<E>::values[0] } -> std::convertible_to<E>;
};

namespace EnumExtensions {

// The declared values in ascending order of their numbers, each number once.
template <EnumWithValues E>
constexpr auto SortedValues() {
    constexpr std::size_t n = EnumValues<E>::values.size();
    static_assert(n > 0, "EnumValues<E>::values must list at least one value");
    std::array<E, n> sorted{};
    std::copy(EnumValues<E>::values.begin(), EnumValues<E>::values.end(), sorted.begin());
    using U = std::underlying_type_t<E>;
    std::sort(sorted.begin(), sorted.end(), [](E a, E b) { return static_cast<U>(a) < static_cast<U>(b); });
    return sorted;
}

// The next declared value after `value`, wrapping from the last to the first. A value that is not
// declared yields the first one.
template <EnumWithValues E>
constexpr E Next(E value) {
    constexpr auto sorted = SortedValues<E>();
    // Repeated numbers would make the step stand still; skip past every entry equal to value.
    const auto after = std::upper_bound(sorted.begin(), sorted.end(), value, [](E a, E b) {
        using U = std::underlying_type_t<E>;
        return static_cast<U>(a) < static_cast<U>(b);
    });
    const bool declared = std::find(sorted.begin(), sorted.end(), value) != sorted.end();
    if (!declared || after == sorted.end()) return sorted.front();
    return *after;
}

} // namespace EnumExtensions

} // namespace Quorvane::Utils

// Enumerations shared by the save, the configuration and the views. Stored as their numbers.
#pragma once

#include <array>

#include "Utils/EnumExtensions.h"

namespace Quorvane::Model {

// Renumbering would change the meaning of stored values; None is what a currency field holds until
// content sets it.
enum class ItemType : int { None = 0, Soft = 1, Hard = 2 };

enum class EnemyType : int { None = 0, Melee = 1, Range = 2, Big = 3, Boss1 = 4, Boss2 = 5 };

// Has no None: a zero-initialised result reads as Win.
enum class ResultName : int { Win = 0, Lose = 1 };

} // namespace Quorvane::Model

// C++ cannot list an enum's members itself, so a new currency must be added here as well.
template <>
struct Quorvane::Utils::EnumValues<Quorvane::Model::ItemType> {
    using E = Quorvane::Model::ItemType;
    static constexpr std::array values{E::None, E::Soft, E::Hard};
};

template <>
struct Quorvane::Utils::EnumValues<Quorvane::Model::EnemyType> {
    using E = Quorvane::Model::EnemyType;
    static constexpr std::array values{E::None, E::Melee, E::Range, E::Big, E::Boss1, E::Boss2};
};

template <>
struct Quorvane::Utils::EnumValues<Quorvane::Model::ResultName> {
    using E = Quorvane::Model::ResultName;
    static constexpr std::array values{E::Win, E::Lose};
};

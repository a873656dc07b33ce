// One level of an upgrade list, and the weapon figures such a level carries.
//
// An upgrade list is ordered by level; entry 0 is the starting level, whose price and chapter are
// never used. Level L+1 may be bought from L when it exists, ChapterLevel >= its chapter, and its
// price can be paid. The callers check all three.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "Model/Enums.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

// Configured weapon figures (the run-time pair of the weapons is a different type).
class WeaponStats {
public:
    WeaponStats() = default;
    WeaponStats(float attackDamage_, float attackDelay_) : attackDamage(attackDamage_), attackDelay(attackDelay_) {}

    float AttackDamage() const { return attackDamage; }
    // Seconds between attacks.
    float AttackDelay() const { return attackDelay; }

    static void Describe(engine::TypeBuilder<WeaponStats>& t) {
        t.Name("WeaponStats").Field("attackDamage", &WeaponStats::attackDamage).Field("attackDelay", &WeaponStats::attackDelay);
    }

private:
    float attackDamage = 0.0f;
    float attackDelay = 0.0f;
};

template <typename T>
class UpgradeConfig {
public:
    // The effective value at this level.
    const T& Value() const { return value; }
    // What the weapon card shows for this level.
    const T& UiValue() const { return uiValue; }
    // The lowest chapter level at which this level can be bought.
    int Chapter() const { return chapter; }
    // The cost of reaching this level from the one below.
    int Price() const { return price; }
    Model::ItemType Currency() const { return currency; }

    static void Describe(engine::TypeBuilder<UpgradeConfig>& t) {
        if constexpr (std::is_same_v<T, float>) t.Name("UpgradeConfig<float>");
        else if constexpr (std::is_same_v<T, WeaponStats>) t.Name("UpgradeConfig<WeaponStats>");
        t.Field("value", &UpgradeConfig::value)
            .Field("uiValue", &UpgradeConfig::uiValue)
            .Field("chapter", &UpgradeConfig::chapter)
            .Field("price", &UpgradeConfig::price)
            .Field("currency", &UpgradeConfig::currency);
    }

private:
    T value{};
    T uiValue{};
    int chapter = 0;
    int price = 0;
    Model::ItemType currency = Model::ItemType::None;
};

// The level that buying the one after `level` pays for, when that level exists and the player's
// chapter has reached it; null otherwise. The price is the caller's to check.
template <typename T>
const UpgradeConfig<T>* NextLevel(const std::vector<UpgradeConfig<T>>& levels, int level, int chapterLevel) {
    if (level < 0 || level + 1 >= static_cast<int>(levels.size())) return nullptr;
    const UpgradeConfig<T>& next = levels[static_cast<std::size_t>(level) + 1];
    return chapterLevel >= next.Chapter() ? &next : nullptr;
}

} // namespace Quorvane::Configuration

// What the autoplay bot does in the hub: its policies and their shopping rules.
//
// A rule looks only at what the shops show a player (prices, levels, the chapter a level waits for,
// the coins in the header) and answers with the one purchase to make next, or none. The bot then
// walks to the stall that sells it and presses its button; after each purchase it asks again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::Autoplay {

enum class Policy {
    Stand,  // never moves, buys nothing: the idle player
    Kite,   // moves (keeps its distance, dodges), buys nothing
    Greedy, // moves, and buys the cheapest affordable upgrade of health, speed or the held weapon
    Bow,    // moves, buys the bow first, then upgrades it and health, cheapest first
    Staff,  // the same with the staff
    Axe,    // the same with the axe
};

// "stand", "kite", "greedy", "bow", "staff", "axe".
std::optional<Policy> PolicyFromName(std::string_view name);
const std::vector<std::string>& PolicyNames();
bool Moves(Policy policy);

struct Purchase {
    enum class Kind { BuyWeapon, EquipWeapon, UpgradeWeapon, Health, Speed };
    Kind kind = Kind::Health;
    std::string weaponId; // the weapon bought, equipped or upgraded
    int price = 0;        // 0 for equipping
    bool operator==(const Purchase&) const = default;
    // At the weapons merchant, else at the player merchant.
    bool AtWeaponsMerchant() const { return kind != Kind::Health && kind != Kind::Speed; }
};

// The next purchase the policy makes with the player's coins, or none.
std::optional<Purchase> NextPurchase(Policy policy, const Configuration::GameConfig& config, const Model::RootModel& model);

} // namespace Quorvane::Autoplay

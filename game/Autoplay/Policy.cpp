#include "Autoplay/Policy.h"

#include <algorithm>

#include "Configuration/GameConfig.h"
#include "Configuration/PlayerCharacterConfig.h"
#include "Configuration/WeaponConfig.h"
#include "Model/RootModel.h"

namespace Quorvane::Autoplay {

namespace {

struct Named {
    Policy policy;
    const char* name;
};
constexpr Named kPolicies[] = {{Policy::Stand, "stand"}, {Policy::Kite, "kite"},   {Policy::Greedy, "greedy"},
                               {Policy::Bow, "bow"},     {Policy::Staff, "staff"}, {Policy::Axe, "axe"}};

// The weapon a weapon policy is after, by the name its card shows.
const char* WeaponNameOf(Policy policy) {
    switch (policy) {
    case Policy::Bow: return "Bow";
    case Policy::Staff: return "Staff";
    case Policy::Axe: return "Axe";
    default: return nullptr;
    }
}

// The next level of a list, when it exists, the chapter has reached it and the coins pay for it:
// what the shop's button would sell.
template <typename T>
std::optional<int> AffordablePrice(const std::vector<Configuration::UpgradeConfig<T>>& levels, int level, const Model::RootModel& model) {
    if (level < 0 || level + 1 >= static_cast<int>(levels.size())) return std::nullopt;
    const auto& next = levels[static_cast<std::size_t>(level) + 1];
    if (model.Battle().ChapterLevel < next.Chapter()) return std::nullopt;
    if (model.Inventory().GetItemAmount(next.Currency()) < next.Price()) return std::nullopt;
    return next.Price();
}

bool Owns(const Model::RootModel& model, const std::string& weaponId) {
    const auto& bought = model.PlayerCharacter().BoughtWeapons();
    return model.PlayerCharacter().PickedWeaponId() == weaponId || std::find(bought.begin(), bought.end(), weaponId) != bought.end();
}

// The cheapest of health, speed (when asked for) and the held weapon's next level that the coins
// pay for; on equal prices the one listed first.
std::optional<Purchase> CheapestUpgrade(const Configuration::GameConfig& config, const Model::RootModel& model, bool withSpeed) {
    std::vector<Purchase> offers;
    const auto& player = config.PlayerCharacter();
    const auto& levels = model.Upgrade().PlayerCharacter();
    if (auto price = AffordablePrice(player.HealthLevels(), levels.HealthLevel(), model)) offers.push_back({Purchase::Kind::Health, "", *price});
    if (withSpeed) {
        if (auto price = AffordablePrice(player.MovementSpeedLevels(), levels.MovementSpeedLevel(), model))
            offers.push_back({Purchase::Kind::Speed, "", *price});
    }
    const std::string& held = model.PlayerCharacter().PickedWeaponId();
    // The shop upgrades only a weapon that has a level on record (every owned one has).
    const int* weaponLevel = model.Upgrade().WeaponsLevels().Find(held);
    if (const Configuration::WeaponConfig* weapon = config.FindWeapon(held); weapon && weaponLevel) {
        if (auto price = AffordablePrice(weapon->UpgradeLevels(), *weaponLevel, model))
            offers.push_back({Purchase::Kind::UpgradeWeapon, held, *price});
    }
    if (offers.empty()) return std::nullopt;
    return *std::min_element(offers.begin(), offers.end(), [](const Purchase& a, const Purchase& b) { return a.price < b.price; });
}

} // namespace

std::optional<Policy> PolicyFromName(std::string_view name) {
    for (const Named& p : kPolicies) {
        if (name == p.name) return p.policy;
    }
    return std::nullopt;
}

const std::vector<std::string>& PolicyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Named& p : kPolicies) out.emplace_back(p.name);
        return out;
    }();
    return names;
}

bool Moves(Policy policy) { return policy != Policy::Stand; }

std::optional<Purchase> NextPurchase(Policy policy, const Configuration::GameConfig& config, const Model::RootModel& model) {
    if (policy == Policy::Stand || policy == Policy::Kite) return std::nullopt;
    if (policy == Policy::Greedy) return CheapestUpgrade(config, model, true);

    const Configuration::WeaponConfig* wanted = nullptr;
    for (const auto& weapon : config.Weapons()) {
        if (weapon->Name() == WeaponNameOf(policy)) wanted = weapon.Get();
    }
    if (!wanted) return CheapestUpgrade(config, model, false);
    if (!Owns(model, wanted->Id())) {
        // Saves up for it: nothing else is bought before.
        if (model.Inventory().GetItemAmount(wanted->Currency()) < wanted->Price()) return std::nullopt;
        return Purchase{Purchase::Kind::BuyWeapon, wanted->Id(), wanted->Price()};
    }
    if (model.PlayerCharacter().PickedWeaponId() != wanted->Id()) return Purchase{Purchase::Kind::EquipWeapon, wanted->Id(), 0};
    return CheapestUpgrade(config, model, false);
}

} // namespace Quorvane::Autoplay

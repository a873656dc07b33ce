#include "Configuration/WeaponConfig.h"

#include "Configuration/ConfigLimits.h"
#include "Utils/ListExtensions.h"

namespace Quorvane::Configuration {

std::string WeaponConfig::NewGuid() {
    // From the world's source: a seeded run makes the same ids every time, and the game seeds an
    // unseeded run afresh, so ids made in two sessions do not repeat.
    engine::Random& source = Utils::ListExtensions::Rng();
    std::uint8_t bytes[16];
    for (int half = 0; half < 2; ++half) {
        const std::uint64_t r = source.NextRaw();
        for (int i = 0; i < 8; ++i) bytes[half * 8 + i] = static_cast<std::uint8_t>(r >> (8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0F];
    }
    return out;
}

void WeaponConfig::UpdateId() { id = NewGuid(); }

void WeaponConfig::Describe(engine::TypeBuilder<WeaponConfig>& t) {
    t.Name("WeaponConfig")
        .Field("id", &WeaponConfig::id)
        .Field("name", &WeaponConfig::name)
        .Field("price", &WeaponConfig::price)
        .Field("currency", &WeaponConfig::currency)
        .Field("prefab", &WeaponConfig::prefab)
        .Field("icon", &WeaponConfig::icon)
        .Field("upgradeLevels", &WeaponConfig::upgradeLevels)
        .Validate([](const WeaponConfig& weapon, engine::ReadContext& ctx) {
            // Saves know a weapon only by its id.
            if (weapon.Id().empty()) Limits::Reject(ctx, {"id"}, "a weapon needs an id");
            if (!weapon.Prefab()) Limits::Reject(ctx, {"prefab"}, "a weapon needs a weapon template");
            if (weapon.UpgradeLevels().empty()) Limits::Reject(ctx, {"upgradeLevels"}, "needs at least one level");
        });
}

} // namespace Quorvane::Configuration

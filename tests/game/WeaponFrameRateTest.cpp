// Each of the player's four weapons against a melee enemy that stands in reach, at frame steps from
// 1/120 to 1/10 s: every attack lands, whatever the step. Headless through the real frame loop, on
// the shipped templates; the player stands, aimed the way the battle aims it, and its attack
// controller is ticked every frame as the battle ticks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/ThrowingWeapon.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "FightFixture.h"

using namespace Quorvane::View;
using Characters::EnemyCharacter;
using Characters::PlayerCharacter;
using engine::Vec3;

namespace {

// Long enough for four attacks of the slowest weapon (the axe, every 1.5 s).
constexpr float kAttackTime = 6.0f;
// After the target leaves the list no attack starts; what is under way lands within this (the
// longest is a thrown axe's 0.8 s flight).
constexpr float kLandingTime = 1.5f;
// The least one hit of these weapons takes (the staff's bolt, 15). The staff's burn ticks 4, the
// axe's burning ground 6 and its burn 3: less, even when two of them come in one frame.
constexpr float kLeastHit = 10.0f;

float AttackDelay(const Weapons::Weapon& weapon) {
    if (const auto* melee = dynamic_cast<const Weapons::MeleeWeapon*>(&weapon)) return melee->HitDelay();
    if (const auto* gun = dynamic_cast<const Weapons::ShootingWeapon*>(&weapon)) return gun->ShootDelay();
    if (const auto* thrower = dynamic_cast<const Weapons::ThrowingWeapon*>(&weapon)) return thrower->ThrowDelay();
    return 0.0f;
}

struct Step {
    const char* name;
    float dt;
};

class WeaponFrameRateTest : public QuorvaneTest::FightFixture<std::tuple<const char*, Step>> {
protected:
    WeaponFrameRateTest() : FightFixture(30.0f) {}
    void TearDown() override { attack.reset(); }

    Weapons::CharacterList living;
    std::unique_ptr<Weapons::CharacterAttackController> attack;
};

TEST_P(WeaponFrameRateTest, EveryAttackOnATargetInReachLands) {
    const auto& [weapon, step] = GetParam();
    PlayerCharacter& player = ArmedPlayer(weapon);
    int attacks = 0;
    player.CurrentWeapon()->Attacked.Subscribe([&attacks] { ++attacks; });

    // Within the sword's reach, a little to one side, so the player turns to it first. Unarmed, it
    // never chases; it cannot die in this time, and its knock-backs do not move it.
    const Vec3 at{0.4f, 0.0f, 1.3f};
    EnemyCharacter& target = PlaceEnemy("Melee", at);
    target.weaponPrefab = {};
    target.maxHealth = 100000.0f;
    target.pushRatio = 0.0f;
    target.Setup("SP_1");
    living.emplace_back(&target);

    world->Frame(step.dt);
    attack = std::make_unique<Weapons::CharacterAttackController>(player, living, engine::Layers::GetMask({"Enemy"}));
    attack->ActivatePlayerAiming();
    TickEachFrame([this] { attack->Update(); });

    int hits = 0;
    float last = target.Health();
    const float start = world->GameTime();
    while (world->GameTime() < start + kAttackTime + kLandingTime) {
        // From here on no attack starts; those under way still land.
        if (world->GameTime() >= start + kAttackTime) living.clear();
        world->Frame(step.dt);
        const float drop = last - target.Health();
        if (drop >= kLeastHit) ++hits;
        last = target.Health();
    }
    const float delay = AttackDelay(*player.CurrentWeapon());
    ASSERT_GT(delay, 0.0f);
    EXPECT_GE(attacks, static_cast<int>(kAttackTime / (delay + step.dt))) << "it attacked all along";
    EXPECT_EQ(hits, attacks) << weapon << " at " << step.name << " s";
    std::printf("[ weapon  ] %s at %s s: %d attacks, %d hits\n", weapon, step.name, attacks, hits);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerWeaponsAndSteps, WeaponFrameRateTest,
    ::testing::Combine(::testing::Values("Sword", "Bow", "Staff", "Axe"),
                       ::testing::Values(Step{"1/120", 1.0f / 120.0f}, Step{"1/60", 1.0f / 60.0f}, Step{"1/30", 1.0f / 30.0f},
                                         Step{"0.05", 0.05f}, Step{"0.1", 0.1f})),
    [](const auto& p) {
        std::string name = std::string(std::get<0>(p.param)) + "At" + std::get<1>(p.param).name;
        for (char& c : name)
            if (c == '/' || c == '.') c = '_';
        return name;
    });

} // namespace

// What a fight sounds like, on the shipped templates through the real frame loop with the mix
// captured as --audio-out writes it: one attacker and one target stand in range, the attacker's
// controller is ticked the way the battle ticks it, and the run ends before its second attack.
// Whoever attacks, the mix holds the attack's sound from the sample of the attack and the hit
// sound, once, from the sample of each hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Client/Controllers/SoundManager.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/Projectile.h"
#include "View/Weapons/Weapon.h"
#include "engine/audio/Audio.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "FightFixture.h"
#include "support/AudioOut.h"

using namespace Quorvane::View;
using Characters::Character;
using Characters::EnemyCharacter;
using Characters::PlayerCharacter;
using Quorvane::Client::Controllers::SoundKind;
using Quorvane::Client::Controllers::SoundManager;
using engine::Vec3;

namespace {

constexpr float kDt = 1.0f / 64.0f;

struct SoundCase {
    std::string name;
    std::string playerWeapon; // the player attacks with it; empty: the enemy attacks the player
    std::string enemy;        // its template under templates/enemies/
    Vec3 enemyAt;
    SoundKind attackSound;
    float window;          // seconds of the run after the first attack
    bool hitsByHealth;     // a hit is a frame in which the target lost health
    bool hitsByLanding;    // a hit is a frame in which a projectile's flight ended
    bool dodge = false;    // the target steps far aside as soon as a projectile flies
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class BattleSoundsTest : public QuorvaneTest::FightFixture<SoundCase> {
protected:
    void SetUp() override {
        FightFixture::SetUp();
        if (HasFatalFailure()) return;
        const engine::GameObject* sounds = store->SceneObjects("scenes/FirstScene.json").FindChild("Sounds");
        ASSERT_NE(sounds, nullptr);
        world->Instantiate(*sounds);
        ASSERT_NE(SoundManager::Instance(), nullptr);
        audio.StartCapture();
    }
    void TearDown() override { attack.reset(); }

    PlayerCharacter& SpawnPlayer(const std::string& weapon) { return ArmedPlayer(weapon); }

    EnemyCharacter& SpawnEnemy(const std::string& kind, const Vec3& at) {
        EnemyCharacter& enemy = PlaceEnemy(kind, at);
        enemy.Setup("SP_1");
        return enemy;
    }

    // The sample of each frame in which a projectile's flight ended.
    void WatchLandings(std::vector<std::int64_t>& landings) {
        std::map<const Weapons::Projectile*, bool> now;
        for (const auto& entry : Pool::ProjectilesManager::Instance()->GetPool().Active()) {
            const auto* p = dynamic_cast<const Weapons::Projectile*>(entry.Get());
            if (!p) continue;
            const bool ended = p->IsDestroyed();
            const auto before = flights.find(p);
            if (ended && (before == flights.end() || !before->second)) landings.push_back(audio.SampleClock());
            now[p] = ended;
        }
        flights = std::move(now);
    }

    engine::AudioSystem& audio = world->System<engine::AudioSystem>();
    Weapons::CharacterList attackers, targets;
    std::unique_ptr<Weapons::CharacterAttackController> attack;
    std::map<const Weapons::Projectile*, bool> flights;
};

TEST_P(BattleSoundsTest, TheMixHoldsTheAttackFromItsSampleAndEachHitOnceFromItsSample) {
    const SoundCase& c = GetParam();
    const bool playerAttacks = !c.playerWeapon.empty();
    PlayerCharacter& player = SpawnPlayer(c.playerWeapon);
    EnemyCharacter& enemy = SpawnEnemy(c.enemy, c.enemyAt);
    Character& attacker = playerAttacks ? static_cast<Character&>(player) : enemy;
    Weapons::IDamagable& target = playerAttacks ? static_cast<Weapons::IDamagable&>(enemy) : player;
    world->Frame(kDt);

    targets.emplace_back(playerAttacks ? static_cast<Character*>(&enemy) : &player);
    attack = std::make_unique<Weapons::CharacterAttackController>(attacker, targets, engine::Layers::GetMask({playerAttacks ? "Enemy" : "Player"}));
    if (playerAttacks) attack->ActivatePlayerAiming();
    else attack->SetThrowingProjectilesMark(true);
    TickEachFrame([this] { attack->Update(); });

    std::vector<std::int64_t> attacks, hits, landings;
    ASSERT_NE(attacker.CurrentWeapon(), nullptr);
    attacker.CurrentWeapon()->Attacked.Subscribe([&] { attacks.push_back(audio.SampleClock()); });
    float firstAttack = -1.0f;
    int lastHp = target.Hp();
    while (world->GameTime() < 10.0f && (firstAttack < 0.0f || world->GameTime() < firstAttack + c.window)) {
        world->Frame(kDt);
        if (firstAttack < 0.0f && !attacks.empty()) firstAttack = world->GameTime();
        if (c.hitsByHealth && target.Hp() < lastHp) hits.push_back(audio.SampleClock());
        lastHp = target.Hp();
        const std::size_t landed = landings.size();
        WatchLandings(landings);
        if (c.hitsByLanding && landings.size() > landed) hits.push_back(landings.back());
        if (c.dodge && !flights.empty()) enemy.GetTransform().SetPosition({20.0f, 0.0f, 20.0f});
    }
    ASSERT_EQ(attacks.size(), 1u) << "one attack in the run";
    if (c.dodge) {
        ASSERT_EQ(enemy.Hp(), enemy.MaxHp()) << "the bolt missed";
    }
    ASSERT_FALSE(hits.empty()) << "a hit in the run";
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());

    const std::vector<std::int16_t>& mix = audio.CapturedSamples();
    const SoundManager& sounds = *SoundManager::Instance();
    const auto heard = [&](SoundKind kind) { return QuorvaneTest::FindClip(mix, *sounds.Clip(kind)); };
    const SoundKind otherAttack = c.attackSound == SoundKind::Swing ? SoundKind::Shot : SoundKind::Swing;
    EXPECT_EQ(heard(c.attackSound), attacks);
    EXPECT_TRUE(heard(otherAttack).empty());
    EXPECT_EQ(heard(SoundKind::Hit), hits);
    EXPECT_TRUE(heard(SoundKind::EnemyDeath).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, BattleSoundsTest,
    ::testing::Values(
        // The enemies' attacks on the standing player: a club's strike, a sling's stone, a boss's volley
        // of bombs (each landing shows a hit).
        SoundCase{"MeleeEnemyStrikes", "", "Melee", {0.0f, 0.0f, 1.2f}, SoundKind::Swing, 1.0f, true, false},
        SoundCase{"RangeEnemyShoots", "", "Range", {0.0f, 0.0f, 5.0f}, SoundKind::Shot, 1.2f, true, true},
        SoundCase{"BossThrowsAVolley", "", "Boss1", {0.0f, 0.0f, 6.0f}, SoundKind::Swing, 2.6f, false, true},
        // The player's shots at a standing enemy: reported by the shot's impact and by the enemy's own
        // hit effect, heard once.
        SoundCase{"StaffBoltHits", "Staff", "Melee", {0.5f, 0.0f, 2.5f}, SoundKind::Shot, 1.0f, true, true},
        SoundCase{"ArrowHits", "Bow", "Melee", {0.5f, 0.0f, 2.5f}, SoundKind::Shot, 0.9f, true, true},
        // A bolt whose target stepped aside ends at its range, where its fire shows.
        SoundCase{"StaffBoltEndsAtItsRange", "Staff", "Melee", {0.5f, 0.0f, 2.5f}, SoundKind::Shot, 1.0f, false, true, true}),
    [](const auto& p) { return p.param.name; });

} // namespace

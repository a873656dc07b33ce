// A whole fight on the shipped templates, headless on a fixed step through the real frame loop: the
// hub's player, armed in turn with each of its four weapons and standing still, against five melee
// enemies that walk at it over a navigation surface. The attack controllers are made and ticked the
// way the battle does it: the player's aims at the live list of living enemies with the "Enemy"
// mask and aims the player; each enemy's aims at the player with the "Player" mask and shows its
// landing marks; every frame the player's runs first, then the enemies' in order, a dead owner's
// being disposed and dropped. A dead enemy leaves the live list and has its view disposed, as the
// battle's death handler does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "View/Characters/BotInputHandler.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/Ragdoll.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/ShootingProjectile.h"
#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/Weapon.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "FightFixture.h"

using namespace Quorvane::View;
using Characters::EnemyCharacter;
using Characters::PlayerCharacter;
using engine::Vec3;

namespace {

constexpr int kEnemies = 5;
// Every weapon's fight ends well inside this (the slowest, the bow, took about 10.3 s on this
// set-up): five enemies of 40 health walking in from 7 to 23 m away, one after another.
constexpr float kFightBound = 30.0f;
constexpr float kDisposeDelay = 5.0f;

struct Death {
    EnemyCharacter* enemy;
    float time;
    float standingHeadHeight;
};

class FightTest : public QuorvaneTest::FightFixture<const char*> {
protected:
    void TearDown() override {
        playerAttack.reset();
        enemiesAttack.clear();
    }

    // The hub's player, set up as the environment does and armed with `weapon`; no input: it stands.
    PlayerCharacter& SpawnPlayer(const std::string& weapon) {
        PlayerCharacter& player = ArmedPlayer(weapon);
        player.CurrentWeapon()->Attacked.Subscribe([this] { ++playerAttacks; });
        return player;
    }

    // As the enemies manager and the battle state do it: instanced, set up, chasing the player,
    // with an attack controller aimed at it.
    EnemyCharacter& SpawnEnemy(PlayerCharacter& player, const Vec3& at, const std::string& kind = "Melee") {
        EnemyCharacter& enemy = PlaceEnemy(kind, at);
        enemy.Setup("SP_1");
        enemy.SetInputHandler(std::make_unique<Characters::BotInputHandler>(enemy.GetTransform(), player.GetTransform()));
        living.emplace_back(&enemy);
        enemy.OnDead().Subscribe([this, &enemy](Weapons::IDamagable&) { OnEnemyDied(enemy); });
        auto attack = std::make_unique<Weapons::CharacterAttackController>(enemy, playerList, engine::Layers::GetMask({"Player"}));
        attack->SetThrowingProjectilesMark(true);
        enemiesAttack.push_back(std::move(attack));
        return enemy;
    }

    void OnEnemyDied(EnemyCharacter& enemy) {
        std::erase_if(living, [&enemy](const engine::Ref<Characters::Character>& r) { return r.Get() == &enemy; });
        deaths.push_back({&enemy, world->GameTime(), headHeight.at(&enemy)});
        enemy.DisposeView();
    }

    void StartBattle(PlayerCharacter& player) {
        playerList.emplace_back(&player);
        playerAttack = std::make_unique<Weapons::CharacterAttackController>(player, living, engine::Layers::GetMask({"Enemy"}));
        playerAttack->ActivatePlayerAiming();
        TickEachFrame([this] { UpdateAttack(); });
    }

    void UpdateAttack() {
        playerAttack->Update();
        for (std::size_t i = 0; i < enemiesAttack.size();) {
            if (enemiesAttack[i]->IsOwnerDead()) {
                enemiesAttack[i]->Dispose();
                enemiesAttack.erase(enemiesAttack.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                enemiesAttack[i++]->Update();
            }
        }
    }

    // A fallen body: a ragdoll whose head came down from its standing height, every joint holding
    // its limb at its parent limb.
    void CheckFallen(const Death& d) {
        SCOPED_TRACE(d.enemy->GetGameObject().Name());
        Characters::Ragdoll* ragdoll = d.enemy->Skin()->GetRagdoll();
        ASSERT_NE(ragdoll, nullptr);
        EXPECT_TRUE(ragdoll->IsActive());
        EXPECT_LT(Head(*d.enemy).Position().y, d.standingHeadHeight * 0.6f) << "the head came down";
        int joints = 0;
        for (const auto& body : ragdoll->Rigidbodies()) {
            const auto* joint = body->GetGameObject().GetComponent<engine::Joint>();
            if (!joint) continue;
            ++joints;
            EXPECT_TRUE(joint->IsConnected()) << body->GetGameObject().Name();
            const engine::Transform& parent = joint->connectedBody->GetTransform();
            EXPECT_LT(Distance(body->GetTransform().Position(), parent.Position()), 1.0f) << body->GetGameObject().Name();
        }
        EXPECT_EQ(joints, 10);
    }

    // The world height of the top of the enemy's hit trigger as it stands.
    static float HitTriggerTop(const EnemyCharacter& enemy) {
        const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(enemy.hitTrigger->Collider());
        if (!capsule) return 0.0f;
        const engine::Transform& t = capsule->GetTransform();
        return t.TransformPoint(capsule->center + Vec3{0.0f, capsule->height * 0.5f, 0.0f}).y;
    }

    static engine::Transform& Head(const EnemyCharacter& enemy) {
        return *enemy.Skin()->GetTransform().Find("Hips/Spine/Head");
    }

    Weapons::CharacterList living;     // the live list of living enemies
    Weapons::CharacterList playerList; // what each enemy aims at
    std::unique_ptr<Weapons::CharacterAttackController> playerAttack;
    std::vector<std::unique_ptr<Weapons::CharacterAttackController>> enemiesAttack;
    std::map<const EnemyCharacter*, float> headHeight;
    std::vector<Death> deaths;
    int playerAttacks = 0;
};

TEST_P(FightTest, TheStandingPlayerKillsFiveMeleeEnemiesThatWoundItAndTheyFallAndAreRemoved) {
    PlayerCharacter& player = SpawnPlayer(GetParam());
    std::vector<EnemyCharacter*> enemies;
    for (int i = 0; i < kEnemies; ++i) {
        // Spread over an arc in front of the player, at different distances, so they come in turn.
        const float angle = (static_cast<float>(i) - 2.0f) * 0.45f;
        const float distance = 7.0f + 4.0f * static_cast<float>(i);
        enemies.push_back(&SpawnEnemy(player, {std::sin(angle) * distance, 0.0f, std::cos(angle) * distance}));
    }
    Frames(1);
    for (EnemyCharacter* enemy : enemies) headHeight[enemy] = Head(*enemy).Position().y;
    const float triggerTop = HitTriggerTop(*enemies.front());
    StartBattle(player);
    const Vec3 standing = player.GetTransform().Position();

    // Per enemy: the burn ticks it took (4 health of the staff's burn, no weapon kind), and what
    // was seen of its body after its death.
    std::map<const EnemyCharacter*, float> lastHealth;
    std::map<const EnemyCharacter*, int> burnTicks;
    std::map<const EnemyCharacter*, bool> fallChecked, shownLate, hidden;
    for (EnemyCharacter* enemy : enemies) lastHealth[enemy] = enemy->Health();
    float lowestHealth = player.Health();
    // A shooting weapon's shots fly level: the lowest any of them flew.
    const bool shoots = dynamic_cast<Weapons::ShootingWeapon*>(player.CurrentWeapon()) != nullptr;
    float lowestShot = 1e9f;
    const auto observe = [&] {
        lowestHealth = std::min(lowestHealth, player.Health());
        for (const auto& flying : Pool::ProjectilesManager::Instance()->GetPool().Active())
            if (dynamic_cast<const Weapons::ShootingProjectile*>(flying.Get()))
                lowestShot = std::min(lowestShot, flying->GetTransform().Position().y);
        for (EnemyCharacter* enemy : enemies) {
            const float drop = lastHealth[enemy] - enemy->Health();
            if (std::fabs(drop - 4.0f) < 1e-3f) ++burnTicks[enemy];
            lastHealth[enemy] = enemy->Health();
        }
        for (const Death& d : deaths) {
            const float since = world->GameTime() - d.time;
            const bool active = d.enemy->GetGameObject().ActiveSelf();
            if (since >= 2.0f && !fallChecked[d.enemy]) {
                fallChecked[d.enemy] = true;
                CheckFallen(d);
            }
            if (since > kDisposeDelay - 0.2f && since < kDisposeDelay - 0.05f && active) shownLate[d.enemy] = true;
            if (since > kDisposeDelay + 0.05f) {
                EXPECT_FALSE(active) << "hidden five seconds after its death";
                hidden[d.enemy] = !active;
            }
        }
    };
    while (world->GameTime() < kFightBound && static_cast<int>(deaths.size()) < kEnemies && !player.IsDead()) {
        Frames(1);
        observe();
    }
    const float fightTime = world->GameTime();
    // A shot that flies level above the top of an enemy's hit trigger can never hit it.
    if (shoots) {
        EXPECT_LT(lowestShot, triggerTop) << GetParam() << ": its shots fly over a standing melee enemy";
    }
    ASSERT_FALSE(player.IsDead()) << GetParam() << " lost at " << fightTime << " s, after " << deaths.size() << " kills and " << playerAttacks << " attacks";
    ASSERT_EQ(static_cast<int>(deaths.size()), kEnemies) << GetParam() << " did not finish in " << kFightBound << " s";
    EXPECT_TRUE(living.empty());
    // A fight, not a massacre: the enemies' blows landed, and it took the player more than one attack.
    EXPECT_LT(lowestHealth, static_cast<float>(player.MaxHp()));
    EXPECT_GT(playerAttacks, 1);
    // The player stood where it was put (only its aim turned it).
    EXPECT_LT(Distance(player.GetTransform().Position(), standing), 0.3f);
    if (std::string(GetParam()) == "Staff") {
        int ticks = 0;
        for (const auto& [enemy, n] : burnTicks) ticks += n;
        EXPECT_GT(ticks, 0) << "a burning enemy takes its ticks";
    }

    // Each fallen body is checked two seconds after its death; then its removal is watched.
    const float lastDeath = deaths.back().time;
    while (world->GameTime() < lastDeath + kDisposeDelay + 0.1f) {
        Frames(1);
        observe();
    }
    EXPECT_TRUE(enemiesAttack.empty()) << "a dead enemy's attack controller is dropped at the next update";
    for (const Death& d : deaths) {
        SCOPED_TRACE(d.enemy->GetGameObject().Name());
        EXPECT_TRUE(fallChecked[d.enemy]);
        EXPECT_TRUE(shownLate[d.enemy]) << "still shown just before the five seconds";
        EXPECT_TRUE(hidden[d.enemy]);
    }
    RecordProperty("fightSeconds", std::to_string(fightTime));
    std::printf("[ fight   ] %s: five kills in %.2f s, player health %.0f of %d, %d attacks\n", GetParam(), fightTime,
                player.Health(), player.MaxHp(), playerAttacks);
}

INSTANTIATE_TEST_SUITE_P(PlayerWeapons, FightTest, ::testing::Values("Sword", "Bow", "Staff", "Axe"),
                         [](const auto& weapon) { return std::string(weapon.param); });

// The staff's bolts fly level from where the cast holds the orb, at chest height: below the top of
// the smallest enemy's hit trigger. One enemy of each kind stands in range, unarmed and without a
// chase; the player's bolts hit it and set it burning.
using StaffFightTest = FightTest;

TEST_P(StaffFightTest, TheStaffsBoltsHitAndBurnAStandingEnemyOfEachKind) {
    PlayerCharacter& player = SpawnPlayer("Staff");
    const std::string kind = GetParam();
    // Close enough to stay in range when a bolt knocks it back.
    const Vec3 at{0.5f, 0.0f, 2.5f};
    EnemyCharacter& enemy = PlaceEnemy(kind, at);
    enemy.Setup("SP_1");
    living.emplace_back(&enemy);
    Frames(1);
    const float top = HitTriggerTop(enemy);
    StartBattle(player);

    int bolts = 0, burnTicks = 0;
    float last = enemy.Health();
    while (world->GameTime() < 5.0f) {
        Frames(1);
        for (const auto& flying : Pool::ProjectilesManager::Instance()->GetPool().Active()) {
            const auto* bolt = dynamic_cast<const Weapons::ShootingProjectile*>(flying.Get());
            if (!bolt || bolt->IsDestroyed()) continue;
            const float y = bolt->GetTransform().Position().y;
            EXPECT_LT(y, top) << kind << ": a bolt flies over its hit trigger";
            EXPECT_GT(y, 0.5f) << kind << ": a bolt flies at the height of the body";
        }
        const float drop = last - enemy.Health();
        // A burn tick takes 4; a bolt 15, or what is left when it kills.
        if (std::fabs(drop - 4.0f) < 1e-3f) {
            ++burnTicks;
        } else if (drop > 0.0f) {
            ++bolts;
        }
        last = enemy.Health();
        if (enemy.IsDead()) break;
    }
    EXPECT_GE(bolts, 2) << kind << ": the bolts land";
    EXPECT_GE(burnTicks, 1) << kind << ": it burns";
}

INSTANTIATE_TEST_SUITE_P(EnemyKinds, StaffFightTest, ::testing::Values("Melee", "Range", "Big", "Boss1", "Boss2"),
                         [](const auto& kind) { return std::string(kind.param); });

// A crowd of club-wielding enemies of one kind around a player who stands still: they come in two
// groups, jostle for room and stop where the crowd leaves them, many of them sideways to the
// player. Each that stops within reach turns to face it, so every swing lands.
using CrowdFightTest = FightTest;

TEST_P(CrowdFightTest, EnemiesCrowdedAroundAStandingPlayerSwingFacingIt) {
    PlayerCharacter& player = SpawnPlayer("Sword");
    player.OverrideMaxHealth(100000.0f);
    playerList.emplace_back(&player);
    constexpr int kCrowd = 8;
    std::vector<EnemyCharacter*> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        // Two groups, as two spawn points release them: four from ahead, four from the right.
        const Vec3 gate = i < kCrowd / 2 ? Vec3{0.0f, 0.0f, 8.0f} : Vec3{8.0f, 0.0f, 0.0f};
        const float spread = static_cast<float>(i % (kCrowd / 2)) - 1.5f;
        crowd.push_back(&SpawnEnemy(player, gate + Vec3{spread * 0.9f, 0.0f, spread * 0.9f}, GetParam()));
    }
    const auto* club = dynamic_cast<const Weapons::MeleeWeapon*>(crowd.front()->CurrentWeapon());
    ASSERT_NE(club, nullptr);
    int swings = 0;
    for (EnemyCharacter* enemy : crowd) enemy->CurrentWeapon()->Attacked.Subscribe([&swings] { ++swings; });
    // Only the enemies attack; the player never does.
    world->CreateObject("Battle").AddComponent<QuorvaneTest::UpdateTicker>().tick = [this] {
        for (auto& attack : enemiesAttack) attack->Update();
    };

    // Long enough for the crowd to settle and swing many times; the swings of the last moment are
    // left to land before counting.
    constexpr float kSwingTime = 12.0f;
    float taken = 0.0f;
    float last = player.Health();
    while (world->GameTime() < kSwingTime + 1.0f) {
        if (world->GameTime() >= kSwingTime) playerList.clear(); // no swing starts any more
        Frames(1);
        taken += last - player.Health();
        last = player.Health();
    }
    const int landed = static_cast<int>(std::lround(taken / club->Damage()));
    std::printf("[ crowd   ] %s: %d swings, %d landed\n", GetParam(), swings, landed);
    EXPECT_GT(swings, kCrowd * 3) << "the crowd kept swinging";
    EXPECT_EQ(landed, swings) << "swings that missed the player";
}

INSTANTIATE_TEST_SUITE_P(ClubKinds, CrowdFightTest, ::testing::Values("Melee", "Big"),
                         [](const auto& kind) { return std::string(kind.param); });

} // namespace

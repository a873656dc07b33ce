// The enemies as the battle uses them: the shipped enemy templates on a floor with a navigation
// surface, chasing a target, through the real frame loop. Hits, knock-backs, deaths, the hit and
// death effects, the coins and the removal of the body.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Model/RootModel.h"
#include "View/Characters/BotInputHandler.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Items/Coin.h"
#include "View/Items/RandomDropper.h"
#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/tasks/Task.h"
#include "support/ContentWorld.h"

using namespace Quorvane::View::Characters;
using Quorvane::View::Coin;
using Quorvane::View::RandomDropper;
using Quorvane::View::RandomPointInCircle;
using Quorvane::View::Pool::Vfx;
using Quorvane::View::Pool::VfxManager;
using Quorvane::View::Weapons::DamageHit;
using Quorvane::View::Weapons::WeaponFormat;
using engine::Quat;
using engine::Vec3;

namespace {

// A power of two: game time adds up exactly.
constexpr float kDt = 1.0f / 64.0f;
// Spawn's default enemy. The damage table further down is worked out from its 40 health, so a
// change of that value in the template must be carried over there.
constexpr const char* kMelee = "templates/enemies/Melee.json";

// Length on the ground plane. Height is left out, so a small step or drop does not count as
// distance travelled.
float Horizontal(const Vec3& v) { return std::hypot(v.x, v.z); }

// Fixture in which Spawn makes an enemy that chases the shared target and adds its deaths to
// deaths, while Hit builds the damage and VfxAt, StuckArrows and Coins measure what it leaves
// behind. Spawn does not reset deaths, so a test that checks it for several enemies in turn has to
// set it back to 0 itself.
class EnemyTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    void SetUp() override {
        model = BindModel();
        VfxPool("Vfx");
        // The floor comes before any enemy, because their agents walk on its navigation surface.
        ASSERT_TRUE(NavigableFloor(40.0f, 0.2f));

        target = &world->CreateObject("Target").GetTransform();
        // Eight units along x from Spawn's default place, so an enemy left alone walks toward
        // positive x.
        target->SetPosition({8.0f, 0.0f, 0.0f});
    }
    // As the enemies manager does it: instanced, set up, chasing the target.
    EnemyCharacter& Spawn(const std::string& path = kMelee, const Vec3& at = {}) {
        engine::GameObject& object = world->Instantiate(*store->LoadTemplate(path), at, Quat::Identity());
        EnemyCharacter* enemy = object.GetComponent<EnemyCharacter>();
        // A fatal ASSERT_ works only in functions that return void, hence the EXPECT_ here.
        EXPECT_NE(enemy, nullptr);
        enemy->Setup("North");
        enemy->SetInputHandler(std::make_unique<BotInputHandler>(enemy->GetTransform(), *target));
        enemy->OnDead().Subscribe([this](Quorvane::View::Weapons::IDamagable&) { ++deaths; });
        return *enemy;
    }
    // Runs until the enemy's knock-back has ended, at most `limit` seconds.
    void RunUntilSettled(const EnemyCharacter& enemy, float limit = 3.0f) {
        // The limit is in game time, so a knock-back that never ends fails the check below instead
        // of hanging the run. That ASSERT_ leaves only this helper; the calling test goes on.
        const float end = world->GameTime() + limit;
        while (enemy.IsKnockedBack() && world->GameTime() < end) world->Frame(kDt);
        ASSERT_FALSE(enemy.IsKnockedBack());
    }
    // Effects of different kinds are in use side by side, and this id, read from the template,
    // tells which of them belong to it.
    const std::string& VfxId(const char* name) {
        return store->LoadTemplate(std::string("templates/vfx/") + name + ".json")->GetComponent<Vfx>()->Id();
    }
    // The effects in use of the template `name` within 0.01 of `at`.
    int VfxAt(const char* name, const Vec3& at) {
        int count = 0;
        // Entries can be empty, so each is tested before its id is read.
        for (const auto& vfx : VfxManager::Instance()->GetPool().Active())
            if (vfx && vfx->Id() == VfxId(name) && Distance(vfx->GetTransform().Position(), at) < 0.01f) ++count;
        return count;
    }
    // Objects below the enemy's body points made from the stuck-projectile template.
    static int StuckArrows(const EnemyCharacter& enemy) {
        // Only direct children of the body points are counted. The name is compared by its
        // beginning, so an instance may carry a suffix after the template's name.
        int count = 0;
        for (const auto& point : enemy.bodyTransforms)
            for (const auto& child : point->GetGameObject().Children())
                if (child->Name().starts_with("StuckArrow")) ++count;
        return count;
    }
    // Sets only damage, weapon kind and push. Tests about stuck arrows fill in the flag, the
    // prefab and the rotation themselves.
    static DamageHit Hit(float damage, WeaponFormat format = WeaponFormat::None, const Vec3& impulse = {}) {
        DamageHit hit;
        hit.Damage = damage;
        hit.WeaponFormat = format;
        hit.HitImpulse = impulse;
        return hit;
    }
    std::vector<Coin*> Coins() const { return world->FindObjectsOfType<Coin>(); }

    // Kept so that a test can change the battle's damage multiplier.
    std::shared_ptr<Quorvane::Model::RootModel> model;
    engine::Transform* target = nullptr;
    int deaths = 0;
};

TEST_F(EnemyTest, EveryShippedEnemyIsSetUpArmedAndHurtableThroughItsHitTrigger) {
    struct Case {
        const char* path;
        WeaponFormat weapon;
    };
    const Case cases[] = {{"templates/enemies/Melee.json", WeaponFormat::Melee},
                          {"templates/enemies/Range.json", WeaponFormat::Bow},
                          {"templates/enemies/Big.json", WeaponFormat::Melee},
                          {"templates/enemies/Boss1.json", WeaponFormat::Throwing},
                          {"templates/enemies/Boss2.json", WeaponFormat::Throwing}};
    const engine::LayerMask enemies = engine::Layers::GetMask({"Enemy"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EnemyCharacter& enemy = Spawn(c.path);
        EXPECT_GT(enemy.maxHealth, 0.0f);
        EXPECT_EQ(enemy.Health(), enemy.maxHealth);
        EXPECT_EQ(enemy.SpawnPointId(), "North");
        EXPECT_FALSE(enemy.IsDisabled());
        ASSERT_NE(enemy.CurrentWeapon(), nullptr);
        EXPECT_EQ(enemy.CurrentWeapon()->Format(), c.weapon);
        // No frame has run since the spawn, so the fade-in must still be going on.
        EXPECT_TRUE(enemy.Skin()->IsFadingIn());
        ASSERT_TRUE(enemy.hitTrigger);
        ASSERT_NE(enemy.hitTrigger->Collider(), nullptr);
        // This is the way from a collider to the thing that takes the damage: under the Enemy
        // mask, the trigger's collider must lead back to this very enemy. The cast compares both
        // sides as the same interface pointer.
        EXPECT_EQ(Quorvane::View::Weapons::ValidateHitTrigger(*enemy.hitTrigger->Collider(), enemies),
                  static_cast<Quorvane::View::Weapons::IDamagable*>(&enemy));
        ASSERT_TRUE(enemy.rb);
        // At rest the body is kinematic and the agent moves it. Only a knock-back hands it to the
        // physics for a while.
        EXPECT_TRUE(enemy.rb->isKinematic);
        EXPECT_TRUE(enemy.rb->freezeRotationX && enemy.rb->freezeRotationZ);
        EXPECT_TRUE(enemy.controller && enemy.collider && enemy.randomDropper);
        // The coin test further down throws three coins into three different areas, which needs at
        // least this many.
        EXPECT_GE(enemy.randomDropper->RandomPoints().size(), 3u);
        EXPECT_EQ(enemy.bodyTransforms.size(), 3u);
        for (const auto& point : enemy.bodyTransforms) {
            // The instance's own bones, not the template's.
            ASSERT_TRUE(point);
            // Climbs the parents until it meets this enemy or runs out. A bone that belongs to
            // another hierarchy ends at null and fails the check.
            const engine::Transform* up = point.Get();
            while (up && up != &enemy.GetTransform()) up = up->Parent();
            EXPECT_EQ(up, &enemy.GetTransform());
        }
        EXPECT_FALSE(enemy.dieVfx.empty() || enemy.arrowHitVfx.empty() || enemy.meleeHitVfx.empty());
        // Each case spawns at the same place, so the enemy is removed, and a frame run, before the
        // next one appears.
        world->Destroy(enemy.GetGameObject());
        Frames(1);
    }
}

TEST_F(EnemyTest, DamageIsScaledByTheProgressMultiplierAndNeverNegative) {
    struct Case {
        float multiplier;
        float damage;
        float left; // of Melee's 40
        int hp;
    };
    // The second case takes 10 x 0.81 = 8.1 from 40, which leaves 31.9, and Hp cuts that to 31
    // instead of rounding it to 32. Negative damage must not heal, and 100 damage stops at 0
    // instead of going to -60.
    const Case cases[] = {{1.0f, 10.0f, 30.0f, 30}, {0.81f, 10.0f, 31.9f, 31}, {0.81f, -5.0f, 40.0f, 40}, {1.0f, 100.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplier);
        SCOPED_TRACE(c.damage);
        // Set before the spawn, so it is in place for both the enemy's setup and the hit.
        model->Battle().EnemiesInputDamageMultiplier = c.multiplier;
        EnemyCharacter& enemy = Spawn();
        ASSERT_EQ(enemy.maxHealth, 40.0f);
        enemy.Damage(Hit(c.damage));
        EXPECT_NEAR(enemy.Health(), c.left, 1e-4f);
        EXPECT_EQ(enemy.Hp(), c.hp);
        EXPECT_EQ(enemy.IsDead(), c.left == 0.0f);
        world->Destroy(enemy.GetGameObject());
        Frames(1);
    }
}

TEST_F(EnemyTest, ASurvivedHitPushesAlongTheGroundStaysUprightAndHandsTheBodyBackToTheAgent) {
    EnemyCharacter& enemy = Spawn();
    // A value other than 1 makes the ratio show in the speeds expected below.
    enemy.pushRatio = 2.0f;
    Frames(2);
    const Vec3 start = enemy.Position();
    enemy.Damage(Hit(1.0f, WeaponFormat::None, {1.0f, 5.0f, 2.0f}));
    EXPECT_TRUE(enemy.controller->Enabled()); // the routine starts after a frame
    Frames(1);
    // The body must leave kinematic mode for the physics to move it, and the agent must be off
    // meanwhile, or both would steer the same object.
    ASSERT_FALSE(enemy.rb->isKinematic);
    EXPECT_TRUE(enemy.rb->useGravity);
    EXPECT_FALSE(enemy.controller->Enabled());
    // The impulse, at once: 3 x (1, 0, 2) x 2, the vertical part dropped.
    EXPECT_NEAR(enemy.rb->Velocity().x, 6.0f, 1e-3f);
    EXPECT_NEAR(enemy.rb->Velocity().y, 0.0f, 1e-3f);
    // Along z this is 3 x 2 x 2 = 12, twice the speed along x. The same ratio is checked again for
    // the path after landing.
    EXPECT_NEAR(enemy.rb->Velocity().z, 12.0f, 1e-3f);

    // The smallest dot product of the enemy's up and the world's up, which is the cosine of its
    // worst tilt. 1 is upright, and the limit of 0.999 allows about 2.6 degrees.
    float minUp = 1.0f;
    Vec3 landed = start;
    while (enemy.IsKnockedBack()) {
        Frames(1);
        minUp = std::min(minUp, Dot(enemy.GetTransform().TransformDirection(Vec3::Up()), Vec3::Up()));
        // Recorded only while the physics has the body. Once it is kinematic again the agent walks
        // toward the target, and those steps would spoil the measured push.
        if (!enemy.rb->isKinematic) landed = enemy.Position();
        // Ends the test if the knock-back never finishes.
        ASSERT_LT(world->GameTime(), 5.0f);
    }
    EXPECT_GT(minUp, 0.999f);
    const Vec3 pushed = landed - start;
    EXPECT_GT(Horizontal(pushed), 1.0f);
    // Slowing down may shorten the path but must not turn it, so z stays at about twice x.
    EXPECT_NEAR(pushed.z / pushed.x, 2.0f, 0.1f);
    EXPECT_NEAR(landed.y, 0.0f, 0.1f);
    EXPECT_TRUE(enemy.rb->isKinematic);
    EXPECT_FALSE(enemy.rb->useGravity);
    EXPECT_TRUE(enemy.controller->Enabled());
    EXPECT_TRUE(enemy.controller->IsOnNavMesh());

    // Walking again: closer to the target a second later.
    const float before = Distance(enemy.Position(), target->Position());
    // An agent that is switched on but does not move would pass the checks above, so the enemy
    // must also gain more than one unit in a second.
    RunFor(1.0f);
    EXPECT_LT(Distance(enemy.Position(), target->Position()), before - 1.0f);
}

TEST_F(EnemyTest, TheAgentComesBackOnlyAtTheEndOfTheLastOfTwoQuickKnockBacks) {
    EnemyCharacter& enemy = Spawn();
    Frames(2);
    enemy.Damage(Hit(1.0f, WeaponFormat::None, {1.0f, 0.0f, 0.0f}));
    Frames(6);
    ASSERT_FALSE(enemy.controller->Enabled());
    // The second hit lands while the agent is still off from the first, and pushes in another
    // direction.
    enemy.Damage(Hit(1.0f, WeaponFormat::None, {0.0f, 0.0f, 1.0f}));
    const float second = world->GameTime();
    int reenabled = 0;
    float reenabledAt = -1.0f;
    // The loop counts changes from off to on instead of looking only at the final state. An agent
    // switched on by the end of the first knock-back and again by the second would show up as 2.
    bool wasEnabled = enemy.controller->Enabled();
    while (world->GameTime() < second + 3.0f) {
        Frames(1);
        const bool enabled = enemy.controller->Enabled();
        if (enabled && !wasEnabled) {
            ++reenabled;
            reenabledAt = world->GameTime();
        }
        wasEnabled = enabled;
    }
    EXPECT_EQ(reenabled, 1);
    // Timed from the second hit, so an end that belongs to the first one and comes too early is
    // noticed.
    EXPECT_GE(reenabledAt, second + 0.25f);
    EXPECT_FALSE(enemy.IsKnockedBack());
    EXPECT_TRUE(enemy.controller->Enabled());
}

TEST_F(EnemyTest, AKnockBackThatEndsAfterDeathLeavesTheAgentOff) {
    EnemyCharacter& enemy = Spawn();
    Frames(2);
    enemy.Damage(Hit(1.0f, WeaponFormat::None, {1.0f, 0.0f, 1.0f}));
    Frames(4);
    ASSERT_TRUE(enemy.IsKnockedBack());
    // This hit has no impulse of its own, so the only knock-back under way is the earlier one,
    // which is still running at the moment of death.
    enemy.Damage(Hit(1000.0f)); // an explosion's kill
    ASSERT_TRUE(enemy.IsDead());
    RunUntilSettled(enemy);
    RunFor(0.5f);
    // If the end of the knock-back switched the agent on without asking whether the enemy is
    // alive, the dead body could walk on.
    EXPECT_FALSE(enemy.controller->Enabled());
    EXPECT_TRUE(enemy.rb->isKinematic);
}

// The root body of an enemy killed while a knock-back has it (or is about to have it) in the
// physics' hands stays where the enemy fell, on the floor, not sinking with its collider off.
TEST_F(EnemyTest, AnEnemyKilledDuringAKnockBackStaysWhereItFell) {
    struct Case {
        const char* name;
        int framesAfterHit; // 0: before the push has begun; 4: while the body slides
        // The first body is not removed before the second case, so the two stand at different
        // places.
        Vec3 at;
    };
    for (const Case& c : {Case{"before the push", 0, {-4.0f, 0.0f, 3.0f}}, Case{"while sliding", 4, {-4.0f, 0.0f, -3.0f}}}) {
        SCOPED_TRACE(c.name);
        EnemyCharacter& enemy = Spawn(kMelee, c.at);
        Frames(2);
        // Measured instead of assumed to be 0, since the agent's standing height may differ
        // slightly from the floor.
        const float standing = enemy.Position().y;
        enemy.Damage(Hit(1.0f, WeaponFormat::None, {1.0f, 0.0f, 1.0f}));
        // With 0 no frame runs, so the killing hit arrives before the push routine has started.
        // With 4 it arrives while the body is moving.
        Frames(c.framesAfterHit);
        enemy.Damage(Hit(1000.0f));
        ASSERT_TRUE(enemy.IsDead());
        const Vec3 fell = enemy.Position();
        RunFor(2.0f);
        // Two seconds after the death the body may have moved less than 0.05 in any direction,
        // which rules out both sinking and sliding on.
        EXPECT_LT(Distance(enemy.Position(), fell), 0.05f);
        EXPECT_NEAR(enemy.Position().y, standing, 0.05f) << "on the floor";
        EXPECT_TRUE(enemy.rb->isKinematic);
    }
}

TEST_F(EnemyTest, AKillingHitShowsTheHitEffectOfItsWeaponKindAndTheDeathEffects) {
    struct Case {
        WeaponFormat format;
        bool stucking;
        int hitVfx;
        int arrows;
    };
    // The columns are kind, stuck flag, expected hit effects and expected arrows. Only Bow and
    // Melee show the hit effect, and only the stucking hit leaves an arrow. The death effect is
    // expected in each case.
    const Case cases[] = {{WeaponFormat::Bow, true, 1, 1},
                          {WeaponFormat::Melee, false, 1, 0},
                          {WeaponFormat::None, false, 0, 0}, // an explosion
                          {WeaponFormat::Throwing, false, 0, 0}};
    const engine::GameObject* arrow = store->LoadTemplate("templates/projectiles/StuckArrow.json");
    // Raised by 3 before each spawn, so the cases stand at x = -3, 0, 3 and 6, far beyond the 0.01
    // within which VfxAt counts an effect.
    float x = -6.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Spawn keeps adding to this counter, so each case starts from 0.
        deaths = 0;
        // Each case dies somewhere else, apart from the effects of the one before.
        EnemyCharacter& enemy = Spawn(kMelee, {x += 3.0f, 0.0f, -5.0f});
        Frames(2);
        DamageHit hit = Hit(100.0f, c.format);
        hit.IsStucking = c.stucking;
        hit.StuckingPrefab.root = const_cast<engine::GameObject*>(arrow);
        hit.HitRotation = Quat::LookRotation({1.0f, 0.0f, 0.0f});
        // Read before the hit, as the place where the effects are expected: the hit effect one
        // unit above it, the death effect right on it.
        const Vec3 at = enemy.Position();
        enemy.Damage(hit);
        EXPECT_TRUE(enemy.IsDead());
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(VfxAt("Hit", at + Vec3{0.0f, 1.0f, 0.0f}), c.hitVfx);
        EXPECT_EQ(VfxAt("Death", at), 1);
        EXPECT_EQ(StuckArrows(enemy), c.arrows);
        EXPECT_TRUE(enemy.Skin()->GetRagdoll()->IsActive());
        EXPECT_FALSE(enemy.controller->Enabled());
        EXPECT_FALSE(enemy.collider->Enabled());
        // With the agent, the body collider and the hit trigger all off, only the ragdoll remains
        // of the enemy for the physics.
        EXPECT_FALSE(enemy.hitTrigger->Collider()->Enabled());

        // Later hits find a dead body.
        enemy.Damage(hit);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(enemy.Health(), 0.0f);
        EXPECT_EQ(VfxAt("Hit", at + Vec3{0.0f, 1.0f, 0.0f}), c.hitVfx);
        // The same hit again must leave the health, the death count, the hit effects and the
        // arrows as they were.
        EXPECT_EQ(StuckArrows(enemy), c.arrows);
        world->Destroy(enemy.GetGameObject());
        RunFor(1.0f);
    }
}

TEST_F(EnemyTest, TheStuckArrowSitsOnABodyPointWithTheHitsRotation) {
    EnemyCharacter& enemy = Spawn();
    Frames(2);
    // One point of damage, so the arrow sticks in an enemy that survives.
    DamageHit hit = Hit(1.0f, WeaponFormat::Bow);
    hit.IsStucking = true;
    hit.StuckingPrefab.root = store->LoadTemplate("templates/projectiles/StuckArrow.json");
    hit.HitRotation = Quat::LookRotation({0.0f, 0.0f, -1.0f});
    enemy.Damage(hit);
    ASSERT_EQ(StuckArrows(enemy), 1);
    // The test does not rely on which body point is chosen. It looks through them all and checks
    // the arrow wherever it sits.
    for (const auto& point : enemy.bodyTransforms)
        for (const auto& child : point->GetGameObject().Children()) {
            if (!child->Name().starts_with("StuckArrow")) continue;
            EXPECT_LT(Distance(child->GetTransform().Position(), point->Position()), 1e-4f);
            const Vec3 forward = child->GetTransform().Forward();
            // A forward direction has length 1, so z close to -1 leaves almost nothing for x and
            // y, and one check is enough.
            EXPECT_NEAR(forward.z, -1.0f, 1e-4f);
        }
}

TEST_F(EnemyTest, TheDieActionKillsWithoutPushAndRaisesOnDeadOnce) {
    EnemyCharacter& enemy = Spawn();
    Frames(2);
    enemy.Die();
    // The second call finds a dead enemy and must do nothing, so the count below stays at 1.
    enemy.Die();
    EXPECT_TRUE(enemy.IsDead());
    EXPECT_EQ(deaths, 1);
    // An empty list shows that this way of dying started no effect such as a push.
    EXPECT_TRUE(enemy.Effects()->Effects().empty());
}

TEST_F(EnemyTest, DropCoinsThrowsTheRewardToDistinctDropAreasAndNothingWithoutOne) {
    EnemyCharacter& enemy = Spawn();
    Frames(2);
    // Counting the world's root objects also catches a stray object that is not a coin.
    const std::size_t roots = world->Roots().size();
    enemy.DropCoins(nullptr);
    Frames(1);
    EXPECT_EQ(world->Roots().size(), roots);
    EXPECT_TRUE(Coins().empty());

    const Coin* soft = store->LoadTemplate("templates/items/CoinSoft.json")->GetComponent<Coin>();
    const EnemyCharacter::CoinReward reward{{soft, 3}};
    const Vec3 from = enemy.Position();
    // The drop points are drawn when the coins are thrown; the enemy walks on meanwhile.
    std::vector<std::pair<const RandomPointInCircle*, Vec3>> areas;
    for (const auto& area : enemy.randomDropper->RandomPoints()) areas.emplace_back(area.Get(), area->GetTransform().Position());
    enemy.DropCoins(&reward);
    ASSERT_EQ(Coins().size(), 3u);
    // No frame has run since the throw, so the coins are still where the enemy stands.
    for (Coin* coin : Coins()) EXPECT_LT(Distance(coin->GetTransform().Position(), from), 1e-4f);
    RunFor(0.6f);
    // A coin counts for the area whose circle it lies in, measured on the ground. The set holds
    // each area once, so two coins in the same one do not count twice.
    std::set<const RandomPointInCircle*> used;
    for (Coin* coin : Coins()) {
        const Vec3 p = coin->GetTransform().Position();
        for (const auto& [area, centre] : areas)
            if (Horizontal(p - centre) <= area->Radius() + 1e-4f) used.insert(area);
    }
    EXPECT_EQ(used.size(), 3u);
}

TEST_F(EnemyTest, TwoDropAreasAreEachUsedOnceInEveryPairOfDrops) {
    engine::GameObject& holder = world->CreateObject("Dropper");
    RandomDropper& dropper = holder.AddComponent<RandomDropper>();
    for (float x : {5.0f, -5.0f}) {
        engine::GameObject& area = world->CreateObject("Area", &holder.GetTransform());
        area.GetTransform().SetPosition({x, 0.0f, 0.0f});
        // With no radius a coin lands exactly on the centre, so its x is either 5 or -5 and tells
        // which area was drawn.
        area.AddComponent<RandomPointInCircle>().radius = 0.0f;
    }
    const Coin& soft = *store->LoadTemplate("templates/items/CoinSoft.json")->GetComponent<Coin>();
    std::vector<float> landings;
    for (int i = 0; i < 4; ++i)
        dropper.DropItems<Coin>(soft, 1, nullptr, {}, [&](Coin& coin) { landings.push_back(coin.GetTransform().Position().x); });
    RunFor(0.6f);
    ASSERT_EQ(landings.size(), 4u);
    // A pair that uses both areas adds up to 5 - 5 = 0, while the same area twice would give 10 or
    // -10. The order within a pair is left open.
    EXPECT_FLOAT_EQ(landings[0] + landings[1], 0.0f);
    EXPECT_FLOAT_EQ(landings[2] + landings[3], 0.0f);
    // Coins that never left the dropper would also add up to 0, so one landing is checked for its
    // real distance.
    EXPECT_FLOAT_EQ(std::fabs(landings[0]), 5.0f);
}

TEST_F(EnemyTest, DisposeViewHidesTheBodyFiveSecondsAfterDeathUnlessItIsDestroyedFirst) {
    struct Case {
        bool destroyFirst;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.destroyFirst);
        EnemyCharacter& enemy = Spawn();
        Frames(2);
        enemy.Die();
        // Counted after the death and before DisposeView, so the difference of 1 is the wait that
        // DisposeView adds.
        const std::size_t waiting = world->System<engine::TaskScheduler>().WaitingCount();
        const float died = world->GameTime();
        enemy.DisposeView();
        EXPECT_EQ(world->System<engine::TaskScheduler>().WaitingCount(), waiting + 1);
        // Follows the object, so it can be tested after the destruction in the first branch, when
        // enemy is no longer valid.
        engine::Ref<engine::GameObject> body(&enemy.GetGameObject());
        if (c.destroyFirst) {
            RunFor(4.0f);
            world->Destroy(*body);
            // Four and two seconds pass the five-second mark, so a wait that outlived the body
            // would have come due by now. The count must be back to what it was.
            RunFor(2.0f);
            EXPECT_FALSE(body);
            EXPECT_EQ(world->System<engine::TaskScheduler>().WaitingCount(), waiting);
        } else {
            while (world->GameTime() + kDt < died + 5.0f) Frames(1);
            // The loop stops one step short of five seconds, where the body must still be shown.
            // The two frames that follow carry the time past the mark.
            EXPECT_TRUE(body->ActiveSelf());
            Frames(2);
            EXPECT_FALSE(body->ActiveSelf());
            world->Destroy(*body);
            Frames(1);
        }
    }
}

TEST_F(EnemyTest, AnEnemyWalksTowardItsTargetOverTheNavigationSurface) {
    // Starts 12 units from the target along x, with nothing to go round, so z should hardly
    // change.
    EnemyCharacter& enemy = Spawn(kMelee, {-4.0f, 0.0f, 0.0f});
    RunFor(1.0f);
    EXPECT_GT(enemy.Position().x, -2.0f);
    EXPECT_NEAR(enemy.Position().z, 0.0f, 0.3f);
    EXPECT_NEAR(enemy.Position().y, 0.0f, 0.2f); // the navigation data's own height step
    // It faces where it walks.
    EXPECT_GT(enemy.GetTransform().Forward().x, 0.9f);
    RunFor(5.0f);
    // The enemy must end near its stopping distance. The upper limit catches one that gives up on
    // the way, the lower one an enemy that runs on into the target.
    const float left = Distance(enemy.Position(), target->Position());
    EXPECT_LT(left, enemy.controller->stoppingDistance + 0.5f);
    EXPECT_GT(left, enemy.controller->stoppingDistance - 0.5f);
}

} // namespace

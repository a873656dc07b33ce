// Damage areas, explosions and the layer table they rely on, through the real frame loop and
// physics triggers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "View/Effects/EffectSelector.h"
#include "View/Weapons/Explosion.h"
#include "engine/content/Content.h"
#include "tests/game/CombatFixture.h"
#include "support/ContentWorld.h"

using namespace QuorvaneTest;
using Quorvane::View::Weapons::DamageArea;
using Quorvane::View::Weapons::Explosion;
using engine::Vec3;

namespace {

// Records the trigger events of its object.
class EventLog : public engine::Component, public engine::ITriggerListener {
public:
    // Kept in order of arrival, so comparing the whole vector checks the order and the number of
    // events as well as the names.
    std::vector<std::string> events;
    void OnTriggerEnter(engine::Collider& other) override { events.push_back("Enter:" + other.GetGameObject().Name()); }
    void OnTriggerExit(engine::Collider& other) override { events.push_back("Exit:" + other.GetGameObject().Name()); }
    static void Describe(engine::TypeBuilder<EventLog>& t) { t.Name("DamageTest.EventLog"); }
};

// Times are in seconds. A target is hurt 0.5 s after it enters and then once a second, so at 0.5,
// 1.5, 2.5 and so on. The long lifetime keeps the area from ending inside a test; tests about its
// end override that field.
const engine::Json kArea = {{"firstDamageDelay", 0.5}, {"damageDelay", 1.0}, {"baseDamage", 7}, {"lifeTime", 100.0}};

// --- the layer table ---

struct LayerPair {
    const char* a;
    const char* b;
    bool collide;
};

// Takes the world from the combat fixture, so the table checked is the one the other combat tests
// run with.
class LayerTableTest : public CombatTest, public ::testing::WithParamInterface<LayerPair> {};

TEST_P(LayerTableTest, ZonesHearHitTriggersAndThePlayerAndHitTriggersNothingElse) {
    const LayerPair pair = GetParam();
    auto& physics = world.System<engine::PhysicsWorld>();
    const int a = engine::Layers::NameToLayer(pair.a);
    const int b = engine::Layers::NameToLayer(pair.b);
    // Both orders are asked, because a pair must give the same answer whichever of the two layers
    // comes first.
    EXPECT_EQ(physics.GetLayerCollision(a, b), pair.collide);
    EXPECT_EQ(physics.GetLayerCollision(b, a), pair.collide);
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerTableTest,
                         ::testing::Values(LayerPair{"Zone", "HitTrigger", true}, LayerPair{"Zone", "Player", true},
                                           LayerPair{"Zone", "Zone", false}, LayerPair{"Zone", "Default", false},
                                           LayerPair{"Zone", "Enemy", false}, LayerPair{"Zone", "UI", false},
                                           LayerPair{"HitTrigger", "HitTrigger", false}, LayerPair{"HitTrigger", "Default", false},
                                           LayerPair{"HitTrigger", "Enemy", false}, LayerPair{"HitTrigger", "Player", false},
                                           LayerPair{"Enemy", "Enemy", false}, LayerPair{"Player", "Default", true},
                                           LayerPair{"Enemy", "Default", true}),
                         [](const auto& p) { return std::string(p.param.a) + "_" + p.param.b; });

TEST_F(CombatTest, ADamageAreaHearsAHitTriggerEnterAndLeaveWhileSceneryTriggersDoNot) {
    // The mask names the layer of the figures that may be hurt. It is separate from the layer
    // table, which decides whether the area hears a trigger at all.
    DamageArea& area = SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
    area.GetGameObject().AddComponent<EventLog>();
    // A scenery trigger on the default layer, where the hit trigger passes too.
    engine::GameObject& scenery = world.CreateObject("Scenery");
    scenery.GetTransform().SetPosition({0, 0, 0});
    auto& box = scenery.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 1, 2};
    EventLog& sceneryLog = scenery.AddComponent<EventLog>();

    // Starts well outside the area, so that the later move makes a real enter event instead of an
    // overlap that exists from the start.
    TestFigure& enemy = Figure("Enemy", {10, 0, 0});
    Frames(4);
    enemy.GetTransform().SetPosition({0, 0, 0});
    Frames(4);
    EXPECT_EQ(area.GetGameObject().GetComponent<EventLog>()->events, std::vector<std::string>{"Enter:HitTrigger"});
    ASSERT_EQ(area.DamageTimers().size(), 1u);
    // The entry holds the figure that owns the hit trigger, not the trigger's own object, whose
    // name is the one the event log shows.
    EXPECT_EQ(area.DamageTimers()[0].target, &enemy);

    enemy.GetTransform().SetPosition({10, 0, 0});
    Frames(4);
    EXPECT_EQ(area.GetGameObject().GetComponent<EventLog>()->events, (std::vector<std::string>{"Enter:HitTrigger", "Exit:HitTrigger"}));
    EXPECT_TRUE(area.DamageTimers().empty());
    // The scenery trigger stood at the same place and the figure passed through it as well, so its
    // empty log comes from the layer pair and not from distance.
    EXPECT_TRUE(sceneryLog.events.empty());

    // Queries still see the hit trigger.
    std::array<engine::Collider*, 8> found{};
    // The query selects by the mask it is given, not by the layer table, so the trigger that
    // scenery cannot hear is still found. The figure is back at x = 10 by now, hence the centre of
    // the sphere.
    const int count = world.System<engine::PhysicsWorld>().OverlapSphere({10, 0, 0}, 1.0f, found, Mask("HitTrigger"));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0]->GetGameObject().Name(), "HitTrigger");
}

TEST_F(CombatTest, AZoneHearsThePlayersBodyButNotAnEnemysBody) {
    engine::GameObject& zone = world.CreateObject("Zone");
    zone.SetLayer(GameLayers::Zone);
    auto& box = zone.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {4, 2, 4};
    EventLog& log = zone.AddComponent<EventLog>();
    // Makes a bare character body without a hit trigger. It starts at x = 20, far outside the
    // zone, which reaches 2 m to each side of the origin.
    auto body = [this](const std::string& name, int layer) -> engine::GameObject& {
        engine::GameObject& o = world.CreateObject(name);
        o.SetLayer(layer);
        o.GetTransform().SetPosition({20, 0, 0});
        o.AddComponent<engine::CharacterController>();
        return o;
    };
    engine::GameObject& player = body("Player", GameLayers::Player);
    engine::GameObject& enemy = body("Enemy", GameLayers::Enemy);
    Frames(4);
    player.GetTransform().SetPosition({0, 0, 0});
    // The enemy goes inside the zone too, half a metre from the player, so only its layer can keep
    // it out of the log.
    enemy.GetTransform().SetPosition({0.5f, 0, 0});
    Frames(4);
    player.GetTransform().SetPosition({20, 0, 0});
    enemy.GetTransform().SetPosition({20, 0, 0});
    Frames(4);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Enter:Player", "Exit:Player"}));
}

// --- damage areas ---

TEST_F(CombatTest, AnAreaHurtsAtItsFirstDelayThenEveryDelayAndStopsWhenTheTargetLeaves) {
    DamageArea& area = SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
    // Placed outside first, so that the moment of entry can be timed.
    TestFigure& enemy = Figure("Enemy", {10, 0, 0});
    Frames(2);
    enemy.GetTransform().SetPosition({0, 0, 0});
    // Runs frame by frame to catch the one in which the entry appears. The limit of eight frames
    // ends the loop if it never does, and the assertion below then reports it.
    for (int i = 0; i < 8 && area.DamageTimers().empty(); ++i) world.Frame(kCombatDt);
    ASSERT_EQ(area.DamageTimers().size(), 1u);
    // The entry is made in a physics step inside the frame just run; its first tick counts from the
    // frame before, to the accuracy of one frame.
    const float entered = world.GameTime() - kCombatDt;
    // 2.75 s lies between the third tick at 2.5 s and the fourth at 3.5 s, so exactly three hits
    // are due before the target leaves. Running on to 6 s would show any tick that continued after
    // that.
    RunUntil(entered + 2.75f);
    enemy.GetTransform().SetPosition({10, 0, 0});
    RunUntil(entered + 6.0f);

    const std::vector<float> times = HitTimes(enemy);
    ASSERT_EQ(times.size(), 3u);
    const float expected[] = {0.5f, 1.5f, 2.5f};
    for (std::size_t i = 0; i < 3; ++i) {
        // The entry time is known only to one frame, so a tick may be off by that much; the extra
        // hundredth covers rounding.
        EXPECT_NEAR(times[i] - entered, expected[i], kCombatDt * 1.01f) << "tick " << i;
        EXPECT_FLOAT_EQ(enemy.taken[i].hit.Damage, 7.0f);
        // Damage from an area comes from no weapon and pushes nobody, so the format is None and
        // the impulse is zero.
        EXPECT_EQ(enemy.taken[i].hit.WeaponFormat, Quorvane::View::Weapons::WeaponFormat::None);
        EXPECT_EQ(enemy.taken[i].hit.DieImpulse, Vec3());
    }
}

TEST_F(CombatTest, TwoHitTriggersOfOneOwnerKeepOneEntry) {
    DamageArea& area = SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
    TestFigure& enemy = Figure("Enemy", {0, 0, 0});
    // A second trigger on the same figure, offset by 0.3 m, so both overlap the area at once.
    AddHitTrigger(enemy, {0.3f, 0, 0});
    Frames(3);
    ASSERT_EQ(area.DamageTimers().size(), 1u);
    // One second covers the tick at 0.5 s and stops before the one at 1.5 s. An entry for each
    // trigger would give two hits here.
    RunUntil(world.GameTime() + 1.0f);
    EXPECT_EQ(enemy.taken.size(), 1u); // one tick, not one per trigger
}

TEST_F(CombatTest, AnAreaTicksInScaledTimeWithItsOverrideAndItsEffect) {
    DamageArea& area = SpawnArea(
        AreaTemplate({{"firstDamageDelay", 0.25}, {"damageDelay", 1.0}, {"baseDamage", 7}, {"lifeTime", 100.0},
                      {"effectSelector", {{"effect", 1}, {"effectConfig", {{"damage", 1}, {"damageDelay", 10}, {"duration", 20}}}}}}),
        {0, 0, 0}, Mask("Enemy"));
    // The override has to replace the template's base damage of 7 in the hits that follow; the
    // check below expects 2.5.
    area.OverrideDamage(2.5f);
    TestFigure& enemy = Figure("Enemy", {0, 0, 0});
    Frames(3);
    ASSERT_EQ(area.DamageTimers().size(), 1u);
    // With the time scale at zero, frames still run but game time stands still, so none of the 64
    // frames may bring the first tick closer. Once the scale is back at 1, the 0.25 s delay runs
    // out and a single hit arrives.
    world.Time().timeScale = 0.0f;
    Frames(64);
    EXPECT_TRUE(enemy.taken.empty());
    world.Time().timeScale = 1.0f;
    Frames(16);
    ASSERT_EQ(enemy.taken.size(), 1u);
    EXPECT_FLOAT_EQ(enemy.taken[0].hit.Damage, 2.5f);
    EXPECT_EQ(enemy.taken[0].hit.Effect, area.EffectSelector().Effect());
    // Needed beside the comparison above, which two empty effects would also satisfy.
    ASSERT_TRUE(enemy.taken[0].hit.Effect);
    EXPECT_EQ(enemy.effects.Effects().size(), 1u);
}

TEST_F(CombatTest, AnAreaIsDoneOnceItsLifetimeHasPassedAndThePoolTakesItBack) {
    engine::Json fields = kArea;
    fields["lifeTime"] = 0.5;
    const DamageArea& prefab = AreaTemplate(fields);
    // Lets some time pass before the spawn, so that a lifetime counted from the start of the world
    // instead of from the spawn would end too early.
    Frames(10);
    DamageArea& area = SpawnArea(prefab, {0, 0, 0}, Mask("Enemy"));
    const float start = world.GameTime();
    EXPECT_FLOAT_EQ(area.StartTime(), start);
    // Stops one frame short of the lifetime. The next frame marks the area as destroyed, and only
    // the one after it has the pool switch the object off, so the two states are checked one frame
    // apart.
    RunUntil(start + 0.5f - kCombatDt);
    EXPECT_FALSE(area.IsDestroyed());
    Frames(1);
    EXPECT_TRUE(area.IsDestroyed());
    Frames(1);
    EXPECT_FALSE(area.GetGameObject().ActiveSelf());
}

TEST_F(CombatTest, ARecycledAreaForgetsTheTargetsOfItsPreviousLife) {
    engine::Json fields = kArea;
    fields["lifeTime"] = 1.0;
    const DamageArea& prefab = AreaTemplate(fields);
    DamageArea& first = SpawnArea(prefab, {0, 0, 0}, Mask("Enemy"));
    TestFigure& enemy = Figure("Enemy", {0, 0, 0});
    RunUntil(1.25f); // inside, hurt at 0.5 s; the pool takes the area back at 1 s without a leave event
    ASSERT_FALSE(first.GetGameObject().ActiveSelf());
    const std::size_t before = enemy.taken.size();
    // The area lives for 1 s, so the tick at 0.5 s arrives and the one due at 1.5 s never does.
    ASSERT_EQ(before, 1u);

    DamageArea& second = SpawnArea(prefab, {50, 0, 0}, Mask("Enemy"));
    // The rest of the test means something only if the pool hands out the same instance; a fresh
    // one would have no old targets to forget.
    ASSERT_EQ(&second, &first); // the same instance, handed out again far away
    // 0.9 s is longer than the first delay of 0.5 s and shorter than the lifetime of 1 s, so the
    // area is still alive and a target left over from its previous life would have had time to be
    // listed or hurt.
    RunUntil(world.GameTime() + 0.9f);
    EXPECT_EQ(enemy.taken.size(), before);
    EXPECT_TRUE(second.DamageTimers().empty());
}

TEST_F(CombatTest, AnAreaDropsATargetThatWasDestroyedInsideIt) {
    DamageArea& area = SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
    TestFigure& doomed = Figure("Doomed", {0, 0, 0});
    // A second figure that stays, to show that dropping the destroyed one leaves the other entry
    // and its ticks alone.
    TestFigure& other = Figure("Other", {0.2f, 0, 0});
    Frames(3);
    ASSERT_EQ(area.DamageTimers().size(), 2u);
    // With no leave event the area has to notice by itself that the target is gone, before a tick
    // would reach the destroyed object.
    world.Destroy(doomed.GetGameObject()); // physics ends its overlap without a leave event
    RunUntil(world.GameTime() + 1.0f);
    ASSERT_EQ(area.DamageTimers().size(), 1u);
    EXPECT_EQ(area.DamageTimers()[0].target, &other);
    EXPECT_EQ(other.taken.size(), 1u);
}

TEST_F(CombatTest, ADeadTargetKeepsItsEntryAndIgnoresTheTicks) {
    DamageArea& area = SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
    TestFigure& enemy = Figure("Enemy", {0, 0, 0});
    // Less than the 7 damage of a tick, so the first one kills. By 3 s the ticks at 1.5 and 2.5 s
    // have passed too; neither shows up in the recorded hits, while the entry stays because the
    // figure has not left.
    enemy.hp = 5.0f;
    RunUntil(3.0f);
    EXPECT_TRUE(enemy.IsDead());
    EXPECT_EQ(enemy.taken.size(), 1u);
    EXPECT_EQ(area.DamageTimers().size(), 1u);
}

// --- the wrong side ---

struct SideCase {
    const char* name;
    bool area; // an area, else an explosion
};

class WrongSideTest : public CombatTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(WrongSideTest, ATargetOfTheWrongSideIsNeverHarmed) {
    // Both figures stand within reach of the source. The enemy's hit proves that the source
    // worked, so the player's empty list can only come from the mask.
    TestFigure& player = Figure("Player", {0, 0, 0}, GameLayers::Player);
    TestFigure& enemy = Figure("Enemy", {0.2f, 0, 0}, GameLayers::Enemy);
    Frames(2);
    if (GetParam().area) {
        // An area hurts over time, so it needs frames to reach its first tick. The explosion in
        // the other branch deals its hits inside Create and needs none.
        SpawnArea(AreaTemplate(kArea), {0, 0, 0}, Mask("Enemy"));
        RunUntil(world.GameTime() + 3.0f);
    } else {
        Explosion::Create({0, 0, 0}, 5.0f, 10.0f, 1.0f, 1.0f, Mask("Enemy"), Quorvane::Utils::Curve());
    }
    EXPECT_TRUE(player.taken.empty());
    EXPECT_FALSE(enemy.taken.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, WrongSideTest, ::testing::Values(SideCase{"Area", true}, SideCase{"Explosion", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- explosions ---

struct BlastCase {
    const char* name;
    Vec3 target;            // where the target's trigger stands; the blast is at the origin
    Quorvane::Utils::Curve curve;
    // A fraction of full strength that scales the damage and both impulses alike.
    float power;            // the power expected at that distance
    // The offset from the blast to the target, raised by 1 m and then normalised. A target at (2,
    // 0, 0) gives (2, 1, 0) / sqrt(5), so figures are thrown upwards as well as away.
    Vec3 direction;         // e, the expected push direction
};

class ExplosionTest : public CombatTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(ExplosionTest, DamageAndImpulsesFollowThePowerAtTheTargetsDistance) {
    const BlastCase& c = GetParam();
    TestFigure& enemy = Figure("Enemy", c.target);
    Frames(1);
    // Radius 4, damage 20, then the impulse for a deadly hit, 3, and the one for an ordinary hit,
    // 2. At half the radius the falling curve gives 0.5, so the damage is 10 and the impulses have
    // lengths 1.5 and 1.
    Explosion::Create({0, 0, 0}, 4.0f, 20.0f, 3.0f, 2.0f, Mask("Enemy"), c.curve);
    ASSERT_EQ(enemy.taken.size(), 1u);
    const DamageHit& hit = enemy.taken[0].hit;
    EXPECT_NEAR(hit.Damage, 20.0f * c.power, 1e-4f);
    // The two impulses share direction and power and differ only in scale, so one set of checks
    // serves both.
    for (auto [got, scale] : {std::pair{hit.DieImpulse, 3.0f}, std::pair{hit.HitImpulse, 2.0f}}) {
        EXPECT_NEAR(got.x, c.direction.x * scale * c.power, 1e-4f);
        EXPECT_NEAR(got.y, c.direction.y * scale * c.power, 1e-4f);
        EXPECT_NEAR(got.z, c.direction.z * scale * c.power, 1e-4f);
    }
    EXPECT_FALSE(hit.Effect);
    EXPECT_EQ(hit.WeaponFormat, Quorvane::View::Weapons::WeaponFormat::None);
}

// Runs from 0.8 at the centre to 0.2 at the rim, neither of them 0 or 1, so a missing curve lookup
// or one with its ends swapped gives a different damage.
const Quorvane::Utils::Curve kFalling = Quorvane::Utils::Curve::Linear(0.8f, 0.2f);

// An empty curve means full power at any distance inside the radius. In the last case the target
// is 1 m below the centre, so the lift brings the offset to zero length; the impulse must then be
// zero, not the result of a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Blasts, ExplosionTest,
    ::testing::Values(BlastCase{"AtTheCentreStraightUpWithTheCurveAtZero", {0, 0, 0}, kFalling, 0.8f, {0, 1, 0}},
                      BlastCase{"EmptyCurveFullPowerNearTheCentre", {0.5f, 0, 0}, {}, 1.0f, Vec3(0.5f, 1, 0) / std::sqrt(1.25f)},
                      BlastCase{"EmptyCurveFullPowerNearTheRim", {0, 0, 3.9f}, {}, 1.0f, Vec3(0, 1, 3.9f) / std::sqrt(1 + 3.9f * 3.9f)},
                      BlastCase{"CurveAtHalfTheRadius", {2, 0, 0}, kFalling, 0.5f, Vec3(2, 1, 0) / std::sqrt(5.0f)},
                      BlastCase{"BelowTheCentreTheLiftCancels", {0, -1, 0}, {}, 1.0f, {0, 0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CombatTest, AFigureWithTwoTriggersInABlastIsHitTwiceAndOneOutsideNotAtAll) {
    TestFigure& near = Figure("Near", {1, 0, 0});
    // Unlike a damage area, which keeps one entry for each owner, a blast hits once for each
    // trigger it finds, so this figure takes two hits.
    AddHitTrigger(near, {0, 0, 0.5f});
    // Stands 6 m away, outside the blast radius of 4.
    TestFigure& far = Figure("Far", {6, 0, 0});
    Frames(1);
    Explosion::Create({0, 0, 0}, 4.0f, 10.0f, 0.0f, 0.0f, Mask("Enemy"), std::function<float(float)>());
    EXPECT_EQ(near.taken.size(), 2u);
    EXPECT_TRUE(far.taken.empty());
}

// However many hit triggers fill the sphere, each is hit once: a crowd around the landing point,
// on rings of 0.5 to 3.5 m, and one figure beyond the rim that stays whole.
class CrowdedBlastTest : public CombatTest, public ::testing::WithParamInterface<int> {};

TEST_P(CrowdedBlastTest, EveryTriggerInsideIsHitOnce) {
    const int crowd = GetParam();
    std::vector<TestFigure*> inside;
    for (int i = 0; i < crowd; ++i) {
        // Figure 0 stands on the 0.5 m ring, figure 6 on the 3.5 m ring, and figure 7 starts again
        // at 0.5 m, so the whole crowd fits inside the radius of 4.
        const float ring = 0.5f + 0.5f * static_cast<float>(i % 7);
        // The angle grows with each figure, so those that share a ring do not share a spot:
        // figures 0 and 7 are about 2.59 radians apart.
        const float angle = 0.37f * static_cast<float>(i);
        inside.push_back(&Figure("In" + std::to_string(i), {ring * std::cos(angle), 0, ring * std::sin(angle)}));
    }
    TestFigure& beyond = Figure("Beyond", {6, 0, 0});
    Frames(1);
    Explosion::Create({0, 0, 0}, 4.0f, 10.0f, 0.0f, 0.0f, Mask("Enemy"), std::function<float(float)>());
    int hitOnce = 0;
    // Counts only figures with exactly one hit, so a trigger that was missed and one that was hit
    // twice both lower the total.
    for (const TestFigure* figure : inside) hitOnce += figure->taken.size() == 1u ? 1 : 0;
    EXPECT_EQ(hitOnce, crowd);
    EXPECT_TRUE(beyond.taken.empty());
}

// Below, at and past the first query's room, and past twice that.
INSTANTIATE_TEST_SUITE_P(Crowds, CrowdedBlastTest,
                         ::testing::Values(Explosion::kFirstQueryTriggers - 1, Explosion::kFirstQueryTriggers,
                                           Explosion::kFirstQueryTriggers + 1, 3 * Explosion::kFirstQueryTriggers),
                         [](const auto& p) { return std::to_string(p.param) + "Triggers"; });

TEST_F(CombatTest, AnExplosionTakesAnyPowerFunction) {
    TestFigure& enemy = Figure("Enemy", {1, 0, 0});
    Frames(1);
    // A distance can never be negative, so this value still standing afterwards would show that
    // the function was not called.
    float askedAt = -1.0f;
    Explosion::Create({0, 0, 0}, 4.0f, 10.0f, 0.0f, 0.0f, Mask("Enemy"), std::function<float(float)>([&](float x) {
                          askedAt = x;
                          return 0.3f;
                      }));
    // The function receives the distance as a fraction of the radius: 1 m of 4 m is 0.25. Its
    // answer of 0.3 then turns the damage of 10 into 3.
    EXPECT_FLOAT_EQ(askedAt, 0.25f);
    ASSERT_EQ(enemy.taken.size(), 1u);
    EXPECT_FLOAT_EQ(enemy.taken[0].hit.Damage, 3.0f);
}

// --- the shipped burning ground ---

TEST_F(CombatTest, TheBurningGroundIsAFlatZoneThatSetsItsTargetsAlight) {
    const auto store = QuorvaneTest::ShippedContent();
    engine::GameObject* root = store->LoadTemplate("templates/damage/BurningGround.json");
    ASSERT_TRUE(root);
    // On this layer the area can hear hit triggers and the player, as the layer table above
    // requires; on the default layer it would miss the hit triggers.
    EXPECT_EQ(root->Layer(), GameLayers::Zone);
    const DamageArea* area = root->GetComponent<DamageArea>();
    ASSERT_TRUE(area);
    EXPECT_TRUE(Quorvane::View::Pool::IsPoolId(area->Id()));
    const auto* box = root->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    // A solid box would raise no trigger events, and the area learns about its targets from those.
    EXPECT_TRUE(box->isTrigger);
    EXPECT_LT(box->size.y, box->size.x);
    ASSERT_EQ(area->EffectSelector().Kind(), Quorvane::View::Effects::EffectType::Burning);
    // Stops the test here if the selector names a kind of effect but holds none, since the figure
    // below has to receive it.
    ASSERT_TRUE(area->EffectSelector().Effect());

    // Dropped on a figure, it hurts and sets it alight.
    DamageArea& live = SpawnArea(*area, {0, 0, 0}, Mask("Enemy"));
    TestFigure& enemy = Figure("Enemy", {0, 0, 0});
    // One second has to be enough for the first hit with the shipped delays, and the shipped
    // lifetime has to be longer than that, as the last check expects the area to be still there.
    RunUntil(world.GameTime() + 1.0f);
    EXPECT_FALSE(enemy.taken.empty());
    EXPECT_EQ(enemy.effects.Effects().size(), 1u);
    EXPECT_FALSE(live.IsDestroyed());
}

} // namespace

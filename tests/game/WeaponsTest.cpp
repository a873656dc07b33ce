// The weapons through the real frame loop: content templates loaded by the content store, physics
// queries against hit triggers, tasks, tweens and the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Game.h"
#include "View/Characters/Character.h"
#include "View/Pool/PoolIdCheck.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/IDamagable.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/MeleeWeaponController.h"
#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/ShootingWeaponController.h"
#include "View/Weapons/ThrowingWeapon.h"
#include "View/Weapons/ThrowingWeaponController.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/ScratchDir.h"

using namespace Quorvane::View;
using namespace Quorvane::View::Weapons;
using engine::Json;
using engine::Quat;
using engine::Vec3;

namespace {

// These tests drive weapons and their attack logic in a small live world, with templates written
// to disk for each test and loaded like real content. A test spawns Targets, equips them, then
// steps the clock frame by frame; wind-ups, flights and pools advance with the world's frame,
// while attack controllers advance when the test calls their Update. Hits are read back from the
// list each Target keeps, and projectiles from the one shared projectile pool. The last test needs
// no world and checks the shipped weapon templates as loaded.
constexpr float kTol = 1e-3f;

// A fighter for the tests: a character that records the hits it takes.
class Target final : public Characters::Character, public IDamagable {
public:
    // Hits in order of arrival, each stored as its own copy, so entry 0 is the first hit and the
    // size is the number of hits taken.
    std::vector<DamageHit> hits;
    // Set by hand in a test; no amount of damage sets it. While true, further hits go unrecorded.
    bool dead = false;

    engine::Event<IDamagable&>& OnDead() override { return onDead; }
    void Damage(const DamageHit& hit) override {
        if (!dead) hits.push_back(hit);
    }
    void DisposeView() override {}
    // Health is a constant 100 whatever Damage receives, so a target survives any number of hits
    // and a count of hits is not cut short by a death.
    int MaxHp() const override { return 100; }
    int Hp() const override { return 100; }
    bool IsDead() const override { return dead; }
    engine::Transform& Transform() const override { return GetTransform(); }

    // Must stay the same string as the component type in templates/Target.json, which is how the
    // template names this class.
    static void Describe(engine::TypeBuilder<Target>& t) { t.Name("WeaponsTest.Target").Base<Characters::Character>(); }

private:
    engine::Event<IDamagable&> onDead;
};

// A weapon of none of the three classes.
class Wand final : public Weapon {
public:
    void OverrideStats(const WeaponStats&) override {}
    static void Describe(engine::TypeBuilder<Wand>& t) { t.Name("WeaponsTest.Wand").Base<Weapon>(); }
};

constexpr const char* kArrowId = "0d9b7c1e-2f3a-4b5c-8d6e-7f8091a2b3c4";
// Landed bombs are filed in the pool under this id, which is how the volley test tells them from
// returned arrows.
constexpr const char* kBombId = "1e2d3c4b-5a69-4788-9a0b-c1d2e3f40516";
constexpr const char* kHitVfxId = "2a3b4c5d-6e7f-4081-9203-a4b5c6d7e8f9";

// GoogleTest builds a new fixture for each test, so each one starts at time 0 with its own scratch
// directory, store, world and empty pools.
class WeaponsTest : public ::testing::Test {
protected:
    // The order matters: component types are registered before any template that names them is
    // loaded, and the pool managers are in the world before any weapon launches a projectile.
    WeaponsTest() {
        Quorvane::App::RegisterGameTypes();
        engine::RegisterType<Target>();
        engine::RegisterType<Wand>();
        // The hit trigger is a sphere of radius 0.6 centred 1 above the feet. That is the height
        // of the shoot point on the test bows, so a level arrow passes through its middle. A
        // target standing 4.2 away is therefore struck from 3.6 on.
        Write("templates/Target.json",
              {{"kind", "template"},
               {"root",
                {{"name", "Target"},
                 {"layer", "Enemy"},
                 {"components", Json::array({{{"type", "WeaponsTest.Target"}}})},
                 {"children", Json::array({{{"name", "HitTrigger"},
                                            {"layer", "HitTrigger"},
                                            {"components", Json::array({{{"type", "SphereCollider"},
                                                                         {"fields", {{"isTrigger", true}, {"radius", 0.6}, {"center", {0, 1, 0}}}}},
                                                                        {{"type", "HitTrigger"},
                                                                         {"fields", {{"owner", "."}, {"collider", "HitTrigger"}}}}})}}})}}}});
        // The effect lives 0.5 s, ten frames of 0.05 s, so it is still active when a test looks
        // for it right after a flight ends.
        Write("templates/HitVfx.json", Template("HitVfx", "Vfx", {{"id", kHitVfxId}, {"lifeTime", 0.5}}));
        // The mark and the stuck arrow are bare objects, because the tests look at whether they
        // are there, where they stand and which path they came from.
        Write("templates/Mark.json", {{"kind", "template"}, {"root", {{"name", "Mark"}}}});
        Write("templates/Stuck.json", {{"kind", "template"}, {"root", {{"name", "Stuck"}}}});
        // Offsets to both sides of the centre make a turn of the pattern visible: facing +x, the
        // points at x = 2 and x = -2 move to z = -2 and z = 2.
        Write("templates/Pattern3.json", Pattern({{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}}));
        // Points 1 apart in a row: with a blast radius of 1.5, a target at the centre is caught by
        // the first two and by no later one.
        Write("templates/Pattern5.json", Pattern({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
        store = std::make_unique<engine::ContentStore>(scratch.path, Quorvane::App::GameLayerNames());
        world = std::make_unique<engine::World>();
        QuorvaneTest::UseGameLayers(*world);
        engine::GameObject& pools = world->CreateObject("Pools");
        pools.AddComponent<Pool::ProjectilesManager>();
        pools.AddComponent<Pool::VfxManager>();
    }

    // Puts one component of the given type on the root; children sit beside it and are found by
    // name from its fields.
    static Json Template(const std::string& name, const std::string& type, Json fields, Json children = Json::array()) {
        return {{"kind", "template"},
                {"root", {{"name", name}, {"components", Json::array({{{"type", type}, {"fields", fields}}})}, {"children", children}}}};
    }
    // A pattern has no fields of its own: each point is a child object whose position is the
    // offset from the throw's centre, in child order.
    static Json Pattern(const std::vector<Vec3>& points) {
        Json children = Json::array();
        for (std::size_t i = 0; i < points.size(); ++i) {
            children.push_back({{"name", std::to_string(i)}, {"position", {points[i].x, points[i].y, points[i].z}}});
        }
        return Template("Pattern", "ThrowPattern", Json::object(), children);
    }
    void Write(const std::string& path, const Json& json) {
        const auto file = scratch.path / path;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be loaded straight after. Writing to a path again replaces the old
        // content.
        std::ofstream(file) << json.dump(1);
    }
    // A weapon template of `type` with the given fields, written and loaded.
    engine::Prefab<Weapon> WeaponTemplate(const std::string& name, const std::string& type, Json fields,
                                          Json children = Json::array()) {
        // The name alone decides the file. Helpers that may run several times in one test add a
        // running number, or their weapons would overwrite each other's template.
        const std::string path = "templates/" + name + ".json";
        Write(path, Template(name, type, std::move(fields), std::move(children)));
        return {store->LoadTemplate(path), path};
    }
    engine::Prefab<Weapon> Sword(Json extra = Json::object()) {
        // The hit angle counts to each side of straight ahead, so 60 spans 120 degrees and 180 is
        // a full circle. With a check delay of 0 the damage lands in the same update as the swing.
        Json fields = {{"format", 1}, {"attackDistance", 2.0}, {"damage", 7}, {"hitAngle", 60}, {"hitDelay", 1.0},
                       {"hitImpulse", 2.0}, {"damageCheckDelay", 0.0}, {"dieImpulse", 5.0}};
        // Overrides replace the defaults key by key; keys not passed keep the values above.
        fields.update(extra);
        return WeaponTemplate("Sword" + std::to_string(++made), "MeleeWeapon", fields);
    }
    engine::Prefab<Weapon> Bow(Json extra = Json::object(), Json arrow = Json::object()) {
        Json arrowFields = {{"id", kArrowId}, {"speed", 20.0}, {"hitImpulse", 3.0}, {"dieImpulse", 4.0},
                            {"isStucking", true}, {"fadeInDuration", 0.1}, {"stuckingPrefab", "templates/Stuck.json"},
                            {"hitVfx", "templates/HitVfx.json"}};
        arrowFields.update(arrow);
        // The counter goes up once per bow, and the bow's own name below reuses the number, so
        // arrow and bow form a pair.
        const std::string arrowPath = "templates/Arrow" + std::to_string(++made) + ".json";
        Write(arrowPath, Template("Arrow", "ShootingProjectile", arrowFields));
        Json fields = {{"format", 4}, {"attackDistance", 10.0}, {"shootDelay", 1.0}, {"damage", 9},
                       {"createProjectileDelay", 0.0}, {"projectile", arrowPath}, {"shootPoint", "ShootPoint"}};
        fields.update(extra);
        return WeaponTemplate("Bow" + std::to_string(made), "ShootingWeapon", fields,
                              Json::array({{{"name", "ShootPoint"}, {"position", {0, 1, 0}}}}));
    }
    engine::Prefab<Weapon> Thrower(Json extra = Json::object()) {
        // The bomb's path is fixed and every call writes the same content, so making several
        // throwers in a test changes nothing for the earlier ones.
        Write("templates/Bomb.json",
              Template("Bomb", "ThrowingProjectile",
                       {{"id", kBombId}, {"explosionRadius", 1.5}, {"explosionImpulse", 6.0}, {"damageImpulse", 2.0},
                        {"flyDuration", 0.5}, {"height", 2.0}, {"destinationMark", "templates/Mark.json"}}));
        // Here projectileDelay is the gap between the bombs of one volley, while throwDelay spaces
        // whole attacks.
        Json fields = {{"format", 2}, {"attackDistance", 20.0}, {"damage", 11}, {"throwDelay", 5.0},
                       {"projectileDelay", 0.1}, {"projectile", "templates/Bomb.json"}};
        fields.update(extra);
        return WeaponTemplate("Thrower" + std::to_string(++made), "ThrowingWeapon", fields);
    }

    // The layer decides the side a target is on for the masks the weapons are given. The reference
    // is good until the object is destroyed.
    Target& Spawn(const Vec3& position, const Quat& rotation = Quat::Identity(), const std::string& layer = "Enemy") {
        engine::GameObject& object = world->Instantiate(*store->LoadTemplate("templates/Target.json"), position, rotation);
        object.SetLayer(engine::Layers::NameToLayer(layer));
        return *object.GetComponent<Target>();
    }
    // Mounts the weapon and tells the character's listeners, as SetWeapon announces a change.
    static void Equip(Target& who, const engine::Prefab<Weapon>& weapon) {
        who.SetWeapon(weapon);
        // Has to come after the mount, since a listening attack controller picks its logic by the
        // weapon now carried. It does so inside this call, so an exception from it reaches the
        // caller of Equip.
        who.WeaponChanged.Raise();
    }
    // Steps the world alone. Attack controllers are not ticked here, so no new attack starts
    // during these frames, while those under way run on.
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world->Frame(dt);
    }
    float Now() const { return world->GameTime(); }
    HitMask EnemyMask() const { return engine::Layers::GetMask({"Enemy"}); }
    // A live view of the pool's active list, not a snapshot: it changes with each throw and frame.
    // A projectile whose flight has ended stays listed until the pool's next update, so its
    // presence does not prove it still flies.
    const std::vector<engine::Ref<engine::Component>>& Flying() const {
        return Pool::ProjectilesManager::Instance()->GetPool().Active();
    }

    // Members are destroyed in reverse order: the world goes first, then the store whose templates
    // its objects came from, and the directory last.
    QuorvaneTest::ScratchDir scratch{"weapons"};
    std::unique_ptr<engine::ContentStore> store;
    std::unique_ptr<engine::World> world;
    int made = 0;
};

// --- the attack gate and the attack controller ---

TEST_F(WeaponsTest, TheGatePicksTheNearestTargetWithinRangeOnceTheDelayHasPassed) {
    struct Case {
        const char* name;
        std::vector<Vec3> enemies; // a NaN x makes a gone entry
        bool ready; // the attack delay has passed
        int expected; // index into enemies, -1 for none
    };
    // NaN marks a gone entry because no real position can be mistaken for it; it has to be tested
    // with isnan, as NaN compares unequal even to itself.
    const float gone = std::nanf("");
    const std::vector<Case> cases = {
        {"exactly at the range", {{4, 0, 0}}, true, 0},
        {"a hair beyond the range", {{4.001f, 0, 0}}, true, -1},
        {"equal distance keeps the first", {{0, 0, 3}, {3, 0, 0}}, true, 0},
        {"the nearer of two", {{0, 0, 3}, {2, 0, 0}}, true, 1},
        {"a gone entry is skipped", {{gone, 0, 0}, {3, 0, 0}}, true, 1},
        {"the only entry gone", {{gone, 0, 0}}, true, -1},
        {"the delay has not passed", {{1, 0, 0}}, false, -1},
        {"no enemies", {}, true, -1},
    };
    Target& self = Spawn({}, Quat::Identity(), "Player");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterList list;
        // Weak handles, kept because a destroyed enemy's reference turns empty. Inside this loop
        // the name hides the fixture's counter.
        std::vector<engine::Ref<Target>> made;
        for (const Vec3& p : c.enemies) {
            // A gone enemy is spawned at the origin, right on top of the attacker. If the gate
            // failed to skip it, it would be the nearest and the case would fail.
            Target& enemy = Spawn(std::isnan(p.x) ? Vec3{} : p);
            list.emplace_back(&enemy);
            made.emplace_back(&enemy);
            if (std::isnan(p.x)) world->Destroy(enemy.GetGameObject());
        }
        Frames(1, 0.1f); // gone entries are removed
        // Against the delay of 1 s passed below, a last attack 2 s ago is ready and one 0.5 s ago
        // is not. The range passed is 4.
        const float lastAttack = Now() - (c.ready ? 2.0f : 0.5f);
        Characters::Character* picked = AttackTarget(self.GetTransform(), list, lastAttack, 1.0f, 4.0f);
        EXPECT_EQ(picked, c.expected < 0 ? nullptr : made[static_cast<std::size_t>(c.expected)].Get());
        for (const auto& t : made) {
            // Entries destroyed above have already gone empty, so this clears away just the
            // survivors before the next case.
            if (t) world->Destroy(t->GetGameObject());
        }
        Frames(1, 0.1f);
    }
}

TEST_F(WeaponsTest, TheAttackControllerBuildsTheLogicOfTheWeaponsClassAndRebuildsItOnEveryChange) {
    Target& hero = Spawn({});
    CharacterList enemies;
    CharacterAttackController attack(hero, enemies, EnemyMask());
    EXPECT_EQ(attack.GetWeaponController(), nullptr); // no weapon, no logic

    Equip(hero, Sword());
    EXPECT_NE(dynamic_cast<MeleeWeaponController*>(attack.GetWeaponController()), nullptr);
    Equip(hero, Bow());
    EXPECT_NE(dynamic_cast<ShootingWeaponController*>(attack.GetWeaponController()), nullptr);
    Equip(hero, Thrower());
    auto* thrower = dynamic_cast<ThrowingWeaponController*>(attack.GetWeaponController());
    ASSERT_NE(thrower, nullptr);
    // The landing mark is off until asked for.
    EXPECT_FALSE(thrower->ProjectileDestinationMark());
    attack.SetThrowingProjectilesMark(true);
    // Fetched again rather than reused, so the check holds even if the setting has the logic
    // rebuilt and the old pointer is dead.
    thrower = dynamic_cast<ThrowingWeaponController*>(attack.GetWeaponController());
    ASSERT_NE(thrower, nullptr);
    EXPECT_TRUE(thrower->ProjectileDestinationMark());

    // The weapon is mounted first and refused afterwards, so the exception comes out of the change
    // event and not out of the mounting.
    EXPECT_THROW(Equip(hero, WeaponTemplate("Wand", "WeaponsTest.Wand", {{"format", 3}})), std::invalid_argument);

    // The thrower's logic must be gone after the failed change, or it would go on driving a weapon
    // the hero no longer carries.
    EXPECT_EQ(attack.GetWeaponController(), nullptr);
    // The failure leaves the controller subscribed, so a later change to a known weapon would
    // still be heard. Dispose is what ends the subscription.
    EXPECT_EQ(hero.WeaponChanged.SubscriberCount(), 1);
    attack.Dispose();
    EXPECT_EQ(hero.WeaponChanged.SubscriberCount(), 0);
    Equip(hero, Sword()); // no longer heard
    EXPECT_EQ(attack.GetWeaponController(), nullptr);
    EXPECT_FALSE(attack.IsOwnerDead());
    hero.dead = true;
    EXPECT_TRUE(attack.IsOwnerDead());
}

TEST_F(WeaponsTest, ANewWeaponAttacksInTheSameFramesUpdate) {
    Target& hero = Spawn({}, Quat::Identity(), "Player");
    Target& enemy = Spawn({0, 0, 1});
    CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
    // A delay of 100 s blocks this sword, since the clock reads just 0.1 s when the controller is
    // first updated.
    Equip(hero, Sword({{"hitDelay", 100.0}}));
    Frames(1, 0.1f);
    CharacterAttackController attack(hero, enemies, EnemyMask());
    attack.Update(); // a fresh controller's last swing is at time 0: far enough back only after 100 s
    EXPECT_TRUE(enemy.hits.empty());
    // No frame runs between the two updates. The new logic counts from time 0 as well, and 0.1 s
    // is past its delay of 0.05 s, so it swings at once.
    Equip(hero, Sword({{"hitDelay", 0.05}}));
    attack.Update();
    ASSERT_EQ(enemy.hits.size(), 1u);
    EXPECT_EQ(enemy.hits[0].WeaponFormat, WeaponFormat::Melee);
}

TEST_F(WeaponsTest, DisposingAThrowersControllerStopsItsVolleyButNotAShotInItsWindUp) {
    Target& archer = Spawn({}, Quat::Identity(), "Enemy");
    Target& thrower = Spawn({5, 0, 0}, Quat::Identity(), "Enemy");
    Target& player = Spawn({0, 0, 5}, Quat::Identity(), "Player");
    CharacterList targets{engine::Ref<Characters::Character>(&player)};
    // The roles are turned round in this test: both attackers are enemies, and the mask lets them
    // hurt the player.
    const HitMask playerMask = engine::Layers::GetMask({"Player"});
    Equip(archer, Bow({{"createProjectileDelay", 0.5}}));
    // Five bombs 0.2 s apart would take 0.8 s to leave, so disposing right after the first cuts
    // the volley off with four still to come.
    Equip(thrower, Thrower({{"pattern", "templates/Pattern5.json"}, {"projectileDelay", 0.2}, {"throwDelay", 1.0}}));
    CharacterAttackController shooting(archer, targets, playerMask);
    CharacterAttackController throwing(thrower, targets, playerMask);
    // 1.2 s on the clock against delays of 1 s. The player is 5 from the archer and about 7.1 from
    // the thrower, within their ranges of 10 and 20.
    Frames(12, 0.1f); // past both weapons' delays, counted from time 0
    shooting.Update();
    throwing.Update();
    ASSERT_EQ(Flying().size(), 1u); // the volley's first bomb; the arrow still winds up
    shooting.Dispose();
    throwing.Dispose();
    // 2 s is ample for all that could still happen: the arrow needs 0.5 s of wind-up and about
    // 0.25 s of flight, and a full volley would have landed after 1.3 s.
    Frames(20, 0.1f);
    std::size_t bombs = 0;
    // Looks in the stacks of returned projectiles, because the bomb has landed by now; the arrow
    // is back there too, hence the filter by id.
    for (const auto& [id, stack] : Pool::ProjectilesManager::Instance()->GetPool().Pools()) {
        if (id == kBombId) bombs += stack.size();
    }
    EXPECT_EQ(bombs, 1u); // one bomb thrown, landed and taken back; the other four never thrown
    // The format tells the two attackers' hits apart: an arrow reports Bow, while an explosion
    // reports None.
    const auto count = [&](WeaponFormat format) {
        return std::count_if(player.hits.begin(), player.hits.end(), [&](const DamageHit& h) { return h.WeaponFormat == format; });
    };
    EXPECT_EQ(count(WeaponFormat::Bow), 1);  // the arrow, launched after its wind-up
    EXPECT_EQ(count(WeaponFormat::None), 1); // the one bomb's explosion
}

// --- melee ---

TEST_F(WeaponsTest, TheMeleeCheckRunsOnceItsDelayHasRunOutCountingTheSwingsOwnFrame) {
    struct Case {
        float checkDelay;
        float dt;
        int framesAfterSwing; // the frame of the check, counted from the swing's frame (0)
    };
    // With 0.25 s at 0.125 s a frame, the swing's own frame uses up the first half and the next
    // one the rest, so the check comes in frame 1; 0.375 s gives frame 2. These steps are exact in
    // binary, so no rounding can shift the frame.
    for (const Case c : {Case{0.0f, 0.1f, 0}, Case{0.25f, 0.125f, 1}, Case{0.375f, 0.125f, 2}}) {
        SCOPED_TRACE(c.checkDelay);
        Target& hero = Spawn({}, Quat::Identity(), "Player");
        Target& enemy = Spawn({0, 0, 1});
        CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
        Equip(hero, Sword({{"damageCheckDelay", c.checkDelay}, {"hitDelay", 1.0}}));
        CharacterAttackController attack(hero, enemies, EnemyMask());
        auto& melee = dynamic_cast<MeleeWeaponController&>(*attack.GetWeaponController());
        // The logic is not updated while this wait runs, so the sword is ready but has not swung,
        // and frame 0 below is the frame of the swing.
        const float ready = Now() + 1.0f; // the first swing comes with the first update from here
        while (Now() < ready) world->Frame(c.dt);
        int frame = 0;
        for (; frame < 10 && enemy.hits.empty(); ++frame) {
            world->Frame(c.dt);
            melee.Update();
        }
        // The counter goes up once more after the frame that hit, hence the minus one. If nothing
        // hits, the loop gives up after ten frames and this comparison fails.
        EXPECT_EQ(frame - 1, c.framesAfterSwing);
        EXPECT_EQ(enemy.hits.size(), 1u);
        // The controller listens to the hero's weapon event, so it lets go before the hero is
        // destroyed.
        attack.Dispose();
        world->Destroy(hero.GetGameObject());
        world->Destroy(enemy.GetGameObject());
        Frames(1, c.dt);
    }
}

TEST_F(WeaponsTest, TheMeleeCheckHitsWhatIsInReachAndInsideTheConeOfTheEnemySide) {
    struct Case {
        const char* name;
        Vec3 position;
        std::string layer;
        float hitAngle;
        bool hit;
    };
    // The reach is 2 and the trigger's radius 0.6: along the ground a target at 2.3 begins at 1.7
    // and is hit, while one at 2.6 does not come inside 2. The target aside stands about 82
    // degrees off the facing, beyond the 60 allowed.
    const std::vector<Case> cases = {
        {"ahead", {0, 0, 1.5f}, "Enemy", 60, true},
        {"behind", {0, 0, -1.5f}, "Enemy", 60, false},
        {"behind with a full circle", {0, 0, -1.5f}, "Enemy", 180, true},
        {"aside beyond the cone", {1.5f, 0, 0.2f}, "Enemy", 60, false},
        {"a friend ahead", {0, 0, 1.5f}, "Player", 60, false},
        {"centre beyond the reach, trigger inside it", {0, 0, 2.3f}, "Enemy", 60, true},
        {"trigger beyond the reach", {0, 0, 2.6f}, "Enemy", 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target& hero = Spawn({}, Quat::Identity(), "Player");
        Target& other = Spawn(c.position, Quat::Identity(), c.layer);
        // The wielder itself stands in for the target that lets the swing start; the check then
        // looks at whatever is around.
        CharacterList enemies{engine::Ref<Characters::Character>(&hero)};
        // The wielder is on the Player layer and the mask names Enemy, so it starts the swing
        // without being struck by it.
        Equip(hero, Sword({{"hitAngle", c.hitAngle}}));
        Frames(1, 0.1f);
        // The second stat is the attack delay. At 0 the swing may start at 0.1 s on the clock; the
        // authored delay of 1 s would hold it back. The damage stays 7.
        hero.CurrentWeapon()->OverrideStats({7.0f, 0.0f});
        MeleeWeaponController melee(dynamic_cast<MeleeWeapon&>(*hero.CurrentWeapon()), hero.GetTransform(), EnemyMask(), enemies);
        melee.Update();
        ASSERT_EQ(other.hits.size(), c.hit ? 1u : 0u);
        if (c.hit) {
            const DamageHit& hit = other.hits[0];
            // The wielder is at the origin, so the target's position is also the direction of the
            // push. Behind at z = -1.5 the direction is -1, giving a hit impulse of -2 and a die
            // impulse of -5.
            const Vec3 d = c.position.Normalized();
            EXPECT_EQ(hit.Damage, 7.0f);
            EXPECT_NEAR(hit.HitImpulse.x, d.x * 2.0f, kTol);
            EXPECT_NEAR(hit.HitImpulse.z, d.z * 2.0f, kTol);
            EXPECT_NEAR(hit.DieImpulse.z, d.z * 5.0f, kTol);
            EXPECT_FALSE(hit.IsStucking);
            EXPECT_EQ(hit.WeaponFormat, WeaponFormat::Melee);
        }
        world->Destroy(hero.GetGameObject());
        world->Destroy(other.GetGameObject());
        Frames(1, 0.1f);
    }
}

TEST_F(WeaponsTest, AMeleeCheckConsidersAtMostFiftyHitTriggers) {
    Target& hero = Spawn({}, Quat::Identity(), "Player");
    hero.GetTransform().GetChild(0).GetGameObject().SetActive(false); // its own trigger would take a place
    std::vector<Target*> crowd;
    // Sixty targets from x = -0.30 to 0.29, all 1 ahead and so well within reach and cone. The cap
    // is then the one thing that can leave any of them out.
    for (int i = 0; i < 60; ++i) crowd.push_back(&Spawn({0.01f * static_cast<float>(i - 30), 0, 1.0f}));
    CharacterList enemies{engine::Ref<Characters::Character>(crowd[0])};
    Equip(hero, Sword({{"hitAngle", 90}}));
    Frames(1, 0.1f);
    hero.CurrentWeapon()->OverrideStats({1.0f, 0.0f});
    MeleeWeaponController melee(dynamic_cast<MeleeWeapon&>(*hero.CurrentWeapon()), hero.GetTransform(), EnemyMask(), enemies);
    melee.Update();
    int hit = 0;
    // Counts hits over the whole crowd, because which of the triggers the query returns is not
    // part of the rule.
    for (Target* t : crowd) hit += static_cast<int>(t->hits.size());
    EXPECT_EQ(hit, MeleeWeaponController::kMaxHits);
}

TEST_F(WeaponsTest, AnUpgradedAttackDelaySpacesTheSwingsWhateverTheAuthoredOne) {
    Target& hero = Spawn({}, Quat::Identity(), "Player");
    Target& enemy = Spawn({0, 0, 1});
    CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
    // The authored delay equals one frame, so if it were still in force there would be a swing in
    // every frame.
    Equip(hero, Sword({{"hitDelay", 0.125}}));
    // 0.75 s is six frames of 0.125 s. Counting from time 0, the swings fall at 0.75, 1.5, 2.25, 3
    // and 3.75 s, five within the 4 s below.
    hero.CurrentWeapon()->OverrideStats({3.0f, 0.75f});
    int swings = 0;
    hero.CurrentWeapon()->Attacked.Subscribe([&] { ++swings; });
    CharacterAttackController attack(hero, enemies, EnemyMask());
    std::vector<float> at;
    for (int i = 0; i < 32; ++i) { // 4 s in steps that add up exactly
        world->Frame(0.125f);
        const std::size_t before = enemy.hits.size();
        attack.Update();
        // With no check delay the hit lands in the update that swings, so the time of a hit is the
        // time of its swing.
        if (enemy.hits.size() > before) at.push_back(Now());
    }
    ASSERT_GE(at.size(), 4u);
    EXPECT_EQ(swings, static_cast<int>(at.size()));
    // Exact equality is fine here: every time is a multiple of 0.125, which a float holds without
    // rounding.
    for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 0.75f);
    EXPECT_EQ(enemy.hits[0].Damage, 3.0f);
}

TEST_F(WeaponsTest, TheSwingTrailShowsAfterItsDelayForItsDuration) {
    const auto sword = WeaponTemplate("TrailSword", "MeleeWeapon",
                                      {{"format", 1}, {"trail", "Trail"}, {"trailDelay", 0.2}, {"trailDuration", 0.3}},
                                      Json::array({{{"name", "Trail"}, {"active", false}}}));
    Target& hero = Spawn({});
    Equip(hero, sword);
    auto& melee = dynamic_cast<MeleeWeapon&>(*hero.CurrentWeapon());
    engine::GameObject& trail = *melee.Trail();
    // Called directly, with neither controller nor target, so what follows depends on the weapon's
    // own timers alone.
    melee.Attack();
    std::vector<bool> shown;
    // Entry i is the state after frame i + 1. Eight frames run 0.3 s past the end of the trail,
    // enough to show that it does not come back.
    for (int i = 0; i < 8; ++i) {
        world->Frame(0.1f);
        shown.push_back(trail.ActiveSelf());
    }
    // Delay(200) resumes in the second frame, Delay(300) three frames later.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, true, false, false, false, false}));
}

// --- shooting ---

TEST_F(WeaponsTest, AnUnobstructedShotEndsAtItsRangeAndPlaysItsHitEffectUnrotatedThere) {
    Target& archer = Spawn({}, Quat::Identity(), "Player");
    // Three times the range away: the arrow is aimed at it but must run out before it gets there.
    Target& far = Spawn({0, 0, 30});
    Equip(archer, Bow());
    auto& bow = dynamic_cast<ShootingWeapon&>(*archer.CurrentWeapon());
    int hits = 0;
    // Asks the weapon for the shot directly, which skips the range check a controller would make
    // before shooting.
    bow.MakeShot(archer.GetTransform(), far.GetTransform(), EnemyMask(), [&](const DamageHit&, engine::GameObject&) { ++hits; });
    world->Frame(0.05f); // the wind-up of 0 ms ends in the next frame's waits
    ASSERT_EQ(Flying().size(), 1u);
    // The reference is still read after the flight has ended. That works because a finished
    // projectile is kept by the pool for reuse and not deleted.
    auto& arrow = dynamic_cast<ShootingProjectile&>(*Flying()[0].Get());
    EXPECT_EQ(arrow.GetTransform().Position(), (Vec3{0, 1, 0}));
    int frames = 0;
    while (!arrow.IsDestroyed() && frames < 20) {
        world->Frame(0.05f);
        ++frames;
    }
    // Speed 20 at 0.05 s a frame covers 1 per frame, so the range of 10 lasts ten frames. The
    // limit of 20 above keeps a flight that does not end from hanging the test.
    EXPECT_EQ(frames, 10);
    EXPECT_NEAR(arrow.GetTransform().Position().z, 10.0f, kTol);
    EXPECT_EQ(hits, 0);
    const auto& effects = Pool::VfxManager::Instance()->GetPool().Active();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(effects[0]->GetTransform().Position().z, 10.0f, kTol);
    EXPECT_EQ(effects[0]->GetTransform().Rotation(), Quat::Identity());
    world->Frame(0.05f);
    EXPECT_TRUE(Flying().empty()); // taken back at the pool's next update
}

TEST_F(WeaponsTest, AShotPassesAFriendAndHitsTheEnemyBehindWithTheProjectilesHit) {
    Target& archer = Spawn({}, Quat::Identity(), "Player");
    Target& friendly = Spawn({0, 0, 3}, Quat::Identity(), "Player");
    // The enemy's trigger begins at 3.6, so the first step of 5 crosses the friend's sphere and
    // reaches the enemy's in a single sweep.
    Target& enemy = Spawn({0, 0, 4.2f});
    CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
    // One frame's step (speed 40 × 0.125 s) sweeps through both triggers.
    Equip(archer, Bow(Json::object(), {{"speed", 40.0}}));
    world->Frame(0.125f);
    ShootingWeaponController controller(dynamic_cast<ShootingWeapon&>(*archer.CurrentWeapon()), archer.GetTransform(),
                                        EnemyMask(), enemies);
    // With the frame before, the clock reads 1.125 s, past the shoot delay of 1 s.
    Frames(8, 0.125f);
    controller.Update();
    world->Frame(0.125f); // launch
    ASSERT_EQ(Flying().size(), 1u);
    auto& arrow = dynamic_cast<ShootingProjectile&>(*Flying()[0].Get());
    // Read before the frame that hits, to be compared with the rotation the hit reports, which is
    // the one the arrow flew with.
    const Quat rotation = arrow.GetTransform().Rotation();
    world->Frame(0.125f);
    EXPECT_TRUE(friendly.hits.empty());
    ASSERT_EQ(enemy.hits.size(), 1u);
    const DamageHit& hit = enemy.hits[0];
    EXPECT_EQ(hit.Damage, 9.0f);
    EXPECT_NEAR(hit.HitImpulse.z, 3.0f, kTol);
    EXPECT_NEAR(hit.DieImpulse.z, 4.0f, kTol);
    EXPECT_TRUE(hit.IsStucking);
    EXPECT_EQ(hit.StuckingPrefab.path, "templates/Stuck.json");
    // The path alone would not be enough: the template nested in the arrow's fields has to be
    // loaded as well.
    EXPECT_NE(hit.StuckingPrefab.root, nullptr);
    EXPECT_EQ(hit.HitRotation, rotation);
    EXPECT_NEAR(hit.HitPosition.y, 1.0f, kTol);
    EXPECT_EQ(hit.WeaponFormat, WeaponFormat::Bow);
    EXPECT_TRUE(arrow.IsDestroyed());
}

TEST_F(WeaponsTest, ShotsFlyLevelAndEachIsAimedWhereItsTargetStandsAtItsOwnLaunch) {
    Target& archer = Spawn({}, Quat::Identity(), "Player");
    Target& enemy = Spawn({0, 0, 8});
    CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
    // The shoot delay is shorter than the wind-up, so a second shot starts while the first is
    // still winding up and the two launch a frame apart.
    Equip(archer, Bow({{"shootDelay", 0.1}, {"createProjectileDelay", 0.3}}));
    ShootingWeaponController controller(dynamic_cast<ShootingWeapon&>(*archer.CurrentWeapon()), archer.GetTransform(),
                                        EnemyMask(), enemies);
    std::vector<Vec3> launched;
    std::size_t seen = 0;
    for (int i = 0; i < 8 && launched.size() < 2; ++i) {
        world->Frame(0.1f);
        if (i < 2) controller.Update(); // two shots in one wind-up
        // The target steps 1 to the side after every frame. Had both shots been aimed when they
        // were ordered, their directions would not match the positions at launch.
        enemy.GetTransform().SetPosition({static_cast<float>(i + 1), 0, 8});
        const auto& flying = Flying();
        // Reads just the new entries at the end of the list. This relies on no arrow leaving it
        // meanwhile: at 2 per frame the first needs several frames to cover the 8 to the target,
        // and the second launches well before.
        for (; seen < flying.size(); ++seen) launched.push_back(flying[seen]->GetTransform().Forward());
    }
    ASSERT_EQ(launched.size(), 2u);
    for (const Vec3& forward : launched) EXPECT_NEAR(forward.y, 0.0f, kTol); // the shoot point is 1 up
    EXPECT_GT(launched[1].x, launched[0].x); // the second aimed at the later position
}

TEST_F(WeaponsTest, AShotFadesInFromItsLaunchAndAnEndedFlightStopsTheFadeWhereItIs) {
    const Json body = {{"name", "Body"},
                       {"components", Json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"primitive", "Sphere"}, {"radius", 0.1}}}}}},
                                                   {{"type", "MeshRenderer"}, {"fields", {{"materials", Json::array({"#ff8000"})}}}}})}};
    const Json trail = {{"name", "Trail"}, {"components", Json::array({{{"type", "TrailRenderer"}, {"fields", {{"materials", Json::array({"#ff8000"})}}}}})}};
    const std::string arrowPath = "templates/FadingArrow.json";
    // A fade of 1 s against a flight of 0.5 s, so the arrow always ends with its fade half done.
    Write(arrowPath, Template("FadingArrow", "ShootingProjectile",
                              {{"id", kArrowId}, {"speed", 20.0}, {"fadeInDuration", 1.0}, {"renderer", "Body"}, {"trailRenderer", "Trail"}},
                              Json::array({body, trail})));
    Target& archer = Spawn({}, Quat::Identity(), "Player");
    Target& far = Spawn({0, 0, 30});
    const auto bow = WeaponTemplate("FadingBow", "ShootingWeapon",
                                    {{"format", 4}, {"attackDistance", 10.0}, {"createProjectileDelay", 0.0}, {"projectile", arrowPath}});
    Equip(archer, bow);
    // The hit callback is left empty, since nothing stands within the range of 10.
    dynamic_cast<ShootingWeapon&>(*archer.CurrentWeapon()).MakeShot(archer.GetTransform(), far.GetTransform(), EnemyMask(), {});
    world->Frame(0.05f);
    ASSERT_EQ(Flying().size(), 1u);
    auto& arrow = dynamic_cast<ShootingProjectile&>(*Flying()[0].Get());
    engine::GameObject& object = arrow.GetGameObject();
    // The materials are looked up after launch and held, so their values can still be read once
    // the arrow has ended.
    const engine::MaterialPtr look = object.GetTransform().Find("Body")->GetGameObject().GetComponent<engine::MeshRenderer>()->GetMaterial();
    const engine::MaterialPtr streak = object.GetTransform().Find("Trail")->GetGameObject().GetComponent<engine::TrailRenderer>()->GetMaterial();
    EXPECT_EQ(look->color.a, 0.0f);
    // The body fades by alpha from 0 upwards, the trail by this blend from 1 downwards.
    EXPECT_EQ(streak->GetFloat("_DistortionBlend"), 1.0f);
    EXPECT_TRUE(arrow.Fading());
    // 0.25 s into a fade of 1 s, so both values must be strictly between their ends.
    Frames(5, 0.05f);
    EXPECT_GT(look->color.a, 0.0f);
    EXPECT_LT(look->color.a, 1.0f);
    EXPECT_LT(streak->GetFloat("_DistortionBlend"), 1.0f);
    Frames(5, 0.05f); // the range of 10 is used up half-way through the fade
    ASSERT_TRUE(arrow.IsDestroyed());
    EXPECT_FALSE(arrow.Fading());
    const float stopped = look->color.a;
    EXPECT_LT(stopped, 1.0f);
    // Another 1.5 s would have been enough to finish the whole fade, so an unchanged alpha shows
    // that it was stopped.
    Frames(30, 0.05f);
    EXPECT_EQ(look->color.a, stopped); // stopped where it was, not completed
}

// --- throwing ---

TEST_F(WeaponsTest, APatternTurnsWithTheThrowersFacing) {
    Target& thrower = Spawn({}, Quat::LookRotation({1, 0, 0}));
    Equip(thrower, Thrower({{"pattern", "templates/Pattern3.json"}}));
    auto& weapon = dynamic_cast<ThrowingWeapon&>(*thrower.CurrentWeapon());
    // The centre is the given point and the facing only turns the offsets around it; the throw
    // does not need a target to stand there.
    auto volley = weapon.MakeThrow({10, 0, 0}, thrower.GetTransform().Forward(), EnemyMask(), false, {});
    Frames(20, 0.05f);
    ASSERT_TRUE(volley.IsDone());
    ASSERT_FALSE(volley.IsCanceled());
    // After 1 s the bombs have landed and may have moved from the active list to the pool's
    // stacks, so both are read. A bomb keeps its destination after landing.
    std::vector<Vec3> destinations;
    for (const auto& p : Pool::ProjectilesManager::Instance()->GetPool().Active()) {
        destinations.push_back(dynamic_cast<ThrowingProjectile&>(*p.Get()).Destination());
    }
    for (const auto& [id, stack] : Pool::ProjectilesManager::Instance()->GetPool().Pools()) {
        for (const auto& p : stack) destinations.push_back(dynamic_cast<ThrowingProjectile&>(*p.Get()).Destination());
    }
    ASSERT_EQ(destinations.size(), 3u);
    // The order in the pool is not the order of the throws, so the points are sorted before they
    // are compared.
    std::sort(destinations.begin(), destinations.end(), [](const Vec3& a, const Vec3& b) { return a.z < b.z; });
    // Facing +x, the thrower's right is -z, so the offset (2, 0, 0) becomes (0, 0, -2) and lands
    // at (10, 0, -2).
    const std::vector<Vec3> expected = {{10, 0, -2}, {10, 0, 0}, {10, 0, 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(destinations[i].x, expected[i].x, kTol);
        EXPECT_NEAR(destinations[i].z, expected[i].z, kTol);
    }
}

TEST_F(WeaponsTest, VolleyGapsAreWholeMillisecondsTruncated) {
    struct Case {
        float projectileDelay;
        int gapFrames; // at one millisecond per frame
    };
    // 0.2999 s is 299.9 ms and truncates to 299; rounding would make it 300, the same as the
    // second case.
    for (const Case c : {Case{0.2999f, 299}, Case{0.3f, 300}}) {
        SCOPED_TRACE(c.projectileDelay);
        Target& thrower = Spawn({});
        Equip(thrower, Thrower({{"pattern", "templates/Pattern3.json"}, {"projectileDelay", c.projectileDelay}}));
        auto& weapon = dynamic_cast<ThrowingWeapon&>(*thrower.CurrentWeapon());
        // The first bomb leaves inside the call below, so this frame is the time of the first
        // throw and the count starts with that bomb included.
        const std::int64_t start = world->Time().frameCount;
        weapon.MakeThrow({0, 0, 5}, {0, 0, 1}, EnemyMask(), false, {});
        std::vector<std::int64_t> thrownAt{start};
        std::size_t count = Flying().size();
        for (int i = 0; i < 800 && thrownAt.size() < 3; ++i) {
            world->Frame(0.001f);
            // Landed bombs leave the active list; count throws by Setup's fresh flights instead.
            std::size_t flying = 0;
            for (const auto& p : Flying()) flying += dynamic_cast<ThrowingProjectile&>(*p.Get()).IsDestroyed() ? 0 : 1;
            // A rise in the count means a throw. With gaps of 300 and flights of 500 frames, the
            // count goes from 1 to 2 at 300, falls to 1 when the first bomb lands at 500, and
            // rises again at 600 for the third.
            if (flying > count) thrownAt.push_back(world->Time().frameCount);
            count = flying;
        }
        ASSERT_EQ(thrownAt.size(), 3u);
        EXPECT_EQ(thrownAt[1] - thrownAt[0], c.gapFrames);
        EXPECT_EQ(thrownAt[2] - thrownAt[1], c.gapFrames);
        // Bombs still in the air would otherwise be counted in the next case.
        Pool::ProjectilesManager::Instance()->Clear();
        world->Destroy(thrower.GetGameObject());
        Frames(1, 0.001f);
    }
}

TEST_F(WeaponsTest, ACancelledVolleyThrowsNoMoreWhileThrownProjectilesStillExplodeWhereTheyLand) {
    Target& thrower = Spawn({}, Quat::Identity(), "Player");
    Target& stays = Spawn({0, 0, 10});
    Target& leaves = Spawn({1, 0, 10});
    Equip(thrower, Thrower({{"pattern", "templates/Pattern5.json"}, {"projectileDelay", 0.1}, {"attackDistance", 20.0}}));
    auto& weapon = dynamic_cast<ThrowingWeapon&>(*thrower.CurrentWeapon());
    engine::CancellationSource cancel;
    auto volley = weapon.MakeThrow({0, 0, 10}, {0, 0, 1}, EnemyMask(), false, cancel.Token());
    world->Frame(0.05f);
    world->Frame(0.05f); // the second bomb leaves 100 ms after the first
    ASSERT_EQ(Flying().size(), 2u);
    // Two bombs are in the air and three are still to come. The token ends the waiting volley and
    // has no hold on flights already begun.
    cancel.Cancel();
    // It stood exactly where the second bomb lands. Moving it shows that an explosion looks for
    // targets at landing and does not remember them from the throw.
    leaves.GetTransform().SetPosition({30, 0, 10}); // the target steps away from its landing point
    Frames(20, 0.05f);
    EXPECT_TRUE(volley.IsCanceled());
    // Every bomb ever thrown is either active or back in a stack, so the sum gives the number of
    // throws.
    std::size_t thrown = Flying().size();
    for (const auto& [id, stack] : Pool::ProjectilesManager::Instance()->GetPool().Pools()) thrown += stack.size();
    EXPECT_EQ(thrown, 2u);
    // Points (0,0,0) and (1,0,0) around (0,0,10): both land within 1.5 of the one who stayed.
    ASSERT_EQ(stays.hits.size(), 2u);
    EXPECT_TRUE(leaves.hits.empty());
    EXPECT_EQ(stays.hits[0].Damage, 11.0f); // empty power curve: full damage
    EXPECT_EQ(stays.hits[0].WeaponFormat, WeaponFormat::None);
    EXPECT_GT(stays.hits[0].DieImpulse.y, 0.0f); // pushed up as well as away
}

TEST_F(WeaponsTest, TheLandingMarkStaysOnTheGroundAndAReusedProjectileWithoutAMarkShowsNone) {
    Target& thrower = Spawn({});
    Equip(thrower, Thrower());
    auto& weapon = dynamic_cast<ThrowingWeapon&>(*thrower.CurrentWeapon());
    weapon.MakeThrow({0, 0, 6}, {0, 0, 1}, EnemyMask(), true, {});
    ASSERT_EQ(Flying().size(), 1u);
    auto& bomb = dynamic_cast<ThrowingProjectile&>(*Flying()[0].Get());
    ASSERT_NE(bomb.DestinationMark(), nullptr);
    // 0.25 s is half the flight of 0.5 s, near the top of an arc 2 high. The mark must not have
    // risen with the bomb.
    Frames(5, 0.05f); // mid-flight
    EXPECT_GT(bomb.GetTransform().Position().y, 0.5f);
    EXPECT_EQ(bomb.DestinationMark()->GetTransform().Position(), (Vec3{0, 0, 6}));
    EXPECT_TRUE(bomb.DestinationMark()->ActiveInHierarchy());
    Frames(10, 0.05f); // landed and taken back
    EXPECT_TRUE(Flying().empty());
    // The mark is kept with the pooled bomb and switched off, so a later flight could show it
    // again unless told not to.
    EXPECT_FALSE(bomb.DestinationMark()->ActiveInHierarchy());

    weapon.MakeThrow({3, 0, 3}, {0, 0, 1}, EnemyMask(), false, {});
    ASSERT_EQ(Flying().size(), 1u);
    // Comparing addresses proves the reuse. A new bomb would have no old mark to hide, and the
    // check below would prove nothing.
    ASSERT_EQ(Flying()[0].Get(), &bomb); // the same projectile, reused
    world->Frame(0.05f);
    EXPECT_FALSE(bomb.DestinationMark()->ActiveInHierarchy());
    EXPECT_EQ(bomb.Destination(), (Vec3{3, 0, 3}));
}

TEST_F(WeaponsTest, AProjectileDestroyedInFlightNeverExplodes) {
    Target& thrower = Spawn({}, Quat::Identity(), "Player");
    Target& enemy = Spawn({0, 0, 6});
    Equip(thrower, Thrower());
    auto& weapon = dynamic_cast<ThrowingWeapon&>(*thrower.CurrentWeapon());
    weapon.MakeThrow({0, 0, 6}, {0, 0, 1}, EnemyMask(), true, {});
    // 0.15 s into a flight of 0.5 s, so the bomb is still in the air when the pool is cleared.
    Frames(3, 0.05f);
    Pool::ProjectilesManager::Instance()->Clear();
    Frames(20, 0.05f);
    // The enemy stands right on the landing point and 1 s has passed, so any explosion would have
    // been recorded.
    EXPECT_TRUE(enemy.hits.empty());
}

TEST(WeaponTimingTest, WaitsRoundOrTruncateToWholeMilliseconds) {
    struct Case {
        float seconds;
        int rounded;
        int truncated;
    };
    // 62.5 rounds to 62 and 187.5 to 188: a tie goes to the even number, not always up. The volley
    // gaps use the truncated value.
    for (const Case c : {Case{0.2999f, 300, 299}, Case{0.0625f, 62, 62}, Case{0.1875f, 188, 187}, Case{0.3f, 300, 300},
                         Case{0.0f, 0, 0}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(RoundedMilliseconds(c.seconds), c.rounded);
        EXPECT_EQ(TruncatedMilliseconds(c.seconds), c.truncated);
    }
}

} // namespace

namespace {

// The shipped weapons: each template is of the class its kind needs, with its pooled projectiles
// carrying ids of their own.
TEST(ShippedWeaponsTest, EveryWeaponTemplateLoadsAsItsKind) {
    const auto store = QuorvaneTest::ShippedContent();
    struct Case {
        const char* path;
        WeaponFormat format;
        const char* kind; // "melee", "shooting", "throwing"
        bool volley;
    };
    // Only the boss's volley carries a throw pattern; the axe throws a single projectile. A new
    // shipped weapon has to be added here to be covered.
    const std::vector<Case> cases = {
        {"templates/weapons/Sword.json", WeaponFormat::Melee, "melee", false},
        {"templates/weapons/Bow.json", WeaponFormat::Bow, "shooting", false},
        {"templates/weapons/Staff.json", WeaponFormat::Stave, "shooting", false},
        {"templates/weapons/Axe.json", WeaponFormat::Throwing, "throwing", false},
        {"templates/weapons/Club.json", WeaponFormat::Melee, "melee", false},
        {"templates/weapons/Sling.json", WeaponFormat::Bow, "shooting", false},
        {"templates/weapons/BossVolley.json", WeaponFormat::Throwing, "throwing", true},
    };
    // Collects the projectile ids of the shooting and throwing weapons; melee weapons have none to
    // add.
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const engine::GameObject* root = store->LoadTemplate(c.path);
        ASSERT_NE(root, nullptr);
        const Weapon* weapon = root->GetComponent<Weapon>();
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->Format(), c.format);
        EXPECT_GT(weapon->AttackDistance(), 1.0f);
        const std::string kind = c.kind;
        if (kind == "melee") {
            ASSERT_NE(dynamic_cast<const MeleeWeapon*>(weapon), nullptr);
        } else if (kind == "shooting") {
            const auto* gun = dynamic_cast<const ShootingWeapon*>(weapon);
            ASSERT_NE(gun, nullptr);
            ASSERT_NE(gun->ProjectileTemplate().Get(), nullptr);
            EXPECT_NE(gun->ShootPoint(), nullptr);
            ids.push_back(gun->ProjectileTemplate()->Id());
        } else {
            const auto* thrower = dynamic_cast<const ThrowingWeapon*>(weapon);
            ASSERT_NE(thrower, nullptr);
            ASSERT_NE(thrower->ProjectileTemplate().Get(), nullptr);
            EXPECT_TRUE(thrower->ProjectileTemplate()->DestinationMarkTemplate());
            ids.push_back(thrower->ProjectileTemplate()->Id());
            // Checked both ways: a volley weapon must have a pattern, and a single thrower must
            // not have one.
            EXPECT_EQ(thrower->Pattern() != nullptr, c.volley);
            if (c.volley) {
                EXPECT_GE(thrower->Pattern()->PointsCount(), 3);
            }
        }
    }
    for (const std::string& id : ids) EXPECT_TRUE(Pool::IsPoolId(id)) << id;

    // A cast to a reference throws on the wrong class, so a sword of another kind fails the test
    // here instead of going on with a null pointer.
    const auto& sword = dynamic_cast<const MeleeWeapon&>(*store->LoadTemplate("templates/weapons/Sword.json")->GetComponent<Weapon>());
    ASSERT_NE(sword.Trail(), nullptr);
    // The trail has to be authored switched off, since the swing is what turns it on; otherwise it
    // would show before the first attack.
    EXPECT_FALSE(sword.Trail()->ActiveSelf());
    EXPECT_NE(sword.Trail()->GetComponent<engine::TrailRenderer>(), nullptr);
    const auto& bow = dynamic_cast<const ShootingWeapon&>(*store->LoadTemplate("templates/weapons/Bow.json")->GetComponent<Weapon>());
    EXPECT_TRUE(bow.ProjectileTemplate()->IsStucking());
    EXPECT_TRUE(bow.ProjectileTemplate()->StuckingPrefab());
    // Every pooled template loaded so far has an id no other shares.
    EXPECT_NO_THROW(Pool::CheckPoolIds(*store));
}

} // namespace

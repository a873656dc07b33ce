// What the shipped weapons leave on whom they hit, through the real frame loop: the staff's burn,
// the axe's blast and the burning ground it leaves, the boss's volley, and a melee swing's effect.
// The weapons, projectiles and areas are the shipped templates; the figures are small test ones
// whose hit trigger has the shape the shipped enemies' have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "View/Characters/Character.h"
#include "View/Effects/BurningEffect.h"
#include "View/Effects/EffectsController.h"
#include "View/Effects/IEffectTarget.h"
#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/DamageArea.h"
#include "View/Weapons/HitTrigger.h"
#include "View/Weapons/IDamagable.h"
#include "View/Weapons/MeleeWeapon.h"
#include "View/Weapons/ShootingWeapon.h"
#include "View/Weapons/ThrowingProjectile.h"
#include "View/Weapons/ThrowingWeapon.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"
#include "game/CombatFixture.h"
#include "support/ContentWorld.h"

using namespace Quorvane::View;
using namespace Quorvane::View::Weapons;
using engine::Json;
using engine::Vec3;
using QuorvaneTest::kCombatDt;

namespace {

// A character that takes hits and carries effects as the game's fighters do: a hit's effect is
// added to it, and its effects run in its update.
class Dummy final : public Characters::Character, public IDamagable, public Effects::IEffectTarget {
public:
    struct Taken {
        float time;
        // Held by value, so the record stays usable after the call that delivered the hit.
        DamageHit hit;
    };
    std::vector<Taken> taken;

    engine::Event<IDamagable&>& OnDead() override { return onDead; }
    // Every hit on the figure lands here, the burn's own ticks included. The hit is recorded
    // before its effect is added, so a burn's ticks follow the hit that lit it in `taken`.
    void Damage(const DamageHit& hit) override {
        taken.push_back({GetWorld().GameTime(), hit});
        if (hit.Effect) AddEffect(hit.Effect);
    }
    void DisposeView() override {}
    // Health stays at 1000 and IsDead stays false whatever is taken, so no run of hits is cut
    // short by a death.
    int MaxHp() const override { return 1000; }
    int Hp() const override { return 1000; }
    bool IsDead() const override { return false; }
    engine::Transform& Transform() const override { return GetTransform(); }
    void AddEffect(const std::shared_ptr<const Effects::EffectConfig>& config) override {
        // Create binds a new running effect to this figure, while the config stays shared and
        // const. A null config adds nothing.
        if (config) effects.Add(config->Create(*this));
    }
    // Effects advance only here, so burn ticks fall on frame boundaries; the time checks below
    // allow about one frame for that.
    void Update() override { effects.Update(); }
    // Ends the running effects along with the figure they were created for.
    void OnDestroy() override { effects.Dispose(); }

    // Hits of one kind: the blast (pushes), the ground's ticks (carry the ground's burn), the burn's
    // own ticks (neither).
    std::vector<Taken> Blasts() const { return Select([](const DamageHit& h) { return h.DieImpulse.Length() > 0.0f; }); }
    std::vector<Taken> WithEffect() const { return Select([](const DamageHit& h) { return h.Effect != nullptr; }); }
    std::vector<Taken> Burns() const {
        // Sorts by what a hit lacks, so a plain weapon hit with no effect and no push would count
        // as a burn too. The tests that use it have first hits that carry an effect or a push.
        return Select([](const DamageHit& h) { return !h.Effect && h.DieImpulse.Length() == 0.0f; });
    }

    Effects::EffectsController effects;

    static void Describe(engine::TypeBuilder<Dummy>& t) { t.Name("WeaponEffectsTest.Dummy").Base<Characters::Character>(); }

private:
    // Returns copies in the order the hits arrived, so entry 0 is the earliest and the times never
    // run backwards.
    template <typename F>
    std::vector<Taken> Select(F keep) const {
        std::vector<Taken> out;
        for (const Taken& t : taken) {
            if (keep(t.hit)) out.push_back(t);
        }
        return out;
    }
    engine::Event<IDamagable&> onDead;
};

// The burn's settings, or null when the effect is none or not a burn.
const Effects::BurningEffect::Config* BurnOf(const std::shared_ptr<const Effects::EffectConfig>& effect) {
    // An effect of another type gives null, the same as no effect. The pointer does not own the
    // config, so it holds only while the shared effect lives.
    if (!effect || effect->Type() != Effects::EffectType::Burning) return nullptr;
    return dynamic_cast<const Effects::BurningEffect::Config*>(effect.get());
}

// The game times at which a burn of `config` lit at `start` hurts: every damage delay while the
// duration has not run out.
std::vector<float> BurnTimes(const Effects::BurningEffect::Config& config, float start) {
    std::vector<float> times;
    // The first tick comes one delay after lighting, and a tick due exactly at the end is left
    // out. A delay of 0.5 and a duration of 1.75 give 0.5, 1.0 and 1.5 after `start`.
    for (float t = config.DamageDelay(); t < config.Duration(); t += config.DamageDelay()) times.push_back(start + t);
    return times;
}

std::vector<float> Times(const std::vector<Dummy::Taken>& taken) {
    std::vector<float> times;
    for (const auto& t : taken) times.push_back(t.time);
    return times;
}

class WeaponEffectsTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    WeaponEffectsTest() {
        // Dummy is known only to this test, so it is registered before Figure adds it to an
        // object.
        engine::RegisterType<Dummy>();
        WeaponPools();
        // The hit trigger the shipped enemies stand on.
        std::ifstream file(std::string(QUORVANE_CONTENT_DIR) + "/templates/enemies/Melee.json");
        const Json enemy = Json::parse(file);
        for (const Json& child : enemy["root"]["children"]) {
            // A child without a name reads as an empty string and is passed over.
            if (child.value("name", "") != "HitTrigger") continue;
            for (const Json& c : child["components"]) {
                // Only the raw fields are kept; Figure reads them into a new capsule for each
                // dummy, so the tests follow the shipped shape when it changes.
                if (c["type"] == "CapsuleCollider") enemyTrigger = c["fields"];
            }
        }
    }

    // Builds a fighter in two parts: the root with the Dummy on its side's layer, and a child with
    // the capsule and HitTrigger on a layer of its own. The trigger's owner field leads from the
    // child back to the root.
    Dummy& Figure(const std::string& name, const Vec3& position, const char* layer) {
        engine::GameObject& root = world->CreateObject(name);
        root.SetLayer(engine::Layers::NameToLayer(layer));
        root.GetTransform().SetPosition(position);
        Dummy& figure = root.AddComponent<Dummy>();
        // Parented to the root, so moving a figure takes its trigger along. The axe test relies on
        // this when a figure walks out of the burning ground.
        engine::GameObject& object = world->CreateObject("HitTrigger", &root.GetTransform());
        object.SetLayer(engine::Layers::NameToLayer("HitTrigger"));
        auto& capsule = object.AddComponent<engine::CapsuleCollider>();
        engine::ReadContext ctx;
        engine::TypeOf<engine::CapsuleCollider>().ReadFields(enemyTrigger, &capsule, ctx);
        auto& trigger = object.AddComponent<HitTrigger>();
        // The JSON below holds only names; this table turns "owner" and "collider" into the root
        // and the capsule, so both must exist before the read.
        QuorvaneTest::RefsByName refs({{"owner", &root}, {"collider", &capsule}});
        engine::TypeOf<HitTrigger>().ReadFields(Json{{"owner", "owner"}, {"collider", "collider"}}, &trigger, refs);
        return figure;
    }
    engine::Prefab<Weapon> Shipped(const std::string& path) { return {store->LoadTemplate(path), path}; }

    // Runs the attack and the frame loop until `done` or `seconds` have passed.
    template <typename F>
    void Fight(CharacterAttackController& attack, float seconds, F done) {
        // The limit counts from the current game time, so Fight can be called at any point in a
        // test. Running out of time is not reported here, so callers check the outcome themselves.
        const float end = world->GameTime() + seconds;
        // `done` is tested before each step, so the loop stops right after the frame that fulfils
        // it, with game time still at that frame.
        while (world->GameTime() < end && !done()) {
            attack.Update();
            world->Frame(kCombatDt);
        }
    }
    std::vector<DamageArea*> Areas() const {
        std::vector<DamageArea*> areas;
        for (const auto& a : Pool::DamageAreasManager::Instance()->GetPool().Active()) {
            // Active entries can be empty and are skipped. The pointers returned do not own the
            // areas.
            if (a) areas.push_back(dynamic_cast<DamageArea*>(a.Get()));
        }
        return areas;
    }
    static HitMask Mask(const char* layer) { return engine::Layers::GetMask({layer}); }

    Json enemyTrigger;
    // Owns the blades built in code, which live as long as the test and so outlast the heroes that
    // are given them.
    std::vector<std::unique_ptr<engine::GameObject>> templates;
};

void ExpectTimes(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance) {
    // Equal sizes are settled first, since the loop indexes both lists. A mismatch leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

TEST_F(WeaponEffectsTest, AStaffShotThatHitsSetsItsTargetBurning) {
    Dummy& mage = Figure("Mage", {}, "Player");
    Dummy& enemy = Figure("Enemy", {0, 0, 4}, "Enemy");
    mage.SetWeapon(Shipped("templates/weapons/Staff.json"));
    // The cast is to a reference, so a weapon of another kind throws instead of giving null.
    const auto& staff = dynamic_cast<const ShootingWeapon&>(*mage.CurrentWeapon());
    ASSERT_NE(BurnOf(staff.Effect()), nullptr);
    const auto& burn = *BurnOf(staff.Effect());
    // What a player feels: a few ticks of real harm, a second or so apart.
    EXPECT_GT(burn.Damage(), 0.0f);
    EXPECT_GE(BurnTimes(burn, 0.0f).size(), 2u);
    EXPECT_TRUE(burn.Vfx());

    CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
    CharacterAttackController attack(mage, enemies, Mask("Enemy"));
    Fight(attack, 5.0f, [&] { return !enemy.taken.empty(); });
    attack.Dispose(); // one shot only
    ASSERT_EQ(enemy.taken.size(), 1u);
    const Dummy::Taken shot = enemy.taken[0];
    EXPECT_EQ(shot.hit.Damage, staff.Damage());
    // Compares pointers: the hit has to carry the weapon's own config object, not an equal copy.
    EXPECT_EQ(shot.hit.Effect, staff.Effect());
    EXPECT_EQ(shot.hit.WeaponFormat, WeaponFormat::Bow);

    // The extra second would also catch a tick that came after the burn should have ended.
    RunFor(burn.Duration() + 1.0f);
    const auto burns = enemy.Burns();
    // The shot and its burn ticks must account for everything taken; a second shot or a stray hit
    // breaks the sum.
    ASSERT_EQ(burns.size() + 1, enemy.taken.size());
    for (const auto& b : burns) EXPECT_EQ(b.hit.Damage, burn.Damage());
    // The expected times are exact while real ticks wait for a frame, hence a tolerance of one
    // frame plus a little for rounding.
    ExpectTimes(Times(burns), BurnTimes(burn, shot.time), kCombatDt * 1.01f);
}

TEST_F(WeaponEffectsTest, AnAxeThrowBurstsWhereItLandsAndItsGroundBurnsWhoeverStandsThereUntilTheyLeave) {
    Dummy& hero = Figure("Hero", {}, "Player");
    Dummy& aimed = Figure("Aimed", {0, 0, 4}, "Enemy");
    Dummy& beside = Figure("Beside", {1, 0, 4}, "Enemy");
    hero.SetWeapon(Shipped("templates/weapons/Axe.json"));
    const auto& axe = dynamic_cast<const ThrowingWeapon&>(*hero.CurrentWeapon());
    // This is the template that thrown axes are made from; its settings give the expected values
    // below.
    const ThrowingProjectile& thrown = *axe.ProjectileTemplate().Get();
    ASSERT_NE(thrown.DamageAreaTemplate().Get(), nullptr);
    ASSERT_NE(thrown.ExplosionVfx().Get(), nullptr);
    const DamageArea& ground = *thrown.DamageAreaTemplate().Get();
    ASSERT_NE(ground.EffectSelector().Effect(), nullptr);

    CharacterList enemies{engine::Ref<Characters::Character>(&aimed), engine::Ref<Characters::Character>(&beside)};
    CharacterAttackController attack(hero, enemies, Mask("Enemy"));
    Fight(attack, 5.0f, [&] { return !aimed.taken.empty(); });
    attack.Dispose(); // one throw only
    ASSERT_FALSE(aimed.taken.empty());
    // Taken as the moment of landing; the blast, the area's start and all its ticks are measured
    // from it.
    const float landed = aimed.taken[0].time;

    // The blast, by distance from the landing point over the radius.
    struct Case {
        const char* name;
        const Dummy* figure;
        float distance;
    };
    // The axe lands at (0, 0, 4), where the first figure stands, and the second is at (1, 0, 4),
    // hence distances 0 and 1.
    for (const Case& c : {Case{"aimed at", &aimed, 0.0f}, Case{"a step beside", &beside, 1.0f}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.figure->Blasts().size(), 1u);
        const DamageHit blast = c.figure->Blasts()[0].hit;
        // The curve takes the distance as a share of the radius: with a radius of 4, one step
        // aside would be read at 0.25.
        const float power = thrown.ExplosionPowerCurve().Evaluate(c.distance / thrown.ExplosionRadius());
        EXPECT_NEAR(blast.Damage, axe.Damage() * power, 1e-3f);
        // Exact equality holds because one blast hits both figures within the same frame.
        EXPECT_EQ(c.figure->Blasts()[0].time, landed);
        EXPECT_GT(blast.DieImpulse.y, 0.0f);
        EXPECT_EQ(blast.WeaponFormat, WeaponFormat::None);
    }
    EXPECT_LT(beside.Blasts()[0].hit.Damage, aimed.Blasts()[0].hit.Damage);

    // The burst's visual and the area, on the ground where the axe came down.
    const auto& shown = Pool::VfxManager::Instance()->GetPool().Active();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& v) {
        // Matched by id, because the effect being shown is a pooled instance and not the template
        // itself.
        return v && dynamic_cast<const Pool::Vfx&>(*v.Get()).Id() == thrown.ExplosionVfx()->Id();
    }));
    ASSERT_EQ(Areas().size(), 1u);
    const DamageArea& area = *Areas()[0];
    EXPECT_EQ(area.Id(), ground.Id());
    EXPECT_EQ(area.GetTransform().Position(), (Vec3{0, 0, 4}));
    // The mask is the one given to the attack controller, so the ground burns the side the thrower
    // was fighting.
    EXPECT_EQ(area.Mask(), Mask("Enemy"));
    EXPECT_EQ(area.StartTime(), landed);

    // Both stand in the area; the one beside walks off after its second tick.
    const float leaves = landed + ground.FirstDamageDelay() + ground.DamageDelay() + 0.5f;
    // Game time has moved on since the landing, so only the remainder is run. That ends half a
    // second past the due time of the second tick.
    RunFor(leaves - world->GameTime());
    // Moves the figure 24 units along z while its burn and its records stay with it.
    beside.GetTransform().SetPosition({1, 0, -20});
    RunFor(ground.LifeTime() + 1.0f);

    std::vector<float> ticks; // while standing there, until the pool takes the area back
    // The first tick has its own delay and the rest follow at a fixed step. With a first delay of
    // 0, a step of 1 and a life of 3, they fall at 0, 1 and 2, since one due at the very end is
    // left out.
    for (float t = ground.FirstDamageDelay(); t < ground.LifeTime(); t += ground.DamageDelay()) ticks.push_back(landed + t);
    // The area hears a figure at the first physics step after it was laid down.
    const float heard = 1.0f / 50.0f + kCombatDt;
    for (const Dummy* figure : {&aimed, &beside}) {
        const auto fromGround = figure->WithEffect();
        // The blast carries no effect, so this list holds the area's ticks alone.
        for (const auto& t : fromGround) {
            EXPECT_EQ(t.hit.Damage, static_cast<float>(ground.BaseDamage()));
            EXPECT_EQ(t.hit.Effect, ground.EffectSelector().Effect());
        }
        // The aimed figure stays for the area's whole life and takes every tick; the other left
        // after two.
        const std::vector<float> expected =
            figure == &aimed ? ticks : std::vector<float>(ticks.begin(), ticks.begin() + 2);
        ASSERT_EQ(fromGround.size(), expected.size()) << figure->GetGameObject().Name();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // A tick may not come early, apart from float rounding, but may be late by one physics
            // step of 0.02 s plus one frame.
            EXPECT_GE(fromGround[i].time, expected[i] - 1e-4f);
            EXPECT_LE(fromGround[i].time, expected[i] + heard);
        }
    }
    // Once the figure has left, its later hits may only be burn ticks, which carry no effect.
    EXPECT_TRUE(std::all_of(beside.taken.begin(), beside.taken.end(),
                            [&](const Dummy::Taken& t) { return t.time < leaves || !t.hit.Effect; }));
    // The ground's burn goes on after a figure leaves, as any burn does.
    EXPECT_FALSE(beside.Burns().empty());
}

TEST_F(WeaponEffectsTest, EachBombOfTheBossVolleyLeavesItsOwnBurningGroundWhereItLands) {
    Dummy& boss = Figure("Boss", {}, "Enemy");
    Dummy& player = Figure("Player", {0, 0, 6}, "Player");
    boss.SetWeapon(Shipped("templates/weapons/BossVolley.json"));
    const auto& volley = dynamic_cast<const ThrowingWeapon&>(*boss.CurrentWeapon());
    ASSERT_NE(volley.Pattern(), nullptr);
    ASSERT_NE(volley.ProjectileTemplate()->DamageAreaTemplate().Get(), nullptr);
    const DamageArea& ground = *volley.ProjectileTemplate()->DamageAreaTemplate().Get();
    const int points = volley.Pattern()->PointsCount();
    ASSERT_GE(points, 3);

    CharacterList enemies{engine::Ref<Characters::Character>(&player)};
    CharacterAttackController attack(boss, enemies, Mask("Player"));
    // The bombs need not land in the same frame, so the fight goes on until as many areas are
    // active as the pattern has points.
    Fight(attack, 6.0f, [&] { return Areas().size() >= static_cast<std::size_t>(points); });
    attack.Dispose();

    const auto areas = Areas();
    // More areas than points would also end the loop above, so the exact number is checked here.
    ASSERT_EQ(areas.size(), static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        SCOPED_TRACE(i);
        // The pattern's points are offsets from the target, and no rotation is applied to them
        // here.
        const Vec3 landing = Vec3{0, 0, 6} + volley.Pattern()->GetPoint(i); // the boss faces +z
        // With as many areas as points, exactly one area at each landing means none is missing,
        // doubled or out of place.
        EXPECT_EQ(std::count_if(areas.begin(), areas.end(),
                                [&](const DamageArea* a) { return (a->GetTransform().Position() - landing).Length() < 1e-3f; }),
                  1);
    }
    for (const DamageArea* a : areas) {
        // In the axe test the areas carry the "Enemy" mask and here "Player", so the side that
        // gets burnt follows from the attacker.
        EXPECT_EQ(a->Mask(), Mask("Player"));
        EXPECT_EQ(a->Id(), ground.Id());
    }
    EXPECT_FALSE(player.WithEffect().empty()); // the ground under the player burns it
}

TEST_F(WeaponEffectsTest, AMeleeHitCarriesTheWeaponsEffect) {
    struct Case {
        const char* name;
        // Null leaves the field out of the weapon's JSON altogether, while an empty object writes
        // a selector that names no effect. Both must give a hit without one.
        Json selector;
        bool burns;
    };
    const std::vector<Case> cases = {
        {"a burning blade", {{"effect", 1}, {"effectConfig", {{"damage", 2.5}, {"damageDelay", 0.5}, {"duration", 1.75}}}}, true},
        {"a plain blade", Json::object(), false},
        {"no selector at all", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Blade"));
        auto& blade = root->AddComponent<MeleeWeapon>();
        // Everything but the selector is the same in each case. The enemy at 1.5 is within the
        // attack distance of 2.
        Json fields = {{"format", 1}, {"attackDistance", 2.0}, {"damage", 7}, {"hitAngle", 60}, {"hitDelay", 1.0},
                       {"hitImpulse", 2.0}, {"damageCheckDelay", 0.0}, {"dieImpulse", 5.0}};
        if (!c.selector.is_null()) fields["effectSelector"] = c.selector;
        engine::ReadContext ctx;
        engine::TypeOf<MeleeWeapon>().ReadFields(fields, &blade, ctx);

        Dummy& hero = Figure("Hero", {}, "Player");
        Dummy& enemy = Figure("Enemy", {0, 0, 1.5f}, "Enemy");
        hero.SetWeapon(blade);
        CharacterList enemies{engine::Ref<Characters::Character>(&enemy)};
        CharacterAttackController attack(hero, enemies, Mask("Enemy"));
        // Stops at the first hit, so the swing is not repeated and later entries can only come
        // from a burn.
        Fight(attack, 2.0f, [&] { return !enemy.taken.empty(); });
        attack.Dispose();
        ASSERT_EQ(enemy.taken.size(), 1u);
        const DamageHit hit = enemy.taken[0].hit;
        EXPECT_EQ(hit.WeaponFormat, WeaponFormat::Melee);
        // Compared with the weapon the hero is holding; with no effect on it, both sides are null.
        EXPECT_EQ(hit.Effect, hero.CurrentWeapon()->Effect());
        EXPECT_EQ(hit.Effect != nullptr, c.burns);
        // Longer than the blade's burn of 1.75 s, so its ticks are over, and long enough for an
        // unwanted one to show up in the other cases.
        RunFor(3.0f);
        if (c.burns) {
            ASSERT_NE(BurnOf(hit.Effect), nullptr);
            const auto& burn = *BurnOf(hit.Effect);
            EXPECT_EQ(burn.Damage(), 2.5f);
            // The burning blade's settings expect three ticks, at 0.5, 1.0 and 1.5 s after the
            // hit.
            ExpectTimes(Times(enemy.Burns()), BurnTimes(burn, enemy.taken[0].time), kCombatDt * 1.01f);
        } else {
            EXPECT_EQ(enemy.taken.size(), 1u);
        }
        // Each case puts new figures on the same spots, so the old pair is removed and a frame is
        // run before the next case starts.
        world->Destroy(hero.GetGameObject());
        world->Destroy(enemy.GetGameObject());
        world->Frame(kCombatDt);
    }
}

} // namespace

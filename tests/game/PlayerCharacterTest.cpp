// The player's rules through the real frame loop: the shipped player of the hub template on a real
// character controller over a floor, its hit trigger found by the physics queries every weapon uses,
// coins that touch its body, the aiming run by its attack controller, and the hub's trigger zones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "View/Characters/Character.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/PlayerCharacterAiming.h"
#include "View/Effects/Effect.h"
#include "View/Effects/EffectConfig.h"
#include "View/Items/Coin.h"
#include "View/Pool/VfxManager.h"
#include "View/Weapons/CharacterAttackController.h"
#include "View/Weapons/HitTrigger.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"

using namespace Quorvane::View;
using Characters::CharacterTriggerInterval;
using Characters::PlayerCharacter;
using engine::Quat;
using engine::Vec3;

namespace {

// A power of two, so that game time adds up exactly.
constexpr float kDt = 1.0f / 64.0f;

// Only the damage is filled in. Tests that need an effect or a death impulse set those fields on
// the returned value.
Weapons::DamageHit Hit(float damage) {
    Weapons::DamageHit hit;
    hit.Damage = damage;
    return hit;
}

// The joystick of a test: whatever direction the test holds.
class HeldStick final : public Characters::InputHandler {
public:
    // Keeps the address of the vector and not a copy, so assigning to the test's vector later
    // steers a handler the player already owns. The vector has to live as long as anything reads
    // the handler.
    explicit HeldStick(const Vec3& held) : direction(&held) {}
    Vec3 GetMotionVector() const override { return *direction; }
    Vec3 GetTargetPosition() const override { return {}; }

private:
    const Vec3* direction;
};

// An effect that counts what its controller does with it; its target dies on the given update.
struct CountedEffect final : Effects::Effect {
    // Counts sit outside the effect and are held by reference, so a test can still read them once
    // the effect itself is gone.
    struct Counts {
        int inits = 0, updates = 0, resets = 0, disposes = 0;
    };
    CountedEffect(Effects::IEffectTarget& target, Counts& counts_, int killOnUpdate_)
        : Effect(target), counts(counts_), killOnUpdate(killOnUpdate_) {}
    void Init() override { ++counts.inits; }
    void Reset() override { ++counts.resets; }
    void Dispose() override { ++counts.disposes; }
    void Update() override {
        // The count goes up before the comparison, so a value of 3 strikes on the third update,
        // and the blow lands while this effect's own update is still running. 1000 damage is well
        // above the health of the players here.
        if (++counts.updates == killOnUpdate) Target().Damage(Hit(1000.0f));
    }
    Counts& counts;
    int killOnUpdate;
};

struct CountedConfig final : Effects::EffectConfig {
    // The default of -1 never kills, because the update count starts at 0 and only rises.
    explicit CountedConfig(int killOnUpdate_ = -1) : killOnUpdate(killOnUpdate_) {}
    Effects::EffectType Type() const override { return Effects::EffectType::Burning; }
    std::unique_ptr<Effects::Effect> Create(Effects::IEffectTarget& target) const override {
        return std::make_unique<CountedEffect>(target, counts, killOnUpdate);
    }
    // Mutable because Create is const but hands the effect a writable reference. Effects made from
    // one config all add to the same totals, and the config must outlive them.
    mutable CountedEffect::Counts counts;
    int killOnUpdate;
};

class PlayerTest : public QuorvaneTest::ContentWorldTest<> {
protected:
    // The loops below place players side by side, as far out as x = 150, so the floor has to reach
    // well beyond the origin.
    PlayerTest() {
        VfxPool();
        Floor(400.0f);
    }

    // The player of the shipped hub template, set up as the environment does, holding `stick`.
    PlayerCharacter& SpawnPlayer(const Vec3& at = {}) {
        // The qualified name is needed: this method hides the base one, and an unqualified call
        // would call itself without end.
        PlayerCharacter& character = ContentWorldTest::SpawnPlayer(at);
        // The stick is read live, so a non-zero stick would already walk the player during the
        // settling frames. Tests that loop over cases set it back to zero before they spawn the
        // next player.
        character.SetInputHandler(std::make_unique<HeldStick>(stick));
        Frames(3); // settled on the floor
        return character;
    }
    // A hit as a weapon lands it: the first hit trigger at the player's chest that the enemies'
    // mask accepts.
    Weapons::IDamagable* HitTriggerAt(const PlayerCharacter& player) {
        // Room for eight colliders. The query is a small sphere one unit above the player's
        // position and looks at the hit trigger layer alone.
        engine::Collider* found[8] = {};
        const int n = world->System<engine::PhysicsWorld>().OverlapSphere(player.GetTransform().Position() + Vec3{0, 1, 0}, 0.1f, found,
                                                                       engine::Layers::GetMask({"HitTrigger"}));
        for (int i = 0; i < n; ++i) {
            // Two masks are at work: the query picks colliders by the hit trigger layer, while the
            // validation is given the layer of the victims an enemy may hurt. The first accepted
            // victim wins, and null means that nothing here can be hit.
            if (auto* victim = Weapons::ValidateHitTrigger(*found[i], engine::Layers::GetMask({"Player"}))) return victim;
        }
        return nullptr;
    }
    float Now() const { return world->GameTime(); }
    // Takes the first shared material of each renderer, in renderer order, so two snapshots of one
    // player can be compared index by index. Every renderer of the skin needs at least one
    // material.
    static std::vector<engine::Rgba> Colours(const PlayerCharacter& player) {
        std::vector<engine::Rgba> colours;
        for (const auto& r : player.Skin()->Renderers()) colours.push_back(r->SharedMaterials()[0]->color);
        return colours;
    }

    // Shared by all players a test spawns: every one that still has its handler follows the same
    // direction.
    Vec3 stick;
};

// --- health, hits and death ---

TEST_F(PlayerTest, HitsTakeHealthAtFaceValueAndKillOnce) {
    struct Case {
        const char* what;
        std::vector<float> hits;
        int hp;
        int deaths;
    };
    // Each row starts from 100 health. In the second, 80 leaves 20 and the hit of 30 stops at 0
    // instead of -10. In the last, 99.5 remains and reads as 99.
    const Case cases[] = {
        {"a negative hit does not heal", {30, -10}, 70, 0},
        {"30 on 20 kills and reads 0", {80, 30}, 0, 1},
        {"exactly to zero kills", {100}, 0, 1},
        {"a dead player's later hits raise no second death", {100, 5, 50}, 0, 1},
        {"health truncates toward zero", {0.5f}, 99, 0},
    };
    float x = 0;
    for (const Case& c : cases) {
        // Players of earlier cases stay in the world, so each new one stands 10 units further on,
        // where the small chest query cannot pick up a neighbour.
        PlayerCharacter& player = SpawnPlayer({x += 10, 0, 0});
        ASSERT_EQ(player.MaxHp(), 100) << "the shipped maximum";
        int deaths = 0;
        player.OnDead().Subscribe([&](Weapons::IDamagable& who) {
            ++deaths;
            EXPECT_EQ(&who, static_cast<Weapons::IDamagable*>(&player));
        });
        for (float damage : c.hits) {
            // Looked up afresh for every hit, also after death, so the rows with later hits also
            // require that a dead player's trigger is still found.
            Weapons::IDamagable* victim = HitTriggerAt(player);
            ASSERT_EQ(victim, static_cast<Weapons::IDamagable*>(&player)) << c.what << ": the hit trigger names the player";
            victim->Damage(Hit(damage));
            Frames(1);
        }
        EXPECT_EQ(player.Hp(), c.hp) << c.what;
        EXPECT_EQ(player.IsDead(), c.deaths > 0) << c.what;
        EXPECT_EQ(deaths, c.deaths) << c.what;
        // Checks the raw value as well, since truncation would hide a small negative: -0.5 also
        // reads as 0.
        EXPECT_GE(player.Health(), 0.0f) << c.what;
    }
}

TEST_F(PlayerTest, AHitBlinksTheSkinOnce) {
    PlayerCharacter& player = SpawnPlayer();
    ASSERT_FALSE(player.Skin()->Blinking()->IsActive());
    player.Damage(Hit(1));
    // No frame runs between the hit and this check, so the blinking has to start inside Damage
    // itself.
    EXPECT_TRUE(player.Skin()->Blinking()->IsActive());
}

TEST_F(PlayerTest, ARaisedMaximumKeepsTheShareOfHealth) {
    struct Case {
        const char* what;
        float authoredMax;
        float damage;
        float newMax;
        int hp;
        int maxHp;
    };
    // The share of health is carried over to the new maximum: 50 of 100 is a half, and half of 150
    // is 75; 80 of 100 is 0.8, and 0.8 of 50 is 40. A maximum of 0 has no share to keep, so that
    // row expects full health.
    const Case cases[] = {
        {"wounded at 50 of 100, raised to 150", 100, 50, 150, 75, 150},
        {"full at 100, raised to 150", 100, 0, 150, 150, 150},
        {"lowered to 50 at 80 of 100", 100, 20, 50, 40, 50},
        {"from a maximum of 0 the player starts full", 0, 0, 120, 120, 120},
        {"a fractional maximum reads truncated", 100, 0, 150.75f, 150, 150},
    };
    float x = 0;
    for (const Case& c : cases) {
        PlayerCharacter& player = SpawnPlayer({x += 10, 0, 0});
        // The authored maximum is changed on a player that is already set up, so Setup runs again
        // to take it in before any damage is dealt.
        player.maxHealth = c.authoredMax;
        player.Setup();
        if (c.damage > 0) player.Damage(Hit(c.damage));
        player.OverrideMaxHealth(c.newMax);
        EXPECT_EQ(player.Hp(), c.hp) << c.what;
        EXPECT_EQ(player.MaxHp(), c.maxHp) << c.what;
        // Guards the row with a maximum of 0, where working out the share as 0 / 0 would give a
        // NaN.
        EXPECT_TRUE(std::isfinite(player.Health())) << c.what;
    }
}

TEST_F(PlayerTest, DeathRagdollsGreysStopsAndSilencesThePlayerAndReviveBringsItAllBack) {
    PlayerCharacter& player = SpawnPlayer();
    const std::vector<engine::Rgba> look = Colours(player);
    auto config = std::make_shared<CountedConfig>();
    player.AddEffect(config);
    Frames(2);
    // One update for each frame. This is the baseline the later counts are compared with.
    ASSERT_EQ(config->counts.updates, 2);

    // The stick is pushed before the killing hit, so a body that stays in place afterwards does so
    // because it is dead and not for lack of input.
    stick = {1, 0, 0};
    Weapons::DamageHit hit = Hit(150.0f);
    hit.DieImpulse = {0, 0, 8};
    // 150 is more than the full 100, so one hit kills. The checks that follow run without a frame
    // in between: ragdoll, colours, colliders and effects must all have changed by the time Damage
    // returns.
    player.Damage(hit);
    ASSERT_TRUE(player.IsDead());
    EXPECT_TRUE(player.Skin()->GetRagdoll()->IsActive());
    const std::vector<engine::Rgba> dead = Colours(player);
    ASSERT_EQ(dead.size(), look.size());
    for (std::size_t i = 0; i < look.size(); ++i) {
        EXPECT_FLOAT_EQ(dead[i].r, dead[0].r) << "one death colour for the whole figure";
        // A change in one channel is enough, but every renderer must have changed. A part whose
        // normal colour equalled the death colour would fail here.
        EXPECT_TRUE(dead[i].r != look[i].r || dead[i].g != look[i].g || dead[i].b != look[i].b) << i;
    }
    EXPECT_FALSE(player.controller->Enabled());
    EXPECT_FALSE(player.GetHitTrigger()->Enabled());
    EXPECT_EQ(config->counts.disposes, 1);
    EXPECT_TRUE(player.GetEffects()->Effects().empty());
    // The dead body neither walks nor runs effects; its hit trigger still answers the queries.
    const Vec3 deadAt = player.GetTransform().Position();
    Frames(30);
    EXPECT_NEAR((player.GetTransform().Position() - deadAt).Length(), 0.0f, 1e-4f);
    // Still the 2 from before the death, although 30 more frames have passed.
    EXPECT_EQ(config->counts.updates, 2);
    EXPECT_EQ(HitTriggerAt(player), static_cast<Weapons::IDamagable*>(&player));

    // The maximum is raised while the player is dead, and the revival must fill it to the new
    // value, 120, and not to the old 100.
    player.OverrideMaxHealth(120);
    player.Revive();
    EXPECT_FALSE(player.IsDead());
    EXPECT_EQ(player.Hp(), 120);
    EXPECT_TRUE(player.controller->Enabled());
    EXPECT_TRUE(player.GetHitTrigger()->Enabled());
    EXPECT_FALSE(player.Skin()->GetRagdoll()->IsActive());
    // Compared with the snapshot taken before the hit, so the revival has to restore each
    // renderer's own colour and not one common colour.
    const std::vector<engine::Rgba> revived = Colours(player);
    ASSERT_EQ(revived.size(), look.size());
    for (std::size_t i = 0; i < look.size(); ++i) {
        EXPECT_FLOAT_EQ(revived[i].r, look[i].r);
        EXPECT_FLOAT_EQ(revived[i].g, look[i].g);
        EXPECT_FLOAT_EQ(revived[i].b, look[i].b);
    }
    // It walks where the stick points again, and a later effect goes into the same controller.
    const Vec3 before = player.GetTransform().Position();
    Frames(32);
    // 32 frames of 1/64 s are half a second, hence half the move speed. The stick has been held
    // since before the death and needs no new push.
    EXPECT_NEAR(player.GetTransform().Position().x - before.x, player.Movement()->MoveSpeed() * 0.5f, 0.05f);
    player.AddEffect(config);
    Frames(1);
    // The config's counts run on across both effects: 2 updates before the death and 1 from the
    // effect added after the revival.
    EXPECT_EQ(config->counts.updates, 3);
}

TEST_F(PlayerTest, EffectsRefreshInsteadOfStackingAndAKillingTickDisposesThemOnce) {
    PlayerCharacter& player = SpawnPlayer();
    auto config = std::make_shared<CountedConfig>(/*killOnUpdate=*/3);
    int deaths = 0;
    player.OnDead().Subscribe([&](Weapons::IDamagable&) { ++deaths; });
    Weapons::DamageHit hit = Hit(10.0f);
    hit.Effect = config;
    player.Damage(hit);
    // The same hit a second time: its damage counts again, 100 - 10 - 10 = 80, but the effect
    // already running is reset and no second one is initialised.
    player.Damage(hit);
    EXPECT_EQ(config->counts.inits, 1);
    EXPECT_EQ(config->counts.resets, 1);
    EXPECT_EQ(player.Hp(), 80);
    // Five frames, yet only three updates are expected: the third one kills, and the two frames
    // after it must not reach the disposed effect.
    Frames(5);
    EXPECT_TRUE(player.IsDead());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(config->counts.updates, 3);
    EXPECT_EQ(config->counts.disposes, 1);
}

// An effect whose first application kills: the death comes once, from inside the hit.
struct KillingConfig final : Effects::EffectConfig {
    struct Killer final : Effects::Effect {
        using Effect::Effect;
        // Deals its damage during initialisation, so the target is hit again while the outer
        // Damage call is still on the stack.
        void Init() override { Target().Damage(Hit(1000.0f)); }
        void Reset() override {}
    };
    Effects::EffectType Type() const override { return Effects::EffectType::Burning; }
    std::unique_ptr<Effects::Effect> Create(Effects::IEffectTarget& target) const override { return std::make_unique<Killer>(target); }
};

TEST_F(PlayerTest, AHitWhoseEffectKillsAtOnceKillsOnce) {
    PlayerCharacter& player = SpawnPlayer();
    int deaths = 0;
    player.OnDead().Subscribe([&](Weapons::IDamagable&) { ++deaths; });
    // The hit takes exactly the full 100, so it is deadly by itself and its effect is deadly too.
    // Whichever counts first, the death may be announced once.
    Weapons::DamageHit hit = Hit(100.0f);
    hit.Effect = std::make_shared<KillingConfig>();
    player.Damage(hit);
    EXPECT_TRUE(player.IsDead());
    EXPECT_EQ(deaths, 1);
}

TEST_F(PlayerTest, WithoutAHandlerThePlayerStandsStill) {
    PlayerCharacter& player = SpawnPlayer();
    // From here nothing reads the stick, so the push on the next line must have no effect, and the
    // player's movement has to cope with having no handler.
    player.SetInputHandler(nullptr);
    stick = {1, 0, 0};
    const Vec3 before = player.GetTransform().Position();
    Frames(20);
    EXPECT_NEAR((player.GetTransform().Position() - before).Length(), 0.0f, 1e-4f);
}

// --- coins and drops ---

class CoinTest : public PlayerTest {
protected:
    // A coin with a small trigger (on the default layer, which meets the player's body).
    Coin& SpawnCoin(const Vec3& at) {
        engine::GameObject& object = world->CreateObject("Coin");
        object.GetTransform().SetPosition(at);
        auto& sphere = object.AddComponent<engine::SphereCollider>();
        // A trigger reports the touch without blocking the player's body.
        sphere.isTrigger = true;
        sphere.radius = 0.3f;
        return object.AddComponent<Coin>();
    }
    int CoinsLeft() const { return static_cast<int>(world->FindObjectsOfType<Coin>(true).size()); }
    // Counts the effects the pool holds as active, so a test has to look before the effect has run
    // out.
    int VfxPlaying() const { return static_cast<int>(Pool::VfxManager::Instance()->GetPool().Active().size()); }
};

TEST_F(CoinTest, ACoinClosesInOnItsTargetByAShareOfTheWayEachFrame) {
    struct Case {
        const char* what;
        float dt;
        float distance;
        int framesToGo; // frames until it is destroyed
    };
    // One step a frame from the next frame on. At 1/60 s: 10 * 0.9^n <= 1.2 first at n = 21; a frame
    // of 1/6 s or more arrives at once.
    const Case cases[] = {
        {"60 frames per second, 10 units away", 1.0f / 60.0f, 10.0f, 21},
        {"a frame of 1/6 s", 1.0f / 6.0f, 10.0f, 1},
        {"a frame of 1/3 s", 1.0f / 3.0f, 10.0f, 1},
        {"already in reach: goes at its first step", 1.0f / 60.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        // Each case has a world of its own, apart from the fixture's, because the length of the
        // frame is what varies.
        engine::World w;
        engine::GameObject& target = w.CreateObject("Target");
        engine::GameObject& object = w.CreateObject("Coin");
        object.GetTransform().SetPosition({c.distance, 0, 0});
        Coin& coin = object.AddComponent<Coin>();
        w.Frame(c.dt);
        // The reference empties when the coin is destroyed, so the loop can ask about the coin
        // without touching a dead object.
        engine::Ref<Coin> ref(&coin);
        coin.MoveToTarget(target.GetTransform());
        int frames = 0;
        float expected = c.distance;
        // The limit of 100 frames ends the loop if a coin never arrives, and the frame count below
        // then fails.
        while (ref && !ref->IsMarkedForDestroy() && frames < 100) {
            w.Frame(c.dt);
            ++frames;
            // The same step worked out independently: the share is six times the frame time, held
            // at 1. A frame of 1/60 s takes 0.1 of the way and leaves 9 of 10 units, while 1/3 s
            // would give 2 and overshoot without the limit.
            expected -= expected * std::min(c.dt * 6.0f, 1.0f);
            // On the frame it arrives the coin is only marked for removal, and its position no
            // longer matters, so the comparison is skipped.
            if (ref && !ref->IsMarkedForDestroy()) {
                EXPECT_NEAR(ref->GetTransform().Position().x, expected, 1e-3f) << c.what;
            }
        }
        EXPECT_EQ(frames, c.framesToGo) << c.what;
        // One more frame lets the marked coin really be removed, which empties the reference.
        w.Frame(c.dt);
        EXPECT_FALSE(ref) << c.what << ": the coin is removed";
    }
}

TEST_F(CoinTest, ATouchedCoinFliesInAndPlaysTheCoinEffectAtThePlayer) {
    PlayerCharacter& player = SpawnPlayer();
    ASSERT_TRUE(player.coinVfx) << "the shipped player has a coin effect";
    // The control coin: far out of touch, it must neither move nor be collected.
    const Coin& far = SpawnCoin({20, 0.5f, 0});
    SpawnCoin({0.6f, 0.5f, 0}); // inside the body: touched at the next physics step
    Frames(10); // the effect lasts 0.8 s
    EXPECT_EQ(CoinsLeft(), 1);
    EXPECT_NEAR(far.GetTransform().Position().x, 20.0f, 1e-4f) << "an untouched coin stays";
    // Ten frames are about 0.16 s, well within the effect's 0.8 s, so it must still be active
    // here. Exactly one is expected, as only one coin was touched.
    ASSERT_EQ(VfxPlaying(), 1);
    const Vec3 at = Pool::VfxManager::Instance()->GetPool().Active()[0]->GetTransform().Position();
    EXPECT_NEAR((at - player.GetTransform().Position()).Length(), 0.0f, 1e-3f);
}

TEST_F(CoinTest, CollectingAllCoinsFliesEveryOneInWithoutAnEffect) {
    PlayerCharacter& player = SpawnPlayer();
    SpawnCoin({10, 0.5f, 0});
    SpawnCoin({-8, 0.5f, 3});
    SpawnCoin({0, 0.5f, 15});
    player.CollectAllCoins();
    // Ample time: at 1/64 s a coin covers 6/64 of the remaining way each frame, so even one 15
    // units off is within the 1.2 reach after about 26 frames.
    Frames(120);
    EXPECT_EQ(CoinsLeft(), 0);
    EXPECT_EQ(VfxPlaying(), 0);
}

TEST_F(CoinTest, ACoinSentTwiceIsDestroyedByTheFirstFlightToArrive) {
    PlayerCharacter& player = SpawnPlayer();
    engine::GameObject& elsewhere = world->CreateObject("Elsewhere");
    elsewhere.GetTransform().SetPosition({-30, 0, 0});
    Coin& coin = SpawnCoin({10, 0.5f, 0});
    engine::Ref<Coin> ref(&coin);
    bool slowCanceled = false;
    // Turns the end of a flight into a flag the test can read. The lambda captures nothing, and
    // both values come in as parameters, because captures would live in the lambda object and not
    // in the coroutine. The flag is a reference and must outlive the flight.
    auto awaitFlight = [](engine::Task flight, bool& canceled) -> engine::Task {
        try {
            co_await flight;
        } catch (const engine::TaskCanceled&) {
            canceled = true;
        }
    };
    // Both flights pull the same coin at once. The player is 10 units from it and the other target
    // 40, so the player's flight gets within reach first and destroys the coin under the other
    // one.
    awaitFlight(coin.MoveToTarget(elsewhere.GetTransform()), slowCanceled);
    player.CollectAllCoins();
    Frames(200);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(slowCanceled) << "the flight that lost ends cancelled";
}

TEST_F(CoinTest, PayingTossesTheCurrencyFromAboveTheHeadIntoTheSellerAndRemovesIt) {
    PlayerCharacter& player = SpawnPlayer();
    engine::GameObject& seller = world->CreateObject("Seller");
    seller.GetTransform().SetPosition({4, 0.5f, 3});
    const Vec3 head = player.GetTransform().Position() + Vec3{0, 1, 0};
    player.DropItem(Quorvane::Model::ItemType::Soft, seller.GetTransform());
    // The visual becomes a child of the seller at once, so its local position is its offset from
    // the seller and shrinks towards zero as it lands.
    ASSERT_EQ(seller.GetTransform().ChildCount(), 1);
    engine::Ref<engine::Transform> item(&seller.GetTransform().GetChild(0));
    EXPECT_NEAR((item->Position() - head).Length(), 0.0f, 1e-4f);
    const float thrown = Now();
    float highest = item->Position().y;
    Vec3 lastLocal = item->LocalPosition();
    // Bounded to one second, so a visual that is never removed fails the check below instead of
    // looping forever.
    while (item && Now() < thrown + 1.0f) {
        Frames(1);
        // The frame may have removed the visual, so it is checked again before it is read. The
        // last local position therefore comes from the final frame in which it still existed.
        if (!item) break;
        highest = std::max(highest, item->Position().y);
        lastLocal = item->LocalPosition();
    }
    EXPECT_FALSE(item) << "the visual is removed";
    const float removedAfter = Now() - thrown;
    EXPECT_GE(removedAfter, 0.5f);
    // The flight lasts half a second, with up to two frames of slack for the removal to show, so
    // at most 0.53125 s.
    EXPECT_LE(removedAfter, 0.5f + 2 * kDt);
    // The seller stands lower than the point of release, so a straight flight would never rise
    // above the start.
    EXPECT_GT(highest, head.y + 0.5f) << "it flies in a jump";
    EXPECT_LT(lastLocal.Length(), 0.3f) << "it lands in the seller";

    EXPECT_THROW(player.DropItem(Quorvane::Model::ItemType::None, seller.GetTransform()), std::out_of_range);
}

// --- aiming ---

class AimingTest : public PlayerTest {
protected:
    // A bare character on the enemy layer, without collider or movement of its own. It joins the
    // shared list, which is how the attack controller comes to know it.
    Characters::Character& Enemy(const Vec3& at) {
        engine::GameObject& object = world->CreateObject("Enemy");
        object.SetLayer(engine::Layers::NameToLayer("Enemy"));
        object.GetTransform().SetPosition(at);
        auto& enemy = object.AddComponent<Characters::Character>();
        enemies.emplace_back(&enemy);
        return enemy;
    }
    // The player's battle frame: its attack controller, then the rest of the frame.
    void BattleFrames(Weapons::CharacterAttackController& attack, int n) {
        for (int i = 0; i < n; ++i) {
            // The world does not drive the attack controller, so it is updated by hand, and before
            // the frame, so that the player moves with the heading chosen for that same frame.
            attack.Update();
            Frames(1);
        }
    }
    // Heading in degrees about the vertical: 0 along +z, 90 along +x, and 180 or -180 along -z.
    static float Yaw(const engine::Transform& t) { return std::atan2(t.Forward().x, t.Forward().z) * engine::kRad2Deg; }

    // The attack controller refers to this very list and keeps no copy, so enemies added after the
    // controller was built are seen, and the list must outlive it.
    Weapons::CharacterList enemies;
};

TEST_F(AimingTest, ThePlayerFacesTheNearestEnemyInReachWhileWalkingWhereTheStickPoints) {
    struct Case {
        const char* what;
        bool armed;
        std::vector<Vec3> enemies; // relative to the player
        float yaw;                 // expected heading after a second
    };
    // The sword reaches 1.8; the stick walks along +x (yaw 90).
    const Case cases[] = {
        {"no enemies: free look", true, {}, 90},
        {"all out of reach: free look", true, {{0, 0, -5}, {-4, 0, 0}}, 90},
        {"one in reach: faces it", true, {{0, 0, -5}, {0, 0, 1.5f}}, 0},
        {"the nearest of two in reach, horizontally", true, {{-1.2f, 0, 0}, {0.3f, 0.9f, -0.3f}}, 135},
        {"unarmed: never aims", false, {{0, 0, 1.5f}}, 90},
    };
    float x = 0;
    for (const Case& c : cases) {
        // Drops the references to the enemies destroyed at the end of the previous case.
        enemies.clear();
        stick = {0, 0, 0};
        PlayerCharacter& player = SpawnPlayer({x += 30, 0, 0});
        if (c.armed) player.SetWeapon(engine::Prefab<Weapons::Weapon>{store->LoadTemplate("templates/weapons/Sword.json"), "templates/weapons/Sword.json"});
        Weapons::CharacterAttackController attack(player, enemies, engine::Layers::GetMask({"Enemy"}));
        attack.ActivatePlayerAiming();
        ASSERT_NE(attack.Aiming(), nullptr);
        // The enemies keep their place beside the player as it walks: they are moved each frame.
        std::vector<engine::Transform*> placed;
        for (const Vec3& offset : c.enemies) placed.push_back(&Enemy(player.GetTransform().Position() + offset).GetTransform());
        stick = {1, 0, 0};
        const Vec3 start = player.GetTransform().Position();
        for (int i = 0; i < 64; ++i) {
            for (std::size_t k = 0; k < placed.size(); ++k) {
                // Moved before the attack update of each frame, so the controller sees the same
                // offset every time. Otherwise the walking player would leave its enemies behind
                // and the nearest one would change.
                placed[k]->SetPosition(player.GetTransform().Position() + c.enemies[k]);
            }
            BattleFrames(attack, 1);
        }
        EXPECT_NEAR(Yaw(player.GetTransform()), c.yaw, 0.5f) << c.what;
        const Vec3 walked = player.GetTransform().Position() - start;
        // 64 frames make one second, so the distance equals the move speed. It must be the same in
        // every row, since facing an enemy may not bend or slow the walk.
        EXPECT_NEAR(walked.x, player.Movement()->MoveSpeed(), 0.1f) << c.what << ": walks with the stick";
        EXPECT_NEAR(walked.z, 0.0f, 0.01f) << c.what;
        // One enemy sits 0.9 higher than its offset on the ground, which would tilt the player if
        // the height entered the heading.
        EXPECT_NEAR(player.GetTransform().Forward().y, 0.0f, 1e-4f) << c.what << ": turns about the vertical only";
        attack.Dispose();
        EXPECT_FALSE(player.Movement()->LookDirection().has_value()) << c.what << ": disposing frees the look";
        for (engine::Transform* t : placed) world->Destroy(t->GetGameObject());
        Frames(1);
    }
}

TEST_F(AimingTest, AnEnemyWalkingOutOfReachGivesTheHeadingBackToTheStick) {
    PlayerCharacter& player = SpawnPlayer();
    player.SetWeapon(engine::Prefab<Weapons::Weapon>{store->LoadTemplate("templates/weapons/Sword.json"), "templates/weapons/Sword.json"});
    Weapons::CharacterAttackController attack(player, enemies, engine::Layers::GetMask({"Enemy"}));
    attack.ActivatePlayerAiming();
    // One unit straight behind the player and within the sword's 1.8. The stick is at rest here,
    // so any turn comes from the aiming alone.
    Characters::Character& enemy = Enemy(player.GetTransform().Position() + Vec3{0, 0, -1});
    BattleFrames(attack, 32);
    // The absolute value is needed because a heading straight back may come out as 180 or as -180.
    EXPECT_NEAR(std::abs(Yaw(player.GetTransform())), 180.0f, 0.5f);
    // Ten units away is out of reach, so after the stick is pushed along +x the heading must go to
    // 90, although the enemy is still on the list.
    enemy.GetTransform().SetPosition(player.GetTransform().Position() + Vec3{0, 0, -10});
    stick = {1, 0, 0};
    BattleFrames(attack, 32);
    EXPECT_NEAR(Yaw(player.GetTransform()), 90.0f, 0.5f);
}

TEST_F(AimingTest, OnlyThePlayersControllerAims) {
    PlayerCharacter& player = SpawnPlayer();
    Characters::Character& enemy = Enemy({5, 0, 0});
    Weapons::CharacterList onlyPlayer{engine::Ref<Characters::Character>(&player)};
    Weapons::CharacterAttackController enemyAttack(enemy, onlyPlayer, engine::Layers::GetMask({"Player"}));
    enemyAttack.ActivatePlayerAiming();
    // The same call that sets up aiming for the player leaves none here, because this controller's
    // character is not the player.
    EXPECT_EQ(enemyAttack.Aiming(), nullptr);
    Weapons::CharacterAttackController playerAttack(player, enemies, engine::Layers::GetMask({"Enemy"}));
    playerAttack.ActivatePlayerAiming();
    ASSERT_NE(playerAttack.Aiming(), nullptr);
    EXPECT_EQ(playerAttack.Aiming()->GetCharacter(), &player);
    // Compares addresses: the aiming must watch the list itself, or enemies that join later would
    // go unnoticed.
    EXPECT_EQ(&playerAttack.Aiming()->Targets(), &enemies);
}

// --- trigger zones ---

class ZoneTest : public PlayerTest {
protected:
    // A trigger box of 6 x 2 x 6 on the zone layer, its floor at y = 0.
    CharacterTriggerInterval& Zone(const Vec3& at, float interval, float firstDelay, bool resetIfMove, float size = 6) {
        engine::GameObject& object = world->CreateObject("Zone");
        object.SetLayer(engine::Layers::NameToLayer("Zone"));
        object.GetTransform().SetPosition(at);
        auto& box = object.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        // The default size reaches 3 units from the centre on each side. With a height of 2 and
        // its centre at 1, the box stands on the floor.
        box.size = {size, 2, size};
        box.center = {0, 1, 0};
        auto& zone = object.AddComponent<CharacterTriggerInterval>();
        zone.interval = interval;
        zone.firstDelay = firstDelay;
        zone.resetIfMove = resetIfMove;
        // Every zone of a test writes into the same three lists, so tests that loop over cases
        // clear the lists they check before the next one.
        zone.Enter.Subscribe([this](PlayerCharacter&) { entered.push_back(Now()); });
        zone.Triggered.Subscribe([this](PlayerCharacter&) { triggered.push_back(Now()); });
        zone.Exit.Subscribe([this](PlayerCharacter&) { exited.push_back(Now()); });
        return zone;
    }
    // Moves the player's body to `at`; the controller follows at the next physics step.
    void Put(PlayerCharacter& player, const Vec3& at) { player.GetTransform().SetPosition(at); }
    // Stops at the first frame at or after the given time. Frames of 1/64 s add up without
    // rounding, so whole and half seconds are met exactly.
    void RunUntil(float time) {
        while (Now() < time) Frames(1);
    }

    std::vector<float> entered, triggered, exited;
};

TEST_F(ZoneTest, SignalsComeTheFirstDelayAfterEnteringAndThenEveryInterval) {
    PlayerCharacter& player = SpawnPlayer();
    CharacterTriggerInterval& zone = Zone({20, 0, 0}, 1.0f, 0.3f, false);
    Put(player, {20, 0, 0});
    while (entered.empty() && Now() < 1) Frames(1);
    ASSERT_EQ(entered.size(), 1u);
    const float in = entered[0];
    // With 0.3 s to go of an interval of 1 s, the progress starts at 1 - 0.3 = 0.7, as if that
    // much had already passed.
    EXPECT_NEAR(zone.GetProgress(player), 0.7f, 1e-5f) << "right after entering";
    ASSERT_EQ(zone.Characters().size(), 1u) << "the body, not also its hit trigger";
    RunUntil(in + 2.5f);
    // Each signal comes at the first frame at or after it is due; 1 s is a whole number of frames.
    const float first = in + std::ceil(0.3f / kDt) * kDt;
    // 0.3 s is 19.2 frames, so the first signal falls on frame 20, at 0.3125 s. The next come at
    // 1.3125 and 2.3125, and the fourth would lie beyond the 2.5 s run.
    ASSERT_EQ(triggered.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(triggered[k], first + static_cast<float>(k)) << "signal " << k;
    EXPECT_TRUE(exited.empty());

    Put(player, {0, 0, 0});
    Frames(3);
    EXPECT_EQ(exited.size(), 1u);
    EXPECT_TRUE(zone.Characters().empty());
    // Progress exists only for characters inside; asking for one that has left is an error and not
    // a zero.
    EXPECT_THROW(zone.GetProgress(player), std::out_of_range);
}

TEST_F(ZoneTest, WalkingInsideDelaysTheSignalOnlyWhenTheZoneResetsOnMoving) {
    struct Case {
        const char* what;
        bool resetIfMove;
    };
    const Case cases[] = {{"resets on moving", true}, {"ignores moving", false}};
    for (const Case& c : cases) {
        entered.clear();
        triggered.clear();
        stick = {};
        const Vec3 centre{0, 0, 0};
        PlayerCharacter& player = SpawnPlayer(centre - Vec3{30, 0, 0});
        // 30 units wide, so it reaches 15 from its centre. The player is spawned outside at -30,
        // is put in at -10 and walks 15 units in 2.5 s, ending near +5.
        CharacterTriggerInterval& zone = Zone(centre, 1.0f, 0.3f, c.resetIfMove, 30);
        Put(player, centre - Vec3{10, 0, 0});
        while (entered.empty() && Now() < 100) Frames(1);
        ASSERT_EQ(entered.size(), 1u) << c.what;
        const float in = entered[0];
        stick = {1, 0, 0}; // 6 units a second: 2.5 s stays well inside
        RunUntil(in + 2.5f);
        stick = {};
        const float stopped = Now();
        RunUntil(stopped + 1.5f);
        if (c.resetIfMove) {
            ASSERT_FALSE(triggered.empty()) << c.what;
            // After a move the full interval of 1 s counts again, not the short first delay of 0.3
            // s. A second signal would be due about 2 s after stopping, past the 1.5 s waited,
            // hence exactly one.
            EXPECT_GE(triggered[0], stopped + 1.0f - 3 * kDt) << c.what << ": no signal while walking, a full interval after stopping";
            EXPECT_LE(triggered[0], stopped + 1.0f + kDt) << c.what;
            EXPECT_EQ(triggered.size(), 1u) << c.what;
        } else {
            const float first = in + std::ceil(0.3f / kDt) * kDt;
            // The run lasts 4 s from entering, so signals at 0.3125, 1.3125, 2.3125 and 3.3125 s
            // fit in and the fifth does not.
            ASSERT_EQ(triggered.size(), 4u) << c.what;
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(triggered[k], first + static_cast<float>(k)) << c.what << " signal " << k;
        }
        // Both cases use the same spot, so the player and the zone must be gone before the next
        // round.
        world->Destroy(player.GetGameObject());
        world->Destroy(zone.GetGameObject());
        Frames(1);
    }
}

TEST_F(ZoneTest, TwoCollidersOfOneCharacterListItOnceAndEitherLeavingLetsItOut) {
    PlayerCharacter& player = SpawnPlayer();
    // A second collider on the body, 2.5 units to its side.
    auto& side = player.GetGameObject().AddComponent<engine::SphereCollider>();
    side.isTrigger = true;
    side.radius = 0.3f;
    // With the player at x = 20 this collider spans 22.2 to 22.8, just inside the zone's edge at
    // 23. One step of a unit carries it to 23.2 and beyond while the body stays inside.
    side.center = {2.5f, 1, 0};
    CharacterTriggerInterval& zone = Zone({20, 0, 0}, 1.0f, 0.3f, false);
    Put(player, {20, 0, 0});
    Frames(3);
    EXPECT_EQ(entered.size(), 1u);
    EXPECT_EQ(zone.Characters().size(), 1u);
    // Only the side collider leaves (the zone reaches 3 units from its centre).
    Put(player, {21, 0, 0});
    Frames(3);
    // One collider leaving is enough for the exit, even though the body is still in the zone.
    EXPECT_EQ(exited.size(), 1u);
    EXPECT_TRUE(zone.Characters().empty());
}

TEST_F(ZoneTest, TheHitTriggerAloneDoesNotCount) {
    PlayerCharacter& player = SpawnPlayer();
    // The same zone and the same spot where other tests do enter, so the disabled body is the only
    // difference.
    CharacterTriggerInterval& zone = Zone({20, 0, 0}, 1.0f, 0.3f, false);
    player.controller->SetEnabled(false); // the body is out of the physics world; the hit trigger is not
    Put(player, {20, 0, 0});
    Frames(5);
    EXPECT_TRUE(entered.empty());
    EXPECT_TRUE(zone.Characters().empty());
}

TEST_F(ZoneTest, SwitchingTheZoneOffForgetsThePlayerWithoutAnExit) {
    struct Case {
        const char* what;
        bool deactivateObject;
    };
    const Case cases[] = {{"the component disabled", false}, {"its object deactivated", true}};
    float x = 0;
    for (const Case& c : cases) {
        entered.clear();
        exited.clear();
        triggered.clear();
        // Starts 10 units to the side of its zone, which reaches only 3, so the player has to be
        // put in and can later be put back out. The cases lie 50 apart to keep clear of each
        // other.
        PlayerCharacter& player = SpawnPlayer({x += 50, 0, 10});
        CharacterTriggerInterval& zone = Zone({x, 0, 0}, 1.0f, 0.0f, false);
        Put(player, {x, 0, 0});
        Frames(3);
        ASSERT_EQ(zone.Characters().size(), 1u) << c.what;
        if (c.deactivateObject) {
            zone.GetGameObject().SetActive(false);
        } else {
            zone.SetEnabled(false);
        }
        Frames(3);
        // The player has not moved, so the list was emptied by the switching off and not by a
        // departure.
        EXPECT_TRUE(zone.Characters().empty()) << c.what;
        EXPECT_TRUE(exited.empty()) << c.what;
        Put(player, {x, 0, 10});
        Frames(3);
        EXPECT_TRUE(exited.empty()) << c.what << ": nor when the player walks off afterwards";
    }
}

TEST_F(ZoneTest, APlayerWhoDiesInsideLeavesWithAnExitAndComesBackInWhenRevived) {
    PlayerCharacter& player = SpawnPlayer();
    // A short interval and no first delay: a living player would be signalled about eight times in
    // the 2 s that must stay silent after the death.
    CharacterTriggerInterval& zone = Zone({20, 0, 0}, 0.25f, 0.0f, false);
    Put(player, {20, 0, 0});
    RunUntil(Now() + 1.0f);
    ASSERT_EQ(entered.size(), 1u);
    ASSERT_FALSE(triggered.empty());

    player.Damage(Hit(1000.0f));
    ASSERT_TRUE(player.IsDead());
    // Taken right after the killing hit and before another frame, so even one late signal would
    // show.
    const std::size_t before = triggered.size();
    RunUntil(Now() + 2.0f);
    EXPECT_EQ(triggered.size(), before) << "no signal for a dead player";
    EXPECT_EQ(exited.size(), 1u) << "the dead player has left";
    EXPECT_TRUE(zone.Characters().empty());

    player.Revive();
    RunUntil(Now() + 1.0f);
    // The player was not moved. Reviving switches its body collider on again, and the zone must
    // treat that as a new entry, with a second enter signal and the interval running afresh.
    EXPECT_EQ(entered.size(), 2u) << "revived where it stands, it enters again";
    EXPECT_GT(triggered.size(), before);
    EXPECT_EQ(zone.Characters().size(), 1u);
}

} // namespace

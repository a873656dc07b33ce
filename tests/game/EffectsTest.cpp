// Status effects: the controller's refresh, expiry and dispose order, the burning effect through the
// frame loop, and the effect selector's content form and editor switching.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "View/Effects/BurningEffect.h"
#include "View/Effects/EffectSelector.h"
#include "View/Effects/EffectsController.h"
#include "Configuration/BurningEffectConfig.h"
#include "tests/game/CombatFixture.h"

using namespace QuorvaneTest;
using namespace Quorvane::View::Effects;
using engine::Vec3;

namespace {

// --- the controller, with effects that write what is done to them ---

class Logged : public Effect {
public:
    // The log is kept by reference, so several effects write into one vector and the order of
    // calls between them can be compared, not just the calls to each.
    Logged(IEffectTarget& target, std::string name_, std::vector<std::string>& log_) : Effect(target), name(std::move(name_)), log(log_) {}
    void Reset() override { log.push_back(name + ".Reset"); }
    void Init() override { log.push_back(name + ".Init"); }
    void Dispose() override { log.push_back(name + ".Dispose"); }
    void Update() override {
        log.push_back(name + ".Update");
        // The entry is written before the effect marks itself expired. OnExpired disposes nothing
        // by itself: the effect stays in the controller's list until the controller comes round to
        // it again.
        if (expireInUpdate) OnExpired();
    }
    // Off by default, so an effect lives on until the controller is disposed, unless a test turns
    // this on before handing the effect over.
    bool expireInUpdate = false;

private:
    std::string name;
    std::vector<std::string>& log;
};
// Behaves exactly like Logged but is a class of its own. The controller tells repeated effects by
// their class, so a second effect that should live beside a Logged needs another type.
class OtherLogged : public Logged {
    using Logged::Logged;
};
// Kills its target from inside its update, then goes on with its own state.
class Killing : public Logged {
public:
    using Logged::Logged;
    // The lethal hit makes the target dispose its effects while this method is still running. The
    // call to Logged::Update afterwards reads name, log and expireInUpdate, so it would touch
    // freed memory if the controller destroyed the effect at that moment instead of letting the
    // update return first.
    void Update() override {
        Quorvane::View::Weapons::DamageHit lethal;
        lethal.Damage = 1000.0f;
        Target().Damage(lethal);
        Logged::Update();
    }
};

// The controller here stands apart from the one inside the figure, so no frame updates it. Tests
// call Add, Update and Dispose by hand and see just the calls they caused.
class EffectsControllerTest : public CombatTest {
protected:
    TestFigure& figure = Figure("Figure", {0, 0, 0});
    EffectsController controller;
    std::vector<std::string> log;
};

// The third effect has the class of the first, so "a" is reset and "c" leaves no trace in the log.
// "b" is not taken for a repeat although OtherLogged derives from Logged: the match is on the
// exact class.
TEST_F(EffectsControllerTest, ASecondEffectOfTheSameClassRefreshesTheFirstAndIsNeverInitialised) {
    controller.Add(std::make_unique<Logged>(figure, "a", log));
    controller.Add(std::make_unique<OtherLogged>(figure, "b", log));
    controller.Add(std::make_unique<Logged>(figure, "c", log));
    EXPECT_EQ(log, (std::vector<std::string>{"a.Init", "b.Init", "a.Reset"}));
    EXPECT_EQ(controller.Effects().size(), 2u);
}

TEST_F(EffectsControllerTest, AnEffectThatExpiresInItsUpdateIsDisposedAtTheNextOneInListOrder) {
    auto first = std::make_unique<Logged>(figure, "a", log);
    first->expireInUpdate = true;
    controller.Add(std::move(first));
    controller.Add(std::make_unique<OtherLogged>(figure, "b", log));
    // Drops the two Init entries, so that the next comparison holds one update and nothing else.
    log.clear();
    controller.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update", "b.Update"}));
    log.clear();
    // Now "a" is found expired: it is disposed in its place in the list, ahead of the update of
    // "b", and gets no further Update.
    controller.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Dispose", "b.Update"}));
    EXPECT_EQ(controller.Effects().size(), 1u);
    log.clear();
    // Only "b" is left to dispose. A second "a.Dispose" here would mean that an expired effect
    // stayed in the list after it was removed.
    controller.Dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"b.Dispose"}));
    EXPECT_TRUE(controller.Effects().empty());
}

// This test uses the figure's own controller and not the fixture's, because that is the one the
// figure disposes when it dies and the one the frame loop updates.
TEST_F(EffectsControllerTest, AnEffectWhoseUpdateKillsItsTargetOutlivesTheDisposeItCaused) {
    figure.effects.Add(std::make_unique<Killing>(figure, "k", log));
    figure.effects.Add(std::make_unique<OtherLogged>(figure, "b", log));
    log.clear();
    Frames(1);
    // Disposed at the death, inside its own update, which then finishes safely; the later effect
    // is disposed and not updated.
    EXPECT_EQ(log, (std::vector<std::string>{"k.Dispose", "b.Dispose", "k.Update"}));
    EXPECT_TRUE(figure.IsDead());
    EXPECT_TRUE(figure.effects.Effects().empty());
}

// --- burning through the frame loop ---

class BurningTest : public CombatTest {
protected:
    // Builds a fire template in memory instead of loading one. The templates list owns it through
    // a unique pointer, so the raw pointer kept in fireTemplate stays valid even when the list
    // grows and moves its elements.
    BurningTest() {
        auto& fire = templates.emplace_back(std::make_unique<engine::GameObject>("Fire"));
        auto& vfx = fire->AddComponent<Quorvane::View::Pool::Vfx>();
        engine::ReadContext ctx;
        // Long enough to outlast every burn here, as the shipped fire should.
        engine::TypeOf<Quorvane::View::Pool::Vfx>().ReadFields(engine::Json{{"id", "0d9c8b7a-6f5e-4d3c-8b2a-1f0e9d8c7b6a"}, {"lifeTime", 60}}, &vfx, ctx);
        fireTemplate = fire.get();
    }
    // Makes burn settings through the same record reader that content goes through, then fills in
    // the fire by hand. Times are in seconds of game time.
    std::shared_ptr<const EffectConfig> Burn(float damage, float delay, float duration) {
        auto config = std::make_shared<BurningEffect::Config>();
        engine::ReadContext ctx;
        engine::ReadRecord(engine::Json{{"damage", damage}, {"damageDelay", delay}, {"duration", duration}}, *config, ctx);
        // The template reference as content would set it, to the fire made above.
        auto& vfx = const_cast<engine::Prefab<Quorvane::View::Pool::Vfx>&>(config->Vfx());
        // The accessor gives only const access, but the config was created non-const just above,
        // so writing through the cast is well defined. It has to happen before the config is
        // handed out as const.
        vfx.root = fireTemplate;
        vfx.path = "fire";
        return config;
    }
    // Gives null once the figure has no effects. Otherwise the first effect must be a burn: the
    // cast is to a reference, so another kind throws std::bad_cast instead of passing for a
    // missing fire.
    Quorvane::View::Pool::Vfx* Fire(const TestFigure& figure) const {
        if (figure.effects.Effects().empty()) return nullptr;
        return dynamic_cast<const BurningEffect&>(*figure.effects.Effects()[0]).Visual();
    }
    // Times of the hits taken, counted from the given moment. The tests compare them exactly, so a
    // tick that comes one frame late fails.
    std::vector<float> TickTimes(const TestFigure& figure, float from) const {
        std::vector<float> times;
        for (const auto& t : figure.taken) times.push_back(t.time - from);
        return times;
    }

    engine::GameObject* fireTemplate = nullptr;
};

// With a delay of 1 and a duration of 3 the burn hits at 1 and 2. At 3 the duration has run out,
// so it expires there without a third hit.
TEST_F(BurningTest, ABurnTicksEveryDelayUntilItsDurationAndIsPutOutAtTheUpdateAfter) {
    TestFigure& figure = Figure("Figure", {1, 0, 2});
    // A few frames pass first, so the burn does not start at time zero and its ticks must be
    // counted from when it was added.
    Frames(4);
    const float t0 = world.GameTime();
    figure.AddEffect(Burn(5, 1, 3));
    Quorvane::View::Pool::Vfx* fire = Fire(figure);
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->GetTransform().Position(), Vec3(1, 0, 2));
    // Moved after the fire was made, so the next frame shows whether the fire keeps up with the
    // figure or stays where it was lit.
    figure.GetTransform().SetPosition({4, 0, 0});
    Frames(1);
    EXPECT_EQ(fire->GetTransform().Position(), Vec3(4, 0, 0)); // the fire follows

    RunUntil(t0 + 3.0f);
    EXPECT_EQ(TickTimes(figure, t0), (std::vector<float>{1.0f, 2.0f}));
    for (const auto& t : figure.taken) {
        EXPECT_FLOAT_EQ(t.hit.Damage, 5.0f);
        EXPECT_FALSE(t.hit.Effect); // a burn never lights itself again
    }
    // At 3 seconds the burn is only marked: it is still listed and its fire still exists. The
    // update in the next frame removes both.
    ASSERT_EQ(figure.effects.Effects().size(), 1u);
    EXPECT_TRUE(figure.effects.Effects()[0]->IsExpired());
    EXPECT_FALSE(fire->IsDestroyed());
    Frames(1);
    EXPECT_TRUE(figure.effects.Effects().empty());
    EXPECT_TRUE(fire->IsDestroyed());
    // Two hits of 5 leave 90, so neither the expiry nor the removal did damage.
    EXPECT_FLOAT_EQ(figure.hp, 90.0f);
}

// The repeat at 2.5 restarts the first burn's own 3 seconds, which moves the expiry from 3 to 5.5.
// Ticks stay on whole seconds; a restarted rhythm would put them at 3.5 and 4.5.
TEST_F(BurningTest, ARepeatedBurnMovesTheExpiryAndKeepsTheRhythm) {
    TestFigure& figure = Figure("Figure", {0, 0, 0});
    Frames(4);
    const float t0 = world.GameTime();
    figure.AddEffect(Burn(5, 1, 3));
    RunUntil(t0 + 2.5f);
    figure.AddEffect(Burn(50, 0.25f, 30)); // a stronger burn only prolongs the first
    // 2.5 + 3 = 5.5 is the new expiry. Had the second burn's duration of 30 been taken over, the
    // effect would not be expired here.
    RunUntil(t0 + 5.5f);
    EXPECT_EQ(TickTimes(figure, t0), (std::vector<float>{1, 2, 3, 4, 5}));
    ASSERT_EQ(figure.effects.Effects().size(), 1u);
    EXPECT_TRUE(figure.effects.Effects()[0]->IsExpired());
    // Hits of 50, or ticks every quarter second, would show that the second burn's settings had
    // replaced the first's.
    for (const auto& t : figure.taken) EXPECT_FLOAT_EQ(t.hit.Damage, 5.0f);
}

TEST_F(BurningTest, AFigureThatDiesBurningTakesNoMoreTicksAndItsFireGoesOutAtOnce) {
    TestFigure& figure = Figure("Figure", {0, 0, 0});
    // Exactly two ticks of 5, so the death falls on the second one. The duration of 10 is long
    // enough that expiry cannot be what stops the burn.
    figure.hp = 10.0f;
    Frames(4);
    const float t0 = world.GameTime();
    figure.AddEffect(Burn(5, 1, 10));
    Quorvane::View::Pool::Vfx* fire = Fire(figure);
    ASSERT_TRUE(fire);
    RunUntil(t0 + 2.0f); // the second tick kills, inside the controller's own update
    EXPECT_TRUE(figure.IsDead());
    EXPECT_TRUE(fire->IsDestroyed());
    EXPECT_TRUE(figure.effects.Effects().empty());
    // Four more ticks, at 3 to 6, would have been recorded by now if the burn had gone on after
    // the death.
    RunUntil(t0 + 6.0f);
    EXPECT_EQ(TickTimes(figure, t0), (std::vector<float>{1, 2}));
}

TEST_F(BurningTest, TheConfigurationsBurnIsTheSameRecordAndMakesABurn) {
    // As both names stand for one type, the copy made below keeps the whole record and cuts
    // nothing off.
    static_assert(std::is_same_v<Quorvane::Configuration::BurningEffectConfig, BurningEffect::Config>);
    TestFigure& figure = Figure("Figure", {0, 0, 0});
    // Held by value: the shared pointer that Burn returns is gone at the end of this statement,
    // and a reference into it would dangle.
    const Quorvane::Configuration::BurningEffectConfig config = dynamic_cast<const BurningEffect::Config&>(*Burn(2, 0.5f, 1));
    EXPECT_EQ(config.Type(), EffectType::Burning);
    figure.effects.Add(config.Create(figure));
    ASSERT_EQ(figure.effects.Effects().size(), 1u);
    EXPECT_FLOAT_EQ(dynamic_cast<const BurningEffect&>(*figure.effects.Effects()[0]).GetConfig().Damage(), 2.0f);
}

// --- the selector ---

EffectSelector ReadSelector(const engine::Json& j) {
    // Reads with a new context each time. Errors are not caught here, so bad JSON ends the calling
    // test with an exception.
    EffectSelector selector;
    engine::ReadContext ctx;
    engine::Codec<EffectSelector>::Read(j, selector, ctx);
    return selector;
}

// The pointer must not be empty. Settings of another kind throw std::bad_cast, which fails the
// test that asked.
const BurningEffect::Config& AsBurn(const std::shared_ptr<const EffectConfig>& config) {
    return dynamic_cast<const BurningEffect::Config&>(*config);
}

// The current settings and the cached ones carry different damage, 5 and 9, so mixing the two up
// cannot go unnoticed. The cache is two parallel lists, each key belonging to the value at the
// same index.
TEST(EffectSelectorTest, ReadsTheKindWithItsSettingsAndWritesThemBack) {
    const engine::Json j = {{"effect", 1},
                            {"effectConfig", {{"damage", 5}, {"damageDelay", 1}, {"duration", 3}}},
                            {"effectsConfigsCache", {{"Keys", {1}}, {"Values", {{{"damage", 9}}}}}}};
    const EffectSelector selector = ReadSelector(j);
    ASSERT_EQ(selector.Kind(), EffectType::Burning);
    ASSERT_TRUE(selector.Effect());
    EXPECT_FLOAT_EQ(AsBurn(selector.Effect()).Damage(), 5.0f);
    EXPECT_FLOAT_EQ(AsBurn(selector.Effect()).DamageDelay(), 1.0f);
    EXPECT_FLOAT_EQ(AsBurn(selector.Effect()).Duration(), 3.0f);
    ASSERT_EQ(selector.EffectsConfigsCache().count(EffectType::Burning), 1u);
    EXPECT_FLOAT_EQ(AsBurn(selector.EffectsConfigsCache().at(EffectType::Burning)).Damage(), 9.0f);

    // What was written is read again and its values compared, so the test does not depend on how
    // the JSON is laid out.
    engine::WriteContext w;
    const EffectSelector again = ReadSelector(engine::Codec<EffectSelector>::Write(selector, w));
    EXPECT_EQ(again.Kind(), EffectType::Burning);
    EXPECT_FLOAT_EQ(AsBurn(again.Effect()).Duration(), 3.0f);
    EXPECT_FLOAT_EQ(AsBurn(again.EffectsConfigsCache().at(EffectType::Burning)).Damage(), 9.0f);

    // A selector without any keys means no effect, the same as an explicit kind of 0.
    EXPECT_FALSE(ReadSelector(engine::Json::object()).Effect());
    EXPECT_FALSE(ReadSelector({{"effect", 0}}).Effect());
}

struct BadSelector {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    engine::Json json;
    // The full path expected in the error, including the outer field that the test pushes first.
    const char* fieldPath;
};

class EffectSelectorErrorTest : public ::testing::TestWithParam<BadSelector> {};

TEST_P(EffectSelectorErrorTest, BadSettingsAreRejectedAtTheirField) {
    EffectSelector selector;
    engine::ReadContext ctx;
    // Stands for the field that holds the selector, which shows that the codec adds to the path it
    // is given rather than starting a new one.
    ctx.PushPath("effectSelector");
    try {
        engine::Codec<EffectSelector>::Read(GetParam().json, selector, ctx);
        FAIL() << "accepted";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.fieldPath, GetParam().fieldPath) << e.what();
    }
}

// Each case breaks one rule, and the path must lead to the exact spot. A repeated key is reported
// at its second place, Keys[1], because the first was still valid; a misspelled key is reported
// under its own name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectSelectorErrorTest,
    ::testing::Values(BadSelector{"UnknownKind", {{"effect", 2}, {"effectConfig", engine::Json::object()}}, "effectSelector.effect"},
                      BadSelector{"SettingsForNone", {{"effect", 0}, {"effectConfig", {{"damage", 1}}}}, "effectSelector.effectConfig"},
                      BadSelector{"BurningWithoutSettings", {{"effect", 1}}, "effectSelector.effectConfig"},
                      BadSelector{"WrongFieldType", {{"effect", 1}, {"effectConfig", {{"damage", "hot"}}}}, "effectSelector.effectConfig.damage"},
                      BadSelector{"CacheOfNone", {{"effectsConfigsCache", {{"Keys", {0}}, {"Values", {engine::Json::object()}}}}},
                                  "effectSelector.effectsConfigsCache.Keys[0]"},
                      BadSelector{"CacheTwice", {{"effectsConfigsCache", {{"Keys", {1, 1}}, {"Values", {engine::Json::object(), engine::Json::object()}}}}},
                                  "effectSelector.effectsConfigsCache.Keys[1]"},
                      BadSelector{"CacheValuesShort", {{"effectsConfigsCache", {{"Keys", {1}}, {"Values", engine::Json::array()}}}},
                                  "effectSelector.effectsConfigsCache.Values"},
                      BadSelector{"UnknownKey", {{"effect", 1}, {"effectConfig", {{"damage", 1}}}, {"efect", 1}}, "effectSelector.efect"},
                      BadSelector{"UnknownSettingsField", {{"effect", 1}, {"effectConfig", {{"damage", 1}, {"damag", 2}}}},
                                  "effectSelector.effectConfig.damag"},
                      BadSelector{"UnknownCacheKey", {{"effectsConfigsCache", {{"Keys", {1}}, {"Values", {engine::Json::object()}}, {"Value", 1}}}},
                                  "effectSelector.effectsConfigsCache.Value"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EffectSelectorTest, SwitchingKindsCachesTheSettingsAndSwitchingBackRestoresThem) {
    EffectSelector selector = ReadSelector({{"effect", 1}, {"effectConfig", {{"damage", 5}}}});
    // Kept to compare pointers later: the cache must hand back this very object and not an equal
    // copy.
    const std::shared_ptr<const EffectConfig> authored = selector.Effect();

    selector.OnValidate(); // the same kind: nothing changes
    EXPECT_EQ(selector.Effect(), authored);

    // Setting the kind is what the editor's change amounts to; OnValidate then brings the settings
    // in line with it. The calls belong together in this order.
    selector.SetKind(EffectType::None);
    selector.OnValidate();
    EXPECT_FALSE(selector.Effect());
    EXPECT_EQ(selector.EffectsConfigsCache().at(EffectType::Burning), authored);

    selector.SetKind(EffectType::Burning);
    selector.OnValidate();
    EXPECT_EQ(selector.Effect(), authored);

    // With nothing cached for the kind, default settings are made: burning, but with zero damage
    // and duration and no fire.
    EffectSelector fresh;
    fresh.SetKind(EffectType::Burning);
    fresh.OnValidate();
    ASSERT_TRUE(fresh.Effect());
    EXPECT_EQ(fresh.Effect()->Type(), EffectType::Burning);
    EXPECT_FLOAT_EQ(AsBurn(fresh.Effect()).Damage(), 0.0f);
    EXPECT_FLOAT_EQ(AsBurn(fresh.Effect()).Duration(), 0.0f);
    EXPECT_FALSE(AsBurn(fresh.Effect()).Vfx());

    // A number that names no kind is refused with an exception instead of being treated as None.
    fresh.SetKind(static_cast<EffectType>(7));
    EXPECT_THROW(fresh.OnValidate(), std::logic_error);
}

} // namespace

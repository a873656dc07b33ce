// The particle emitter (emission, simulation, look, draw list, pixels) and the trail's swing
// switch, taper and fade.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/OffscreenRender.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Total time is n times dt. The step can be chosen so that a test may check the same result at
// coarse and fine frame rates.
void Frames(World& world, int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
}

// An emitter on an inactive object, configured by `setup`, then switched on so that it plays with
// those settings.
ParticleEmitter& MakeEmitter(World& world, const std::function<void(ParticleEmitter&)>& setup, const Vec3& at = {}) {
    // Returns a reference to a component that lives in the world, so it must not be used after
    // that world is gone.
    GameObject& go = world.CreateObject("Fx");
    // The object has to be inactive before the component is added; otherwise the emitter would
    // begin to play with its default settings and setup would come too late.
    go.SetActive(false);
    go.GetTransform().SetLocalPosition(at);
    ParticleEmitter& e = go.AddComponent<ParticleEmitter>();
    // These come before setup so that a test can override them. With no steady rate, a test that
    // only sets bursts gets exactly the particles it asks for.
    e.rateOverTime = 0.0f;
    e.maxParticles = 1000;
    setup(e);
    go.SetActive(true);
    return e;
}

// Equal minimum and maximum take the randomness out of the lifetime. The lambda holds references
// to the parameters, which is fine because MakeEmitter calls it before returning and doesn't store
// it.
ParticleEmitter& MakeBurst(World& world, int count, float lifetime, const Vec3& at = {}) {
    return MakeEmitter(world, [&](ParticleEmitter& e) {
        e.bursts = {{0.0f, count}};
        e.lifetime = {lifetime, lifetime};
    }, at);
}

TEST(ParticlesTest, ABurstLivesItsLifetimeThenIsGone) {
    World world;
    ParticleEmitter& e = MakeBurst(world, 10, 1.0f);
    EXPECT_TRUE(e.IsEmitting());
    Frames(world, 30); // 0.5 s
    EXPECT_EQ(e.ParticleCount(), 10u);
    // Together with the first 30 frames this makes 66, or 1.1 s, past the one-second lifetime.
    // IsAlive must then be false, as there is nothing left to show and nothing still to come.
    Frames(world, 36); // 1.1 s
    EXPECT_EQ(e.ParticleCount(), 0u);
    EXPECT_FALSE(e.IsAlive());
}

// The expected count is the rate times the emitting time. Without looping that time ends at the
// duration, so 1.5 s at 20 per second with a duration of 1 give 20; with looping the whole 2 s
// count and give 40.
struct RateCase {
    const char* name;
    float rate;
    float duration;
    bool looping;
    float dt;
    int frames;
    int expected;
};

class ParticleRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(ParticleRateTest, EmitsTheRateOverItsCycleWhateverTheFrameStep) {
    const RateCase& c = GetParam();
    World world;
    ParticleEmitter& e = MakeEmitter(world, [&](ParticleEmitter& p) {
        p.rateOverTime = c.rate;
        p.duration = c.duration;
        p.looping = c.looping;
        // A lifetime far longer than the run means that no particle dies, so the live count equals
        // the number emitted.
        p.lifetime = {100.0f, 100.0f};
    });
    Frames(world, c.frames, c.dt);
    // One particle either way is allowed, because rate times time can fall just short of or just
    // over a whole number at the last frame. The cast keeps the arithmetic signed.
    EXPECT_NEAR(static_cast<int>(e.ParticleCount()), c.expected, 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, ParticleRateTest,
                         testing::Values(RateCase{"TwentyOverOneSecondAt60", 20, 1, false, kDt, 90, 20},
                                         RateCase{"TwentyOverOneSecondAt10", 20, 1, false, 0.1f, 15, 20},
                                         RateCase{"OneBigFrameIsCappedNotLost", 20, 1, false, 0.3f, 5, 20},
                                         RateCase{"LoopingKeepsGoing", 20, 0.5f, true, kDt, 120, 40},
                                         RateCase{"HalfWay", 20, 1, false, kDt, 30, 10}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ParticlesTest, ALoopingBurstRepeatsEachCycleAndMaxCountCapsIt) {
    World world;
    ParticleEmitter& e = MakeEmitter(world, [](ParticleEmitter& p) {
        p.bursts = {{0.1f, 3}};
        p.duration = 0.5f;
        p.looping = true;
        p.lifetime = {100.0f, 100.0f};
        p.maxParticles = 7;
    });
    // 37 frames are about 0.62 s, so the burst at 0.1 s has fired in the first cycle and again at
    // 0.6 s in the second: 2 * 3 = 6.
    Frames(world, 37); // past 0.1 and 0.6 s
    EXPECT_EQ(e.ParticleCount(), 6u);
    // Now at about 1.62 s, bursts have also come due at 1.1 and 1.6 s. Uncapped that would be 12,
    // but after six particles there is room for one more. The emitter goes on emitting although it
    // is full.
    Frames(world, 60); // two more cycles: capped
    EXPECT_EQ(e.ParticleCount(), 7u);
    EXPECT_TRUE(e.IsEmitting());
}

TEST(ParticlesTest, GravityPullsDownAndNegativeGravityLifts) {
    World world;
    std::vector<float> heights;
    // The three emitters share one world and run one after another; each is switched off at the
    // end of its round. The heights are stored in this order: pulled down, weightless, lifted.
    for (float gravity : {9.8f, 0.0f, -4.0f}) {
        ParticleEmitter& e = MakeEmitter(world, [&](ParticleEmitter& p) {
            p.bursts = {{0.0f, 5}};
            p.speed = {0.0f, 0.0f};
            p.gravity = gravity;
        }, {0, 2, 0});
        Frames(world, 30);
        ASSERT_EQ(e.ParticleCount(), 5u);
        for (const auto& particle : e.Particles()) EXPECT_NEAR(particle.position.x, 0.0f, 1e-5f);
        heights.push_back(e.Particles().front().position.y);
        e.GetGameObject().SetActive(false);
    }
    // About g t² / 2 over half a second.
    EXPECT_NEAR(heights[0], 2.0f - 0.5f * 9.8f * 0.25f, 0.15f);
    EXPECT_FLOAT_EQ(heights[1], 2.0f);
    // Lift of 4 for half a second ideally adds 0.5 m, so 2.3 leaves some room for the stepping.
    EXPECT_GT(heights[2], 2.3f);
}

TEST(ParticlesTest, DragSlowsParticlesDown) {
    World world;
    // With no spread and a fixed speed the particle goes straight up, so its height alone shows
    // how far it has flown.
    ParticleEmitter& free = MakeEmitter(world, [](ParticleEmitter& p) { p.bursts = {{0, 1}}; p.speed = {4, 4}; p.spreadAngle = 0; });
    ParticleEmitter& slowed = MakeEmitter(world, [](ParticleEmitter& p) { p.bursts = {{0, 1}}; p.speed = {4, 4}; p.spreadAngle = 0; p.drag = 3; });
    Frames(world, 30);
    // 29 steps, not 30: the particle appears during the first frame and starts to move in the next
    // one. At 4 m/s that is about 1.93 m.
    EXPECT_NEAR(free.Particles().front().position.y, 4.0f * 29 * kDt, 1e-3f);
    EXPECT_LT(slowed.Particles().front().position.y, 0.6f * free.Particles().front().position.y);
}

// The spread is a half angle, measured from the axis to the cone's edge, so 90 covers a
// hemisphere. The axis is given in the object's own space and expectedAxis is where the rotation
// takes it: up, turned 90 degrees about z, becomes -x.
struct SpreadCase {
    const char* name;
    const char* axis;
    Quat rotation;
    float spread;
    Vec3 expectedAxis;
};

class ParticleSpreadTest : public testing::TestWithParam<SpreadCase> {};

TEST_P(ParticleSpreadTest, ParticlesLeaveInsideTheConeAroundTheObjectsAxis) {
    const SpreadCase& c = GetParam();
    World world;
    ParticleEmitter& e = MakeEmitter(world, [&](ParticleEmitter& p) {
        p.bursts = {{0.0f, 200}};
        p.axis = c.axis;
        p.spreadAngle = c.spread;
        p.speed = {1.0f, 3.0f};
        p.GetTransform().SetLocalRotation(c.rotation);
    });
    // A single frame is enough to fire the burst, and the velocities are read before anything has
    // had time to bend them.
    world.Frame(kDt);
    ASSERT_EQ(e.ParticleCount(), 200u);
    float widest = 0.0f;
    for (const auto& p : e.Particles()) {
        const float cosAngle = Dot(p.velocity.Normalized(), c.expectedAxis);
        // Rounding can push the dot product of two unit vectors slightly over 1, where acos gives
        // NaN; the min prevents that.
        widest = std::max(widest, std::acos(std::min(1.0f, cosAngle)) * kRad2Deg);
        EXPECT_GE(p.velocity.Length(), 1.0f - 1e-4f);
        EXPECT_LE(p.velocity.Length(), 3.0f + 1e-4f);
    }
    EXPECT_LE(widest, c.spread + 0.1f);
    // Without this lower limit, an emitter that sent everything straight along the axis would
    // pass. With 200 particles at least one should leave the inner 70 % of the angle; for a spread
    // of 15 degrees that means beyond 10.5.
    EXPECT_GT(widest, c.spread * 0.7f); // and they do fill it
}

INSTANTIATE_TEST_SUITE_P(Spreads, ParticleSpreadTest,
                         testing::Values(SpreadCase{"UpNarrow", "up", Quat::Identity(), 15.0f, {0, 1, 0}},
                                         SpreadCase{"UpTurnedOnItsSide", "up", Quat::Euler(0, 0, 90), 40.0f, {-1, 0, 0}},
                                         SpreadCase{"Forward", "forward", Quat::Identity(), 30.0f, {0, 0, 1}},
                                         SpreadCase{"Hemisphere", "up", Quat::Identity(), 90.0f, {0, 1, 0}}),
                         [](const auto& p) { return std::string(p.param.name); });

// Opens every random range, from speed and size to spawn radius and colour, so that a change in
// the number or order of random draws shows up. The particles are returned by value, as the world
// and its emitter end with this function.
std::vector<ParticleEmitter::Particle> SeededRun(std::uint64_t seed) {
    World world;
    // The seed must be set before the emitter starts, since its particles draw from the world's
    // generator.
    world.Rng().Seed(seed);
    ParticleEmitter& e = MakeEmitter(world, [](ParticleEmitter& p) {
        p.bursts = {{0.0f, 8}};
        p.rateOverTime = 30.0f;
        p.spreadAngle = 60.0f;
        p.speed = {1.0f, 4.0f};
        p.size = {0.1f, 0.3f};
        p.lifetime = {0.5f, 2.0f};
        p.radius = 0.2f;
        p.startColorMax = Rgba{1, 0, 0, 1};
    });
    Frames(world, 20);
    return e.Particles();
}

TEST(ParticlesTest, TheSameSeedGivesTheSameParticlesAndAnotherSeedOthers) {
    const auto a = SeededRun(7);
    const auto b = SeededRun(7);
    const auto c = SeededRun(8);
    // Sizes are asserted before the loop, because it indexes both lists by the length of the
    // first.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].velocity, b[i].velocity);
        EXPECT_EQ(a[i].color, b[i].color);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].lifetime, b[i].lifetime);
    }
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a.front().position, c.front().position);
}

TEST(ParticlesTest, StopLetsParticlesAgeOutClearDropsThemAndDisablingDoesBoth) {
    World world;
    ParticleEmitter& e = MakeEmitter(world, [](ParticleEmitter& p) {
        p.rateOverTime = 60.0f;
        p.looping = true;
        p.lifetime = {0.5f, 0.5f};
    });
    Frames(world, 20);
    // After 20 frames, a third of a second, none of the particles has reached its lifetime of 0.5
    // s, so about 20 are live.
    const std::size_t live = e.ParticleCount();
    ASSERT_GT(live, 10u);
    e.Stop();
    Frames(world, 1);
    // The frame after Stop may not add anything, while the particles already there keep the
    // emitter alive.
    EXPECT_LT(e.ParticleCount(), live + 1);
    EXPECT_TRUE(e.IsAlive());
    // Including the single frame above, 32 frames or 0.53 s have passed since Stop, so even the
    // youngest particle has outlived its 0.5 s.
    Frames(world, 31);
    EXPECT_EQ(e.ParticleCount(), 0u);
    EXPECT_FALSE(e.IsAlive());

    e.Play();
    Frames(world, 10);
    ASSERT_GT(e.ParticleCount(), 0u);
    e.Clear();
    EXPECT_EQ(e.ParticleCount(), 0u);
    // Clear differs from Stop: it drops what is there at once but lets emission continue.
    EXPECT_TRUE(e.IsEmitting());

    Frames(world, 10);
    e.GetGameObject().SetActive(false);
    EXPECT_EQ(e.ParticleCount(), 0u);
    EXPECT_FALSE(e.IsEmitting());
    e.GetGameObject().SetActive(true); // plays afresh
    EXPECT_TRUE(e.IsEmitting());
    // No frame has run since the object was switched on, so the clock must read exactly zero; any
    // other value would mean that the earlier play was resumed.
    EXPECT_EQ(e.PlayTime(), 0.0f);
}

TEST(ParticlesTest, ColourAndSizeFollowTheirKeysOverALife) {
    World world;
    ParticleEmitter& e = MakeEmitter(world, [](ParticleEmitter& p) {
        p.bursts = {{0.0f, 1}};
        p.lifetime = {1.0f, 1.0f};
        p.size = {0.4f, 0.4f};
        p.startColor = {1.0f, 0.5f, 1.0f, 1.0f};
        p.colorOverLife = {{0.0f, {1, 1, 1, 1}}, {0.5f, {1, 1, 0, 1}}, {1.0f, {1, 1, 0, 0}}};
        p.sizeOverLife = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    });
    world.Frame(kDt);
    // This is a copy, so its age can be set freely below without touching the emitter. As the
    // lifetime is 1, the age is also the fraction of life the keys are looked up with.
    ParticleEmitter::Particle p = e.Particles().front();
    // Each row is age, blue, alpha, size. At 0.25, blue is halfway between the keys 1 and 0, and
    // the size is 0.4 * 0.75 = 0.3. At 0.75, blue has reached 0, alpha is halfway down at 0.5 and
    // the size is 0.4 * 0.25 = 0.1.
    const std::array<std::array<float, 4>, 4> cases{{{0.0f, 1.0f, 1.0f, 0.4f}, {0.25f, 0.5f, 1.0f, 0.3f}, {0.75f, 0.0f, 0.5f, 0.1f}, {1.0f, 0.0f, 0.0f, 0.0f}}};
    for (const auto& [age, blue, alpha, size] : cases) {
        p.age = age;
        const Rgba c = e.ColorOf(p);
        EXPECT_FLOAT_EQ(c.r, 1.0f) << age;
        // The green keys are all 1, so the 0.5 comes from the start colour. This shows that keys
        // multiply the start colour instead of replacing it.
        EXPECT_FLOAT_EQ(c.g, 0.5f) << age;
        EXPECT_NEAR(c.b, blue, 1e-5f) << age;
        EXPECT_NEAR(c.a, alpha, 1e-5f) << age;
        EXPECT_NEAR(e.SizeOf(p), size, 1e-5f) << age;
    }
}

TEST(ParticlesTest, TheDrawListHasOneBlendedItemPerEmitterFacingTheCamera) {
    World world;
    GameObject& cam = world.CreateObject("Camera");
    cam.GetTransform().SetLocalPosition({0, 0, -5});
    cam.AddComponent<Camera>().isMain = true;
    ParticleEmitter& e = MakeEmitter(world, [](ParticleEmitter& p) {
        p.bursts = {{0.0f, 4}};
        p.speed = {0.0f, 0.0f};
        p.size = {0.5f, 0.5f};
        p.additive = true;
        p.startColor = {1, 0.5f, 0, 1};
    });
    auto& system = world.System<RenderSystem>();
    EXPECT_TRUE(system.BuildDrawList().cameras.front().transparent.empty()); // nothing emitted yet
    world.Frame(kDt);
    // The list is kept in a local because the item below is a reference into it.
    const DrawList list = system.BuildDrawList();
    ASSERT_EQ(list.cameras.front().transparent.size(), 1u);
    const DrawItem& item = list.cameras.front().transparent.front();
    EXPECT_EQ(item.kind, DrawKind::Particles);
    EXPECT_TRUE(item.blended);
    EXPECT_TRUE(item.additive);
    // Four particles, each a quad of two triangles with three vertices apiece.
    ASSERT_EQ(item.triangles.size(), 4u * 6u);
    for (const auto& v : item.triangles) {
        // Without speed the particles stay at the origin, and a size of 0.5 puts each corner 0.25
        // from the centre. The camera looks along z, so a quad facing it has no depth.
        EXPECT_NEAR(std::fabs(v.position.x), 0.25f, 1e-5f); // a quad across the view plane
        EXPECT_NEAR(std::fabs(v.position.y), 0.25f, 1e-5f);
        EXPECT_NEAR(v.position.z, 0.0f, 1e-5f);
        EXPECT_EQ(v.color, (Rgba{1, 0.5f, 0, 1}));
    }
    // A material tints them.
    e.SetSharedMaterial(std::make_shared<Material>(Rgba{0.5f, 1, 1, 0.5f}));
    // The tint multiplies channel by channel: (1, 0.5, 0, 1) times (0.5, 1, 1, 0.5) is (0.5, 0.5,
    // 0, 0.5). No frame is run in between, so the new material must take effect when the list is
    // built.
    EXPECT_EQ(system.BuildDrawList().cameras.front().transparent.front().triangles.front().color, (Rgba{0.5f, 0.5f, 0, 0.5f}));
}

// --- content ---

std::unique_ptr<ParticleEmitter> ReadEmitter(const Json& fields) {
    // Follows the path of real content, reading first and then validating. Either step may throw,
    // in which case the unique_ptr frees the half-filled emitter.
    auto e = std::make_unique<ParticleEmitter>();
    ReadContext ctx;
    TypeOf<ParticleEmitter>().ReadFields(fields, e.get(), ctx);
    TypeOf<ParticleEmitter>().Validate(e.get(), ctx);
    return e;
}

TEST(ParticlesTest, ContentFormReadsRangesBurstsAndKeys) {
    const auto read = ReadEmitter(Json::parse(R"({
        "duration": 0.3, "looping": true, "maxParticles": 12, "rateOverTime": 5,
        "bursts": [{"time": 0, "count": 6}, {"time": 0.1, "count": 2}],
        "lifetime": [0.2, 0.4], "speed": 3, "size": [0.1, 0.2], "axis": "forward", "spreadAngle": 45,
        "radius": 0.1, "gravity": -2, "drag": 1, "startColor": "#ff0000", "startColorMax": [1, 1, 0],
        "colorOverLife": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}],
        "sizeOverLife": [{"time": 0, "size": 1}, {"time": 1, "size": 2}], "additive": true})"));
    const ParticleEmitter& e = *read;
    EXPECT_TRUE(e.looping);
    EXPECT_EQ(e.maxParticles, 12);
    ASSERT_EQ(e.bursts.size(), 2u);
    EXPECT_EQ(e.bursts[1].count, 2);
    EXPECT_FLOAT_EQ(e.lifetime.min, 0.2f);
    EXPECT_FLOAT_EQ(e.lifetime.max, 0.4f);
    // A single number stands for a range whose two ends are equal.
    EXPECT_FLOAT_EQ(e.speed.min, 3.0f);
    EXPECT_FLOAT_EQ(e.speed.max, 3.0f);
    EXPECT_EQ(e.axis, "forward");
    ASSERT_TRUE(e.startColorMax.has_value());
    // The colour was given with three components, so the alpha has to be filled in as 1.
    EXPECT_EQ(*e.startColorMax, (Rgba{1, 1, 0, 1}));
    EXPECT_EQ(e.colorOverLife.size(), 2u);
    EXPECT_FLOAT_EQ(e.sizeOverLife[1].size, 2.0f);
    EXPECT_TRUE(e.additive);
    WriteContext w;
    EXPECT_EQ(Codec<ParticleRange>::Write(e.lifetime, w), Json::parse("[0.2, 0.4]"));
    // Writing reverses the short form: a range with equal ends becomes one number again, while the
    // lifetime above stays a pair.
    EXPECT_EQ(Codec<ParticleRange>::Write(e.speed, w), Json(3.0));
}

// The problem text is only a part of the expected message, so the wording around it may change
// without breaking the case.
struct BadEmitterCase {
    const char* name;
    const char* fields;
    const char* problem;
};

class BadEmitterTest : public testing::TestWithParam<BadEmitterCase> {};

TEST_P(BadEmitterTest, IsRejectedSayingWhy) {
    try {
        ReadEmitter(Json::parse(GetParam().fields));
        // Reached only if nothing was thrown. An exception of another type isn't caught here and
        // fails the test as well.
        FAIL() << "accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(e.problem.find(GetParam().problem), std::string::npos) << e.what();
    }
}

// The cases cover single values, the order and shape of ranges, and the order and limits of keys.
// ReadEmitter runs both reading and validation, so a case need not say which of the two turns it
// down.
INSTANTIATE_TEST_SUITE_P(Bad, BadEmitterTest,
                         testing::Values(BadEmitterCase{"Axis", R"({"axis": "sideways"})", "axis must be"},
                                         BadEmitterCase{"Duration", R"({"duration": 0})", "duration must be above 0"},
                                         BadEmitterCase{"Lifetime", R"({"lifetime": [0, 1]})", "lifetime must be above 0"},
                                         BadEmitterCase{"RangeOrder", R"({"speed": [3, 1]})", "max is below its min"},
                                         BadEmitterCase{"RangeShape", R"({"speed": [1, 2, 3]})", "a number or [min, max]"},
                                         BadEmitterCase{"KeyOrder", R"({"sizeOverLife": [{"time": 1, "size": 1}, {"time": 0.5, "size": 0}]})", "rising time order"},
                                         BadEmitterCase{"KeyTime", R"({"colorOverLife": [{"time": 2, "color": [1, 1, 1]}]})", "from 0 to 1"},
                                         BadEmitterCase{"BurstCount", R"({"bursts": [{"time": 0, "count": -1}]})", "count may not be negative"}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- trails ---

struct TrailFixture {
    World world;
    GameObject* cam = nullptr;
    GameObject* blade = nullptr;
    TrailRenderer* trail = nullptr;

    TrailFixture() {
        cam = &world.CreateObject("Camera");
        cam->GetTransform().SetLocalPosition({0, 0, -5});
        cam->AddComponent<Camera>().isMain = true;
        blade = &world.CreateObject("Blade");
        trail = &blade->AddComponent<TrailRenderer>();
        trail->time = 0.3f;
        trail->width = 0.4f;
        trail->endWidth = 0.0f;
        // With no minimum distance a point is laid in each frame that moves the blade, which lets
        // the tests work out point counts from frame counts.
        trail->minVertexDistance = 0.0f;
        trail->color = {1, 1, 1, 1};
    }
    // Moves the blade first and then runs the frame, so the trail sees the new place. The default
    // step is 3 m/s, and repeated calls continue from where the last one ended.
    void Swing(int frames, float step = 0.05f) {
        for (int i = 0; i < frames; ++i) {
            const Vec3 p = blade->GetTransform().LocalPosition();
            blade->GetTransform().SetLocalPosition({p.x + step, 0, 0});
            world.Frame(kDt);
        }
    }
};

TEST(ParticlesTest, ATrailWithEmittingOffAgesOutAndOnAgainStartsClean) {
    TrailFixture f;
    f.Swing(10);
    ASSERT_GE(f.trail->Points().size(), 10u);
    f.trail->emitting = false;
    f.Swing(5); // keeps moving: no new points
    EXPECT_LE(f.trail->Points().size(), 11u);
    // Emission stopped when the blade was at x = 0.5, and it has since moved to 0.75. The newest
    // point may lie one step further than 0.5 at most, so following the blade would be noticed.
    EXPECT_LT(f.trail->Points().back().position.x, 0.56f);
    // With the five frames above this makes 25, or 0.42 s without new points, more than the
    // trail's 0.3 s.
    f.Swing(20); // past the trail's time: all gone
    EXPECT_TRUE(f.trail->Points().empty());
    EXPECT_TRUE(f.world.System<RenderSystem>().BuildDrawList().cameras.front().transparent.empty());

    // Moves the blade from 1.75 to 1.9 with emission still off. The three frames after switching
    // on then lay points at 1.95, 2.0 and 2.05, so a point at 1.9 or before would be a leftover.
    f.Swing(3);
    f.trail->emitting = true;
    f.Swing(3);
    ASSERT_EQ(f.trail->Points().size(), 3u);
    EXPECT_GT(f.trail->Points().front().position.x, 1.9f); // nothing from where the last swing ended
}

TEST(ParticlesTest, ATrailTapersInWidthAndAlphaTowardsItsTailAndDistortionBlendFadesIt) {
    TrailFixture f;
    f.Swing(8);
    auto& system = f.world.System<RenderSystem>();
    // Builds a new list on each call, so changes to the material show without running a frame. An
    // empty result stands for no item at all; otherwise the vertices are copied out, since the
    // list ends with the lambda.
    const auto ribbon = [&] {
        const auto list = system.BuildDrawList();
        return list.cameras.front().transparent.empty() ? std::vector<DrawVertex>{} : list.cameras.front().transparent.front().triangles;
    };
    const std::vector<DrawVertex> tri = ribbon();
    // Guards the indexing below, which needs at least one whole quad.
    ASSERT_GE(tri.size(), 6u);
    // The first quad is at the tail, the last at the head.
    const DrawVertex& tail0 = tri[0];
    const DrawVertex& tail1 = tri[1];
    const DrawVertex& head0 = tri[tri.size() - 1];
    const DrawVertex& head1 = tri[tri.size() - 2];
    // The tail's width is 0, so the two edge points of the ribbon fall together there, while at
    // the head they are the full 0.4 apart.
    EXPECT_LT(Distance(tail0.position, tail1.position), 1e-4f);
    EXPECT_NEAR(Distance(head0.position, head1.position), 0.4f, 1e-3f);
    EXPECT_NEAR(tail0.color.a, 0.0f, 1e-5f);
    EXPECT_NEAR(head0.color.a, 1.0f, 1e-5f);

    auto material = std::make_shared<Material>(Rgba{1, 1, 1, 1});
    material->SetFloat("_DistortionBlend", 0.75f);
    f.trail->SetSharedMaterial(material);
    // Full alpha at the head times 1 - 0.75 leaves 0.25.
    EXPECT_NEAR(ribbon().back().color.a, 0.25f, 1e-5f);
    // The trail shares this material, so changing it here is enough and it needn't be set again.
    material->SetFloat("_DistortionBlend", 1.0f);
    EXPECT_TRUE(ribbon().empty()); // faded away: nothing is handed to the back end
}

// --- pixels ---

class ParticlesOffscreenTest : public QuorvaneTest::OffscreenRenderTest {
protected:
    void SetUp() override {
        OffscreenRenderTest::SetUp();
        // A skip in the base class only returns from the base's SetUp, so it has to be checked
        // here before touching a world or renderer that may not be ready.
        if (IsSkipped()) return;
        GameObject& cam = world.CreateObject("Camera");
        cam.GetTransform().SetLocalPosition({0, 0, -5});
        Camera& camera = cam.AddComponent<Camera>();
        camera.isMain = true;
        // Pure blue makes a good background: the particles and the trail are mainly red, so the
        // red channel shows what was drawn and the blue one what shines through.
        camera.clearColor = {0, 0, 1, 1};
    }

    // The colour of pixel (x, y) of the last frame, rows from the top.
    std::array<int, 3> At(int x, int y) const { return OffscreenRenderTest::At(system->ReadFrame(), x, y); }
};

TEST_F(ParticlesOffscreenTest, ABurstShowsItsColourWhereItIsAndNothingOnceItEnds) {
    // Both blend modes run in the same world one after the other, so each round has to leave the
    // picture empty for the next.
    for (bool additive : {false, true}) {
        ParticleEmitter& e = MakeEmitter(world, [&](ParticleEmitter& p) {
            p.bursts = {{0.0f, 2}};
            p.speed = {0.0f, 0.0f};
            p.size = {1.5f, 1.5f};
            p.lifetime = {0.5f, 0.5f};
            p.startColor = {1, 0.9f, 0.1f, 1};
            p.additive = additive;
        });
        world.Frame(kDt);
        const auto centre = At(45, 80);
        EXPECT_GT(centre[0], 200) << additive;
        EXPECT_GT(centre[1], 180) << additive;
        EXPECT_EQ(At(5, 5), (std::array<int, 3>{0, 0, 255})); // away from it: the clear colour
        // The dot is soft: its rim lets the background through.
        const auto rim = At(45 + 15, 80);
        // Fifteen pixels from the centre the dot must be clearly weaker, yet still above 30, or it
        // would have ended before that point.
        EXPECT_LT(rim[0], centre[0] - 60) << additive;
        EXPECT_GT(rim[0], 30) << additive;
        // One frame has already run, so this makes 32 or 0.53 s, just past the lifetime of 0.5 s.
        // The centre must then show exactly the clear colour.
        Frames(world, 31);
        EXPECT_EQ(e.ParticleCount(), 0u);
        EXPECT_EQ(At(45, 80), (std::array<int, 3>{0, 0, 255})) << additive;
        e.GetGameObject().SetActive(false);
    }
}

TEST_F(ParticlesOffscreenTest, ATrailIsDrawnAndItsDistortionBlendFadesItOut) {
    GameObject& blade = world.CreateObject("Blade");
    blade.GetTransform().SetLocalPosition({-1.5f, 0, 0});
    TrailRenderer& trail = blade.AddComponent<TrailRenderer>();
    // The whole movement takes half a second, so no point gets old enough to vanish. Equal widths
    // at both ends keep taper out of the picture.
    trail.time = 1.0f;
    trail.width = 0.8f;
    trail.endWidth = 0.8f;
    trail.minVertexDistance = 0.0f;
    trail.color = {1, 1, 1, 1};
    auto material = std::make_shared<Material>(Rgba{1, 0.2f, 0.2f, 1});
    trail.SetSharedMaterial(material);
    for (int i = 0; i < 30; ++i) {
        blade.GetTransform().SetLocalPosition({-1.5f + 0.1f * static_cast<float>(i), 0, 0});
        world.Frame(kDt);
    }
    // The head is at x = 1.4; a little behind it (x = 1) the ribbon is mostly opaque red.
    const auto shown = At(73, 80);
    EXPECT_GT(shown[0], 150);
    EXPECT_LT(shown[2], 150);
    material->SetFloat("_DistortionBlend", 1.0f);
    // Draws again without advancing the world, so the points are as old as before and the change
    // in the pixel can only come from the material.
    system->DrawNow();
    EXPECT_EQ(At(73, 80), (std::array<int, 3>{0, 0, 255}));
}

} // namespace

// Pooled effects and their particles: a reused effect starts clean, a finished one stops emitting,
// and the shipped effect templates play out within their lifetimes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "support/ContentWorld.h"
#include "support/OffscreenRender.h"
#include "tests/fixtures/config/ConfigFixture.h"

using namespace Quorvane::View::Pool;

namespace {

// At 60 frames a second, 10 frames are about 0.17 s and 60 are one second; the expected particle
// counts below follow from that.
constexpr float kDt = 1.0f / 60.0f;

class VfxParticlesTest : public ::testing::Test {
protected:
    // Runs before each test body, so registration comes before MakeTemplate reads fields through
    // TypeOf<Vfx>().
    void SetUp() override { QuorvaneTest::RegisterConfigTypes(); }

    // An effect living `lifeTime` seconds whose child streams particles that outlive it.
    Vfx& MakeTemplate(float lifeTime) {
        // `root` refers to a slot of the vector and holds only until the next emplace_back. The
        // object itself is on the heap, so the returned Vfx stays valid when more templates are
        // added.
        auto& root = templates.emplace_back(std::make_unique<engine::GameObject>("Sparks"));
        Vfx& vfx = root->AddComponent<Vfx>();
        engine::ReadContext ctx;
        engine::TypeOf<Vfx>().ReadFields(engine::Json{{"id", "0d6f3b2a-9c41-4e57-b8a2-6f1e0c9d3a47"}, {"lifeTime", lifeTime}}, &vfx, ctx);
        auto child = std::make_unique<engine::GameObject>("Stream");
        auto& emitter = child->AddComponent<engine::ParticleEmitter>();
        // A looping emitter has no end of its own within these tests, so when emission stops, the
        // effect must have stopped it.
        emitter.looping = true;
        emitter.rateOverTime = 30.0f;
        // Five seconds is ten times the 0.5 s effect below, so no particle dies of age before the
        // counts are taken.
        emitter.lifetime = {5.0f, 5.0f};
        root->AdoptChild(std::move(child));
        return vfx;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // Frames until the pool has hidden the effect; false when it never does.
    bool RunUntilHidden(const Vfx& vfx, int limit) {
        // The flag is tested before each frame, so an effect that is already hidden costs no
        // frames, and `limit` bounds the wait.
        for (int i = 0; i < limit && vfx.GetGameObject().ActiveSelf(); ++i) world.Frame(kDt);
        return !vfx.GetGameObject().ActiveSelf();
    }

    engine::World world;
    std::vector<std::unique_ptr<engine::GameObject>> templates;
};

// Searches below the effect's object on each call. For effects from MakeTemplate it finds the
// emitter on the "Stream" child.
engine::ParticleEmitter& EmitterOf(const Vfx& vfx) {
    auto* emitter = vfx.GetGameObject().GetComponentInChildren<engine::ParticleEmitter>(true);
    EXPECT_NE(emitter, nullptr);
    return *emitter;
}

TEST_F(VfxParticlesTest, AFinishedEffectStopsEmittingAndAReusedOneRestartsWithNoLeftoverParticles) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& prefab = MakeTemplate(0.5f);
    // This reference is kept through release and reuse: the same address has to come back from the
    // second Create.
    Vfx& vfx = manager.Create(prefab, {1, 0, 0});
    engine::ParticleEmitter& emitter = EmitterOf(vfx);
    while (!vfx.IsDestroyed()) world.Frame(kDt);
    EXPECT_FALSE(emitter.IsEmitting());
    const std::size_t emitted = emitter.ParticleCount();
    // 30 particles a second for 0.5 s gives 15; the one either way allows for frame rounding at
    // the start and end.
    EXPECT_NEAR(static_cast<int>(emitted), 15, 1);
    // Ending and hiding are separate steps. The loop above stops at the first, and the pool has
    // five frames to do the second.
    ASSERT_TRUE(RunUntilHidden(vfx, 5));
    EXPECT_EQ(emitter.ParticleCount(), 0u);

    Vfx& again = manager.Create(prefab, {-4, 0, 0});
    ASSERT_EQ(&again, &vfx); // the pool's instance, not a new one
    // No frame has run since Create, so the empty, emitting, zero-time state must come from Create
    // itself and not from a later update.
    EXPECT_EQ(emitter.ParticleCount(), 0u);
    EXPECT_TRUE(emitter.IsEmitting());
    EXPECT_EQ(emitter.PlayTime(), 0.0f);
    Frames(10);
    // 10 frames are a sixth of a second, and 30 a second over that time gives 5.
    EXPECT_NEAR(static_cast<int>(emitter.ParticleCount()), 5, 1);
    // The first run was at x = 1 and this one is at x = -4, so a leftover particle would lie far
    // above -3, while new ones have one unit to drift.
    for (const auto& p : emitter.Particles()) EXPECT_LT(p.position.x, -3.0f); // all born at the new place
}

TEST_F(VfxParticlesTest, AnOwnerEndingTheEffectStopsItsEmittersAtOnce) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    // With 100 s to live the effect cannot run out during the 20 frames below, which leaves
    // SetIsDestroyed as the cause of the stop.
    Vfx& vfx = manager.Create(MakeTemplate(100.0f), {});
    engine::ParticleEmitter& emitter = EmitterOf(vfx);
    Frames(20);
    ASSERT_TRUE(emitter.IsEmitting());
    vfx.SetIsDestroyed(true);
    // Checked with no frame in between: the setter has to stop the emitters directly.
    EXPECT_FALSE(emitter.IsEmitting());
    EXPECT_GT(emitter.ParticleCount(), 0u); // what was emitted stays until the pool hides it
}

TEST_F(VfxParticlesTest, SetupRestartsTheEmittersOfAnInstanceStillInUse) {
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& vfx = manager.Create(MakeTemplate(100.0f), {});
    Frames(20);
    ASSERT_GT(EmitterOf(vfx).ParticleCount(), 0u);
    // The effect was neither ended nor handed back, so the reset is shown to belong to Setup and
    // not to the pool's release step.
    vfx.Setup();
    EXPECT_EQ(EmitterOf(vfx).ParticleCount(), 0u);
    EXPECT_EQ(EmitterOf(vfx).PlayTime(), 0.0f);
}

// --- the shipped effects ---

struct ShippedCase {
    const char* path;
    // Chooses the closing checks: a looping effect must keep emitting through its first ten
    // seconds, any other must have no particles left when it ends.
    bool loops;
};

using ShippedVfxTest = QuorvaneTest::ContentWorldTest<::testing::TestWithParam<ShippedCase>>;

TEST_P(ShippedVfxTest, PlaysParticlesAndEndsWithinItsLifetime) {
    const ShippedCase& c = GetParam();
    const engine::GameObject* root = store->LoadTemplate(c.path);
    ASSERT_NE(root, nullptr);
    const Vfx* prefab = root->GetComponent<Vfx>();
    ASSERT_NE(prefab, nullptr);
    VfxManager& manager = world->CreateObject("Vfx").AddComponent<VfxManager>();
    Vfx& vfx = manager.Create(*prefab, {0, 1, 0});
    std::vector<engine::ParticleEmitter*> emitters;
    vfx.GetGameObject().GetComponentsInChildren(emitters);
    ASSERT_FALSE(emitters.empty());

    // Summed over all the emitters, so one may be empty while another still shows something.
    const auto alive = [&] {
        std::size_t n = 0;
        for (const auto* e : emitters) n += e->ParticleCount();
        return n;
    };
    world->Frame(kDt);
    EXPECT_GT(alive(), 0u) << "shows something in its first frame";
    std::size_t peak = 0;
    bool anyEmitting = true;
    while (!vfx.IsDestroyed()) {
        world->Frame(kDt);
        peak = std::max(peak, alive());
        // Recomputed each frame: one emitter still running is enough.
        anyEmitting = false;
        for (const auto* e : emitters) anyEmitting = anyEmitting || e->IsEmitting();
        // Past ten seconds a looping effect may wind down, so the check no longer applies.
        if (c.loops && vfx.LifeTimer() < 10.0f) {
            ASSERT_TRUE(anyEmitting) << "a burn of ten seconds stays covered";
        }
    }
    EXPECT_GE(peak, 8u);
    if (c.loops) {
        // A shorter life would end the loop above before it had checked the full ten seconds.
        EXPECT_GE(vfx.LifeTime(), 10.0f);
    } else {
        // A one-shot effect has played out before the pool hides it, so nothing pops.
        EXPECT_EQ(alive(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedVfxTest,
                         ::testing::Values(ShippedCase{"templates/vfx/Hit.json", false}, ShippedCase{"templates/vfx/Death.json", false},
                                           ShippedCase{"templates/vfx/Fire.json", true}, ShippedCase{"templates/vfx/CoinBurst.json", false},
                                           ShippedCase{"templates/vfx/Explosion.json", false}, ShippedCase{"templates/vfx/Dust.json", false}),
                         [](const auto& p) {
                             // GoogleTest allows no slashes or dots in test names, so
                             // "templates/vfx/Hit.json" is cut to "Hit.json" and then to "Hit".
                             std::string name = p.param.path;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

} // namespace

// --- the picture ---

// The shipped effects in a small scene, drawn offscreen. Set QUORVANE_PICTURE_DIR to keep the
// picture (effects.png) for a look.
using ShippedVfxPictureTest = QuorvaneTest::ContentWorldTest<>;

TEST_F(ShippedVfxPictureTest, EffectsShowTheirColoursOverTheGround) {
    const QuorvaneTest::LitOffscreen view = QuorvaneTest::StartLitOffscreen(*world, 360, 640, {0, 5.5f, -7.5f}, engine::Quat::Euler(30, 0, 0),
                                                                            engine::Quat::Euler(50, -30, 0));
    if (!view.unavailable.empty()) GTEST_SKIP() << view.unavailable;
    engine::RenderSystem& system = view.render;
    engine::Camera& camera = *view.camera;
    camera.isMain = true;
    camera.clearColor = {0.19f, 0.30f, 0.47f, 1.0f};
    QuorvaneTest::DrawnGround(*world, 20.0f, {0.35f, 0.55f, 0.3f});

    VfxManager& manager = world->CreateObject("Vfx").AddComponent<VfxManager>();
    const auto play = [&](const char* path, const engine::Vec3& at) -> Vfx& {
        return manager.Create(*store->LoadTemplate(path)->GetComponent<Vfx>(), at);
    };
    const engine::Vec3 fireAt{-1.6f, 0, 2.5f};
    const engine::Vec3 coinAt{1.6f, 0.8f, 0.0f};
    play("templates/vfx/Fire.json", fireAt);
    // One second lets the fire build up. The later starts are staggered, so at the final frame the
    // explosion, death and dust are 18 frames old (0.3 s) and the hit and coin burst only 4.
    for (int i = 0; i < 60; ++i) world->Frame(kDt);
    play("templates/vfx/Explosion.json", {1.6f, 0.0f, 2.5f});
    play("templates/vfx/Death.json", {-1.6f, 0.3f, -0.2f});
    play("templates/vfx/Dust.json", {0.0f, 0.0f, -1.2f});
    for (int i = 0; i < 6; ++i) world->Frame(kDt);
    // A sword swing's swoosh sweeping round in front.
    engine::GameObject& blade = world->CreateObject("Blade");
    engine::TrailRenderer& trail = blade.AddComponent<engine::TrailRenderer>();
    // The sweep takes 12 frames, or 0.2 s, which is less than this.
    trail.time = 0.25f;
    trail.width = 0.35f;
    trail.minVertexDistance = 0.0f;
    trail.color = {1, 1, 1, 0.9f};
    const auto swing = [&](int i) {
        // The angle runs from -1.2 to 0.56 radians over the 12 steps, taking x from about -1.3 to
        // 0.74.
        const float a = -1.2f + 0.16f * static_cast<float>(i);
        blade.GetTransform().SetLocalPosition({std::sin(a) * 1.4f, 1.0f, -3.0f + std::cos(a) * 0.8f});
    };
    for (int i = 0; i < 8; ++i) {
        swing(i);
        world->Frame(kDt);
    }
    play("templates/vfx/Hit.json", {0.0f, 1.2f, 1.0f});
    play("templates/vfx/CoinBurst.json", coinAt);
    // Carries on from step 8, so the arc is unbroken although two effects start in the middle of
    // it.
    for (int i = 8; i < 12; ++i) {
        swing(i);
        world->Frame(kDt);
    }

    const engine::FrameImage image = system.ReadFrame();
    // Written before the colour checks, so a failing run still leaves its picture.
    if (const char* dir = std::getenv("QUORVANE_PICTURE_DIR")) engine::WritePng(image, std::filesystem::path(dir) / "effects.png");
    const auto pixel = [&](const engine::Vec3& at) {
        const engine::Vec3 s = camera.WorldToScreenPoint(at);
        // Screen y counts up from the bottom and image rows count down from the top, so screen y 0
        // is row 639 of 640.
        const std::uint8_t* p = image.Pixel(static_cast<int>(s.x), image.height - 1 - static_cast<int>(s.y));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto fire = pixel(fireAt + engine::Vec3{0, 0.5f, 0});
    EXPECT_GT(fire[0], 200) << "flames are bright";
    // White would pass the brightness check above but fails here, where red must lead blue by more
    // than 100.
    EXPECT_GT(fire[0], fire[2] + 100) << "and warm";
    const auto coin = pixel(coinAt);
    EXPECT_GT(coin[0], 200) << "the coin flash is golden";
    // Pure red fails on green here and white fails on the blue margin below, which leaves yellow
    // tones.
    EXPECT_GT(coin[1], 150);
    EXPECT_GT(coin[0], coin[2] + 60);
}

// 200 hit effects alive at once, as in a crowded battle: one pass of the frame loop (the pool, the
// effects' timers, the particle simulation) plus building the frame's draw list, headless. New
// hits are started every frame at a steady rate, so about 200 are alive at every age of their life.
// Arg 0 is the hit as it was, one blended sphere that stays still; Arg 1 the shipped particle hit.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <memory>

#include "App/Game.h"
#include "View/Pool/Vfx.h"
#include "View/Pool/VfxManager.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace {

using Quorvane::View::Pool::Vfx;
using Quorvane::View::Pool::VfxManager;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kAlive = 200;

// The hit before it had particles: a sphere of one transparent unlit material.
std::unique_ptr<engine::GameObject> SphereHit() {
    auto root = std::make_unique<engine::GameObject>("Hit");
    Vfx& vfx = root->AddComponent<Vfx>();
    engine::ReadContext ctx;
    engine::TypeOf<Vfx>().ReadFields(engine::Json{{"id", "c3a1e7d2-6b4f-4e8a-8d2c-7f1b9a0e3d54"}, {"lifeTime", 0.5}}, &vfx, ctx);
    auto glow = std::make_unique<engine::GameObject>("Glow");
    glow->AddComponent<engine::MeshFilter>().mesh = engine::Mesh::Sphere(0.35f, 12, 8);
    auto material = std::make_shared<engine::Material>(engine::Rgba{1.0f, 0.95f, 0.66f, 1.0f});
    material->lit = false;
    material->transparent = true;
    glow->AddComponent<engine::MeshRenderer>().SetSharedMaterial(material);
    root->AdoptChild(std::move(glow));
    return root;
}

void BM_TwoHundredHitEffects(benchmark::State& state) {
    Quorvane::App::RegisterGameTypes();
    engine::ContentStore store{quorvane_bench::ContentDir(), Quorvane::App::GameLayerNames()};
    const std::unique_ptr<engine::GameObject> sphere = SphereHit();
    const Vfx& prefab = state.range(0) == 0
                            ? *sphere->GetComponent<Vfx>()
                            : quorvane_bench::Need(quorvane_bench::Need(store.LoadTemplate("templates/vfx/Hit.json"), "templates/vfx/Hit.json").GetComponent<Vfx>(),
                                                     "the hit effect template has no Vfx");
    const int perFrame = static_cast<int>(static_cast<float>(kAlive) * kDt / prefab.LifeTime() + 0.5f);

    engine::World world;
    world.Rng().Seed(1);
    engine::GameObject& cam = world.CreateObject("Camera");
    cam.GetTransform().SetLocalPosition({0, 8, -10});
    cam.GetTransform().SetLocalRotation(engine::Quat::Euler(35, 0, 0));
    cam.AddComponent<engine::Camera>().isMain = true;
    VfxManager& manager = world.CreateObject("Vfx").AddComponent<VfxManager>();
    auto& system = world.System<engine::RenderSystem>();

    int n = 0;
    const auto frame = [&] {
        for (int i = 0; i < perFrame; ++i, ++n) {
            manager.Create(prefab, {static_cast<float>(n % 17) * 0.6f - 5.0f, 1.0f, static_cast<float>(n % 23) * 0.5f - 5.0f});
        }
        world.Frame(kDt);
        return system.BuildDrawList();
    };
    for (int i = 0; i < 60; ++i) frame(); // past one lifetime: the pool is full and steady
    std::size_t vertices = 0;
    for (auto _ : state) {
        const engine::DrawList list = frame();
        vertices = 0;
        for (const auto& item : list.cameras.front().transparent) vertices += item.triangles.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["alive"] = static_cast<double>(manager.GetPool().Active().size());
    state.counters["vertices"] = static_cast<double>(vertices);
}
QUORVANE_BENCHMARK(BM_TwoHundredHitEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(quorvane_bench::Repeats(5))->ReportAggregatesOnly(true);

} // namespace

// One offscreen frame of a hub-sized scene: about a hundred lit, outlined boxes on a ground plane,
// drawn at the portrait render size with the software GL the test machines have.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace {

void BuildScene(engine::World& world) {
    using namespace engine;
    GameObject& camera = world.CreateObject("Camera");
    camera.GetTransform().SetLocalPosition({0, 14, -14});
    camera.GetTransform().SetLocalRotation(Quat::Euler(45, 0, 0));
    camera.AddComponent<Camera>().isMain = true;
    GameObject& sun = world.CreateObject("Sun");
    sun.GetTransform().SetLocalRotation(Quat::Euler(50, -30, 0));
    sun.AddComponent<DirectionalLight>();

    GameObject& ground = world.CreateObject("Ground");
    ground.AddComponent<MeshFilter>().mesh = Mesh::Plane({30, 40});
    ground.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>(Rgba{0.4f, 0.7f, 0.3f}));

    const auto box = Mesh::Box();
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = 0.05f;
    for (int i = 0; i < 100; ++i) {
        GameObject& go = world.CreateObject("Box");
        go.GetTransform().SetLocalPosition({static_cast<float>(i % 10) * 2.0f - 9.0f, 0.5f, static_cast<float>(i / 10) * 2.0f - 6.0f});
        go.GetTransform().SetLocalRotation(Quat::Euler(0, static_cast<float>(i) * 17.0f, 0));
        go.AddComponent<MeshFilter>().mesh = box;
        auto color = std::make_shared<Material>(Rgba{0.9f, 0.1f * static_cast<float>(i % 10), 0.2f});
        go.AddComponent<MeshRenderer>().SetSharedMaterials({color, outline});
    }
}

void BM_OffscreenFrameOf100Boxes(benchmark::State& state) {
    engine::World world;
    auto& system = world.System<engine::RenderSystem>();
    try {
        system.StartOffscreen();
    } catch (const engine::RenderError& e) {
        state.SkipWithError(e.what());
        return;
    }
    BuildScene(world);
    world.Frame(1.0f / 60.0f); // first frame uploads the meshes
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
    }
    state.SetLabel(system.BackendName());
}
BENCHMARK(BM_OffscreenFrameOf100Boxes)->Unit(benchmark::kMillisecond);

} // namespace

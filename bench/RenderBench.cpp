// One offscreen frame of a hub-sized scene: about a hundred lit, outlined boxes on a ground plane,
// drawn at the portrait render size with the software GL the test machines have. The first
// argument is the look: 0 the plain one (one sample per pixel, no shadows: what frames cost before
// multisampling and shadows came), 1 the game's (4x multisampling, the light's shadow map), 2 and 3
// one of those each (multisampling only, shadows only), to tell their costs apart. The
// second is the render width (height 16:9 portrait): 720 the default, 540 the phone target.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace {

void BuildScene(engine::World& world, bool shadows) {
    using namespace engine;
    GameObject& camera = world.CreateObject("Camera");
    camera.GetTransform().SetLocalPosition({0, 14, -14});
    camera.GetTransform().SetLocalRotation(Quat::Euler(45, 0, 0));
    camera.AddComponent<Camera>().isMain = true;
    GameObject& sun = world.CreateObject("Sun");
    sun.GetTransform().SetLocalRotation(Quat::Euler(50, -30, 0));
    sun.AddComponent<DirectionalLight>().shadowStrength = shadows ? 0.6f : 0.0f;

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

// False, with the benchmark marked skipped, where no GL context can be made.
bool StartOffscreen(engine::World& world, benchmark::State& state) {
    try {
        world.System<engine::RenderSystem>().StartOffscreen();
        return true;
    } catch (const engine::RenderError& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

void BM_OffscreenFrameOf100Boxes(benchmark::State& state) {
    engine::World world;
    const bool multisampled = state.range(0) == 1 || state.range(0) == 2;
    const bool shadows = state.range(0) == 1 || state.range(0) == 3;
    auto& system = world.System<engine::RenderSystem>();
    const int width = static_cast<int>(state.range(1));
    system.SetSize(width, width * 16 / 9);
    system.SetSamples(multisampled ? 4 : 1);
    if (!StartOffscreen(world, state)) return;
    BuildScene(world, shadows);
    world.Frame(1.0f / 60.0f); // first frame uploads the meshes
    for (auto _ : state) {
        world.Frame(1.0f / 60.0f);
    }
    state.SetLabel(system.BackendName());
}
BENCHMARK(BM_OffscreenFrameOf100Boxes)
    ->ArgNames({"look", "width"})
    ->Args({0, 720})
    ->Args({1, 720})
    ->Args({0, 540})
    ->Args({1, 540})
    ->Args({2, 540})
    ->Args({3, 540})
    ->Unit(benchmark::kMillisecond);

} // namespace

// --- the interface overlay ---
// 200 health bars over an otherwise empty picture: a panel, its fill and a label of glyphs each, in
// three batches per bar as a naive canvas would hand them. Arg 0 draws the frame without them (the
// figure to subtract), 1 with labels laid out once, 2 with every label laid out again each frame.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/detail/Text.h"

namespace {

struct HealthBars final : engine::IOverlaySource {
    std::shared_ptr<engine::ui_detail::Font> font;
    std::vector<engine::ui_detail::TextLayout> labels;
    bool relayout = false;
    int frame = 0;

    engine::Vec2 Corner(int i) const { return {10.0f + static_cast<float>(i % 5) * 140.0f, 20.0f + static_cast<float>(i / 5) * 31.0f}; }

    void Layout(int i) {
        engine::ui_detail::TextSettings s;
        s.size = 16;
        s.rect = {120, 20};
        s.horizontal = engine::ui_detail::HorizontalAlign::Center;
        s.vertical = engine::ui_detail::VerticalAlign::Middle;
        const int hp = (i * 37 + frame) % 200;
        labels[static_cast<std::size_t>(i)] = font->Layout(std::to_string(hp) + "<#ffffff80>/200", s);
    }

    static void Quad(std::vector<engine::OverlayVertex>& out, engine::Vec2 a, engine::Vec2 b, engine::Vec2 uvA,
                     engine::Vec2 uvB, const engine::Rgba& color) {
        const engine::OverlayVertex v0{a, uvA, color}, v1{{b.x, a.y}, {uvB.x, uvA.y}, color};
        const engine::OverlayVertex v2{b, uvB, color}, v3{{a.x, b.y}, {uvA.x, uvB.y}, color};
        out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
    }

    void AppendOverlay(const engine::Camera&, std::vector<engine::OverlayBatch>& out) const override {
        for (int i = 0; i < 200; ++i) {
            const engine::Vec2 c = Corner(i);
            engine::OverlayBatch panel;
            Quad(panel.triangles, c, {c.x + 120, c.y + 20}, {}, {}, {0.1f, 0.1f, 0.1f, 0.8f});
            out.push_back(std::move(panel));
            engine::OverlayBatch fill;
            const float hp = static_cast<float>((i * 37 + frame) % 200) / 200.0f;
            Quad(fill.triangles, {c.x + 2, c.y + 2}, {c.x + 2 + 116 * hp, c.y + 18}, {}, {}, {0.2f, 0.9f, 0.3f, 1});
            out.push_back(std::move(fill));
            engine::OverlayBatch text;
            text.image.pixels = font->Atlas();
            text.image.version = font->AtlasVersion();
            for (const auto& q : labels[static_cast<std::size_t>(i)].quads) {
                Quad(text.triangles, c + q.min, c + q.max, q.uvMin, q.uvMax, q.color);
            }
            out.push_back(std::move(text));
        }
    }
};

void BM_OffscreenFrameOf200HealthBars(benchmark::State& state) {
    engine::World world;
    if (!StartOffscreen(world, state)) return;
    auto& system = world.System<engine::RenderSystem>();
    world.CreateObject("Camera").AddComponent<engine::Camera>().isMain = true;
    HealthBars bars;
    bars.font = engine::ui_detail::Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    bars.labels.resize(200);
    for (int i = 0; i < 200; ++i) bars.Layout(i);
    bars.relayout = state.range(0) == 2;
    if (state.range(0) > 0) system.AddOverlaySource(bars);
    world.Frame(1.0f / 60.0f); // first frame uploads the atlas
    for (auto _ : state) {
        if (bars.relayout) {
            ++bars.frame;
            for (int i = 0; i < 200; ++i) bars.Layout(i);
        }
        world.Frame(1.0f / 60.0f);
    }
    system.RemoveOverlaySource(bars);
    state.SetLabel(system.BackendName());
}
BENCHMARK(BM_OffscreenFrameOf200HealthBars)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

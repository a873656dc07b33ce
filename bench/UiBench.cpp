// The battle screen's load on the interface: 200 health bars (a background image and a filled bar
// each) that follow points moving every frame, laid out and turned into overlay batches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine;

struct Bar {
    RectTransform* rect;
    Image* fill;
};

AssetRef<Sprite> MakeSprite(const char* path) {
    AssetRef<Sprite> s;
    s.asset = std::make_shared<Sprite>(Sprite{path, 32, 8});
    s.path = path;
    return s;
}

std::vector<Bar> BuildBars(World& world, int count) {
    world.System<UiSystem>().SetScreenSize(720, 1280);
    GameObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.SetLayer(5);
    canvasObject.AddComponent<RectTransform>();
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.referenceResolution = {1080, 1920};
    GameObject& screen = world.CreateObject("BattleScreen", &canvasObject.GetTransform());
    auto& screenRect = screen.AddComponent<RectTransform>();
    screenRect.SetAnchorMin({0, 0});
    screenRect.SetAnchorMax({1, 1});
    screenRect.SetSizeDelta({0, 0});

    const auto back = MakeSprite("sprites/bar_back.png");
    const auto front = MakeSprite("sprites/bar_fill.png");
    std::vector<Bar> bars;
    for (int i = 0; i < count; ++i) {
        GameObject& bar = world.CreateObject("HealthBar", &screen.GetTransform());
        auto& rect = bar.AddComponent<RectTransform>();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetSizeDelta({100, 14});
        bar.AddComponent<Image>().sprite = back;
        GameObject& fillObject = world.CreateObject("Fill", &bar.GetTransform());
        auto& fillRect = fillObject.AddComponent<RectTransform>();
        fillRect.SetAnchorMin({0, 0});
        fillRect.SetAnchorMax({1, 1});
        fillRect.SetSizeDelta({-4, -4});
        Image& fill = fillObject.AddComponent<Image>();
        fill.sprite = front;
        fill.type = Image::Type::Filled;
        fill.raycastTarget = false;
        bars.push_back({&rect, &fill});
    }
    return bars;
}

void BM_LayoutAndOverlayOf200HealthBars(benchmark::State& state) {
    World world;
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    auto bars = BuildBars(world, 200);
    UiSystem& ui = world.System<UiSystem>();
    float t = 0.0f;
    std::size_t batches = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const float phase = t + static_cast<float>(i) * 0.1f;
            bars[i].rect->SetAnchoredPosition({540.0f + 400.0f * std::cos(phase), 960.0f + 700.0f * std::sin(phase)});
            bars[i].fill->fillAmount = 0.5f + 0.5f * std::sin(phase * 3.0f);
        }
        ui.UpdateLayout();
        auto overlay = ui.BuildOverlay(camera);
        batches = overlay.size();
        benchmark::DoNotOptimize(overlay.data());
    }
    state.counters["batches"] = static_cast<double>(batches);
}
BENCHMARK(BM_LayoutAndOverlayOf200HealthBars)->Unit(benchmark::kMicrosecond);

} // namespace

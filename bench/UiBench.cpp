// The battle screen's load on the interface: 200 health bars (a background image, a filled bar and
// a value label each) that follow points moving every frame, laid out and turned into overlay
// batches, and the same canvas drawn offscreen.
//
// The render phase asks the interface for its overlay once per camera. The gameplay scene has a 3D
// camera that does not draw the interface layer and an interface camera that does;
// BM_RenderPhaseOverlay_EveryCamera is what each ask cost before (a layout pass and a build for
// every camera, which BuildOverlay still does on every call), BM_RenderPhaseOverlay_DrawingCameras
// what the render phase's ask costs now (cameras that draw no canvas are passed over).
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine;

constexpr int kBars = 200;
constexpr int kUiLayer = 5;

struct Bar {
    RectTransform* rect;
    Image* fill;
    Text* label;
};

// The shipped sprite, pixels and all, as a loaded canvas would hold it.
AssetRef<Sprite> MakeSprite(ContentStore& content, const char* path) {
    AssetRef<Sprite> s;
    s.asset = content.LoadAsset<Sprite>(path);
    s.path = path;
    return s;
}

std::vector<Bar> BuildBars(World& world, int count) {
    world.System<UiSystem>().SetScreenSize(720, 1280);
    GameObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.SetLayer(kUiLayer);
    canvasObject.AddComponent<RectTransform>();
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.referenceResolution = {1080, 1920};
    GameObject& screen = world.CreateObject("BattleScreen", &canvasObject.GetTransform());
    screen.SetLayer(kUiLayer);
    auto& screenRect = screen.AddComponent<RectTransform>();
    screenRect.SetAnchorMin({0, 0});
    screenRect.SetAnchorMax({1, 1});
    screenRect.SetSizeDelta({0, 0});

    ContentStore content{quorvane_bench::ContentDir()};
    const auto back = MakeSprite(content, "sprites/ui/bar_bg.png");
    const auto front = MakeSprite(content, "sprites/ui/bar_fill.png");
    std::vector<Bar> bars;
    for (int i = 0; i < count; ++i) {
        GameObject& bar = world.CreateObject("HealthBar", &screen.GetTransform());
        bar.SetLayer(kUiLayer);
        auto& rect = bar.AddComponent<RectTransform>();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetSizeDelta({100, 32});
        Image& backImage = bar.AddComponent<Image>();
        backImage.sprite = back;
        backImage.type = Image::Type::Sliced;
        backImage.border = {.left = 16, .right = 16};
        backImage.raycastTarget = false;

        GameObject& fillObject = world.CreateObject("Fill", &bar.GetTransform());
        fillObject.SetLayer(kUiLayer);
        auto& fillRect = fillObject.AddComponent<RectTransform>();
        fillRect.SetAnchorMin({0, 0});
        fillRect.SetAnchorMax({1, 1});
        fillRect.SetSizeDelta({-4, -4});
        Image& fill = fillObject.AddComponent<Image>();
        fill.sprite = front;
        fill.type = Image::Type::Filled;
        fill.raycastTarget = false;

        GameObject& labelObject = world.CreateObject("Value", &bar.GetTransform());
        labelObject.SetLayer(kUiLayer);
        auto& labelRect = labelObject.AddComponent<RectTransform>();
        labelRect.SetAnchorMin({0, 0});
        labelRect.SetAnchorMax({1, 1});
        labelRect.SetSizeDelta({0, 0});
        Text& label = labelObject.AddComponent<Text>();
        label.text = std::to_string(100 - i % 100);
        label.fontSize = 22;
        label.horizontalAlign = Text::HorizontalAlign::Center;
        label.verticalAlign = Text::VerticalAlign::Middle;
        label.raycastTarget = false;
        bars.push_back({&rect, &fill, &label});
    }
    return bars;
}

// One frame of game work on the bars: every bar follows its moving point, its fill changes and,
// every tenth frame, its label shows a new value (a hit).
void MoveBars(std::vector<Bar>& bars, int frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const float phase = t + static_cast<float>(i) * 0.1f;
        bars[i].rect->SetAnchoredPosition({540.0f + 400.0f * std::cos(phase), 960.0f + 700.0f * std::sin(phase)});
        bars[i].fill->fillAmount = 0.5f + 0.5f * std::sin(phase * 3.0f);
        if (frame % 10 == static_cast<int>(i % 10)) bars[i].label->SetText(std::to_string((frame + static_cast<int>(i)) % 100));
    }
}

struct Scene {
    World world;
    Camera* gameCamera = nullptr; // draws everything but the interface layer
    Camera* uiCamera = nullptr;
    std::vector<Bar> bars;

    Scene() {
        gameCamera = &world.CreateObject("MainCamera").AddComponent<Camera>();
        gameCamera->cullingMask = ~(1u << kUiLayer);
        uiCamera = &world.CreateObject("UiCamera").AddComponent<Camera>();
        uiCamera->cullingMask = 1u << kUiLayer;
        uiCamera->clearFlags = CameraClear::Nothing;
        uiCamera->depth = 1;
        bars = BuildBars(world, kBars);
    }
};

// A frame's interface work as the frame loop does it: the layout pass of input sampling, then the
// render phase's layout and draw list for the interface camera.
void BM_HealthBars_LayoutAndDrawList(benchmark::State& state) {
    Scene scene;
    UiSystem& ui = scene.world.System<UiSystem>();
    int frame = 0;
    std::size_t batches = 0;
    for (auto _ : state) {
        MoveBars(scene.bars, ++frame);
        ui.UpdateLayout();
        auto overlay = ui.BuildOverlay(*scene.uiCamera);
        batches = overlay.size();
        benchmark::DoNotOptimize(overlay.data());
    }
    state.counters["batches"] = static_cast<double>(batches);
}
QUORVANE_BENCHMARK(BM_HealthBars_LayoutAndDrawList)->Unit(benchmark::kMicrosecond);

// The layout pass alone, on bars that moved.
void BM_HealthBars_LayoutPass(benchmark::State& state) {
    Scene scene;
    UiSystem& ui = scene.world.System<UiSystem>();
    int frame = 0;
    for (auto _ : state) {
        MoveBars(scene.bars, ++frame);
        ui.UpdateLayout();
    }
}
QUORVANE_BENCHMARK(BM_HealthBars_LayoutPass)->Unit(benchmark::kMicrosecond);

// The render phase's overlay for both cameras, before: a layout pass and a build for each camera.
void BM_RenderPhaseOverlay_EveryCamera(benchmark::State& state) {
    Scene scene;
    UiSystem& ui = scene.world.System<UiSystem>();
    int frame = 0;
    for (auto _ : state) {
        MoveBars(scene.bars, ++frame);
        for (const Camera* camera : {scene.gameCamera, scene.uiCamera}) {
            auto overlay = ui.BuildOverlay(*camera);
            benchmark::DoNotOptimize(overlay.data());
        }
    }
}
QUORVANE_BENCHMARK(BM_RenderPhaseOverlay_EveryCamera)->Unit(benchmark::kMicrosecond);

// The same, as the render phase asks now.
void BM_RenderPhaseOverlay_DrawingCameras(benchmark::State& state) {
    Scene scene;
    const IOverlaySource& source = scene.world.System<UiSystem>();
    int frame = 0;
    for (auto _ : state) {
        MoveBars(scene.bars, ++frame);
        for (const Camera* camera : {scene.gameCamera, scene.uiCamera}) {
            std::vector<OverlayBatch> overlay;
            source.AppendOverlay(*camera, overlay);
            benchmark::DoNotOptimize(overlay.data());
        }
    }
}
QUORVANE_BENCHMARK(BM_RenderPhaseOverlay_DrawingCameras)->Unit(benchmark::kMicrosecond);

// Each label finds its canvas every time it is drawn (for the scale its glyphs are made at). Before:
// a search of every component of the label and of each parent; now RectTransform::GetCanvas reads
// the interface parts each element keeps.
Canvas* CanvasBySearch(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (auto* c = o->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

void BM_LabelCanvas_ComponentSearch(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (const Bar& bar : scene.bars) benchmark::DoNotOptimize(CanvasBySearch(bar.label->GetGameObject()));
    }
}
QUORVANE_BENCHMARK(BM_LabelCanvas_ComponentSearch)->Unit(benchmark::kMicrosecond);

void BM_LabelCanvas_GetCanvas(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (const Bar& bar : scene.bars) benchmark::DoNotOptimize(bar.label->GetRectTransform()->GetCanvas());
    }
}
QUORVANE_BENCHMARK(BM_LabelCanvas_GetCanvas)->Unit(benchmark::kMicrosecond);

// Finding an element's rectangle, which the layout and drawing do for every element and parent.
// Before: the type of every component compared, the object's Transform first; now the Transform
// is passed over by its address.
RectTransform* RectBySearch(const GameObject& object) {
    for (const auto& c : object.Components()) {
        if (typeid(*c) == typeid(RectTransform)) return static_cast<RectTransform*>(c.get());
    }
    return nullptr;
}

void BM_ElementRect_TypeOfEveryComponent(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (const Bar& bar : scene.bars) {
            benchmark::DoNotOptimize(RectBySearch(bar.label->GetGameObject()));
            benchmark::DoNotOptimize(RectBySearch(bar.fill->GetGameObject()));
        }
    }
}
QUORVANE_BENCHMARK(BM_ElementRect_TypeOfEveryComponent)->Unit(benchmark::kMicrosecond);

void BM_ElementRect_Of(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        for (const Bar& bar : scene.bars) {
            benchmark::DoNotOptimize(RectTransform::Of(bar.label->GetGameObject()));
            benchmark::DoNotOptimize(RectTransform::Of(bar.fill->GetGameObject()));
        }
    }
}
QUORVANE_BENCHMARK(BM_ElementRect_Of)->Unit(benchmark::kMicrosecond);

// Whole frames drawn offscreen by the GL back end (Mesa's software renderer here): the bars over a
// cleared picture, with the shipped sprites' pixels.
void BM_HealthBars_OffscreenFrame(benchmark::State& state) {
    Scene scene;
    RenderSystem& render = scene.world.System<RenderSystem>();
    render.SetSize(720, 1280);
    try {
        render.StartOffscreen();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        MoveBars(scene.bars, ++frame);
        scene.world.Frame(1.0f / 60.0f);
    }
}
QUORVANE_BENCHMARK(BM_HealthBars_OffscreenFrame)->Unit(benchmark::kMillisecond);

} // namespace

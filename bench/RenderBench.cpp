// One offscreen frame of a hub-sized scene: about a hundred lit, outlined boxes on a ground plane,
// drawn at the portrait render size with the software GL the test machines have. The first
// argument is the look: 0 the plain one (one sample per pixel, no shadows: what frames cost before
// multisampling and shadows came), 1 the game's (4x multisampling, the light's shadow map), 2 and 3
// one of those each (multisampling only, shadows only), to tell their costs apart. The
// second is the render width (height 16:9 portrait): 720 the default, 540 the phone target.
#include <benchmark/benchmark.h>

#include "Bench.h"

#include <optional>

#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace {

// The main camera and the sun of a crowd's scene; the sun keeps its own shadow strength unless told.
engine::Camera& AddCameraAndSun(engine::World& world, const engine::Vec3& eye, float pitch, const engine::Vec3& sunAngles,
                                std::optional<float> shadowStrength = std::nullopt) {
    using namespace engine;
    GameObject& cameraObject = world.CreateObject("MainCamera");
    cameraObject.GetTransform().SetPosition(eye);
    cameraObject.GetTransform().SetRotation(Quat::Euler(pitch, 0, 0));
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.isMain = true;
    GameObject& sun = world.CreateObject("Sun");
    sun.GetTransform().SetRotation(Quat::Euler(sunAngles.x, sunAngles.y, sunAngles.z));
    auto& light = sun.AddComponent<DirectionalLight>();
    if (shadowStrength) light.shadowStrength = *shadowStrength;
    return camera;
}

// Where member i of a crowd of ten rows of ten stands, `step` apart in x and z, `origin` the first.
engine::Vec3 InGrid(int i, const engine::Vec3& origin, float stepX, float stepZ) {
    return origin + engine::Vec3{static_cast<float>(i % 10) * stepX, 0, static_cast<float>(i / 10) * stepZ};
}

void BuildScene(engine::World& world, bool shadows) {
    using namespace engine;
    AddCameraAndSun(world, {0, 14, -14}, 45, {50, -30, 0}, shadows ? 0.6f : 0.0f);

    GameObject& ground = world.CreateObject("Ground");
    ground.AddComponent<MeshFilter>().mesh = Mesh::Plane({30, 40});
    ground.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>(Rgba{0.4f, 0.7f, 0.3f}));

    const auto box = Mesh::Box();
    auto outline = std::make_shared<Material>();
    outline->outlineWidth = 0.05f;
    for (int i = 0; i < 100; ++i) {
        GameObject& go = world.CreateObject("Box");
        go.GetTransform().SetLocalPosition(InGrid(i, {-9.0f, 0.5f, -6.0f}, 2.0f, 2.0f));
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
QUORVANE_BENCHMARK(BM_OffscreenFrameOf100Boxes)
    ->ArgNames({"look", "width"})
    ->Args({0, 720})
    ->Args({1, 720})
    ->Args({0, 540})
    ->Args({1, 540})
    ->Args({2, 540})
    ->Args({3, 540})
    ->Unit(benchmark::kMillisecond);

} // namespace

// --- a battle's frame ---
// 100 of the game's figures (the enemy kinds mixed, each with its weapon, at the scale its character
// template gives it) standing in the first chapter under the game's camera and sun, half of them
// running in place and some swinging, with outlines, shadows, 4x multisampling and a few looping
// effects, at the phone render size 540x960. The whole frame pass is timed (animation, physics
// steps of the ragdoll limbs, the draw list and the GL back end) in wall time, and the CPU time of
// all threads per frame is counted beside it. The argument turns the back end's batching off (0:
// item by item, as frames were drawn before) or on (1); the second whether small round parts draw
// coarser into the shadow map, the third whether round parts a few pixels across draw coarser in
// the picture. Beside it, the hub as the game itself draws it at the same size, and with the player
// behind a tree that fades. Set QUORVANE_BENCH_PNG_DIR to keep a picture of each.

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "App/CommandLine.h"
#include "App/Game.h"
#include "View/Battle/ChapterView.h"
#include "View/Cameras/SightLine.h"
#include "View/Characters/CharacterSkin.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Pool/Vfx.h"
#include "View/Weapons/Weapon.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"

namespace {

constexpr int kPhoneWidth = 540;
constexpr int kPhoneHeight = 960;

struct FigureKind {
    const char* figure; // templates/figures
    const char* weapon; // templates/weapons
    float scale;        // as the character template scales it
};

// Of every ten figures: four melee, three archers, two big ones and a boss.
constexpr FigureKind kKinds[10] = {
    {"EnemyMelee", "Sword", 1.0f}, {"EnemyRange", "Bow", 1.0f}, {"EnemyMelee", "Sword", 1.0f}, {"EnemyBig", "Axe", 1.5f},
    {"EnemyBoss1", "Staff", 2.2f}, {"EnemyMelee", "Sword", 1.0f}, {"EnemyBig", "Axe", 1.5f}, {"EnemyRange", "Bow", 1.0f},
    {"EnemyMelee", "Sword", 1.0f}, {"EnemyRange", "Bow", 1.0f}};

struct Battle {
    engine::ContentStore content{quorvane_bench::ContentDir(), Quorvane::App::GameLayerNames()};
    engine::World world;
    std::vector<Quorvane::View::Characters::CharacterSkin*> skins;
    std::vector<Quorvane::View::Pool::Vfx*> effects;
    int frame = 0;

    Battle() {
        Quorvane::App::RegisterGameTypes();
        engine::Layers::SetNames(Quorvane::App::GameLayerNames());
        Quorvane::App::ConfigurePhysicsLayers(world);
    }

    // Everything but the back end, which the caller starts first.
    void Build() {
        using namespace engine;
        world.Instantiate(*content.LoadTemplate("templates/chapters/Chapter0.json"));
        // The game's battle camera and sun (content/scenes/FirstScene.json), over the middle of the crowd.
        auto& camera = AddCameraAndSun(world, {0, 21, -9.5f}, 55, {52, -35, 0});
        camera.fieldOfView = 50;
        camera.clearColor = {0.557f, 0.773f, 0.91f, 1};

        for (int i = 0; i < 100; ++i) {
            const FigureKind& kind = kKinds[i % 10];
            GameObject& holder = world.CreateObject(kind.figure);
            holder.GetTransform().SetPosition(InGrid(i, {-5.85f, 0, -3.5f}, 1.3f, 1.7f));
            holder.GetTransform().SetRotation(Quat::Euler(0, 180.0f + static_cast<float>((i * 37) % 90) - 45.0f, 0));
            holder.GetTransform().SetLocalScale({kind.scale, kind.scale, kind.scale});
            auto& character = holder.AddComponent<Quorvane::View::Characters::EnemyCharacter>();
            const std::string figure = std::string("templates/figures/") + kind.figure + ".json";
            const std::string weapon = std::string("templates/weapons/") + kind.weapon + ".json";
            character.SetSkin(quorvane_bench::Need(
                quorvane_bench::Need(content.LoadTemplate(figure), figure).GetComponent<Quorvane::View::Characters::CharacterSkin>(),
                figure + " has no character skin"));
            character.SetWeapon(quorvane_bench::Need(
                quorvane_bench::Need(content.LoadTemplate(weapon), weapon).GetComponent<Quorvane::View::Weapons::Weapon>(),
                weapon + " has no weapon"));
            skins.push_back(character.Skin());
        }
        const char* const vfx[] = {"Fire", "Fire", "Dust", "Hit"};
        for (int i = 0; i < 4; ++i) {
            const Vec3 place{static_cast<float>(i) * 3.5f - 5.0f, 0.2f, static_cast<float>(i % 2) * 6.0f + 1.0f};
            GameObject& effect = world.Instantiate(*content.LoadTemplate(std::string("templates/vfx/") + vfx[i] + ".json"), place,
                                                   Quat::Identity());
            effects.push_back(&quorvane_bench::Need(effect.GetComponent<Quorvane::View::Pool::Vfx>(), std::string(vfx[i]) + " has no Vfx"));
        }
        for (int i = 0; i < 30; ++i) Step(); // the effects fill up, the run blends settle
    }

    void Step() {
        // Every other figure runs in place; one in seven swings every second; the effects restart
        // every two seconds, as the pool hands them out again.
        for (std::size_t i = 0; i < skins.size(); ++i) {
            auto* animation = skins[i]->Animation();
            if (!animation) continue;
            if (frame == 0) animation->SetVelocity(i % 2 == 0 ? engine::Vec3{0, 0, 3.5f} : engine::Vec3{});
            if (frame % 60 == static_cast<int>(i % 60) && i % 7 == 0) animation->Attack();
        }
        if (frame % 120 == 0) {
            for (auto* effect : effects) effect->Setup();
        }
        ++frame;
        world.Frame(1.0f / 60.0f);
    }
};

void KeepPicture(const engine::RenderSystem& system, const std::string& name) {
    if (const char* dir = std::getenv("QUORVANE_BENCH_PNG_DIR")) system.Screenshot(std::filesystem::path(dir) / name);
}

// The back end's switches as the arguments give them (batched, coarseShadows, coarseSmallParts),
// and their name for the picture kept of that look.
std::string ApplyLook(engine::RenderSystem& system, const benchmark::State& state) {
    const auto on = [&](int i) { return state.range(i) != 0; };
    system.SetBatching(on(0));
    system.SetCoarseShadows(on(1));
    system.SetCoarseSmallParts(on(2));
    return std::string(on(0) ? "batched" : "item-by-item") + (on(1) ? "-coarse" : "") + (on(2) ? "" : "-fullparts");
}

// All of the back end's work per frame, the software rasteriser's threads included: on a shared
// machine wall time mostly measures the other users, this the frame's own cost.
class ProcessCpu {
public:
    ProcessCpu() : start(Now()) {}
    void Report(benchmark::State& state) const {
        if (state.iterations() > 0) state.counters["allThreadsCpuMs"] = (Now() - start) / static_cast<double>(state.iterations());
    }

private:
    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    double start;
};

// The frame benches' common settings: the looks to compare, wall time, five repetitions. Each case
// builds its whole scene, so the suite's short pass takes only the two ends of the list.
void FrameLooks(benchmark::internal::Benchmark* b) {
    b->ArgNames({"batched", "coarseShadows", "coarseSmallParts"})->Args({0, 0, 0});
    if (!quorvane_bench::ShortRun()) b->Args({1, 0, 0})->Args({1, 1, 0});
    b->Args({1, 1, 1});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(quorvane_bench::Repeats(5))->ReportAggregatesOnly(true);
}

void BM_OffscreenFrameOf100Figures(benchmark::State& state) {
    Battle battle;
    auto& system = battle.world.System<engine::RenderSystem>();
    system.SetSize(kPhoneWidth, kPhoneHeight);
    const std::string look = ApplyLook(system, state);
    if (!StartOffscreen(battle.world, state)) return;
    battle.Build();
    // Kept before the timed frames, whose number varies: the same pose in every run, to compare.
    KeepPicture(system, "figures-" + look + ".png");
    const ProcessCpu cpu;
    for (auto _ : state) battle.Step();
    cpu.Report(state);
    state.SetLabel(system.BackendName());
}
// Each switch on in turn, from all off (item by item, every part whole) to the default look.
QUORVANE_BENCHMARK(BM_OffscreenFrameOf100Figures)->Apply(FrameLooks);

// The game itself, headless and drawing offscreen at the phone size, its progress in a fresh `dir`.
Quorvane::App::Options HubOptions(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    Quorvane::App::Options options;
    options.headless = true;
    options.dataDir = dir.string();
    options.screenshotFile = (dir / "unused.png").string(); // draws offscreen
    options.screen = Quorvane::App::ScreenSize{kPhoneWidth, kPhoneHeight};
    return options;
}

// The hub as the game draws it when it starts.
void BM_OffscreenHubFrame(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("quorvane-renderbench-hub-" + std::to_string(state.range(0)));
    {
        Quorvane::App::Game game(HubOptions(dir));
        game.Start();
        auto& system = game.World().System<engine::RenderSystem>();
        const std::string look = ApplyLook(system, state);
        for (int i = 0; i < 3; ++i) game.Step();
        KeepPicture(system, "hub-" + look + ".png");
        const ProcessCpu cpu;
        for (auto _ : state) game.Step();
        cpu.Report(state);
        state.SetLabel(system.BackendName());
    }
    std::filesystem::remove_all(dir);
}
QUORVANE_BENCHMARK(BM_OffscreenHubFrame)->Apply(FrameLooks);

// The same hub with the player just beyond the tree before the first gate, where the camera's
// sight line draws the tree in part; argument 0 turns the sight line off, so the tree stands whole
// and hides him. The difference is what a piece of scenery drawn through the screen pattern costs.
void BM_OffscreenHubFrameBehindATree(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("quorvane-renderbench-tree-" + std::to_string(state.range(0)));
    {
        Quorvane::App::Game game(HubOptions(dir));
        game.Start();
        auto& system = game.World().System<engine::RenderSystem>();
        for (int i = 0; i < 3; ++i) game.Step();
        auto* chapter = game.World().FindObjectOfType<Quorvane::View::Battle::ChapterView>();
        auto* player = game.World().FindObjectOfType<Quorvane::View::Characters::PlayerCharacter>();
        auto* sight = Quorvane::View::Cameras::SightLine::Instance();
        const engine::Transform* tree = chapter ? chapter->GetTransform().Find("Walkable/Obstacles/Tree0") : nullptr;
        if (!tree || !player || !sight) {
            state.SkipWithError("no tree, player or sight line in the hub");
            return;
        }
        sight->SetEnabled(state.range(0) != 0);
        player->GetTransform().SetPosition(tree->Position() + engine::Vec3{0, 0, 1.4f});
        for (int i = 0; i < 30; ++i) game.Step(); // the fade is over
        KeepPicture(system, std::string("hub-behind-tree-") + (state.range(0) != 0 ? "faded" : "whole") + ".png");
        const ProcessCpu cpu;
        for (auto _ : state) game.Step();
        cpu.Report(state);
        state.SetLabel(system.BackendName());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OffscreenHubFrameBehindATree)
    ->ArgName("sightLine")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
QUORVANE_BENCHMARK(BM_OffscreenFrameOf200HealthBars)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

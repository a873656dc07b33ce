#include "App/Game.h"

#include <chrono>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <random>
#include <system_error>
#include <thread>

#include "AnalyticsSystems/Analytics.h"
#include "AnalyticsSystems/Implementations/FileAnalyticsSdk.h"
#include "App/BattleLog.h"
#include "App/Installer.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Autoplay/AutoplayInput.h"
#include "Autoplay/PersonWatch.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Model/RootModel.h"
#include "App/RequiredScenes.h"
#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
#include "View/Pool/PoolIdCheck.h"
#include "engine/audio/Audio.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "engine/window/Window.h"

#ifndef QUORVANE_CONTENT_DIR
#define QUORVANE_CONTENT_DIR "content"
#endif

namespace Quorvane::App {

namespace {

constexpr float kHeadlessStep = 1.0f / 60.0f;
// How long a minimised window sleeps between looks at a stop signal (Ctrl-C does not wake SDL's wait).
constexpr int kMinimisedWaitMs = 100;
constexpr const char* kRootConfig = "config/GameConfig.json";
constexpr const char* kBootScene = "Boot";

volatile std::sig_atomic_t stopSignal = 0;
void OnStopSignal(int) { stopSignal = 1; }

engine::KeyAliases AliasesOf(const Configuration::InputScheme& scheme) {
    return {{"continue", scheme.Continue()},       {"damagePlayer", scheme.DamagePlayer()},
            {"nextWeapon", scheme.NextWeapon()},   {"previousWeapon", scheme.PreviousWeapon()},
            {"burnPlayer", scheme.BurnPlayer()},   {"uiSwitch", scheme.UiSwitch()}};
}

// A seed for a run without --seed, different from run to run. random_device alone may be
// deterministic on some platforms; the clock is mixed in.
std::uint64_t FreshSeed() {
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return ((static_cast<std::uint64_t>(device()) << 32) | device()) ^ ticks;
}

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Game::Game(const Options& opts) : options(opts) {
    RegisterGameTypes();
    engine::Layers::SetNames(GameLayerNames());
    if (options.contentDir.empty()) options.contentDir = QUORVANE_CONTENT_DIR;
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
    // A recording replays only on the same clock and the same random numbers: its header names the
    // seed, picked here when none was given.
    if (!options.recordFile.empty() && !options.fixedDt) options.fixedDt = ParseCommandLine({"--fixed-dt", kRecordStepText}).fixedDt;
    if (!options.seed) options.seed = FreshSeed();
    if (options.headless && !options.fixedDt) options.fixedDt = kHeadlessStep;

    // Everything is read and checked before anything runs: the game never starts half-loaded.
    content = std::make_unique<engine::ContentStore>(options.contentDir, GameLayerNames());
    content->LoadAll();
    View::Pool::CheckPoolIds(*content);
    CheckRequiredScenes(*content, kBootScene);
    config = content->LoadAsset<Configuration::GameConfig>(kRootConfig);

    world = std::make_unique<engine::World>();
    // The world's source is the game's only one: every draw of the run, the helpers' picks and the
    // weapon ids included, follows from this seed.
    world->Rng().Seed(*options.seed);
    content->RegisterScenes(*world);
    ConfigurePhysicsLayers(*world);
    // From game time 0, before anything can play.
    if (!options.audioOutFile.empty()) world->System<engine::AudioSystem>().StartCapture();

    engine::Input& input = world->System<engine::Input>();
    StartRendering();
    if (!options.inputFile.empty()) {
        std::unique_ptr<engine::ScriptedInput> script;
        try {
            const std::string text = options.inputText ? *options.inputText : engine::ScriptedInput::ReadText(options.inputFile);
            script = std::make_unique<engine::ScriptedInput>(
                engine::ScriptedInput::Parse(text, AliasesOf(config->InputScheme()), options.inputFile));
        } catch (const engine::InputScriptError& e) {
            throw ArgumentError(std::string("--input: ") + e.what());
        }
        // A scripted tap presses where the interface draws the element of that name in that frame.
        script->SetTapResolver(world->System<engine::UiSystem>().TapResolver());
        input.AddSource(std::move(script));
    }
    if (!options.autoplay.empty()) {
        auto bot = std::make_unique<Autoplay::AutoplayInput>(*Autoplay::PolicyFromName(options.autoplay),
                                                             world->System<engine::UiSystem>().TapResolver());
        autoplay = bot.get();
        input.AddSource(std::move(bot));
    }
    // Taken once the script has been read, so that a bad one leaves no data folder behind, and
    // before anything is written: the recording, the analytics, and the store, whose opening clears
    // temporary files that may be another game's.
    if (!options.noSave) dataLock = std::make_unique<engine::DataFolderLock>(options.dataDir);
    if (!options.recordFile.empty()) {
        std::error_code same;
        if (!options.inputFile.empty() && std::filesystem::equivalent(options.inputFile, options.recordFile, same)) {
            // Opening the recording empties it: the script just played would be lost.
            throw ArgumentError("--record: '" + options.recordFile + "' is the --input script; record to another file");
        }
        try {
            recorder = std::make_unique<engine::ScriptRecorder>(options.recordFile, AliasesOf(config->InputScheme()),
                                                                RecordingHeader(options));
        } catch (const engine::InputScriptError& e) {
            throw ArgumentError(std::string("--record: ") + e.what());
        }
        recorder->Attach(input);
    }

    if (!options.analyticsFile.empty()) {
        try {
            AnalyticsSystems::Analytics::SetSdk(std::make_shared<AnalyticsSystems::Implementations::FileAnalyticsSdk>(options.analyticsFile));
        } catch (const std::system_error& e) {
            throw ArgumentError(std::string("--analytics: ") + e.what());
        }
    }

    if (!options.battleLogFile.empty()) {
        try {
            battleLog = std::make_unique<BattleLog>(options.battleLogFile);
        } catch (const std::system_error& e) {
            throw ArgumentError(std::string("--battle-log: ") + e.what());
        }
    }

    if (options.noSave) {
        // Nothing in the folder is touched, not even another game's temporary files.
        prefs = std::make_shared<engine::MemoryPreferenceStore>(engine::FilePreferenceStore::ReadAll(options.dataDir));
        engine::Log::Info("--no-save: progress made in this run is not saved");
    } else {
        prefs = std::make_shared<engine::FilePreferenceStore>(options.dataDir);
    }
    Model::Prefs::SetStore(prefs);

    Installer(config).InstallBindings();
}

std::vector<std::string> RecordingHeader(const Options& options) {
    const float recordStep = *ParseCommandLine({"--fixed-dt", kRecordStepText}).fixedDt;
    const float stepValue = options.fixedDt.value_or(recordStep);
    char step[32];
    std::snprintf(step, sizeof step, "%.9g", static_cast<double>(stepValue));
    std::string replay = std::string("replay: quorvane --headless --fixed-dt ") + (stepValue == recordStep ? kRecordStepText : step) +
                         " --seed " + std::to_string(options.seed.value_or(0)) + " --input FILE";
    if (!options.contentDir.empty() && options.contentDir != QUORVANE_CONTENT_DIR) replay += " --content " + options.contentDir;
    return {"input recorded by quorvane", replay};
}

void Game::StartRendering() {
    engine::RenderSystem& render = world->System<engine::RenderSystem>();
    engine::Input& input = world->System<engine::Input>();
    if (!options.headless) {
        engine::WindowOptions windowOptions;
        windowOptions.southButtonKey = config->InputScheme().Continue();
        try {
            window = engine::Window::Open(windowOptions);
        } catch (const engine::WindowError& e) {
            engine::Log::Info(std::string("no window (") + e.what() + "); running headless");
        }
    }
    if (window) {
        // The window shows its own portrait picture, letterboxed at any window shape; pointer
        // positions come in that picture's pixels, so it is the screen.
        if (options.screen || options.safeArea) {
            engine::Log::Info("--screen and --safe-area shape headless and offscreen runs; the window keeps its " +
                              std::to_string(window->PictureWidth()) + "x" + std::to_string(window->PictureHeight()) + " picture");
        }
        render.SetSize(window->PictureWidth(), window->PictureHeight());
        input.SetScreen(engine::Screen::Full(window->PictureWidth(), window->PictureHeight()));
        render.StartInWindow(*window);
        // Sound goes to the card only where a person plays; without one the game plays silent.
        world->System<engine::AudioSystem>().OpenDevice();
        return;
    }
    const engine::Screen screen = ScreenOf(options);
    render.SetSize(screen.width, screen.height);
    input.SetScreen(screen);
    if (!options.screenshotFile.empty()) render.StartOffscreen();
}

void Game::FinishRecording() {
    if (!recorder) return;
    recorder->Close();
    recorder.reset();
}

void Game::WriteScreenshot() {
    if (options.screenshotFile.empty()) return;
    // The last frame's picture was drawn before its removals and scene load: the one written is
    // drawn now, from the world as the run leaves it.
    engine::RenderSystem& render = world->System<engine::RenderSystem>();
    render.DrawNow();
    render.Screenshot(options.screenshotFile);
}

void Game::WriteAudioOut() {
    if (options.audioOutFile.empty()) return;
    world->System<engine::AudioSystem>().WriteCapture(options.audioOutFile);
}

Game::~Game() {
    // Objects first (their destroy calls may still save), then the shared objects, then the disk.
    if (world) world->Clear();
    world.reset();
    window.reset();
    engine::Container::Global().Clear();
    AnalyticsSystems::Analytics::Teardown();
    AnalyticsSystems::Analytics::SetSdk(nullptr);
    if (prefs) {
        try {
            prefs->Sync();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("could not sync the saved progress: ") + e.what());
        }
    }
    Model::Prefs::SetStore(nullptr);
    prefs.reset();
    dataLock.reset();
}

void Game::Start() { world->LoadScene(kBootScene); }

float Game::NextFrameTime() {
    if (options.fixedDt) return *options.fixedDt;
    const double now = Now();
    const double dt = lastClock < 0.0 ? kHeadlessStep : now - lastClock;
    lastClock = now;
    return static_cast<float>(dt);
}

void Game::Step() {
    if (window) {
        if (autoplay && !autoplay->HandedBack()) {
            Autoplay::PersonWatch watch(world->System<engine::Input>());
            window->PumpEvents(watch);
            if (watch.PersonPressed()) autoplay->HandBack();
        } else {
            window->PumpEvents(world->System<engine::Input>());
        }
        if (window->QuitRequested()) quitRequested = true;
        const engine::MinimisePause::Step pause = minimisePause.Update(window->Minimised(), world->TimeScale());
        world->SetTimeScale(pause.timeScale);
        if (pause.restartClock) lastClock = -1.0;
        if (!pause.runFrame) {
            // Nothing is shown and nothing moves: no frame, and the process sleeps until the window
            // has news (a restore, a close).
            window->WaitForEvents(kMinimisedWaitMs);
            prefs->SyncIfDue();
            return;
        }
    }
    world->Frame(NextFrameTime());
    ++framesRun;
    if (battleLog) WatchBattles();
    CheckGoals();
    if (recorder) recorder->Flush();
    prefs->SyncIfDue();
}

namespace {

// The gameplay scene's controller, once the scene has loaded and made it; null before.
Client::Controllers::GameController* GameplayController() {
    const ScenesManager* scenes = ScenesManager::Instance();
    auto* logic = scenes ? dynamic_cast<Logic::FirstSceneLogic*>(scenes->CurrentLogic()) : nullptr;
    return logic ? &logic->GameController() : nullptr;
}

} // namespace

void Game::WatchBattles() {
    // The gameplay scene makes its controller while it loads; the log starts listening at the end
    // of that frame, long before the first battle can start.
    if (Client::Controllers::GameController* game = GameplayController()) battleLog->Watch(*game);
}

void Game::CheckGoals() {
    if (!options.battles && !options.untilChapter) return;
    const Client::Controllers::GameController* found = GameplayController();
    if (!found) return;
    const Client::Controllers::GameController& game = *found;
    const Client::GameStateMachine::GameState* state = game.CurrentState();
    if (dynamic_cast<const Client::GameStateMachine::ResultGameState*>(state)) {
        inResult = true;
    } else if (inResult && dynamic_cast<const Client::GameStateMachine::PrepareGameState*>(state)) {
        // Back in the hub: the battle's result is saved and left.
        inResult = false;
        ++battlesLeft;
    }
    if (options.battles && battlesLeft >= *options.battles) quitRequested = true;
    // Every change of the chapter is saved as it is made.
    if (options.untilChapter && game.Model().Battle().ChapterLevel >= *options.untilChapter) quitRequested = true;
}

void Game::Run() {
    // Without a window nobody sees the frames: the one picture kept is drawn by WriteScreenshot.
    if (!window) world->System<engine::RenderSystem>().SetDrawEachFrame(false);
    if (!window && !options.frames) {
        // Without a window nothing shows that the game runs, nor how it ends.
        engine::Log::Info("running headless until stopped: press Ctrl-C, or pass --frames N to stop after N frames");
    }
    const bool realTime = !options.fixedDt.has_value();
    const int target = world->Time().targetFrameRate;
    // A recorded session is played at the pace it will be replayed in: one fixed step a frame.
    const double pace = recorder ? static_cast<double>(*options.fixedDt) : realTime && target > 0 ? 1.0 / target : 0.0;
    while (!quitRequested && !stopSignal && (!options.frames || framesRun < *options.frames)) {
        const double begin = Now();
        Step();
        if (pace > 0.0) {
            const double left = pace - (Now() - begin);
            if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        }
    }
}

std::map<std::string, int> GameLayerNames() {
    return {{"Default", GameLayers::Default},
            {"UI", GameLayers::UI},
            {"HitTrigger", GameLayers::HitTrigger},
            {"Enemy", GameLayers::Enemy},
            {"Player", GameLayers::Player},
            {"Zone", GameLayers::Zone}};
}

void ConfigurePhysicsLayers(engine::World& world) {
    engine::PhysicsWorld& physics = world.System<engine::PhysicsWorld>();
    for (int layer = 0; layer < engine::Layers::kCount; ++layer) {
        physics.SetLayerCollision(GameLayers::HitTrigger, layer, false);
        physics.SetLayerCollision(GameLayers::Zone, layer, false);
    }
    // A zone hears what it watches and nothing else: no pairs with scenery or with other zones.
    physics.SetLayerCollision(GameLayers::Zone, GameLayers::HitTrigger, true);
    physics.SetLayerCollision(GameLayers::Zone, GameLayers::Player, true);
    physics.SetLayerCollision(GameLayers::Enemy, GameLayers::Enemy, false);
}

int RunMain(int argc, char** argv) {
    Options options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "quorvane: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Found out now, not after the content has loaded or every frame has run.
    try {
        CheckArguments(options);
    } catch (const ArgumentError& e) {
        std::fprintf(stderr, "quorvane: %s\n", e.what());
        return 2;
    }
    // Without SA_RESTART: a wait in a system call (a pipe with nobody at its other end) ends at
    // Ctrl-C instead of being resumed.
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    try {
        Game game(options);
        game.Start();
        game.Run();
        game.FinishRecording();
        game.WriteScreenshot();
        game.WriteAudioOut();
    } catch (const ArgumentError& e) {
        std::fprintf(stderr, "quorvane: %s\n", e.what());
        return 2;
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "quorvane: bad content: %s\n", e.what());
        return 3;
    } catch (const engine::DataFolderInUseError& e) {
        std::fprintf(stderr, "quorvane: %s; close it, or pass --data-dir with another folder (or --no-save)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace Quorvane::App

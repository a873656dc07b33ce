// A --record session and its replay, in the shipped game run headless on a fresh player: the
// input is the content folder the recording's header names (up to the first NUL byte, if there is
// one) and an --input script (the rest), whose taps press the real interface's controls.
//
// The session plays the script while a recorder writes what the input applied, under the header
// the game writes. Besides not crashing, a tap with nothing to tap must be an InputScriptError
// naming its line; the recording must read back as a script of exactly the changes applied, in
// their frames (so no header line reads as an event); and replaying it in a new session must
// apply the same changes, frame for frame. The content is loaded once for the process; each run
// has a world of its own.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnalyticsSystems/Analytics.h"
#include "App/CommandLine.h"
#include "App/Game.h"
#include "App/Installer.h"
#include "App/RequiredScenes.h"
#include "Configuration/GameConfig.h"
#include "Model/Prefs.h"
#include "ScratchContent.h"
#include "View/Pool/PoolIdCheck.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

namespace {

namespace fs = std::filesystem;
namespace App = Quorvane::App;

constexpr std::uint64_t kSeed = 5;
constexpr const char* kScriptName = "fuzz.txt";
constexpr const char* kRecordingName = "recording.txt";
// A few seconds of play reach the hub's controls and the start of a battle; later frames are left
// out, so that each input stays quick.
constexpr std::int64_t kMaxFrames = 150;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "RecordReplayFuzz: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

struct Loaded {
    std::unique_ptr<engine::ContentStore> content;
    std::shared_ptr<const Quorvane::Configuration::GameConfig> config;
    engine::KeyAliases aliases;
    float step = 0.0f;
    fs::path scratch;
};

Loaded& Shared() {
    static Loaded loaded;
    return loaded;
}

// One applied change and the frame it took effect in.
struct Applied {
    std::int64_t frame = 0;
    engine::InputEvent event;
    bool operator==(const Applied&) const = default;
};

std::string Describe(const std::vector<Applied>& changes) {
    std::string out;
    for (const Applied& a : changes) out += engine::ScriptRecorder::Line(a.frame, a.event, {}) + "\n";
    return out;
}

// The game as it starts headless with a new player, on the content loaded once.
class Session {
public:
    explicit Session(std::unique_ptr<engine::ScriptedInput> script) {
        Loaded& shared = Shared();
        world = std::make_unique<engine::World>();
        world->Rng().Seed(kSeed);
        shared.content->RegisterScenes(*world);
        App::ConfigurePhysicsLayers(*world);
        engine::RenderSystem& render = world->System<engine::RenderSystem>();
        render.SetSize(720, 1280);
        render.SetDrawEachFrame(false);
        engine::Input& input = world->System<engine::Input>();
        input.SetScreen(engine::Screen::Full(720, 1280));
        script->SetTapResolver(world->System<engine::UiSystem>().TapResolver());
        input.AddSource(std::move(script));
        input.SetAppliedListener([this](std::int64_t frame, const engine::InputEvent& e) {
            applied.push_back({frame, e});
            if (recorder) recorder->Record(frame, e);
        });
        Quorvane::Model::Prefs::SetStore(std::make_shared<engine::MemoryPreferenceStore>());
        App::Installer(shared.config).InstallBindings();
    }
    ~Session() {
        // As the game ends: objects first, then the shared objects.
        world->System<engine::Input>().SetAppliedListener({});
        world->Clear();
        world.reset();
        engine::Container::Global().Clear();
        Quorvane::AnalyticsSystems::Analytics::Teardown();
        Quorvane::AnalyticsSystems::Analytics::SetSdk(nullptr);
        Quorvane::Model::Prefs::SetStore(nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Record(const fs::path& file, const std::vector<std::string>& header) {
        recorder = std::make_unique<engine::ScriptRecorder>(file, Shared().aliases, header);
    }
    void Run(std::int64_t frames) {
        world->LoadScene("Boot");
        for (std::int64_t i = 0; i < frames; ++i) {
            world->Frame(Shared().step);
            if (recorder) recorder->Flush();
        }
        if (recorder) recorder->Close();
    }

    std::vector<Applied> applied;

private:
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::ScriptRecorder> recorder;
};

std::optional<engine::InputEvent> AsApplied(const engine::ScriptedEvent& e) {
    using K = engine::ScriptedEvent::Kind;
    using A = engine::InputEvent::Kind;
    switch (e.kind) {
    case K::KeyDown: return engine::InputEvent{A::KeyDown, e.key, 0.0f, 0.0f};
    case K::KeyUp: return engine::InputEvent{A::KeyUp, e.key, 0.0f, 0.0f};
    case K::Axis: return engine::InputEvent{A::Axes, engine::KeyCode::None, e.horizontal, e.vertical};
    case K::PointerDown: return engine::InputEvent{A::PointerDown, engine::KeyCode::None, e.horizontal, e.vertical};
    case K::PointerMove: return engine::InputEvent{A::PointerMove, engine::KeyCode::None, e.horizontal, e.vertical};
    case K::PointerUp: return engine::InputEvent{A::PointerUp, engine::KeyCode::None, e.horizontal, e.vertical};
    case K::Key:
    case K::Tap: break;
    }
    return std::nullopt; // a recording holds only the changes themselves
}

std::size_t LineCount(std::string_view text) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Loaded& shared = Shared();
    std::string pattern = (fuzz::ScratchParent() / "quorvane-recordfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch directory", pattern);
    shared.scratch = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(Shared().scratch, ec);
    });
    engine::Log::SetConsoleEnabled(false);
    App::RegisterGameTypes();
    engine::Layers::SetNames(App::GameLayerNames());
    shared.content = std::make_unique<engine::ContentStore>(QUORVANE_CONTENT_DIR, App::GameLayerNames());
    shared.content->LoadAll();
    Quorvane::View::Pool::CheckPoolIds(*shared.content);
    App::CheckRequiredScenes(*shared.content, "Boot");
    shared.config = shared.content->LoadAsset<Quorvane::Configuration::GameConfig>("config/GameConfig.json");
    const auto& scheme = shared.config->InputScheme();
    shared.aliases = {{"continue", scheme.Continue()},     {"damagePlayer", scheme.DamagePlayer()},
                      {"nextWeapon", scheme.NextWeapon()}, {"previousWeapon", scheme.PreviousWeapon()},
                      {"burnPlayer", scheme.BurnPlayer()}, {"uiSwitch", scheme.UiSwitch()}};
    shared.step = *App::ParseCommandLine({"--fixed-dt", App::kRecordStepText}).fixedDt;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string contentDir(nul == std::string_view::npos ? std::string_view() : input.substr(0, nul));
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);
    const Loaded& shared = Shared();

    std::unique_ptr<engine::ScriptedInput> script;
    try {
        script = std::make_unique<engine::ScriptedInput>(engine::ScriptedInput::Parse(text, shared.aliases, kScriptName));
    } catch (const engine::InputScriptError&) {
        return 0; // the parser's own harness looks at refused scripts
    }
    std::int64_t frames = 2;
    for (const engine::ScriptedEvent& e : script->Events()) {
        if (e.frame > kMaxFrames) return 0;
        frames = std::max(frames, e.frame + 2);
    }

    App::Options options;
    options.fixedDt = shared.step;
    options.seed = kSeed;
    options.contentDir = contentDir;
    const fs::path file = shared.scratch / kRecordingName;
    std::vector<Applied> played;
    {
        Session session(std::move(script));
        session.Record(file, App::RecordingHeader(options));
        try {
            session.Run(frames);
        } catch (const engine::InputScriptError& e) {
            if (e.file != kScriptName || e.line < 1 || static_cast<std::size_t>(e.line) > LineCount(text)) {
                Fail("a failed tap names no line of the script", e.what());
            }
            return 0;
        }
        played = std::move(session.applied);
    }

    const std::string recording = fuzz::ReadFile(file);
    if (recording.rfind("# input recorded by quorvane\n", 0) != 0) Fail("the recording does not start with its header", recording);
    std::unique_ptr<engine::ScriptedInput> replay;
    try {
        replay = std::make_unique<engine::ScriptedInput>(engine::ScriptedInput::Parse(recording, shared.aliases, kRecordingName));
    } catch (const engine::InputScriptError& e) {
        Fail("the recording does not read as a script", std::string(e.what()) + "\n" + recording);
    }
    std::vector<Applied> written;
    for (const engine::ScriptedEvent& e : replay->Events()) {
        const std::optional<engine::InputEvent> change = AsApplied(e);
        if (!change) Fail("the recording holds a press or a tap instead of the changes", recording);
        written.push_back({e.frame, *change});
    }
    if (written != played) Fail("the recording is not what the input applied", Describe(played) + "--\n" + recording);

    Session again(std::move(replay));
    again.Run(frames);
    if (again.applied != played) Fail("the replay applies other changes", Describe(played) + "--\n" + Describe(again.applied));
    return 0;
}

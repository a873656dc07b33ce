// One run of the game: content, saved progress, the container and the world, wired together.
// The executable and the scenario tests drive the same frame loop through it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/CommandLine.h"
#include "engine/window/Window.h"

namespace engine {
class ScriptRecorder;
class Window;
class World;
class ContentStore;
class IPreferenceStore;
class DataFolderLock;
} // namespace engine

namespace Quorvane::Autoplay {
class AutoplayInput;
}
namespace Quorvane::Configuration {
class GameConfig;
}

namespace Quorvane::App {

class BattleLog;

class Game {
public:
    // Loads and checks all content, opens the saved progress and fills the container. Throws
    // engine::ContentError for bad content, std::invalid_argument / std::runtime_error for
    // bad options (an unreadable input script, an unwritable analytics file) and
    // engine::DataFolderInUseError when another running game holds the data folder.
    explicit Game(const Options& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Loads the boot scene; the gameplay scene follows on its own.
    void Start();
    // One pass of the frame loop with the configured clock; in a minimised window, a wait for the
    // window's events instead of a frame.
    void Step();
    // Runs until the frame limit, or until Quit() (or a signal) when there is none. Step on its own
    // draws each frame (offscreen too); Run without a window leaves the drawing to WriteScreenshot.
    void Run();
    void Quit() { quitRequested = true; }
    // Draws the world as it stands and writes that picture to the --screenshot file, when one was
    // asked for. Run without a window draws no frame of its own, so this is the one drawn.
    void WriteScreenshot();
    // Writes everything the run played, mixed, to the --audio-out file, when one was asked for;
    // throws engine::AudioError when it cannot.
    void WriteAudioOut();
    // Closes the --record file, when there is one; throws engine::InputScriptError when the
    // recording could not be written whole.
    void FinishRecording();

    engine::World& World() const { return *world; }
    engine::ContentStore& Content() const { return *content; }
    const Configuration::GameConfig& Config() const { return *config; }
    std::int64_t FramesRun() const { return framesRun; }
    // The --autoplay bot, or null.
    Autoplay::AutoplayInput* Bot() const { return autoplay; }
    // Battles ended and left for the hub so far (counted for --battles and --until-chapter).
    std::int64_t BattlesLeft() const { return battlesLeft; }

private:
    float NextFrameTime();
    // Hands the --battle-log the gameplay scene's controller, once there is one.
    void WatchBattles();
    // A window when there is a display and no --headless; offscreen drawing for --screenshot.
    void StartRendering();

    Options options;
    std::unique_ptr<engine::ContentStore> content;
    std::shared_ptr<const Configuration::GameConfig> config;
    std::unique_ptr<engine::DataFolderLock> dataLock;
    std::shared_ptr<engine::IPreferenceStore> prefs;
    std::unique_ptr<engine::Window> window;
    // Declared before the world: it hears the game controller, which goes with the world.
    std::unique_ptr<BattleLog> battleLog;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::ScriptRecorder> recorder;
    // The bot of --autoplay, owned by the input as one of its sources.
    Autoplay::AutoplayInput* autoplay = nullptr;
    // For --battles and --until-chapter.
    std::int64_t battlesLeft = 0;
    bool inResult = false;
    void CheckGoals();
    engine::MinimisePause minimisePause;
    std::int64_t framesRun = 0;
    double lastClock = -1.0;
    bool quitRequested = false;
};

// The comment lines that head a --record file: what wrote it and the command that replays it
// (options as the recording session runs: its step, its seed and its content).
std::vector<std::string> RecordingHeader(const Options& options);

// The layer names of the game's content.
struct GameLayers {
    static constexpr int Default = 0;
    static constexpr int UI = 5;
    static constexpr int HitTrigger = 8;
    static constexpr int Enemy = 9;
    static constexpr int Player = 10;
    // Trigger volumes that watch figures: damage areas (they hear hit triggers) and the hub's
    // trigger zones (they hear the player's body).
    static constexpr int Zone = 11;
};

// The layer names of the game's content, for the content loader.
std::map<std::string, int> GameLayerNames();

// Which layers meet in the physics world: hit triggers pair only with zones (and answer queries),
// zones only with hit triggers and the player's body, and enemies leave keeping apart to their
// navigation agents.
void ConfigurePhysicsLayers(engine::World& world);

// Registers every component and asset type of the game with the content loader.
void RegisterGameTypes();

// The executable's entry: parses, runs, reports. Returns the process exit code.
int RunMain(int argc, char** argv);

} // namespace Quorvane::App

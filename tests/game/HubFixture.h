// The shipped game, started headless on a scratch save: the hub's tests drive it frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/GameController.h"
#include "Model/RootModel.h"
#include "UI/ScreenController.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/render/Render.h"
#include "support/ScratchDir.h"

namespace QuorvaneTest {

class HubFixture : public ::testing::Test {
protected:
    HubFixture() {
        options.headless = true;
        options.dataDir = dir.string();
        options.seed = 1;
    }
    void TearDown() override { game.reset(); }

    // Makes the game from `options` (an --input script of the test's, when given), not started.
    void MakeGame(const std::string& inputScript = "") {
        options.inputFile.clear();
        if (!inputScript.empty()) {
            WriteText(dir / "input.txt", inputScript);
            options.inputFile = (dir / "input.txt").string();
        }
        game = std::make_unique<Quorvane::App::Game>(options);
    }
    // Makes and starts it; no frame has run. A game that draws (a screenshot file) skips the test
    // where no GL context can be made: a caller that goes on returns when IsSkipped().
    void LaunchGame(const std::string& inputScript = "") {
        try {
            MakeGame(inputScript);
            game->Start();
        } catch (const engine::RenderError& e) {
            GTEST_SKIP() << "no offscreen GL here: " << e.what();
        }
    }
    // Starts the game and runs until the hub's prepare state is current.
    void StartGame(const std::string& inputScript = "") {
        LaunchGame(inputScript);
        if (IsSkipped()) return;
        Frames(2);
        ASSERT_NE(Logic(), nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Step();
    }
    void StoreSave(const std::string& text) { WriteText(dir / "prefs/PlayerData", text); }
    std::string SavedText() const { return ReadText(dir / "prefs/PlayerData"); }

    Quorvane::App::Logic::FirstSceneLogic* Logic() const {
        auto* scenes = Quorvane::App::ScenesManager::Instance();
        return scenes ? dynamic_cast<Quorvane::App::Logic::FirstSceneLogic*>(scenes->CurrentLogic()) : nullptr;
    }
    Quorvane::Client::Controllers::GameController& Controller() const { return Logic()->GameController(); }
    // The hub's environment; null before the gameplay scene runs.
    Quorvane::View::Environment::EnvironmentView* Environment() const { return Logic() ? Controller().Environment() : nullptr; }
    Quorvane::Model::RootModel& Model() const { return Controller().Model(); }
    Quorvane::UI::ScreenController& Screens() const { return *Quorvane::UI::ScreenController::Instance(); }
    template <typename T>
    T& Service() const {
        return engine::Container::Global().Resolve<T>();
    }

    // A copy of the shipped content under the scratch directory, for a test to change, used by the
    // next game made.
    std::filesystem::path CopyContent() {
        const std::filesystem::path copy = dir / "content";
        std::filesystem::copy(QUORVANE_CONTENT_DIR, copy, std::filesystem::copy_options::recursive);
        options.contentDir = copy.string();
        return copy;
    }

    ScratchDir scratch{"quorvane-hub"};
    const std::filesystem::path dir = scratch.path;
    // What the next game is made with: headless on the scratch save and seed 1, the shipped content,
    // the headless default frame time and phone shape, unless the test sets them.
    Quorvane::App::Options options;
    std::unique_ptr<Quorvane::App::Game> game;
};

} // namespace QuorvaneTest

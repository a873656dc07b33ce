// The shipped game, started headless on a scratch save: the hub's tests drive it frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/GameController.h"
#include "Model/RootModel.h"
#include "UI/Common/ScreenController.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "support/ScratchDir.h"

namespace QuorvaneTest {

class HubFixture : public ::testing::Test {
protected:
    void TearDown() override { game.reset(); }

    // Starts the game and runs until the hub's prepare state is current.
    void StartGame(const std::string& inputScript = "") {
        Quorvane::App::Options o;
        if (!inputScript.empty()) {
            WriteText(dir / "input.txt", inputScript);
            o.inputFile = (dir / "input.txt").string();
        }
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 1;
        o.fixedDt = fixedDt;
        o.contentDir = contentDir;
        o.screen = screen;
        o.safeArea = safeArea;
        game = std::make_unique<Quorvane::App::Game>(o);
        game->Start();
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
    Quorvane::Model::RootModel& Model() const { return Controller().Model(); }
    Quorvane::UI::Common::ScreenController& Screens() const { return *Quorvane::UI::Common::ScreenController::Instance(); }
    template <typename T>
    T& Service() const {
        return engine::Container::Global().Resolve<T>();
    }

    // The frame time of the next StartGame (the headless default when unset).
    std::optional<float> fixedDt;
    // The phone shape of the next StartGame (the headless default when unset).
    std::optional<Quorvane::App::ScreenSize> screen;
    std::optional<engine::ScreenRect> safeArea;
    // A content root of the test's own (the shipped one when empty): see CopyContent.
    std::string contentDir;

    // A copy of the shipped content under the scratch directory, for a test to change, used by the
    // next StartGame.
    std::filesystem::path CopyContent() {
        const std::filesystem::path copy = dir / "content";
        std::filesystem::copy(QUORVANE_CONTENT_DIR, copy, std::filesystem::copy_options::recursive);
        contentDir = copy.string();
        return copy;
    }

    ScratchDir scratch{"quorvane-hub"};
    const std::filesystem::path dir = scratch.path;
    std::unique_ptr<Quorvane::App::Game> game;
};

} // namespace QuorvaneTest

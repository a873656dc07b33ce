// The way from the hub into a battle, headless on the shipped content with scripted input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "support/ScratchDir.h"

using namespace Quorvane;
using Client::GameStateMachine::BattleGameState;
using Client::GameStateMachine::PrepareGameState;

namespace {

class PrepareToBattleTest : public ::testing::Test {
protected:
    // The game goes first, while the scratch directory it was given as its data directory is still
    // there.
    void TearDown() override { game.reset(); }

    // The script must be on disk before the game is built, because the options carry only its
    // path. The fixed seed keeps runs repeatable.
    void StartGame(const std::string& inputScript) {
        QuorvaneTest::WriteText(scratch.path / "input.txt", inputScript);
        App::Options o;
        o.inputFile = (scratch.path / "input.txt").string();
        o.headless = true;
        o.dataDir = scratch.path.string();
        o.seed = 1;
        game = std::make_unique<App::Game>(o);
        game->Start();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Step();
    }
    // Null when the current scene logic is not a FirstSceneLogic, so a check on the state's type
    // fails instead of crashing.
    Client::GameStateMachine::GameState* State() const {
        auto* logic = dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic());
        return logic ? logic->GameController().CurrentState() : nullptr;
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-prepare"};
    std::unique_ptr<App::Game> game;
};

TEST_F(PrepareToBattleTest, TheContinueKeyInTheHubStartsABattle) {
    // The leading number is the frame on which the input arrives: five steps leave the hub up, and
    // the sixth delivers the key and changes the state.
    StartGame("# the hub is up from the second frame on\n6 key continue\n");
    Frames(5);
    EXPECT_NE(dynamic_cast<PrepareGameState*>(State()), nullptr) << "no battle before the key";
    Frames(1);
    EXPECT_NE(dynamic_cast<BattleGameState*>(State()), nullptr);
    // One press starts one battle: the battle state stays on the following frames.
    auto* battle = State();
    Frames(3);
    EXPECT_EQ(State(), battle);
}

TEST_F(PrepareToBattleTest, OtherKeysLeaveThePlayerInTheHub) {
    // Inputs arrive on frames 6, 7 and 8, so ten steps run past the last of them before the state
    // is read.
    StartGame("6 key damagePlayer\n7 key uiSwitch\n8 axis 1 0\n");
    Frames(10);
    EXPECT_NE(dynamic_cast<PrepareGameState*>(State()), nullptr);
}

} // namespace

// The way from the hub into a battle, headless on the shipped content with scripted input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "HubFixture.h"

using namespace Quorvane;
using Client::GameStateMachine::BattleGameState;
using Client::GameStateMachine::PrepareGameState;

namespace {

class PrepareToBattleTest : public QuorvaneTest::HubFixture {
protected:
    Client::GameStateMachine::GameState* State() const { return Logic() ? Controller().CurrentState() : nullptr; }
};

TEST_F(PrepareToBattleTest, TheContinueKeyInTheHubStartsABattle) {
    LaunchGame("# the hub is up from the second frame on\n6 key continue\n");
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
    LaunchGame("6 key damagePlayer\n7 key uiSwitch\n8 axis 1 0\n");
    Frames(10);
    EXPECT_NE(dynamic_cast<PrepareGameState*>(State()), nullptr);
}

} // namespace

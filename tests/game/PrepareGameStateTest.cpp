// The hub's game state through the real frame loop: what it builds on entry, the weapons
// merchant's tutorial arrow, the debug keys, the way into a battle and what it lets go on leaving.
#include <filesystem>
#include <memory>
#include <string>

#include "Client/Controllers/MerchantsController.h"
#include "Client/Controllers/UpgradeController.h"
#include "Client/Controllers/WeaponPicker.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "Configuration/WeaponConfig.h"
#include "HubFixture.h"
#include "Service/TutorialService.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Characters/UserInputHandler.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "engine/core/Layers.h"
#include "engine/json/Json.h"
#include "engine/render/Render.h"

namespace fs = std::filesystem;
using namespace Quorvane;
using Client::GameStateMachine::BattleGameState;
using Client::GameStateMachine::PrepareGameState;

namespace {

// The helpers read the state machine and the UI camera from the running game on each call and keep
// nothing, because the tests replace the current state, and two of them the whole game, within one
// body.
class PrepareGameStateTest : public QuorvaneTest::HubFixture {
protected:
    PrepareGameState* Prepare() const { return dynamic_cast<PrepareGameState*>(Controller().CurrentState()); }
    bool InBattle() const { return dynamic_cast<BattleGameState*>(Controller().CurrentState()) != nullptr; }
    // Hiding the interface is seen through the layers the UI camera draws, not through the active
    // flags of its objects.
    bool UiDrawn() const {
        return UI::Tools::CanvasTools::Instance() && game->World().FindRoot("UiCamera")->GetComponent<engine::Camera>()->Draws(
                                                         engine::Layers::NameToLayer("UI"));
    }
};

TEST_F(PrepareGameStateTest, EntryShowsThePrepareScreenBuildsTheHubControllersAndHandsThePlayerToTheJoystick) {
    StartGame();
    PrepareGameState* prepare = Prepare();
    ASSERT_NE(prepare, nullptr);
    ASSERT_NE(prepare->Screen(), nullptr);
    EXPECT_EQ(Screens().CurrentScreen(), prepare->Screen());
    EXPECT_NE(prepare->WeaponPicker(), nullptr);
    EXPECT_NE(prepare->UpgradeController(), nullptr);
    EXPECT_NE(prepare->EnvironmentController(), nullptr);
    Client::Controllers::MerchantsController* merchants = prepare->MerchantsController();
    ASSERT_NE(merchants, nullptr);
    EXPECT_TRUE(merchants->PickWeaponRequest.IsSubscribed(prepare->WeaponPicker(), &Client::Controllers::WeaponPicker::Pick));
    EXPECT_TRUE(merchants->UpgradePlayerHealthRequest.IsSubscribed(prepare->UpgradeController(),
                                                                   &Client::Controllers::UpgradeController::UpgradeHealth));
    EXPECT_TRUE(merchants->UpgradePlayerSpeedRequest.IsSubscribed(prepare->UpgradeController(),
                                                                  &Client::Controllers::UpgradeController::UpgradeMovementSpeed));
    // For these three only the number is checked: exactly one subscriber rules out both a missing
    // handler and one added twice, which would act twice on one raise.
    EXPECT_EQ(merchants->UpgradeWeaponRequest.SubscriberCount(), 1);
    EXPECT_EQ(prepare->Screen()->StartBattleButtonClicked.SubscriberCount(), 1);
    EXPECT_EQ(prepare->Screen()->CheatCoinsButtonClicked.SubscriberCount(), 1);
    auto* player = Controller().Environment()->Player();
    EXPECT_NE(dynamic_cast<View::Characters::UserInputHandler*>(player->GetInputHandler()), nullptr);
}

TEST_F(PrepareGameStateTest, LeavingLetsGoOfTheScreenAndTheMerchantsRequests) {
    StartGame();
    PrepareGameState* prepare = Prepare();
    ASSERT_NE(prepare, nullptr);
    // These references are taken while the hub is current and used after it has been left. prepare
    // and merchants hold only until the next update, so no Frames call may go in before their last
    // use below.
    UI::PrepareScreen& screen = *prepare->Screen();
    Client::Controllers::MerchantsController& merchants = *prepare->MerchantsController();
    // Left from outside the frame's own update: the old state is kept until the next update.
    Controller().ChangeState(std::make_unique<BattleGameState>(Controller()));
    EXPECT_FALSE(prepare->IsInitialised());
    EXPECT_EQ(merchants.PickWeaponRequest.SubscriberCount(), 0);
    EXPECT_EQ(merchants.UpgradeWeaponRequest.SubscriberCount(), 0);
    EXPECT_EQ(merchants.UpgradePlayerHealthRequest.SubscriberCount(), 0);
    EXPECT_EQ(merchants.UpgradePlayerSpeedRequest.SubscriberCount(), 0);
    EXPECT_EQ(screen.StartBattleButtonClicked.SubscriberCount(), 0);
    EXPECT_EQ(screen.CheatCoinsButtonClicked.SubscriberCount(), 0);
    // A request the disposed controller still raises changes nothing that is saved.
    const std::string saved = SavedText();
    // With no subscribers left the four raises reach nobody. Comparing the whole saved text before
    // and after catches a change to any saved value, not only to weapons and upgrades.
    merchants.PickWeaponRequest.Raise(game->Config().Weapons().back()->Id());
    merchants.UpgradeWeaponRequest.Raise(game->Config().Weapons().front()->Id());
    merchants.UpgradePlayerHealthRequest.Raise();
    merchants.UpgradePlayerSpeedRequest.Raise();
    EXPECT_EQ(SavedText(), saved);
    // Clicks on the screen no longer start a battle from the old state.
    auto* battle = Controller().CurrentState();
    screen.StartBattleButtonClicked.Raise();
    EXPECT_EQ(Controller().CurrentState(), battle);
}

TEST_F(PrepareGameStateTest, ContinueKeyAndStartButtonEachStartOneBattle) {
    // Both scripts take effect in the fourth frame after StartGame, though the tap carries a
    // number one lower than the key: a tap needs one frame more than a key press to act. Three
    // frames therefore still show the hub and one more shows the battle.
    struct Case {
        const char* script;
    } cases[] = {{"6 key continue\n"}, {"5 tap StartButton\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        game.reset();
        StartGame(c.script);
        Frames(3);
        EXPECT_NE(Prepare(), nullptr) << "still in the hub before the input";
        Frames(1);
        EXPECT_TRUE(InBattle());
        auto* battle = Controller().CurrentState();
        Frames(3);
        EXPECT_EQ(Controller().CurrentState(), battle);
    }
}

TEST_F(PrepareGameStateTest, ContinueAndUiSwitchInOneFrameStartTheBattleAndLeaveTheInterfaceShown) {
    // Both keys fall in the same frame. The uiSwitch key alone at frame 6 hides the interface, as
    // the next test shows, so UiDrawn being true at the end means that starting the battle wins
    // over hiding.
    StartGame("6 key uiSwitch\n6 key continue\n");
    ASSERT_TRUE(UiDrawn());
    Frames(4);
    EXPECT_TRUE(InBattle());
    EXPECT_TRUE(UiDrawn());
}

TEST_F(PrepareGameStateTest, UiSwitchAloneHidesAndShowsTheInterface) {
    // Frame 6 of the script is reached by four Frames after StartGame and frame 8 by two more, so
    // each check runs right after one press and sees one flip.
    StartGame("6 key uiSwitch\n8 key uiSwitch\n");
    Frames(4);
    EXPECT_NE(Prepare(), nullptr);
    EXPECT_FALSE(UiDrawn());
    Frames(2);
    EXPECT_TRUE(UiDrawn());
}

// The flags (first battle won, weapon upgrade bought) in the save before a battle starts, and
// whether starting it records the second battle.
TEST_F(PrepareGameStateTest, StartingABattleRecordsTheSecondBattleOnlyAfterAWinAndAnUpgrade) {
    struct Case {
        bool first, upgrade, second;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << c.upgrade);
        // The previous row's game goes first, then the save is written, and only then does
        // StartGame run, since the flags have to be in the save it starts from. For the row true,
        // false the text holds firstBattlePassed true and weaponUpgradeTutorialPassed false.
        game.reset();
        StoreSave(std::string(R"({"tutorial":{"weaponUpgradeTutorialPassed":)") + (c.upgrade ? "true" : "false") +
                  R"(,"firstBattlePassed":)" + (c.first ? "true" : "false") + R"(,"secondBattlePassed":false}})");
        StartGame("5 key continue\n");
        Frames(3);
        ASSERT_TRUE(InBattle());
        EXPECT_EQ(Model().Tutorial().SecondBattlePassed(), c.second);
        // The model and the save are checked apart, so a flag set in memory but not written fails
        // too. The search text has no blank after the colon and so relies on the save being
        // written in compact form.
        EXPECT_EQ(SavedText().find("\"secondBattlePassed\":true") != std::string::npos, c.second) << SavedText();
    }
}

// The shipped content with a tutorial arrow over the weapons merchant, where it has none yet.
class MerchantArrowTest : public PrepareGameStateTest {
protected:
    // Edits the copied template before the game starts, going from the root's children to the
    // WeaponsMerchant object and its Merchant component. If that component already names an arrow
    // the method returns without writing, and the tests use the content's own arrow.
    void SetUp() override {
        const fs::path file = CopyContent() / "templates/Environment.json";
        engine::Json environment = engine::Json::parse(QuorvaneTest::ReadText(file));
        for (auto& child : environment["root"]["children"]) {
            if (child["name"] != "WeaponsMerchant") continue;
            for (auto& component : child["components"]) {
                if (component["type"] != "Merchant") continue;
                if (component.contains("fields") && component["fields"].contains("tutorialArrow")) return;
                // The path names the child that is added after this loop, so the name FixtureArrow
                // has to stay the same in both places.
                component["fields"]["tutorialArrow"] = "WeaponsMerchant/FixtureArrow";
            }
            child["children"].push_back({{"name", "FixtureArrow"}, {"components", {{{"type", "TutorialArrow"}}}}});
        }
        QuorvaneTest::WriteText(file, environment.dump(1));
    }
    bool ArrowShown() const {
        return Controller().Environment()->WeaponsMerchant()->TutorialArrow()->GetGameObject().ActiveSelf();
    }
};

TEST_F(MerchantArrowTest, ShowsAfterTheFirstWinUntilTheFirstWeaponUpgradeForGood) {
    StartGame();
    ASSERT_NE(Prepare(), nullptr);
    EXPECT_FALSE(ArrowShown()) << "a fresh save";
    Service<Service::TutorialService>().OnFirstBattlePassed();
    Frames(1);
    EXPECT_TRUE(ArrowShown()) << "after the first win";
    Service<Service::TutorialService>().OnWeaponUpgradeTutorialPassed();
    Frames(1);
    EXPECT_FALSE(ArrowShown()) << "after the first weapon upgrade";
    // Back in the hub after another battle: still hidden.
    Controller().ChangeState(std::make_unique<PrepareGameState>(Controller()));
    // Read once straight after the change of state and once after two frames, so that neither
    // entering the hub nor its updates bring the arrow back.
    EXPECT_FALSE(ArrowShown());
    Frames(2);
    EXPECT_FALSE(ArrowShown());
}

// The flags are those after the first win in the test above, but here they come from the save, so
// the arrow has to be up without any tutorial call or extra frame.
TEST_F(MerchantArrowTest, AWonSaveShowsTheArrowFromEntry) {
    StoreSave(R"({"tutorial":{"weaponUpgradeTutorialPassed":false,"firstBattlePassed":true,"secondBattlePassed":false}})");
    StartGame();
    EXPECT_TRUE(ArrowShown());
}

} // namespace

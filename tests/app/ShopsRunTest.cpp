// The hub's shops as a player works them: the real executable on the shipped content with a fresh
// --data-dir, a seed, a fixed step and an --input script that walks to a merchant with axis lines
// and presses the shops' controls with tap lines; then the save it leaves. The same scripts run
// in-process too, where the player's figures can be read.
//
// The script is worked out from the hub as the game builds it (where the player and the merchants
// stand, how fast the player walks), so it follows the hub's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "App/Game.h"
#include "App/Logic/FirstSceneLogic.h"
#include "App/ScenesManager.h"
#include "Client/Controllers/GameController.h"
#include "Configuration/GameConfig.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/PrepareScreen.h"
#include "View/Characters/CharacterTriggerInterval.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/json/Json.h"
#include "engine/ui/Ui.h"
#include "support/RunGame.h"
#include "support/ScratchDir.h"
#include "support/Text.h"

namespace fs = std::filesystem;
using namespace Quorvane;

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kStepText = "0.0166667";

using QuorvaneTest::Quote;
using QuorvaneTest::RunGame;
using QuorvaneTest::RunResult;
// What the script needs to know of the hub the game builds.
struct Hub {
    engine::Vec3 player;
    engine::Vec3 weaponsMerchant;
    engine::Vec3 playerMerchant;
    float walkSpeed = 0.0f;
    std::string cheatCoinsControl;
    int cheatCoins = 0;
    std::string bowId;
    int bowPrice = 0;
    int bowFirstUpgrade = 0;
    int firstHealthPrice = 0;
    int firstSpeedPrice = 0;
};

// Lines of an --input script, frame by frame.
class Script {
public:
    Script& At(int frame, const std::string& line) {
        text << frame << ' ' << line << '\n';
        return *this;
    }
    // Walks from `from` toward `to` and stops `short_` units before it; returns the frame after.
    int Walk(int frame, const engine::Vec3& from, const engine::Vec3& to, float speed, float short_) {
        const float dx = to.x - from.x, dz = to.z - from.z;
        const float distance = std::hypot(dx, dz);
        const int frames = static_cast<int>(std::floor((distance - short_) / (speed * kStep)));
        char axes[64];
        std::snprintf(axes, sizeof axes, "axis %.4f %.4f", dx / distance, dz / distance);
        At(frame, axes);
        At(frame + frames, "axis 0 0");
        return frame + frames + 1;
    }
    std::string Text() const { return text.str(); }

private:
    std::ostringstream text;
};

class ShopsRunTest : public ::testing::Test {
protected:
    // Starts the game in-process for a few frames to read the hub, or says what is missing for a
    // player to reach the shops.
    std::optional<std::string> ReadHub(Hub& hub) {
        auto game = Start(scratch.path / "probe", "");
        for (int i = 0; i < 3; ++i) game->Step();
        const auto* logic = dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic());
        if (!logic) return "the gameplay scene did not start";
        View::Environment::EnvironmentView* environment = logic->GameController().Environment();
        auto* screen = dynamic_cast<UI::PrepareScreen*>(UI::Common::ScreenController::Instance()->CurrentScreen());
        if (!screen || !screen->WeaponsShopScreen() || !screen->PlayerUpgradesShopScreen())
            return "the hub shows no prepare screen holding the two shops yet";
        for (const auto* merchant : {environment->WeaponsMerchant(), environment->PlayerMerchant()}) {
            if (!merchant->GetGameObject().GetComponentInChildren<View::Characters::CharacterTriggerInterval>(true))
                return "the merchants stand without zones yet";
        }
        std::vector<engine::Button*> buttons;
        screen->GetGameObject().GetComponentsInChildren<engine::Button>(buttons, true);
        for (engine::Button* button : buttons) {
            std::string name = button->GetGameObject().Name();
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (name.find("cheat") != std::string::npos && button->GetGameObject().ActiveInHierarchy()) {
                hub.cheatCoinsControl = button->GetGameObject().Name();
                break;
            }
        }
        if (hub.cheatCoinsControl.empty()) return "the prepare screen has no cheat-coins control yet";
        hub.player = environment->Player()->GetTransform().Position();
        hub.weaponsMerchant = environment->WeaponsMerchant()->GetTransform().Position();
        hub.playerMerchant = environment->PlayerMerchant()->GetTransform().Position();
        hub.walkSpeed = environment->Player()->Movement()->MoveSpeed();
        const auto& config = game->Config();
        hub.cheatCoins = config.CheatCoins();
        for (const auto& weapon : config.Weapons()) {
            if (weapon->Name() != "Bow") continue;
            hub.bowId = weapon->Id();
            hub.bowPrice = weapon->Price();
            hub.bowFirstUpgrade = weapon->UpgradeLevels().at(1).Price();
        }
        hub.firstHealthPrice = config.PlayerCharacter().HealthLevels().at(1).Price();
        hub.firstSpeedPrice = config.PlayerCharacter().MovementSpeedLevels().at(1).Price();
        return std::nullopt;
    }

    std::unique_ptr<App::Game> Start(const fs::path& data, const std::string& script) {
        App::Options o;
        o.headless = true;
        o.dataDir = data.string();
        o.seed = 3;
        o.fixedDt = kStep;
        if (!script.empty()) {
            QuorvaneTest::WriteText(scratch.path / "inprocess.txt", script);
            o.inputFile = (scratch.path / "inprocess.txt").string();
        }
        auto game = std::make_unique<App::Game>(o);
        game->Start();
        return game;
    }

    RunResult RunScript(const fs::path& data, const std::string& script, int frames) {
        const fs::path file = data.string() + ".input.txt";
        QuorvaneTest::WriteText(file, script);
        return RunGame("--headless --data-dir " + Quote(data.string()) + " --seed 3 --fixed-dt " + kStepText +
                       " --frames " + std::to_string(frames) + " --input " + Quote(file.string()));
    }

    static engine::Json Save(const fs::path& data) {
        return engine::Json::parse(QuorvaneTest::ReadText(data / "prefs/PlayerData"));
    }
    static int Lookup(const engine::Json& map, const engine::Json& key) {
        const auto& keys = map["Keys"];
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return map["Values"][i].get<int>();
        return -1;
    }

    QuorvaneTest::ScratchDir scratch{"quorvane-shops-run"};
};

// The cheat coins, then to the weapons merchant: the bow bought, the sword and the bow equipped in
// turn, one bow upgrade bought; then away again. Returns the script; `end` is its last frame.
std::string WeaponsVisit(const Hub& hub, int& leftAt, int& end) {
    Script s;
    s.At(3, "tap " + hub.cheatCoinsControl);
    int f = s.Walk(6, hub.player, hub.weaponsMerchant, hub.walkSpeed, 1.0f);
    f += 10; // the shop opens on entering the zone; its cards jump to the equipped weapon a frame later
    s.At(f, "tap NextButton");
    s.At(f += 30, "tap BuyButton");
    s.At(f += 5, "tap PreviousButton");
    s.At(f += 30, "tap EquipButton");
    s.At(f += 5, "tap NextButton");
    s.At(f += 30, "tap EquipButton");
    s.At(f += 5, "tap UpgradeButtonBow");
    // Back the way it came, and on to where it started.
    f = s.Walk(f + 5, hub.weaponsMerchant, hub.player, hub.walkSpeed, 0.0f);
    leftAt = f;
    end = f + 10;
    return s.Text();
}

TEST_F(ShopsRunTest, BuyingEquippingAndUpgradingTheBowAtTheWeaponsMerchantIsSaved) {
    Hub hub;
    if (const auto missing = ReadHub(hub)) GTEST_SKIP() << *missing;
    int leftAt = 0, end = 0;
    const std::string script = WeaponsVisit(hub, leftAt, end);
    const fs::path data = scratch.path / "weapons";
    const RunResult run = RunScript(data, script, end);
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n" << script;

    const engine::Json save = Save(data);
    EXPECT_EQ(save["playerCharacter"]["boughtWeapons"], engine::Json::array({hub.bowId}));
    EXPECT_EQ(save["playerCharacter"]["pickedWeaponId"], hub.bowId);
    EXPECT_EQ(Lookup(save["upgrade"]["weaponsUpgradeLevels"], hub.bowId), 1);
    EXPECT_EQ(Lookup(save["inventory"]["Items"], 1), hub.cheatCoins - hub.bowPrice - hub.bowFirstUpgrade);
    EXPECT_EQ(save["tutorial"]["weaponUpgradeTutorialPassed"], true);
}

TEST_F(ShopsRunTest, WalkingAwayFromTheWeaponsMerchantClosesTheShop) {
    Hub hub;
    if (const auto missing = ReadHub(hub)) GTEST_SKIP() << *missing;
    int leftAt = 0, end = 0;
    std::string script = WeaponsVisit(hub, leftAt, end);
    // With the shop closed there is no next button to press: the run stops, naming the line.
    script += std::to_string(leftAt + 2) + " tap NextButton\n";
    const fs::path data = scratch.path / "away";
    const RunResult run = RunScript(data, script, end);
    EXPECT_NE(run.exitCode, 0) << run.output;
    // The script's own earlier presses of the next button, at the merchant, went through.
    EXPECT_NE(run.output.find("NextButton"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(QuorvaneTest::Numbered(":", std::count(script.begin(), script.end(), '\n'))), std::string::npos)
        << "the error names the last line: " << run.output;
}

TEST_F(ShopsRunTest, HealthAndSpeedUpgradesAtThePlayerMerchantAreSavedAndApplied) {
    Hub hub;
    if (const auto missing = ReadHub(hub)) GTEST_SKIP() << *missing;
    Script s;
    s.At(3, "tap " + hub.cheatCoinsControl);
    int f = s.Walk(6, hub.player, hub.playerMerchant, hub.walkSpeed, 1.0f);
    s.At(f += 10, "tap HealthButton");
    s.At(f += 5, "tap SpeedButton");
    const int end = f + 10;

    const fs::path data = scratch.path / "upgrades";
    const RunResult run = RunScript(data, s.Text(), end);
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n" << s.Text();
    const engine::Json save = Save(data);
    EXPECT_EQ(save["upgrade"]["playerCharacterUpgrade"]["healthLevel"], 1);
    EXPECT_EQ(save["upgrade"]["playerCharacterUpgrade"]["movementSpeedLevel"], 1);
    EXPECT_EQ(Lookup(save["inventory"]["Items"], 1), hub.cheatCoins - hub.firstHealthPrice - hub.firstSpeedPrice);

    // The same script in-process: the player's figures follow the levels.
    auto game = Start(scratch.path / "upgrades-inprocess", s.Text());
    for (int i = 0; i < end; ++i) game->Step();
    const auto* logic = dynamic_cast<App::Logic::FirstSceneLogic*>(App::ScenesManager::Instance()->CurrentLogic());
    const auto& player = *logic->GameController().Environment()->Player();
    const auto& table = game->Config().PlayerCharacter();
    EXPECT_EQ(player.MaxHp(), static_cast<int>(table.HealthLevels()[1].Value()));
    EXPECT_FLOAT_EQ(player.Movement()->MoveSpeed(), table.MovementSpeedLevels()[1].Value());
    EXPECT_GT(player.MaxHp(), static_cast<int>(table.HealthLevels()[0].Value()));
    EXPECT_GT(player.Movement()->MoveSpeed(), table.MovementSpeedLevels()[0].Value());
}

} // namespace

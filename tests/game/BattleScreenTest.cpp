// The battle screen on the shipped gameplay scene, headless, with enemies from the shipped
// templates spawned by an enemies manager as a battle spawns them: bars that follow the units and
// go with them, the kill progress, the pointers, the alerts and the debug buttons; and the result
// and tutorial screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Configuration/GameConfig.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/GameController.h"
#include "Service/BattleService.h"
#include "UI/OffScreen/OffScreenPointers.h"
#include "UI/ScreenController.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Screens/TutorialScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "HubFixture.h"

using namespace Quorvane;
using Client::Battle::EnemiesManager;
using UI::BattleScreen;
using UI::Controls::UnitInfoView;
using View::Characters::EnemyCharacter;

namespace {

// Runs the launched game and drives the battle, result and tutorial screens through the calls and
// button events the game uses, then reads back what their views hold. A battle test builds an
// EnemiesManager on the scene's environment, shows the screen and calls Setup with that manager
// and the player; enemies spawned or killed through the manager afterwards must reach the screen
// on their own. List changes are checked straight after the call, while positions, fills and
// object destruction are checked after at least one frame. The later tests need no manager: they
// pass a made-up match result, or just the passing of game time, to the other two screens.
class BattleScreenTest : public QuorvaneTest::HubFixture {
protected:
    // The asserts are fatal, so googletest skips the test body when the scene, the environment or
    // the player is not there; the tests can then dereference them unchecked.
    void SetUp() override {
        options.seed = 3;
        LaunchGame();
        Frames(4);
        ASSERT_EQ(game->World().SceneName(), "FirstScene");
        environment = Controller().Environment();
        ASSERT_NE(environment, nullptr);
        ASSERT_NE(environment->Player(), nullptr);
    }
    // The manager was built on the running game's environment, so it goes first; the other order
    // would leave it alive after the objects it was made from.
    void TearDown() override {
        manager.reset();
        game.reset();
    }

    // The kind is the template's file name without its extension, so "Melee" loads
    // templates/enemies/Melee.json. The result is the template's own component, to be passed to
    // SpawnEnemy and not damaged or moved itself.
    const EnemyCharacter& Template(const char* kind) const {
        return *game->Content().LoadTemplate(std::string("templates/enemies/") + kind + ".json")->GetComponent<EnemyCharacter>();
    }
    // A battle of `count` enemies as the battle controller starts one, with the screen shown.
    BattleScreen& StartBattle(int count) {
        // On a second call the new manager is built first, then the assignment destroys the old
        // one, before Setup runs. A screen still set up for the earlier battle must therefore bear
        // losing its manager.
        manager = std::make_unique<EnemiesManager>(*environment, count);
        BattleScreen& screen = Screens().ShowScreen<BattleScreen>();
        screen.Setup(*manager, *environment->Player());
        return screen;
    }
    // Built anew from the manager's list on each call, so indexes shift after a death: the tests
    // call Die on element 0 repeatedly to kill different enemies. Don't keep an index across a
    // Die.
    std::vector<EnemyCharacter*> Living() const {
        std::vector<EnemyCharacter*> out;
        for (const auto& c : manager->Enemies()) out.push_back(dynamic_cast<EnemyCharacter*>(c.Get()));
        return out;
    }
    // Returns null when no listed bar follows the unit, which the tests use as proof that a bar
    // has gone. Empty references in the list are skipped.
    static UnitInfoView* ViewOf(const BattleScreen& screen, const View::Weapons::IDamagable& unit) {
        for (const auto& view : screen.UnitInfoViews())
            if (view && view->Follows(unit)) return view.Get();
        return nullptr;
    }
    // Needs at least one spawn point in the scene, since front() on an empty list is undefined.
    const std::string& FirstSpawnPoint() const { return environment->SpawnPoints().front()->Id(); }

    View::Environment::EnvironmentView* environment = nullptr;
    // Null until a test starts a battle; declared here so that it outlasts the screen calls made
    // in the test body.
    std::unique_ptr<EnemiesManager> manager;
};

// A bar for the player and one per enemy, living or spawned later; each sits over its unit's
// projection, the enemies' in red; a dead enemy's bar goes.
TEST_F(BattleScreenTest, BarsFollowTheirUnitsOnScreenAndGoWithTheDead) {
    // Made by hand instead of through StartBattle, so that two enemies already exist when Setup
    // runs. That covers both paths: 1 player + 2 enemies found by Setup gives 3 bars, and 3
    // spawned afterwards give 6 without another Setup.
    manager = std::make_unique<EnemiesManager>(*environment, 5);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 2);
    BattleScreen& screen = Screens().ShowScreen<BattleScreen>();
    screen.Setup(*manager, *environment->Player());
    ASSERT_EQ(screen.UnitInfoViews().size(), 3u);
    manager->SpawnEnemy(Template("Range"), FirstSpawnPoint(), 3);
    ASSERT_EQ(screen.UnitInfoViews().size(), 6u);
    EXPECT_NE(ViewOf(screen, *environment->Player()), nullptr);
    for (EnemyCharacter* enemy : Living()) {
        UnitInfoView* view = ViewOf(screen, *enemy);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->HealthBar()->CurrentHealth()->sprite.path, "sprites/ui/bar_fill_red.png");
    }
    EXPECT_EQ(ViewOf(screen, *environment->Player())->HealthBar()->CurrentHealth()->sprite.path,
              "sprites/ui/bar_fill_green.png");

    Frames(30); // the enemies walk toward the player; the bars go with them
    const UI::Tools::CanvasTools& tools = *UI::Tools::CanvasTools::Instance();
    // The player goes through the same position checks as the enemies, by way of the interface
    // they share.
    std::vector<const View::Weapons::IDamagable*> units{environment->Player()};
    for (EnemyCharacter* enemy : Living()) units.push_back(enemy);
    for (const View::Weapons::IDamagable* unit : units) {
        const UnitInfoView& view = *ViewOf(screen, *unit);
        // This projection is in canvas units, the same units as the anchored position and the
        // height offset, so the three can be added and compared directly.
        const engine::Vec3 p = tools.WorldToScreenScaled(unit->Transform().Position());
        const engine::Vec2 at = engine::RectTransform::Of(view.GetGameObject())->AnchoredPosition();
        EXPECT_NEAR(at.x, p.x, 1e-3f);
        EXPECT_NEAR(at.y, p.y + view.HeightOffset(), 1e-3f);
        // On the screen itself: the bar's bottom centre over the unit's pixel, lifted by the offset.
        const engine::UiRect r = engine::RectTransform::Of(view.GetGameObject())->ScreenRect();
        const engine::Vec3 px = tools.WorldToScreen(unit->Transform().Position());
        EXPECT_NEAR(r.Center().x, px.x, 0.05f);
        // Here everything is in screen pixels, so the offset has to be multiplied by the canvas
        // scale: at a scale of 2, an offset of 10 lifts the bar by 20 pixels.
        EXPECT_NEAR(r.y, px.y + view.HeightOffset() * tools.CanvasScaleFactor(), 0.05f);
    }

    EnemyCharacter* victim = Living()[1];
    // Taken before the death, because afterwards ViewOf no longer finds the bar. The reference
    // turns false once the object is destroyed, which happens with the next frame and not inside
    // Die.
    const engine::Ref<UnitInfoView> gone(ViewOf(screen, *victim));
    victim->Die();
    EXPECT_EQ(ViewOf(screen, *victim), nullptr);
    EXPECT_EQ(screen.UnitInfoViews().size(), 5u);
    Frames(1);
    EXPECT_FALSE(gone); // destroyed with the frame
    // Counts the objects in the scene and not the screen's list, so a bar dropped from the list
    // but left on the canvas would show up here: 6 less 1 is 5.
    EXPECT_EQ(screen.SpawnRoot()->ChildCount(), 5);

    // A new battle's Setup starts over with its own units.
    StartBattle(0);
    // Read through the reference from the first ShowScreen, so the test relies on the same screen
    // object being shown again. Only the player's bar remains.
    EXPECT_EQ(screen.UnitInfoViews().size(), 1u);
}

// The screen shown again for the same battle keeps one bar per unit, spawned later or not.
TEST_F(BattleScreenTest, SetupAgainForTheSameBattleKeepsOneBarPerUnit) {
    BattleScreen& screen = StartBattle(3);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 1);
    // If Setup listened to the manager a second time without dropping the first subscription, the
    // next spawn would add two bars and the count below would be 4 instead of 3.
    screen.Setup(*manager, *environment->Player());
    EXPECT_EQ(screen.UnitInfoViews().size(), 2u);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 1);
    EXPECT_EQ(screen.UnitInfoViews().size(), 3u);
    Living().back()->Die();
    EXPECT_EQ(screen.UnitInfoViews().size(), 2u);
    Frames(1);
    EXPECT_EQ(screen.SpawnRoot()->ChildCount(), 2);
}

// An enemy at full health shows no bar; a hit shows it with the percentage left.
TEST_F(BattleScreenTest, AHitShowsTheEnemysBarWithWhatIsLeft) {
    BattleScreen& screen = StartBattle(1);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 1);
    EnemyCharacter& enemy = *Living().front();
    Frames(1);
    UnitInfoView& view = *ViewOf(screen, enemy);
    EXPECT_FALSE(view.HealthBar()->GetGameObject().ActiveSelf());
    View::Weapons::DamageHit hit;
    // A quarter of the maximum is dealt, but the expected label is computed from the health really
    // left, so the test does not depend on how the enemy reduces a hit.
    hit.Damage = static_cast<float>(enemy.MaxHp()) * 0.25f;
    enemy.Damage(hit);
    ASSERT_LT(enemy.Hp(), enemy.MaxHp());
    Frames(1);
    EXPECT_TRUE(view.HealthBar()->GetGameObject().ActiveInHierarchy());
    EXPECT_EQ(view.HealthBar()->Label()->text, std::to_string(UnitInfoView::Percent(enemy.Hp(), enemy.MaxHp())));
}

TEST_F(BattleScreenTest, ProgressFillsWithTheShareOfEnemiesKilled) {
    // Four enemies are planned but only three spawned, which tells the two possible divisors
    // apart: one death must give 1/4 = 0.25, not 1/3, and three deaths 0.75, not a full bar.
    BattleScreen& screen = StartBattle(4);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 3);
    Frames(1);
    EXPECT_FLOAT_EQ(screen.ProgressBar()->fillAmount, 0.0f);
    Living()[0]->Die();
    Frames(1);
    EXPECT_FLOAT_EQ(screen.ProgressBar()->fillAmount, 0.25f);
    Living()[0]->Die();
    Living()[0]->Die();
    Frames(1);
    EXPECT_FLOAT_EQ(screen.ProgressBar()->fillAmount, 0.75f);
}

// A battle with no enemies planned is complete, not a division by zero.
TEST_F(BattleScreenTest, ABattleWithoutEnemiesShowsItsProgressComplete) {
    BattleScreen& screen = StartBattle(0);
    Frames(1);
    EXPECT_FLOAT_EQ(screen.ProgressBar()->fillAmount, 1.0f);
    // With a positive count the share is dead / count, so 2 of 5 is 0.4. A count of zero or less
    // is expected to give 1 whatever the number of dead, as for 3 of -1.
    struct Case {
        int dead, count;
        float progress;
    } cases[] = {{0, 0, 1.0f}, {0, 5, 0.0f}, {2, 5, 0.4f}, {5, 5, 1.0f}, {3, -1, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BattleScreen::ProgressOf(c.dead, c.count), c.progress) << c.dead << "/" << c.count;
}

TEST_F(BattleScreenTest, LevelNumbersAreTheLevelPlayedAndTheNext) {
    BattleScreen& screen = StartBattle(1);
    // The service's number is the one shown as next, and the level being played is one less: if it
    // returns 4, the labels read 3 and 4.
    const int level = engine::Container::Global().Resolve<Service::BattleService>().CurrentLevel();
    EXPECT_EQ(screen.NumberLevel()->text, std::to_string(level - 1));
    EXPECT_EQ(screen.NumberLevelNext()->text, std::to_string(level));
    // The header is put away for the battle.
    EXPECT_FALSE(Screens().HeaderView()->GetGameObject().ActiveSelf());
}

// An enemy beyond the view gets a pointer on the edge of the safe area, turned toward it; one in
// view gets none that shows.
TEST_F(BattleScreenTest, PointersShowWhereEnemiesOutOfViewAre) {
    BattleScreen& screen = StartBattle(2);
    manager->SpawnEnemy(Template("Melee"), FirstSpawnPoint(), 2);
    EnemyCharacter& far = *Living()[0];
    EnemyCharacter& near = *Living()[1];
    // Sixty units along x puts this enemy outside the view, while the other stands about 1.4 units
    // from the player. Both are moved before the frame that places the pointers.
    far.GetTransform().SetPosition(environment->Player()->GetTransform().Position() + engine::Vec3{60, 0, 0});
    near.GetTransform().SetPosition(environment->Player()->GetTransform().Position() + engine::Vec3{1, 0, 1});
    screen.SetupEnemiesTargets({&far, &near});
    Frames(1);
    UI::Controls::OffScreenPointers& pointers = *screen.OffScreenPointers();
    UI::Controls::OffScreenPointer* toFar = pointers.PointerOf(far);
    UI::Controls::OffScreenPointer* toNear = pointers.PointerOf(near);
    ASSERT_NE(toFar, nullptr);
    ASSERT_NE(toNear, nullptr);
    EXPECT_TRUE(toFar->IsActive());
    EXPECT_FALSE(toNear->IsActive());
    // On the right side of the safe area (the whole screen here), pointing right.
    const engine::Canvas& canvas = *Screens().Canvas();
    const engine::Vec2 at = engine::RectTransform::Of(toFar->GetGameObject())->AnchoredPosition();
    // The safe area is in pixels and the anchored position in canvas units, hence the division by
    // the scale factor.
    EXPECT_NEAR(at.x, canvas.SafeArea().XMax() / canvas.ScaleFactor(), 0.01f);
    EXPECT_GT(at.y, 0.0f);
    EXPECT_LT(at.y, canvas.SafeArea().YMax() / canvas.ScaleFactor());
    // Angles grow counterclockwise, so 270 degrees is a quarter turn clockwise, from up to right.
    EXPECT_NEAR(toFar->GetTransform().LocalRotation().EulerAngles().z, 270.0f, 0.01f);
    // Gives the fade time to finish; the pointer to the enemy in view must still be at exactly
    // zero.
    Frames(30);
    EXPECT_FLOAT_EQ(toFar->Alpha(), 1.0f);
    EXPECT_EQ(toNear->Alpha(), 0.0f);

    // The screen hidden (the hub again) takes its pointers away.
    Screens().ShowScreen<UI::ResultScreen>();
    EXPECT_TRUE(pointers.Pointers().empty());
}

// One alert per spawn point, all kept hidden; a repeated id stops the list there.
TEST_F(BattleScreenTest, AlertsAreMadePerSpawnPointAndStayHidden) {
    BattleScreen& screen = StartBattle(1);
    const auto& points = environment->SpawnPoints();
    ASSERT_GE(points.size(), 2u);
    screen.SetTargets(points);
    EXPECT_EQ(screen.SpawnPointAlerts().size(), points.size());
    screen.EnabledSpawnPointsAlerts = {points[0]->Id()};
    // Forces every alert on, including the one whose id is enabled, so the check after the frame
    // proves that the screen hides them again and not merely that they started hidden.
    for (const auto& [id, alert] : screen.SpawnPointAlerts()) alert->GetGameObject().SetActive(true);
    Frames(1);
    for (const auto& [id, alert] : screen.SpawnPointAlerts()) EXPECT_FALSE(alert->GetGameObject().ActiveSelf()) << id;

    // The third entry repeats the first id, so the list ends with two alerts. In a scene with more
    // than two spawn points, skipping just the duplicate would go on to the last point and give
    // three.
    const std::vector<engine::Ref<View::Battle::SpawnPoint>> repeated{points[0], points[1], points[0], points.back()};
    screen.SetTargets(repeated);
    EXPECT_EQ(screen.SpawnPointAlerts().size(), 2u);
    Frames(1);
    EXPECT_EQ(screen.SpawnPointAlerts().size(), 2u);
}

TEST_F(BattleScreenTest, DebugButtonsAreHiddenAndTheirHandlersRaiseTheirEvents) {
    BattleScreen& screen = StartBattle(1);
    for (const char* name : {"Restart", "Win", "Loose"})
        EXPECT_EQ(game->World().System<engine::UiSystem>().TapPoint(name), std::nullopt) << name;
    int restarts = 0;
    std::vector<Model::ResultName> results;
    screen.RestartButtonClicked.Subscribe([&] { ++restarts; });
    screen.WinButtonClicked.Subscribe([&](const Model::MatchResult& r) {
        results.push_back(r.ResultName());
        EXPECT_EQ(r.Reward().Count(), 0);
    });
    screen.LooseButtonClicked.Subscribe([&](const Model::MatchResult& r) { results.push_back(r.ResultName()); });
    // Called directly, since the hidden buttons offer no point to tap.
    screen.RestartButtonOnClick();
    screen.WinButtonOnClick();
    screen.LooseButtonOnClick();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(results, (std::vector<Model::ResultName>{Model::ResultName::Win, Model::ResultName::Lose}));
}

// --- result and tutorial screens ---

Model::MatchResult Result(Model::ResultName name, std::vector<std::pair<Model::ItemType, int>> rewards) {
    // Even with no rewards the result carries a real, empty ItemAmounts and not a null pointer.
    auto amounts = std::make_shared<Model::ItemAmounts>();
    for (const auto& [type, amount] : rewards) amounts->Set(type, amount);
    return Model::MatchResult(name, amounts);
}

TEST_F(BattleScreenTest, ResultScreenShowsTheRewardsOfAWin) {
    using Model::ItemType;
    // A null amount means the label is not checked. The lost match does carry 12 soft currency, so
    // its row shows that a loss hides rewards that exist and sets the group's alpha to 0.
    struct Case {
        Model::ResultName name;
        std::vector<std::pair<ItemType, int>> rewards;
        const char* text;
        bool soft, hard;
        const char* softAmount;
        const char* hardAmount;
        float alpha;
    } cases[] = {
        {Model::ResultName::Win, {{ItemType::Soft, 25}}, "WIN!", true, false, "25", "0", 1.0f},
        {Model::ResultName::Win, {{ItemType::Soft, 40}, {ItemType::Hard, 3}}, "WIN!", true, true, "40", "3", 1.0f},
        {Model::ResultName::Win, {}, "WIN!", false, false, "0", "0", 1.0f},
        {Model::ResultName::Lose, {{ItemType::Soft, 12}}, "LOOSE!", false, false, nullptr, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        // Names the failing row by its text and number of rewards, as "WIN!2" or "LOOSE!1".
        SCOPED_TRACE(c.text + std::to_string(c.rewards.size()));
        UI::ResultScreen& screen = Screens().ShowScreen<UI::ResultScreen>();
        screen.Setup(Result(c.name, c.rewards));
        EXPECT_EQ(screen.Result()->text, c.text);
        EXPECT_EQ(screen.SoftInfo()->GetGameObject().ActiveSelf(), c.soft);
        EXPECT_EQ(screen.HardInfo()->GetGameObject().ActiveSelf(), c.hard);
        if (c.softAmount) {
            EXPECT_EQ(screen.SoftInfo()->AmountText()->text, c.softAmount);
        }
        if (c.hardAmount) {
            EXPECT_EQ(screen.HardInfo()->AmountText()->text, c.hardAmount);
        }
        EXPECT_FLOAT_EQ(screen.CanvasGroup()->alpha, c.alpha);
        // The currency's icon as the items configuration names it.
        EXPECT_EQ(screen.SoftInfo()->Icon()->sprite.path, game->Config().Items().GetItem(ItemType::Soft)->Icon().path);
        EXPECT_EQ(screen.HardInfo()->Icon()->sprite.path, game->Config().Items().GetItem(ItemType::Hard)->Icon().path);
    }
}

// A tap on the menu button raises MenuButtonClicked once; hidden, the screen does not answer.
TEST_F(BattleScreenTest, ResultScreensMenuButtonRaisesMenuButtonClicked) {
    UI::ResultScreen& screen = Screens().ShowScreen<UI::ResultScreen>();
    screen.Setup(Result(Model::ResultName::Win, {{Model::ItemType::Soft, 10}}));
    int clicks = 0;
    screen.MenuButtonClicked.Subscribe([&] { ++clicks; });
    // A frame passes before the button's tap point and rectangle are read.
    Frames(1);
    auto& ui = game->World().System<engine::UiSystem>();
    const auto tap = ui.TapPoint("Menu");
    ASSERT_TRUE(tap.has_value());
    const engine::UiRect button = engine::RectTransform::Of(screen.MenuButton()->GetGameObject())->ScreenRect();
    EXPECT_TRUE(button.Contains(*tap));
    auto& input = game->World().System<engine::Input>();
    // Press and release fall in separate frames, so the input is seen held for one frame before it
    // is let go.
    input.SetPointer(tap->x, tap->y, true);
    Frames(1);
    input.SetPointer(tap->x, tap->y, false);
    Frames(1);
    EXPECT_EQ(clicks, 1);

    Screens().ShowScreen<BattleScreen>();
    // Raises the click past the hit test, so the unchanged count shows that the hidden screen
    // itself ignores it, not just that the button can't be reached.
    screen.MenuButton()->onClick.Raise();
    EXPECT_EQ(clicks, 1);
}

TEST_F(BattleScreenTest, TutorialScreenShowsItsPlayButtonAfterTheDelay) {
    UI::TutorialScreen& screen = Screens().ShowScreen<UI::TutorialScreen>();
    int plays = 0;
    screen.PlayButtonClicked.Subscribe([&] { ++plays; });
    // The second round checks that Setup hides the button again and restarts the delay from the
    // current game time.
    for (int round = 0; round < 2; ++round) {
        screen.Setup();
        EXPECT_FALSE(screen.PlayButton()->GetGameObject().ActiveSelf());
        const double start = game->World().GameTime();
        while (!screen.PlayButton()->GetGameObject().ActiveSelf() && game->World().GameTime() - start < 5.0) Frames(1);
        // The button can only appear on a frame, so it may come up to a frame late; the tolerance
        // is one and a half sixtieths of a second, 0.025 s.
        EXPECT_NEAR(game->World().GameTime() - start, screen.PlayButtonDelay(), 1.5 / 60.0);
    }
    // Setup has run twice by now, so a handler attached anew on each Setup would count 2 plays
    // here.
    screen.PlayButton()->onClick.Raise();
    EXPECT_EQ(plays, 1);
}

} // namespace

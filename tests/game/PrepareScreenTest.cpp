// The hub's screen on the shipped canvas: the start button's picture, its tutorial arrow, the level
// strip, the cheat-coins control, the sound switch and the panels' openings.
#include <algorithm>
#include <string>
#include <vector>

#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/BattleConfig.h"
#include "Configuration/ChapterConfig.h"
#include "Configuration/GameConfig.h"
#include "HubFixture.h"
#include "Service/BattleService.h"
#include "UI/Screens/PrepareScreen.h"
#include "UI/Views/HeaderView.h"
#include "UI/Views/ItemInfoView.h"
#include "UI/Views/LevelsView.h"
#include "UI/Views/SoundToggle.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;

namespace {

// The helpers look things up in the running game on each call, so they follow a restart inside a
// test. StartGame() has to come first.
class PrepareScreenTest : public QuorvaneTest::HubFixture {
protected:
    // Throws std::logic_error when the current state is not the prepare state or has no screen
    // yet, so a test fails with a message instead of following a null pointer. The reference goes
    // with its screen, so take it again after game.reset().
    UI::PrepareScreen& Screen() const {
        auto* prepare = dynamic_cast<Client::GameStateMachine::PrepareGameState*>(Controller().CurrentState());
        if (!prepare || !prepare->Screen()) throw std::logic_error("not in the hub");
        return *prepare->Screen();
    }
    // The cast is unchecked, so the button's target graphic has to be an engine::Image. The
    // sprite's path stands for the picture, as the tests compare file names and not pixels.
    std::string StartPicture() const {
        return static_cast<engine::Image*>(Screen().StartBattleButton()->TargetGraphic())->sprite.path;
    }
    bool ArrowShown() const { return Screen().TutorialArrow()->GetGameObject().ActiveInHierarchy(); }
};

// On every phone shape: the controls lie inside the safe area, under the header, apart.
TEST_F(PrepareScreenTest, IsTheCurrentScreenOfTheHubWithItsControlsInsideTheSafeArea) {
    struct Case {
        App::ScreenSize screen;
        engine::ScreenRect safe;
    } cases[] = {
        {{720, 1280}, {0, 0, 720, 1280}},
        {{1080, 2340}, {0, 90, 1080, 2160}}, // a tall phone with a notch and a home bar
        {{1200, 1600}, {0, 0, 1200, 1600}},  // a squat tablet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height);
        game.reset();
        options.screen = c.screen;
        options.safeArea = c.safe;
        StartGame();
        EXPECT_EQ(Screens().CurrentScreen(), &Screen());
        Frames(1);
        const engine::UiRect safe{static_cast<float>(c.safe.x), static_cast<float>(c.safe.y),
                                  static_cast<float>(c.safe.width), static_cast<float>(c.safe.height)};
        const engine::UiRect header = engine::RectTransform::Of(Screens().HeaderView()->GetGameObject())->ScreenRect();
        std::vector<engine::UiRect> placed;
        const engine::GameObject* sound = Screen().GetGameObject().FindChild("SafeArea/Sound");
        ASSERT_NE(sound, nullptr);
        for (const engine::GameObject* o : std::initializer_list<const engine::GameObject*>{&Screen().StartBattleButton()->GetGameObject(), &Screen().CoinsCheatButton()->GetGameObject(),
                                            &Screen().LevelsView()->GetGameObject(), sound}) {
            SCOPED_TRACE(o->Name());
            EXPECT_TRUE(o->ActiveInHierarchy());
            const engine::UiRect r = engine::RectTransform::Of(*o)->ScreenRect();
            EXPECT_GE(r.x, safe.x - 0.5f);
            EXPECT_LE(r.XMax(), safe.XMax() + 0.5f);
            EXPECT_GE(r.y, safe.y - 0.5f);
            // y grows upwards here, so header.y is the header's lower edge, and the ceiling is
            // whichever is lower, that edge or the top of the safe area. The half pixel absorbs
            // rounding in the layout.
            EXPECT_LE(r.YMax(), std::min(safe.YMax(), header.y) + 0.5f) << "under the header";
            // Compares with the controls placed before it, so a pair is looked at once. Two
            // rectangles are apart when one ends before the other begins on either axis; sharing
            // an edge still passes.
            for (const engine::UiRect& other : placed) {
                const bool apart = r.XMax() <= other.x || other.XMax() <= r.x || r.YMax() <= other.y || other.YMax() <= r.y;
                EXPECT_TRUE(apart) << "overlaps another control";
            }
            placed.push_back(r);
        }
    }
}

TEST_F(PrepareScreenTest, StartButtonShowsTheBossPictureExactlyBeforeABossWave) {
    StartGame();
    // The rows run in one game, with nothing but a frame between the change to the model and the
    // check, so the screen has to pick the picture up from the model by itself.
    struct Case {
        int chapter, wave;
    } cases[] = {{0, 0}, {0, 4}, {0, 5}, {1, 6}, {1, 2}, {2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chapter " << c.chapter << " wave " << c.wave);
        Model().Battle().ChapterLevel = c.chapter;
        Model().Battle().WaveLevel = c.wave;
        Frames(1);
        const bool boss = game->Config().Battle().GetWaveConfig(c.chapter, c.wave).IsBoss();
        EXPECT_EQ(StartPicture(), boss ? Screen().BossBattleSprite().path : Screen().MainBattleSprite().path);
    }
    // Without these two checks the loop could pass for nothing: if both sprites had one path, or
    // if no row was a boss wave, a button that never changes would satisfy it.
    EXPECT_NE(Screen().BossBattleSprite().path, Screen().MainBattleSprite().path);
    EXPECT_TRUE(game->Config().Battle().GetWaveConfig(0, 5).IsBoss()) << "the table above needs a boss wave";
}

TEST_F(PrepareScreenTest, TutorialArrowOverTheStartButtonFollowsTheTutorialFlags) {
    StartGame();
    // The rows follow one rule: the arrow shows until the first battle is passed, and again once
    // the weapon upgrade step is passed while the second battle is not. So {true, false, false}
    // hides it, {true, false, true} brings it back and {true, true, true} hides it again.
    struct Case {
        bool first, second, upgrade, shown;
    } cases[] = {
        {false, false, false, true}, {false, true, true, true},  {false, false, true, true},
        {true, false, false, false}, {true, false, true, true},  {true, true, false, false},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << c.second << c.upgrade);
        auto& tutorial = Model().Tutorial();
        tutorial.SetFirstBattlePassed(c.first);
        tutorial.SetSecondBattlePassed(c.second);
        tutorial.SetWeaponUpgradeTutorialPassed(c.upgrade);
        Frames(1);
        EXPECT_EQ(ArrowShown(), c.shown);
    }
}

TEST_F(PrepareScreenTest, TutorialArrowBouncesAboveTheStartButton) {
    StartGame();
    engine::Transform& arrow = *Screen().TutorialArrow();
    float lowest = arrow.LocalPosition().y, highest = lowest;
    // No single frame is known to hit either end of the bounce, so the extremes are gathered over
    // 70 frames.
    for (int i = 0; i < 70; ++i) {
        Frames(1);
        lowest = std::min(lowest, arrow.LocalPosition().y);
        highest = std::max(highest, arrow.LocalPosition().y);
    }
    // The arrow has to come within one unit of its rest height 0 and rise past 30 but not past 40;
    // the 1e-3 allows for float rounding at the peak.
    EXPECT_NEAR(lowest, 0.0f, 1.0f);
    EXPECT_GT(highest, 30.0f);
    EXPECT_LE(highest, 40.0f + 1e-3f);
}

std::string Sprite(const engine::Image* image) { return image ? image->sprite.path : std::string("<none>"); }

TEST_F(PrepareScreenTest, LevelStripMarksWonNextAndComingWavesOfTheChapter) {
    StartGame();
    UI::Views::LevelsView& strip = *Screen().LevelsView();
    const auto& slots = strip.LevelsImages();
    const auto& waves = game->Config().Battle().GetChapterConfig(0).WaveConfigs();
    // Needed for the hidden-slot branch below: with as many waves as slots, i would never reach
    // waves.size().
    ASSERT_LT(waves.size(), slots.size()) << "the shipped first chapter leaves slots over";
    const std::string reached = "sprites/prepare/level_reached.png", ahead = "sprites/prepare/level_ahead.png",
                      next = "sprites/prepare/level_next.png";
    // Wave 0 has nothing won behind it. Wave 3 makes slots 0 to 2 reached, slot 3 next and the
    // later ones ahead. waves.size() lies one past the last wave, so no slot is next and the slots
    // in use all read reached.
    for (int wave : {0, 3, static_cast<int>(waves.size())}) {
        SCOPED_TRACE(wave);
        Model().Battle().ChapterLevel = 0;
        Model().Battle().WaveLevel = wave;
        strip.Setup();
        EXPECT_EQ(strip.CurrentLevelText()->text, "LEVEL " + std::to_string(Service<Service::BattleService>().CurrentLevel()));
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            const engine::GameObject& slot = slots[i]->GetGameObject();
            if (i >= waves.size()) {
                EXPECT_FALSE(slot.ActiveSelf());
                continue;
            }
            EXPECT_TRUE(slot.ActiveSelf());
            const bool isNext = static_cast<int>(i) == wave;
            EXPECT_FLOAT_EQ(slot.GetTransform().LocalScale().x, isNext ? 1.2f : 1.0f);
            EXPECT_EQ(Sprite(slots[i]->MainImage()), isNext ? next : static_cast<int>(i) < wave ? reached : ahead);
            const auto& marker = waves[i].MarkerIcon();
            EXPECT_EQ(slots[i]->PointImage()->GetGameObject().ActiveSelf(), static_cast<bool>(marker));
            if (marker) {
                EXPECT_EQ(Sprite(slots[i]->PointImage()), marker.path);
            }
        }
    }
}

TEST_F(PrepareScreenTest, LevelStripShowsTheCampaignLevelAfterTheGameStarts) {
    StoreSave(R"({"battle":{"ChapterLevel":1,"WaveLevel":2,"EnemiesInputDamageMultiplier":1}})");
    StartGame();
    const auto& strip = *Screen().LevelsView();
    const int firstChapterWaves = static_cast<int>(game->Config().Battle().GetChapterConfig(0).WaveConfigs().size());
    // Levels count from 1 and waves from 0, so wave index 2 is the third of its chapter: if the
    // first chapter had 6 waves, the text would be LEVEL 9.
    EXPECT_EQ(strip.CurrentLevelText()->text, "LEVEL " + std::to_string(firstChapterWaves + 3));
    EXPECT_EQ(Sprite(strip.LevelsImages()[2]->MainImage()), "sprites/prepare/level_next.png");
    const int secondChapterWaves = static_cast<int>(game->Config().Battle().GetChapterConfig(1).WaveConfigs().size());
    for (int i = 0; i < static_cast<int>(strip.LevelsImages().size()); ++i)
        EXPECT_EQ(strip.LevelsImages()[i]->GetGameObject().ActiveSelf(), i < secondChapterWaves) << i;
}

// A strip authored with fewer slots than a chapter has waves shows what fits and says so.
TEST_F(PrepareScreenTest, LevelStripWithTooFewSlotsFillsThemAllAndReportsTheShortfall) {
    const std::filesystem::path file = CopyContent() / "templates/ui/prepare/LevelsView.json";
    engine::Json strip = engine::Json::parse(QuorvaneTest::ReadText(file));
    // The path depends on the strip's component being second in the root's list; the assert stops
    // the test if that order changes and the path no longer ends at an array.
    auto& slots = strip["root"]["components"][1]["fields"]["levelsImages"];
    ASSERT_TRUE(slots.is_array());
    // Keeps slots 0 to 4. With the save at wave 4, the next wave falls on the last slot left, the
    // tightest case that still fits.
    slots.erase(slots.begin() + 5, slots.end());
    QuorvaneTest::WriteText(file, strip.dump(1));
    StoreSave(R"({"battle":{"ChapterLevel":1,"WaveLevel":4,"EnemiesInputDamageMultiplier":1}})");
    // Has to exist before StartGame(), since the shortfall is reported while the hub comes up.
    engine::LogCapture log;
    StartGame();
    const int waves = static_cast<int>(game->Config().Battle().GetChapterConfig(1).WaveConfigs().size());
    ASSERT_GT(waves, 5);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "LevelsView on 'Levels': 5 slots for a chapter of " + std::to_string(waves) + " waves"), 1)
        << testing::PrintToString(log.Messages(engine::LogLevel::Error));
    const auto& shown = Screen().LevelsView()->LevelsImages();
    ASSERT_EQ(shown.size(), 5u);
    for (const auto& slot : shown) EXPECT_TRUE(slot->GetGameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(shown[4]->GetGameObject().GetTransform().LocalScale().x, 1.2f) << "the next wave still fits";
    Frames(3);
    EXPECT_EQ(Screens().CurrentScreen(), &Screen()) << "the hub keeps running";
}

TEST_F(PrepareScreenTest, ShopPanelsHideTheStartButtonAndTheWeaponsShopTheLevelStripToo) {
    StartGame();
    UI::PrepareScreen& screen = Screen();
    auto active = [](const engine::Component* c) { return c->GetGameObject().ActiveSelf(); };
    screen.OpenWeaponsShopScreen();
    EXPECT_FALSE(active(screen.StartBattleButton()));
    EXPECT_FALSE(active(screen.LevelsView()));
    screen.CloseWeaponsShopScreen();
    EXPECT_TRUE(active(screen.StartBattleButton()));
    EXPECT_TRUE(active(screen.LevelsView()));
    screen.OpenPlayerUpgradesShopScreen();
    EXPECT_FALSE(active(screen.StartBattleButton()));
    EXPECT_TRUE(active(screen.LevelsView()));
    screen.ClosePlayerUpgradesShopScreen();
    EXPECT_TRUE(active(screen.StartBattleButton()));
}

TEST_F(PrepareScreenTest, CheatCoinsControlCreditsTheConfiguredCoinsAndSaves) {
    StoreSave(R"({"inventory":{"Items":{"Keys":[1],"Values":[5]}}})");
    StartGame("4 tap CheatCoins\n");
    const int cheat = game->Config().CheatCoins();
    ASSERT_GT(cheat, 0);
    Frames(4);
    EXPECT_EQ(Model().Inventory().GetItemAmount(Model::ItemType::Soft), 5 + cheat);
    const std::string saved = SavedText();
    // The search text stops before the closing bracket, so the amount has to come first in Values
    // but other items may follow it.
    EXPECT_NE(saved.find("\"Values\":[" + std::to_string(5 + cheat)), std::string::npos) << saved;
    EXPECT_EQ(Screen().CoinsLabel()->text, std::to_string(5 + cheat));
    EXPECT_EQ(Screens().HeaderView()->ItemViews().at(0)->AmountText()->text, std::to_string(5 + cheat));
}

TEST_F(PrepareScreenTest, SoundControlSwitchesTheGamesAudioOffAndOnAgain) {
    // The taps fall on frames 4 and 8, and the loop below checks first and then runs 4 frames, so
    // its three rounds see the sound before the first tap, between the two and after the second.
    StartGame("4 tap Sound\n8 tap Sound\n");
    auto* toggle = Screen().GetGameObject().FindChild("SafeArea/Sound")->GetComponent<UI::Views::SoundToggle>();
    ASSERT_NE(toggle, nullptr);
    const engine::Image& icon = *toggle->GetGameObject().FindChild("Icon")->GetComponent<engine::Image>();
    // The volume is read from the audio system itself, so a toggle that merely swapped its icon
    // would fail.
    const engine::AudioSystem& audio = game->World().System<engine::AudioSystem>();
    struct Step {
        bool on;
        const char* icon;
        float volume;
    } steps[] = {{true, "sprites/ui/sound_on.png", 1.0f}, {false, "sprites/ui/sound_off.png", 0.0f}, {true, "sprites/ui/sound_on.png", 1.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.icon);
        EXPECT_EQ(toggle->IsOn(), step.on);
        EXPECT_EQ(icon.sprite.path, step.icon);
        EXPECT_FLOAT_EQ(audio.ListenerVolume(), step.volume);
        Frames(4);
    }
}

} // namespace

// Start-up and the game controller, through the real frame loop on the shipped content.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsSystems/Analytics.h"
#include "AnalyticsSystems/IAnalytics.h"
#include "App/ScenesManager.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "Service/PlayerCharacterService.h"
#include "UI/ScreenController.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/Navigation.h"
#include "engine/di/Container.h"
#include "engine/input/Input.h"
#include "engine/json/Json.h"
#include "engine/content/Content.h"
#include "support/ScratchDir.h"
#include "HubFixture.h"

namespace fs = std::filesystem;
using namespace Quorvane;

namespace {

// Base of the suites here that drive a running game; the profile and teardown suites further down
// derive from it too, so a change to it reaches them as well.
class StartupTest : public QuorvaneTest::HubFixture {
protected:
    // Dereferences front() unchecked, so it needs a game that has been made and a configuration
    // with at least one weapon.
    const Configuration::WeaponConfig& FirstWeapon() const { return *game->Config().Weapons().front(); }

    // Kept in the fixture, not in a test body, because a ProbeState holds a reference to it and
    // writes its last entry from its destructor, which can run after the test body has returned.
    std::vector<std::string> stateLog;
};

TEST_F(StartupTest, GameLogicStartsOnlyOnceTheGameplaySceneHasLoaded) {
    LaunchGame();
    ASSERT_NE(App::ScenesManager::Instance(), nullptr);
    Frames(1); // the boot scene's first frame asks for the load, which completes at its end
    // After one frame the scene has already been swapped, but no logic has been made for it; that
    // takes the second frame. This is why the other tests run two frames before they use
    // Controller().
    EXPECT_EQ(App::ScenesManager::Instance()->CurrentLogic(), nullptr);
    EXPECT_EQ(game->World().SceneName(), "FirstScene");
    Frames(1);
    ASSERT_NE(Logic(), nullptr);
    EXPECT_NE(dynamic_cast<Client::GameStateMachine::PrepareGameState*>(Controller().CurrentState()), nullptr);
}

TEST_F(StartupTest, ScriptedInputReachesTheGameByInputSchemeNames) {
    // The first number of a script line is the frame in which the input arrives, so the key goes
    // down in frame 3 and the axes move in frame 5. The line starting with # is skipped.
    LaunchGame("# the continue key, then the joystick\n3 key continue\n5 axis 0.5 -1\n");
    engine::Input& input = game->World().System<engine::Input>();
    Frames(2);
    // Two frames have run, one short of the scripted key.
    EXPECT_FALSE(input.GetKeyDown(game->Config().InputScheme().Continue()));
    Frames(1);
    EXPECT_TRUE(input.GetKeyDown(game->Config().InputScheme().Continue()));
    EXPECT_EQ(game->Config().InputScheme().Continue(), engine::KeyCode::Space);
    Frames(1);
    // The script has no release line: a scripted key press lasts one frame, so frame 4 already
    // reports the key as up.
    EXPECT_TRUE(input.GetKeyUp(engine::KeyCode::Space));
    // Still frame 4, so the axis must not have moved ahead of its line.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1.0f);
}

TEST_F(StartupTest, OnlyTheListedBootObjectsSurviveTheLoad) {
    LaunchGame();
    // Checked before the first frame to show that the splash was there at all; otherwise its
    // absence after the load would prove nothing.
    EXPECT_NE(game->World().FindRoot("BootSplash"), nullptr);
    Frames(2);
    engine::World& world = game->World();
    EXPECT_NE(world.FindRoot("Application"), nullptr);
    EXPECT_NE(world.FindRoot("ScenesManager"), nullptr);
    EXPECT_EQ(world.FindRoot("BootSplash"), nullptr);
    EXPECT_NE(world.FindRoot("SceneContext"), nullptr);
}

TEST_F(StartupTest, ContainerHandsOutOneInstanceOfEachSharedObject) {
    LaunchGame();
    Frames(2);
    engine::Container& c = engine::Container::Global();
    // Compares addresses, not values: a container that built a new object for each request would
    // give two different ones here.
    EXPECT_EQ(&c.Resolve<Service::InventoryService>(), &c.Resolve<Service::InventoryService>());
    EXPECT_EQ(&c.Resolve<Service::PlayerCharacterService>(), &c.Resolve<Service::PlayerCharacterService>());
    // The container's model and configuration must be the very objects the controller and the game
    // work with, or a change made through one would go unseen through the other.
    EXPECT_EQ(&c.Resolve<Model::RootModel>(), &Controller().Model());
    EXPECT_EQ(&c.Resolve<Configuration::GameConfig>(), &game->Config());
}

TEST_F(StartupTest, FreshSaveEndsWithTheFirstWeaponPickedSavedAndHeld) {
    LaunchGame();
    Frames(2);
    // The pick is checked in three places: the model, the stored file and the weapon in the
    // player's hands. Any one of them could be right while another was missed.
    EXPECT_EQ(Controller().Model().PlayerCharacter().PickedWeaponId(), FirstWeapon().Id());
    const std::string saved = QuorvaneTest::ReadText(dir / "prefs/PlayerData");
    // The text searched for has no space after the colon, so this relies on the save being written
    // as compact JSON.
    EXPECT_NE(saved.find("\"pickedWeaponId\":\"" + FirstWeapon().Id() + "\""), std::string::npos) << saved;
    auto* player = Controller().Environment()->Player();
    ASSERT_NE(player->CurrentWeapon(), nullptr);
    EXPECT_EQ(player->CurrentWeapon()->GetGameObject().Name(), FirstWeapon().Prefab().root->Name());
    // The header shows both currencies.
    EXPECT_EQ(UI::ScreenController::Instance()->HeaderView()->ShownItems(),
              (std::vector<Model::ItemType>{Model::ItemType::Soft, Model::ItemType::Hard}));
}

TEST_F(StartupTest, SavedWeaponThatNoLongerExistsFallsBackToTheFirst) {
    // The stored id matches no configured weapon, and the list of bought weapons is empty, so
    // nothing in the save can supply a substitute.
    StoreSave(R"({"playerCharacter":{"pickedWeaponId":"retired-weapon","boughtWeapons":[]}})");
    LaunchGame();
    Frames(2);
    EXPECT_EQ(Controller().Model().PlayerCharacter().PickedWeaponId(), FirstWeapon().Id());
}

TEST_F(StartupTest, SavedLevelsPastTheConfigurationAreBroughtIntoRangeWithAWarningAndSaved) {
    // Two levels are far past the end and the others are valid, so the test also shows that a
    // valid neighbour, here chapter 1, is left as it is.
    StoreSave(R"({"upgrade":{"playerCharacterUpgrade":{"healthLevel":99,"movementSpeedLevel":0}},)"
              R"("battle":{"ChapterLevel":1,"WaveLevel":99,"EnemiesInputDamageMultiplier":1}})");
    // Has to exist before the launch, since the warning is logged while the save is being loaded.
    engine::LogCapture log;
    LaunchGame();
    const auto& config = game->Config();
    auto& model = engine::Container::Global().Resolve<Model::RootModel>();
    // Levels count from zero, so the last valid one is the size less one: with five waves, a
    // stored 99 would become 4.
    const int lastWave = static_cast<int>(config.Battle().GetChapterConfig(1).WaveConfigs().size()) - 1;
    const int lastHealth = static_cast<int>(config.PlayerCharacter().HealthLevels().size()) - 1;
    // No frame has been run, so the levels must already be in range when LaunchGame returns.
    EXPECT_EQ(model.Battle().WaveLevel, lastWave);
    EXPECT_EQ(model.Battle().ChapterLevel, 1);
    EXPECT_EQ(model.Upgrade().PlayerCharacter().HealthLevel(), lastHealth);
    // Two levels were corrected, yet one warning is expected for the whole load, not one for each
    // level.
    EXPECT_EQ(log.Messages(engine::LogLevel::Warning).size(), 1u);
    // Read back from disk: a correction made only in memory would be found and warned about again
    // at the next start.
    const std::string saved = QuorvaneTest::ReadText(dir / "prefs/PlayerData");
    EXPECT_NE(saved.find("\"WaveLevel\":" + std::to_string(lastWave)), std::string::npos) << saved;
}

TEST_F(StartupTest, EnvironmentIsBuiltForTheSavedChapterAndPosedAtTheEndOfTheFrame) {
    // Stores a chapter other than 0, so an environment built for the first chapter regardless of
    // the save would fail the name check below.
    StoreSave(R"({"battle":{"ChapterLevel":1,"WaveLevel":0,"EnemiesInputDamageMultiplier":1}})");
    LaunchGame();
    Frames(2);
    auto* env = Controller().Environment();
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->ChapterView(), nullptr);
    const auto& chapter1 = game->Config().Battle().GetChapterView(1);
    EXPECT_EQ(env->ChapterView()->GetGameObject().Name(), chapter1.root->Name());
    // The player and the merchant must stand at the marks of this chapter's view, which shows that
    // they were placed after the view was built.
    EXPECT_EQ(env->Player()->GetTransform().Position(), env->ChapterView()->PlayerPos());
    const auto& mark = env->ChapterView()->WeaponMerchantPos();
    EXPECT_EQ(env->WeaponsMerchant()->GetTransform().Position(), mark->Position());
    // A count of one means that the navigation surface was not built a second time during
    // start-up.
    EXPECT_EQ(env->SurfaceGenerations(), 1);
    // The chapter's navigation data was built from its scenery at the end of that frame.
    ASSERT_NE(env->ChapterView()->NavigationSurface(), nullptr);
    EXPECT_TRUE(env->ChapterView()->NavigationSurface()->IsActive());
    // A loose lower bound: it rules out an empty or trivial mesh without tying the test to the
    // exact shape of the scenery.
    EXPECT_GT(env->ChapterView()->NavigationSurface()->PolygonCount(), 10);
}

TEST_F(StartupTest, SecondRegenerationReplacesTheEnvironmentAtOnceAndRemovesTheOldAtFrameEnd) {
    LaunchGame();
    Frames(2);
    // A Ref turns false once its object is destroyed, so the old environment can still be asked
    // about after the frame that removes it. A raw pointer would dangle there.
    engine::Ref<View::Environment::EnvironmentView> old(Controller().Environment());
    Controller().RegenerateEnvironment();
    EXPECT_NE(Controller().Environment(), old.Get());
    EXPECT_TRUE(old); // readable until the end of the frame
    Frames(1);
    EXPECT_FALSE(old);
    // The count belongs to the new environment and starts afresh, so it is 1 and not 2.
    EXPECT_EQ(Controller().Environment()->SurfaceGenerations(), 1);
}

// Logs its calls, and can change the state from inside its own Update.
class ProbeState : public Client::GameStateMachine::GameState {
public:
    // The log is held by reference and must outlive the state; the name is the state's own copy.
    ProbeState(Client::GameStateMachine::IGameStateMachine& m, std::vector<std::string>& l, std::string n)
        : GameState(m), log(l), name(std::move(n)) {}
    // Logging the destructor separately from Dispose lets the tests tell leaving a state from
    // releasing it, two steps with their own places in the order.
    ~ProbeState() override { log.push_back(name + ".~"); }
    void Init() override { log.push_back(name + ".Init"); }
    void Dispose() override { log.push_back(name + ".Dispose"); }
    void Update() override {
        log.push_back(name + ".Update");
        if (next) {
            // Hands over ownership of next while this state's own Update is still on the stack,
            // which is the case the state machine has to survive.
            StateMachine().ChangeState(std::move(next));
            // Reads log and name, both members, so this line needs the machine to keep the
            // replaced state until its Update has returned. Releasing it inside ChangeState would
            // make this a use after free.
            log.push_back(name + ".Update returns"); // still alive here
        }
    }
    std::vector<std::string>& log;
    std::string name;
    // The state to change to at the next Update; null means stay in this one.
    std::unique_ptr<GameState> next;
};

TEST_F(StartupTest, ChangeStateDisposesTheOldBeforeInitialisingTheNewAndReleasesItAfterItsCall) {
    LaunchGame();
    Frames(2);
    std::vector<std::string>& log = stateLog; // outlives the game: the last state is released at teardown
    auto a = std::make_unique<ProbeState>(Controller(), log, "a");
    a->next = std::make_unique<ProbeState>(Controller(), log, "b");
    // Called between frames, so the change takes effect at once and a.Init is logged before the
    // call returns. The state it replaces is no probe and leaves no entry.
    Controller().ChangeState(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"a.Init"}));
    Frames(1);
    // One frame, in order: a is updated and asks for b, a is disposed, b is initialised, control
    // returns into a's Update, and a is destroyed after that. b gets no Update in the frame that
    // brought it in.
    EXPECT_EQ(log, (std::vector<std::string>{"a.Init", "a.Update", "a.Dispose", "b.Init", "a.Update returns", "a.~"}));
    Frames(1);
    EXPECT_EQ(log.back(), "b.Update");
}

TEST_F(StartupTest, LoadingTheGameplaySceneAgainMakesANewController) {
    LaunchGame();
    Frames(2);
    // Later used only for comparing addresses. After the second frame the object it pointed to has
    // been replaced, so it must not be dereferenced.
    auto* first = Logic();
    App::ScenesManager::Instance()->LoadFirstScene();
    Frames(1);
    EXPECT_EQ(Logic(), first); // the old logic is ticked until the load completes
    Frames(1);
    ASSERT_NE(Logic(), nullptr);
    EXPECT_NE(Logic(), first);
    EXPECT_NE(Controller().Environment(), nullptr);
}


// --- content the game cannot start with ---

struct StartupContentCase {
    std::string name;
    // Breaks the content in one way. It is given the test's own copy, so the shipped files stay as
    // they are.
    std::function<void(const fs::path& content)> edit;
    // Relative to the content root, with forward slashes, and compared exactly.
    std::string file;
    // Dots for members and [n] for elements counted from zero. It is empty where the complaint is
    // about the file as a whole.
    std::string fieldPath;
    std::string problem; // a part of it
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure in
// place of the raw bytes of the struct.
void PrintTo(const StartupContentCase& c, std::ostream* os) { *os << c.name; }

// Applies change to the JSON document of a content file.
void EditJson(const fs::path& file, const std::function<void(engine::Json&)>& change) {
    engine::Json doc = engine::Json::parse(QuorvaneTest::ReadText(file));
    change(doc);
    QuorvaneTest::WriteText(file, doc.dump(1));
}

// The components of the Boot scene's root object of that name.
engine::Json& BootComponents(engine::Json& boot, const std::string& object) {
    // Iterates by reference and returns a reference into boot, so what the caller changes is
    // changed in the document itself. It holds as long as boot does and its objects are not
    // rearranged.
    for (auto& o : boot["objects"]) {
        if (o["name"] == object) return o["components"];
    }
    // A boot scene without the object stops the test with an error, where a silent miss would
    // leave the content unbroken and make the game's start look like the failure.
    throw std::runtime_error("the boot scene has no " + object);
}

// The edits are stored as functions because the list is built when the tests are registered,
// before any fixture or its content copy exists. They run later, inside the test.
std::vector<StartupContentCase> StartupContentCases() {
    return {
        {"BootWithoutScenesManager",
         [](const fs::path& c) { EditJson(c / "scenes/Boot.json", [](engine::Json& d) { BootComponents(d, "ScenesManager").clear(); }); },
         "scenes/Boot.json", "objects", "needs an enabled ScenesManager on an active object"},
        {"BootWithADisabledScenesManager",
         [](const fs::path& c) {
             // Element 0 has to be the ScenesManager component. It stays in place and is merely
             // switched off, so a check for its presence alone would wrongly pass.
             EditJson(c / "scenes/Boot.json", [](engine::Json& d) { BootComponents(d, "ScenesManager")[0]["enabled"] = false; });
         },
         "scenes/Boot.json", "objects", "needs an enabled ScenesManager"},
        {"BootWithItsInitializerInactive",
         [](const fs::path& c) {
             EditJson(c / "scenes/Boot.json", [](engine::Json& d) {
                 for (auto& o : d["objects"]) {
                     // Here the component stays enabled and the object that carries it is
                     // inactive, which has to count as missing too.
                     if (o["name"] == "Application") o["active"] = false;
                 }
             });
         },
         "scenes/Boot.json", "objects", "needs an enabled ApplicationInitializer"},
        {"BootSceneRenamed",
         [](const fs::path& c) {
             // The file name and the name inside it change together, so the scene called Start is
             // itself consistent and the one thing wrong is that Boot is gone. The error still
             // names scenes/Boot.json, the place where that scene was expected.
             fs::rename(c / "scenes/Boot.json", c / "scenes/Start.json");
             EditJson(c / "scenes/Start.json", [](engine::Json& d) { d["name"] = "Start"; });
         },
         "scenes/Boot.json", "", "the game needs a scene named 'Boot'; the scenes are 'FirstScene' (scenes/FirstScene.json), 'Start'"},
        {"GameplaySceneMissing", [](const fs::path& c) { fs::remove(c / "scenes/FirstScene.json"); }, "scenes/FirstScene.json", "",
         "the game needs a scene named 'FirstScene'"},
        {"GroundFarAway",
         [](const fs::path& c) {
             // 1e30 is finite and fits a float, so it is read without trouble and it is the check
             // on extent that has to refuse it.
             EditJson(c / "templates/chapters/Chapter0.json", [](engine::Json& d) { d["root"]["children"][0]["position"][0] = 1e30; });
         },
         "templates/chapters/Chapter0.json", "root.children[0].position", "element 0 (1e+30) is beyond the sane extent"},
        {"PlayerWithoutAWalkingSpeed",
         [](const fs::path& c) {
             EditJson(c / "templates/Environment.json", [](engine::Json& d) {
                 for (auto& o : d["root"]["children"]) {
                     // The expected path names children[1], so the player has to be the second
                     // child of the template. Zero is the boundary value: it is not negative, but
                     // it is not positive either. The path ends at movementConfig, and the field
                     // itself is named in the problem.
                     if (o["name"] == "Player") o["components"][0]["fields"]["movementConfig"]["moveSpeed"] = 0;
                 }
             });
         },
         "templates/Environment.json", "root.children[1].components[0].fields.movementConfig", "moveSpeed must be a positive number"},
        {"NumberBeyondADouble",
         [](const fs::path& c) { EditJson(c / "config/Items.json", [](engine::Json& d) { d["fields"]["cheatCoins"] = "@"; });
             // No JSON value holds 1e400, so it goes in as text.
             std::string text = QuorvaneTest::ReadText(c / "config/Items.json");
             // The three characters replaced are the placeholder with its quotes, so the number
             // stands bare in the file. If the placeholder were not found, replace would throw
             // std::out_of_range. The largest double is about 1.8e308, well below 1e400.
             QuorvaneTest::WriteText(c / "config/Items.json", text.replace(text.find("\"@\""), 3, "1e400")); },
         "config/Items.json", "fields.cheatCoins", "the number 1e400 is beyond the range of a double"},
    };
}

class StartupContentTest : public QuorvaneTest::HubFixture, public ::testing::WithParamInterface<StartupContentCase> {};

TEST_P(StartupContentTest, GameRefusesTheContentNamingFileFieldAndProblem) {
    const StartupContentCase& c = GetParam();
    // The content has to be broken before the game is made, because the check happens while it is
    // being made.
    c.edit(CopyContent());
    try {
        // Nothing is started and no frame is run: construction alone must refuse the content. An
        // exception of another type is not caught below and fails the test.
        MakeGame();
        FAIL() << "the game started";
    } catch (const engine::ContentError& e) {
        // File and path must match exactly, while the problem is searched for as a part, so its
        // wording may go on after the expected text.
        EXPECT_EQ(e.file, c.file) << e.what();
        EXPECT_EQ(e.fieldPath, c.fieldPath) << e.what();
        EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
    }
}

// The generator turns the case name into part of the test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartupContentTest, ::testing::ValuesIn(StartupContentCases()),
                         [](const auto& p) { return p.param.name; });

} // namespace

// --- the profile reports of the saves made while the player data loads ---

namespace {

// Counts the profile reports, with the saved tree each was given.
class ProfileRecorder final : public AnalyticsSystems::IAnalytics {
public:
    void ReportUserProfile(const Model::RootModel& model) override { profiles.push_back(&model); }
    void SendEventsBuffer() override {}
    void ReportEvent(const std::string&, const AnalyticsSystems::EventParameters&) override {}
    // Addresses, not copies: the test compares identity, to show that the reports were given the
    // model the game goes on using.
    std::vector<const Model::RootModel*> profiles;
};

struct StartupSaveCase {
    std::string name;
    std::string storedSave; // empty: a fresh data directory
    // One where the load had to write something (a new, replaced, repaired or clamped save), none
    // where the stored save was already in order.
    std::size_t profiles;   // reports before the first frame
};
void PrintTo(const StartupSaveCase& c, std::ostream* os) { *os << c.name; }

class StartupProfileTest : public StartupTest, public ::testing::WithParamInterface<StartupSaveCase> {};

TEST_P(StartupProfileTest, EverySaveOfTheLoadIsReportedWithTheModelTheGameUses) {
    const StartupSaveCase& c = GetParam();
    if (!c.storedSave.empty()) StoreSave(c.storedSave);
    auto recorder = std::make_shared<ProfileRecorder>();
    // Has to be installed before MakeGame, since the saves being counted happen while the game is
    // made. The test keeps its own shared pointer so that it can read the list afterwards.
    AnalyticsSystems::Analytics::SetAnalyticsImpl(recorder);
    options.analyticsFile = (dir / "analytics.jsonl").string();
    MakeGame();
    ASSERT_EQ(recorder->profiles.size(), c.profiles);
    auto& model = engine::Container::Global().Resolve<Model::RootModel>();
    for (const Model::RootModel* profile : recorder->profiles) EXPECT_EQ(profile, &model);
    // The boot scene's own hook must not report each save twice.
    game->Start();
    Frames(2);
    // Start-up may save again, for instance when the first weapon is picked, so the count is taken
    // afresh here and only the difference is tested.
    const std::size_t afterStart = recorder->profiles.size();
    model.Save();
    // A second hook on the same save event would make this two.
    EXPECT_EQ(recorder->profiles.size(), afterStart + 1);
}

INSTANTIATE_TEST_SUITE_P(
    LoadSaves, StartupProfileTest,
    ::testing::Values(StartupSaveCase{"NewPlayer", "", 1},
                      StartupSaveCase{"UnreadableSaveReplaced", "not json", 1},
                      StartupSaveCase{"PartlyReadableSaveRepaired", R"({"battle":{"ChapterLevel":"one"}})", 1},
                      StartupSaveCase{"LevelsClamped", R"({"battle":{"ChapterLevel":1,"WaveLevel":99,"EnemiesInputDamageMultiplier":1}})", 1},
                      StartupSaveCase{"CleanSaveNotSavedAgain", R"({"battle":{"ChapterLevel":0,"WaveLevel":0,"EnemiesInputDamageMultiplier":1}})", 0}),
    [](const auto& p) { return p.param.name; });

} // namespace

// --- the game controller's teardown ---

namespace {

struct ControllerTeardown {
    std::string name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // The game is passed by reference to its owner so that a case can reset it.
    void (*tearDown)(std::unique_ptr<App::Game>& game);
};
void PrintTo(const ControllerTeardown& c, std::ostream* os) { *os << c.name; }

class ControllerTeardownTest : public StartupTest, public ::testing::WithParamInterface<ControllerTeardown> {};

// A state is disposed only when it is left; one that is current when its controller goes dies with
// it, undisposed, since what its Dispose would unhook goes with the scene.
TEST_P(ControllerTeardownTest, TheCurrentStateIsReleasedWithoutItsDispose) {
    LaunchGame();
    Frames(2);
    std::vector<std::string>& log = stateLog; // outlives the game
    Controller().ChangeState(std::make_unique<ProbeState>(Controller(), log, "current"));
    GetParam().tearDown(game);
    // How often the state is updated depends on the teardown: the reload runs frames before the
    // controller goes, the end of the game runs none. Those entries are dropped so that both cases
    // share one expectation.
    std::erase(log, std::string("current.Update"));
    // The destructor entry straight after Init shows that the state was released and that no
    // Dispose came before it.
    EXPECT_EQ(log, (std::vector<std::string>{"current.Init", "current.~"}));
}

INSTANTIATE_TEST_SUITE_P(
    Teardowns, ControllerTeardownTest,
    ::testing::Values(ControllerTeardown{"GameplaySceneReloaded",
                                         [](std::unique_ptr<App::Game>& game) {
                                             App::ScenesManager::Instance()->LoadFirstScene();
                                             game->Step();
                                             // One step is not enough: after the first the old
                                             // controller is still in place, and the second brings
                                             // the new one.
                                             game->Step();
                                         }},
                      ControllerTeardown{"GameEnded", [](std::unique_ptr<App::Game>& game) { game.reset(); }}),
    [](const auto& p) { return p.param.name; });

} // namespace

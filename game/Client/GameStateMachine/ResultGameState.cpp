#include "Client/GameStateMachine/ResultGameState.h"

#include <cmath>
#include <utility>

#include "AnalyticsSystems/Analytics.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/Controllers/SoundManager.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "Service/BattleService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "UI/Screens/DefeatScreen.h"
#include "UI/Screens/ResultScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::GameStateMachine {

namespace {

// Seconds of configuration to the whole milliseconds a wait counts, rounded to the nearest with
// ties to even (the default rounding mode).
int ToMilliseconds(float seconds) { return static_cast<int>(std::nearbyint(static_cast<double>(seconds) * 1000.0)); }

} // namespace

ResultGameState::ResultGameState(IGameStateMachine& machine, Model::MatchResult matchResult)
    : GameState(machine), result(std::move(matchResult)) {}

// Repeats the release done in Dispose, so a state destroyed without it leaves no callback pointing
// at a dead object. Dispose does not reset screen, so after a win Unsubscribe can run twice for
// the same handler.
ResultGameState::~ResultGameState() {
    lifetime.Cancel();
    if (screen) screen->MenuButtonClicked.Unsubscribe(this, &ResultGameState::Continue);
}

void ResultGameState::Init() {
    if (result.IsWin()) {
        UI::ResultScreen& shown = UI::Common::ScreenController::Instance()->ShowScreen<UI::ResultScreen>();
        screen = engine::Ref<UI::ResultScreen>(&shown);
        shown.Setup(result);
        shown.MenuButtonClicked.Subscribe(this, &ResultGameState::Continue);
        if (View::Environment::EnvironmentView* environment = StateMachine().Environment()) environment->Clear();
        AnalyticsSystems::Analytics::ReportLevelCompleted();
        Controllers::SoundManager::TryPlay(Controllers::SoundKind::Win);
    } else {
        // Nothing to press: the banner stands over the dimmed battle for the wait and says what to do.
        UI::Common::ScreenController::Instance()->ShowScreen<UI::DefeatScreen>().Setup();
        ContinueTask(ToMilliseconds(StateMachine().Config().ResultStateDuration())).WithCancellation(lifetime.Token());
        AnalyticsSystems::Analytics::ReportLevelFailed();
        Controllers::SoundManager::TryPlay(Controllers::SoundKind::Lose);
    }
}

// After the delay the coroutine goes on to use this object through Continue, so the state must
// still be alive then. Cancelling lifetime guards that.
engine::Task ResultGameState::ContinueTask(int milliseconds) {
    co_await engine::Delay(milliseconds);
    Continue();
}

void ResultGameState::Update() { UpdateKeyboardInput(); }

void ResultGameState::UpdateKeyboardInput() {
    const Configuration::InputScheme& keys = StateMachine().Config().InputScheme();
    if (GetKeyDown(keys.Continue())) {
        Continue();
    } else if (GetKeyDown(keys.UiSwitch())) {
        if (UI::Tools::CanvasTools* tools = UI::Tools::CanvasTools::Instance()) tools->SwitchUiVisibility();
    }
}

// The order matters: living enemies go first, then the bodies under the enemies' root, then the
// environment is cleared and the player revived, and only then may a chapter change rebuild the
// hub. The environment, its chapter view and its player may each be null, and their steps are then
// skipped.
void ResultGameState::Continue() {
    Controllers::BattleController& battle = StateMachine().BattleController();
    if (Battle::EnemiesManager* enemies = battle.EnemiesManager()) enemies->DestroyEnemies();
    View::Environment::EnvironmentView* environment = StateMachine().Environment();
    if (environment) {
        // The dead lie hidden under the enemies' root once their view is disposed; they go too, or
        // every battle would leave its fallen in the hub for good.
        if (View::Battle::ChapterView* chapter = environment->ChapterView()) {
            if (engine::Transform* enemiesRoot = chapter->EnemiesRoot()) {
                engine::World& world = engine::World::Current();
                for (int i = 0; i < enemiesRoot->ChildCount(); ++i) world.Destroy(enemiesRoot->GetChild(i).GetGameObject());
            }
        }
        environment->Clear();
        if (View::Characters::PlayerCharacter* player = environment->Player()) player->Revive();
    }
    // The environment pointer fetched above is not used past this point, since regenerating may
    // replace what it points to.
    if (StateMachine().BattleService().WasChapterChanged()) {
        StateMachine().RegenerateEnvironment();
        UI::Common::ScreenController::Instance()->ShowPopup<UI::Popups::ChapterChangedPopup>().Setup(battle.ChapterConfig());
    }
    // Kept as the last statement because the change replaces this state; no member may be touched
    // after it.
    StateMachine().ChangeState(std::make_unique<PrepareGameState>(StateMachine()));
}

void ResultGameState::Dispose() {
    // The loss's wait ends here: a continue key that left early must not continue a second time.
    lifetime.Cancel();
    if (screen) screen->MenuButtonClicked.Unsubscribe(this, &ResultGameState::Continue);
}

} // namespace Quorvane::Client::GameStateMachine

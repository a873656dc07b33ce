#include "Client/Controllers/GameController.h"

#include "AnalyticsSystems/Analytics.h"
#include "Client/GameStateMachine/PrepareGameState.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "Service/PlayerCharacterService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::Controllers {

void GameController::Injections(engine::InjectionList<GameController>& l) {
    l.Add(&GameController::playerCharacterService)
            .Add(&GameController::model)
            .Add(&GameController::config)
            .Add(&GameController::battleService);
}

GameController::GameController() {
    engine::Container::Global().Inject(*this);
    battleController = std::make_unique<Controllers::BattleController>();
    // Runs up to its first wait at once, so the environment exists for the prepare state.
    RegenerateEnvironment();
    // A chapter won in a run that closed before its popup showed is announced now.
    if (battleService->WasChapterChanged()) {
        if (UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance()) {
            screens->ShowPopup<UI::Popups::ChapterChangedPopup>().Setup(battleController->ChapterConfig());
        }
    }
    ChangeState(std::make_unique<GameStateMachine::PrepareGameState>(*this));
    AnalyticsSystems::Analytics::ReportGameplayStarted();
    if (UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance(); screens && screens->HeaderView()) {
        screens->HeaderView()->ShowItems({Model::ItemType::Soft, Model::ItemType::Hard});
    }
}

// The current state is released with the controller but not disposed: a state is disposed only
// when it is left, and at teardown the scene objects its Dispose would unhook are already gone.
GameController::~GameController() {
    lifetime.Cancel();
    // States first: a battle state still holds handlers on the battle controller.
    retiredStates.clear();
    currentState.reset();
}

void GameController::Update() {
    // Released only here, where no call of a retired state can still be on the stack.
    if (updateDepth == 0) retiredStates.clear();
    ++updateDepth;
    // An open popup takes the continue key before the state can read it: the key (a controller's
    // south button) presses the popup's own button, so a popup never stays open behind a battle
    // that the key would otherwise start.
    if (GetKeyDown(config->InputScheme().Continue())) {
        UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
        if (screens && screens->PressTopPopupButton()) continueTakenFrame = engine::World::Current().Time().frameCount;
    }
    if (currentState) currentState->Update();
    --updateDepth;
    if (updateDepth == 0) retiredStates.clear();
}

void GameController::ChangeState(std::unique_ptr<GameStateMachine::GameState> state) {
    if (currentState) {
        currentState->Dispose();
        retiredStates.push_back(std::move(currentState));
    }
    currentState = std::move(state);
    stateEnteredFrame = engine::World::Current().Time().frameCount;
    GameStateMachine::GameState* entered = currentState.get();
    entered->Init();
    if (currentState.get() == entered) onStateChanged.Raise(*entered);
}

bool GameController::GetKeyDown(engine::KeyCode key) const {
    const engine::World& world = engine::World::Current();
    const engine::Input* input = world.FindSystem<engine::Input>();
    if (!input || !input->GetKeyDown(key)) return false;
    const std::int64_t frame = world.Time().frameCount;
    // One press makes at most one change: the state it changed from has had it.
    if (frame == stateEnteredFrame) return false;
    return !(frame == continueTakenFrame && key == config->InputScheme().Continue());
}

engine::Task GameController::RegenerateEnvironment() {
    // Bound to the controller: a rebuild in flight ends with it.
    return RegenerateEnvironmentRoutine().WithCancellation(lifetime.Token());
}

engine::Task GameController::RegenerateEnvironmentRoutine() {
    engine::World& world = engine::World::Current();
    if (environment) world.Destroy(environment->GetGameObject());
    const auto& environmentTemplate = config->Environment();
    engine::GameObject& instance = world.Instantiate(*environmentTemplate.root);
    environment = engine::Ref<View::Environment::EnvironmentView>(instance.GetComponent<View::Environment::EnvironmentView>());
    environment->Setup(battleController->ChapterView());
    environment->Player()->SetWeapon(GetPickedWeapon().Prefab());
    engine::Ref<View::Environment::EnvironmentView> built = environment;
    co_await engine::EndOfFrame();
    if (!built) co_return;
    built->SetCharactersPoses();
    built->GenerateSurface();
}

const Configuration::WeaponConfig& GameController::GetPickedWeapon() {
    if (const auto* picked = config->FindWeapon(model->PlayerCharacter().PickedWeaponId())) return *picked;
    const auto& first = *config->Weapons().front();
    playerCharacterService->SetPickedWeaponId(first.Id());
    return first;
}

} // namespace Quorvane::Client::Controllers

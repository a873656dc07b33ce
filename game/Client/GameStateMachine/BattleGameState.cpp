#include "Client/GameStateMachine/BattleGameState.h"

#include <cmath>

#include "AnalyticsSystems/Analytics.h"
#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/GameConfig.h"
#include "Model/MatchResult.h"
#include "Service/BattleService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/BattleScreen.h"
#include "UI/Tools/CanvasTools.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Environment/Merchant.h"
#include "View/Environment/MerchantCharacter.h"
#include "View/Weapons/CharacterAttackController.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Quorvane::Client::GameStateMachine {

namespace {

constexpr float kDebugDamage = 50.0f;

// Seconds of configuration to the whole milliseconds a wait counts, rounded to the nearest with
// ties to even (the default rounding mode).
int ToMilliseconds(float seconds) { return static_cast<int>(std::nearbyint(static_cast<double>(seconds) * 1000.0)); }

} // namespace

BattleGameState::BattleGameState(IGameStateMachine& machine) : GameState(machine) {}

// Released without Dispose only at teardown; the player may still be there to raise its event.
BattleGameState::~BattleGameState() {
    lifetime.Cancel();
    if (!disposed) DisarmAll();
    if (player) player->OnDead().Unsubscribe(this, &BattleGameState::OnPlayerDied);
    StateMachine().BattleController().OnWaveFinished().Unsubscribe(this, &BattleGameState::BattleControllerOnWaveFinished);
}

void BattleGameState::Init() {
    View::Environment::EnvironmentView& environment = *StateMachine().Environment();
    player = engine::Ref<View::Characters::PlayerCharacter>(environment.Player());
    Controllers::BattleController& battle = StateMachine().BattleController();
    battle.StartBattle(environment);
    Battle::EnemiesManager& enemies = *battle.EnemiesManager();

    View::Battle::ChapterView* chapter = environment.ChapterView();
    chapter->EnableUpgradeViews(false);
    environment.PlayerMerchant()->EnableMerchant(false);
    environment.WeaponsMerchant()->EnableMerchant(false);
    if (auto* arrow = environment.WeaponsMerchant()->TutorialArrow()) arrow->GetGameObject().SetActive(false);
    if (View::Environment::MerchantCharacter* king = chapter->King()) king->Hide();

    player->Arm(enemies.Enemies(), engine::Layers::GetMask({"Enemy"})).ActivatePlayerAiming();
    playerTargets = {engine::Ref<View::Characters::Character>(player.Get())};

    UI::Common::ScreenController& screens = *UI::Common::ScreenController::Instance();
    // A popup still open from the hub (the new chapter's) would stand over the battle, its close
    // area taking the first drag of the joystick.
    screens.CloseAllPopups();
    UI::BattleScreen& screen = screens.ShowScreen<UI::BattleScreen>();
    screen.Setup(enemies, *player);

    player->OnDead().Subscribe(this, &BattleGameState::OnPlayerDied);
    battle.OnWaveFinished().Subscribe(this, &BattleGameState::BattleControllerOnWaveFinished);
    enemies.EnemySpawned.Subscribe(this, &BattleGameState::OnEnemySpawned);

    AnalyticsSystems::Analytics::ReportLevelStarted(StateMachine().BattleService().CurrentLevel());
}

void BattleGameState::Update() {
    StateMachine().BattleController().Update();
    // If the battle's update led to a state change, this state's attack controllers are already
    // disposed and must not be updated.
    if (disposed) return;
    UpdateAttack();
    if (disposed) return;
    UpdateKeyboardInput();
}

void BattleGameState::UpdateAttack() {
    // The player takes its turn dead too: after a win it stays armed until the battle ends.
    if (player) player->TakeAttackTurn();
    // A hit in here can end the battle: the disposed state has disarmed everyone and emptied the
    // list, and gives no further turn.
    for (std::size_t i = 0; i < armedEnemies.size();) {
        View::Characters::EnemyCharacter* enemy = armedEnemies[i].Get();
        if (enemy) enemy->TakeAttackTurn();
        if (disposed) return;
        if (enemy && enemy->Attack()) {
            ++i;
        } else {
            armedEnemies.erase(armedEnemies.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void BattleGameState::UpdateKeyboardInput() {
    const Configuration::GameConfig& config = StateMachine().Config();
    if (GetKeyDown(config.InputScheme().DamagePlayer()) && player) {
        View::Weapons::DamageHit hit;
        hit.Damage = kDebugDamage;
        player->Damage(hit);
    }
    if (GetKeyDown(config.InputScheme().BurnPlayer()) && player) {
        // The configuration lives as long as the container that holds it, longer than any effect.
        player->AddEffect(std::shared_ptr<const View::Effects::EffectConfig>(std::shared_ptr<const void>(), &config.PlayerBurnConfig()));
    }
    if (GetKeyDown(config.InputScheme().UiSwitch())) {
        UI::Tools::CanvasTools* tools = UI::Tools::CanvasTools::Instance();
        if (tools) tools->SwitchUiVisibility();
        // The battle screen's debug buttons come and go with the same key, unseen: they switch
        // while the interface is hidden, so the press that brings it back brings them out (or,
        // the next time round, leaves them away).
        UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
        if (tools && !tools->IsUiVisible() && screens) {
            if (auto* screen = dynamic_cast<UI::BattleScreen*>(screens->CurrentScreen())) screen->SwitchDebugButtons();
        }
    }
}

void BattleGameState::OnEnemySpawned(View::Characters::EnemyCharacter& enemy) {
    enemy.Arm(playerTargets, engine::Layers::GetMask({"Player"})).SetThrowingProjectilesMark(true);
    armedEnemies.emplace_back(&enemy);
}

void BattleGameState::DisarmAll() {
    if (player) player->Disarm();
    for (const auto& enemy : armedEnemies)
        if (enemy) enemy->Disarm();
    armedEnemies.clear();
}

void BattleGameState::BattleControllerOnWaveFinished() {
    // Set before the delay starts, so a player who dies while the win is pending does not turn it
    // into a loss.
    winFlag = true;
    // A delay of 1.5 seconds in the configuration becomes 1500 milliseconds. The token ties the
    // wait to this state's lifetime.
    FinishAfterDelay(ToMilliseconds(StateMachine().Config().BattleEndDelay())).WithCancellation(lifetime.Token());
}

engine::Task BattleGameState::FinishAfterDelay(int milliseconds) {
    co_await engine::Delay(milliseconds);
    Finish();
}

void BattleGameState::Finish() {
    const Controllers::BattleController& battle = StateMachine().BattleController();
    // The first battle counts as passed since the win was credited, in the same save.
    StateMachine().ChangeState(std::make_unique<ResultGameState>(StateMachine(), Model::MatchResult(Model::ResultName::Win, battle.PlayerRewards())));
}

void BattleGameState::OnPlayerDied(View::Weapons::IDamagable&) {
    if (winFlag) return;
    const Controllers::BattleController& battle = StateMachine().BattleController();
    // A loss changes state at once, keeps the rewards gathered so far and leaves the tutorial
    // untouched.
    StateMachine().ChangeState(std::make_unique<ResultGameState>(StateMachine(), Model::MatchResult(Model::ResultName::Lose, battle.PlayerRewards())));
}

void BattleGameState::Dispose() {
    disposed = true;
    DisarmAll();

    View::Environment::EnvironmentView* environment = StateMachine().Environment();
    if (environment) {
        if (View::Battle::ChapterView* chapter = environment->ChapterView()) {
            chapter->EnableUpgradeViews(true);
        }
        environment->PlayerMerchant()->EnableMerchant(true);
        environment->WeaponsMerchant()->EnableMerchant(true);
        if (View::Battle::ChapterView* chapter = environment->ChapterView()) {
            if (View::Environment::MerchantCharacter* king = chapter->King()) king->Idle();
        }
    }

    if (player) player->OnDead().Unsubscribe(this, &BattleGameState::OnPlayerDied);
    StateMachine().BattleController().OnWaveFinished().Unsubscribe(this, &BattleGameState::BattleControllerOnWaveFinished);
    if (Battle::EnemiesManager* enemies = StateMachine().BattleController().EnemiesManager()) {
        enemies->EnemySpawned.Unsubscribe(this, &BattleGameState::OnEnemySpawned);
    }
}

} // namespace Quorvane::Client::GameStateMachine

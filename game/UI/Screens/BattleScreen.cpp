/*
 * Connects one battle's enemy manager to what the player sees: health bars over units, pointers
 * toward enemies, the level numbers and the progress bar. Setup binds a manager and builds the
 * first bars; from then on the manager's events add and remove bars and refresh the pointer
 * targets, while LateUpdate moves the bars and reads the progress each frame. The debug buttons
 * only raise events that carry the player's choice outward. The list of unit views is shared by
 * all of these paths, so a bar has to be entered there to be moved, found on death or cleared by
 * the next Setup.
 */
#include "UI/Screens/BattleScreen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "Client/Battle/EnemiesManager.h"
#include "Service/BattleService.h"
#include "UI/Common/ScreenController.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Quorvane::UI {

// The cast comes before the division, since whole-number division would give 0 until the last
// death: 3 dead of 12 gives 0.25. A battle without enemies counts as complete, which also keeps
// the divisor above zero.
float BattleScreen::ProgressOf(int deadCount, int enemiesCount) {
    if (enemiesCount <= 0) return 1.0f;
    return static_cast<float>(deadCount) / static_cast<float>(enemiesCount);
}

// Setup leaves the level numbers untouched when this service was not supplied.
void BattleScreen::Injections(engine::InjectionList<BattleScreen>& l) { l.Add(&BattleScreen::battleService); }

void BattleScreen::InjectDependencies(engine::Container& container) { container.Inject(*this); }

void BattleScreen::Awake() {
    BaseScreen::Awake();
    // Debug inputs: hidden until the interface switch key brings them out (SwitchDebugButtons).
    for (engine::Button* button : {restartButton.Get(), winButton.Get(), looseButton.Get()})
        if (button) button->GetGameObject().SetActive(false);
    if (restartButton) AddOnEnableSubscription(*restartButton, [this] { RestartButtonOnClick(); });
    if (winButton) AddOnEnableSubscription(*winButton, [this] { WinButtonOnClick(); });
    if (looseButton) AddOnEnableSubscription(*looseButton, [this] { LooseButtonOnClick(); });
}

// Each button flips from its own state, so buttons that differ beforehand still differ afterwards.
void BattleScreen::SwitchDebugButtons() {
    for (engine::Button* button : {restartButton.Get(), winButton.Get(), looseButton.Get()}) {
        if (button) button->GetGameObject().SetActive(!button->GetGameObject().ActiveSelf());
    }
}

void BattleScreen::Setup(Client::Battle::EnemiesManager& manager, View::Characters::PlayerCharacter& player) {
    enemiesManager = &manager;
    // Bars of an earlier Setup go first; otherwise a repeated call would leave two over the same
    // unit.
    for (const auto& view : unitInfoViews)
        if (view) GetWorld().Destroy(view->GetGameObject());
    unitInfoViews.clear();

    CreateView(player); // the player's bar keeps its authored colour
    // Covers the enemies that already exist; those that come later get their bar through
    // EnemySpawned.
    for (const auto& character : manager.Enemies()) {
        auto* enemy = dynamic_cast<View::Characters::EnemyCharacter*>(character.Get());
        if (!enemy) continue;
        if (Controls::UnitInfoView* view = CreateView(*enemy)) view->SetRedBar();
    }

    if (battleService) {
        // At level 5 the two labels read 4 and 5.
        const int level = battleService->CurrentLevel();
        if (numberLevel) numberLevel->SetText(std::to_string(level - 1));
        if (numberLevelNext) numberLevelNext->SetText(std::to_string(level));
    }

    // Each battle has its own manager, so these are never taken back; a handler on this screen
    // dies with it. A second Setup with the same manager must not make two bars per spawn.
    if (!manager.EnemyDead.IsSubscribed(this, &BattleScreen::EnemiesManagerEnemyDead))
        manager.EnemyDead.Subscribe(this, &BattleScreen::EnemiesManagerEnemyDead);
    if (!manager.EnemySpawned.IsSubscribed(this, &BattleScreen::EnemiesManagerOnEnemySpawned))
        manager.EnemySpawned.Subscribe(this, &BattleScreen::EnemiesManagerOnEnemySpawned);
    if (!manager.ChunkSpawned.IsSubscribed(this, &BattleScreen::EnemiesManagerOnChunkSpawned))
        manager.ChunkSpawned.Subscribe(this, &BattleScreen::EnemiesManagerOnChunkSpawned);

    if (offScreenPointers) offScreenPointers->Setup();
    const Common::ScreenController* screens = Common::ScreenController::Instance();
    if (screens && screens->HeaderView()) screens->HeaderView()->HideHeader();
}

// Returns null without a prefab, so callers test the result before colouring the bar.
Controls::UnitInfoView* BattleScreen::CreateView(View::Weapons::IDamagable& unit) {
    if (!infoPrefab) return nullptr;
    Controls::UnitInfoView& view = GetWorld().Instantiate(*infoPrefab.Get(), spawnRoot.Get());
    unitInfoViews.emplace_back(&view);
    view.Setup(unit);
    return &view;
}

void BattleScreen::EnemiesManagerOnEnemySpawned(View::Characters::EnemyCharacter& enemy) {
    if (Controls::UnitInfoView* view = CreateView(enemy)) view->SetRedBar();
}

// Every spawn and every death changes who is nearest at each spawn point. Once per chunk rather
// than per enemy: the pointers are made again in the next frame from the last list anyway.
void BattleScreen::EnemiesManagerOnChunkSpawned() { FollowNearestEnemies(); }

void BattleScreen::FollowNearestEnemies() {
    if (!enemiesManager) return;
    const std::vector<View::Characters::EnemyCharacter*> enemies = enemiesManager->GetTargetEnemyCharacters();
    // A vector of enemy pointers does not convert to a vector of interface pointers, so the range
    // constructor converts them one by one.
    SetupEnemiesTargets(std::vector<const View::IOffScreenPointersTarget*>(enemies.begin(), enemies.end()));
}

void BattleScreen::EnemiesManagerEnemyDead(View::Characters::EnemyCharacter& enemy) {
    // Done before the search, so the pointers are refreshed even when no bar is found and the
    // handler returns early.
    FollowNearestEnemies();
    const auto it = std::find_if(unitInfoViews.begin(), unitInfoViews.end(), [&](const engine::Ref<Controls::UnitInfoView>& view) {
        return view && view->Follows(enemy);
    });
    if (it == unitInfoViews.end()) {
        engine::Log::Error("BattleScreen: no health bar follows the dead enemy " + enemy.GetGameObject().Name());
        return;
    }
    // The object is destroyed through the iterator, which the erase then invalidates, so the order
    // matters.
    GetWorld().Destroy((*it)->GetGameObject());
    unitInfoViews.erase(it);
}

void BattleScreen::LateUpdate() {
    // An emptied reference is skipped here and stays in the list until the next Setup clears it.
    for (const auto& view : unitInfoViews)
        if (view) view->CustomUpdate();
    for (const auto& [id, alert] : spawnPointAlerts)
        if (alert) alert->GetGameObject().SetActive(false);
    if (progressBar && enemiesManager)
        progressBar->SetFillAmount(ProgressOf(enemiesManager->DeadCount(), enemiesManager->EnemiesCount()));
}

void BattleScreen::SetTargets(const std::vector<engine::Ref<View::Battle::SpawnPoint>>& spawnPoints) {
    for (const auto& [id, alert] : spawnPointAlerts)
        if (alert) GetWorld().Destroy(alert->GetGameObject());
    spawnPointAlerts.clear();
    if (!spawnPointAlertPrefab) return;
    for (const auto& spawnPoint : spawnPoints) {
        if (!spawnPoint) continue;
        // Checked before instantiating, so a repeated id leaves no alert outside the map. Ids A,
        // B, A, C give alerts for A and B only.
        if (spawnPointAlerts.contains(spawnPoint->Id())) {
            engine::Log::Error("BattleScreen: two spawn points are named " + spawnPoint->Id() + "; the alerts stop there");
            return;
        }
        engine::RectTransform& alert = GetWorld().Instantiate(*spawnPointAlertPrefab.Get(), alertRoot.Get());
        spawnPointAlerts.emplace(spawnPoint->Id(), engine::Ref<engine::RectTransform>(&alert));
    }
}

void BattleScreen::SetupEnemiesTargets(const std::vector<const View::IOffScreenPointersTarget*>& pointersTargets) {
    if (offScreenPointers) offScreenPointers->SetTargets(pointersTargets);
}

void BattleScreen::RestartButtonOnClick() { RestartButtonClicked.Raise(); }

void BattleScreen::WinButtonOnClick() {
    // The result carries an empty set of items rather than a null pointer, so listeners can read
    // it without a check.
    WinButtonClicked.Raise(Model::MatchResult(Model::ResultName::Win, std::make_shared<const Model::ItemAmounts>()));
}

void BattleScreen::LooseButtonOnClick() {
    LooseButtonClicked.Raise(Model::MatchResult(Model::ResultName::Lose, std::make_shared<const Model::ItemAmounts>()));
}

} // namespace Quorvane::UI

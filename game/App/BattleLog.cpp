/*
 * Turns the signals of a running game into one JSON line per decided battle. Entering a battle
 * state takes a snapshot of the wave, gear, coins and start time; a finished wave or a lost result
 * closes it, joins it with the state at that moment and writes the line. The optional snapshot
 * decides what a signal does: deaths and decisions are ignored while it is empty. Counters for
 * battles, chapters and spent coins sit beside it and run on across battles. Watch must come
 * first, because the start and decision steps read everything through the controller pointer it
 * sets.
 */
#include "App/BattleLog.h"

#include <algorithm>
#include <cmath>

#include "Client/Battle/EnemiesManager.h"
#include "Client/Controllers/BattleController.h"
#include "Client/Controllers/GameController.h"
#include "Client/GameStateMachine/BattleGameState.h"
#include "Client/GameStateMachine/ResultGameState.h"
#include "Configuration/BattleWaveConfig.h"
#include "Configuration/GameConfig.h"
#include "Configuration/PlayerCharacterConfig.h"
#include "Configuration/WeaponConfig.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"
#include "engine/json/Json.h"

namespace Quorvane::App {

namespace {

// To three decimals (game seconds to the millisecond): enough for any table, and short lines.
double Rounded(float value) { return std::round(static_cast<double>(value) * 1000.0) / 1000.0; }

// Start, boss death and decision all read this one clock, so their differences are plain game
// seconds.
float Now() { return engine::World::Current().Time().time; }

// Folds one upgrade track into a running minimum. A null level or a price in another currency
// leaves the minimum as it was, so an empty result means that no track qualified. Prices of 50, 30
// and 40 in turn leave 30.
template <typename T>
void KeepCheaper(std::optional<int>& cheapest, const Configuration::UpgradeConfig<T>* next) {
    if (!next || next->Currency() != Model::ItemType::Soft) return;
    if (!cheapest || next->Price() < *cheapest) cheapest = next->Price();
}

} // namespace

BattleLog::BattleLog(const std::string& path) : file(path, "battle log") {}

void BattleLog::Watch(Client::Controllers::GameController& gameController) {
    // The controller's own subscription answers whether it is watched already; subscribing twice
    // would start, and count, each battle twice.
    if (gameController.OnStateChanged().IsSubscribed(this, &BattleLog::GameControllerOnStateChanged)) return;
    controller = &gameController;
    // A battle left open under an earlier controller is dropped without a line, but the counters
    // stay, so numbering continues.
    battle.reset();
    gameController.OnStateChanged().Subscribe(this, &BattleLog::GameControllerOnStateChanged);
    gameController.BattleController().OnWaveFinished().Subscribe(this, &BattleLog::BattleControllerOnWaveFinished);
    // Needs the pointer set above. Taking the amount afresh keeps a difference between two
    // controllers' coins from counting as spending.
    coinsLeftInHub = Coins();
}

// Sorts states by their dynamic type. A state of neither type leaves the open battle untouched.
void BattleLog::GameControllerOnStateChanged(Client::GameStateMachine::GameState& state) {
    if (dynamic_cast<Client::GameStateMachine::BattleGameState*>(&state)) {
        BattleStarted();
    } else if (const auto* result = dynamic_cast<Client::GameStateMachine::ResultGameState*>(&state)) {
        // A win was decided at its last kill; only a loss ends here.
        if (!result->Result().IsWin()) BattleDecided(false);
    }
}

void BattleLog::BattleControllerOnWaveFinished() { BattleDecided(true); }

// Keeps only the first boss death. With a start at 100 s and bosses falling at 112.5 s and 120 s,
// the second is ignored and bossSeconds becomes 12.5.
void BattleLog::EnemiesManagerOnEnemyDead(View::Characters::EnemyCharacter& enemy) {
    const Model::EnemyType type = enemy.Type();
    if (!battle || battle->bossDiedAt || (type != Model::EnemyType::Boss1 && type != Model::EnemyType::Boss2)) return;
    battle->bossDiedAt = Now();
}

int BattleLog::Coins() const { return controller->Model().Inventory().GetItemAmount(Model::ItemType::Soft); }

std::optional<int> BattleLog::NextUpgradePrice() const {
    const Model::RootModel& model = controller->Model();
    const Configuration::GameConfig& config = controller->Config();
    // This is the model's chapter at the time of the call, which after a win can already be the
    // next one, not the chapter stored in the snapshot.
    const int chapter = model.Battle().ChapterLevel;
    const Model::PlayerCharacterUpgradeData& levels = model.Upgrade().PlayerCharacter();
    std::optional<int> cheapest;
    KeepCheaper(cheapest, Configuration::NextLevel(config.PlayerCharacter().HealthLevels(), levels.HealthLevel(), chapter));
    KeepCheaper(cheapest, Configuration::NextLevel(config.PlayerCharacter().MovementSpeedLevels(), levels.MovementSpeedLevel(), chapter));
    const std::string& weaponId = model.PlayerCharacter().PickedWeaponId();
    // An id without a configuration only drops the weapon track; health and speed still compete.
    if (const Configuration::WeaponConfig* weapon = config.FindWeapon(weaponId)) {
        KeepCheaper(cheapest, Configuration::NextLevel(weapon->UpgradeLevels(), model.Upgrade().GetWeaponLevel(weaponId), chapter));
    }
    return cheapest;
}

// Fills a local snapshot and stores it whole. If an undecided battle is still open it is replaced,
// and its number is then missing from the log.
void BattleLog::BattleStarted() {
    const Model::RootModel& model = controller->Model();
    Client::Controllers::BattleController& battleController = controller->BattleController();
    Battle b;
    b.index = ++battlesStarted;
    // Chapter and wave are copied now because a win moves the model on before the line is written.
    b.chapter = model.Battle().ChapterLevel;
    b.wave = model.Battle().WaveLevel;
    b.level = controller->BattleService().CurrentLevel();
    b.boss = battleController.BattleWaveConfig().IsBoss();
    b.startTime = Now();
    b.coinsBefore = Coins();
    const std::string& weaponId = model.PlayerCharacter().PickedWeaponId();
    const Configuration::WeaponConfig* weapon = controller->Config().FindWeapon(weaponId);
    b.weapon = weapon ? weapon->Name() : weaponId;
    b.weaponLevel = model.Upgrade().GetWeaponLevel(weaponId);
    b.healthLevel = model.Upgrade().PlayerCharacter().HealthLevel();
    b.speedLevel = model.Upgrade().PlayerCharacter().MovementSpeedLevel();
    b.enemiesDamageMultiplier = model.Battle().EnemiesInputDamageMultiplier;
    // Coins leave only in the hub between two battles: through purchases and payments.
    if (coinsLeftInHub) coinsSpent += std::max(0, *coinsLeftInHub - b.coinsBefore);
    battle = b;
    // A new manager each battle; the last one, and its event, went with the last battle.
    if (Client::Battle::EnemiesManager* enemies = battleController.EnemiesManager()) {
        enemies->EnemyDead.Subscribe(this, &BattleLog::EnemiesManagerOnEnemyDead);
    }
}

void BattleLog::BattleDecided(bool won) {
    if (!battle) return;
    // Copied out and cleared before anything else, so a second signal for the same battle finds
    // nothing and writes no second line.
    const Battle b = *battle;
    battle.reset();
    const Model::RootModel& model = controller->Model();
    const float now = Now();
    const int coinsAfter = Coins();
    // The next start compares its coins with this amount: 250 here and 180 there adds 70 to
    // coinsSpent, while a higher amount there adds nothing.
    coinsLeftInHub = coinsAfter;
    // A win that left the wave level at 0 moved on to the next chapter.
    if (won && model.Battle().WaveLevel == 0) ++chaptersCompleted;

    // Both stay 0 when there is no environment or player. Health below zero is written as 0.
    float health = 0.0f;
    int maxHealth = 0;
    if (View::Environment::EnvironmentView* environment = controller->Environment()) {
        if (const View::Characters::PlayerCharacter* player = environment->Player()) {
            health = std::max(0.0f, player->Health());
            maxHealth = player->MaxHp();
        }
    }
    int kills = 0, enemies = 0;
    if (const Client::Battle::EnemiesManager* manager = controller->BattleController().EnemiesManager()) {
        kills = manager->DeadCount();
        enemies = manager->EnemiesCount();
    }
    const std::optional<int> nextPrice = NextUpgradePrice();

    // The keys are set in the order the header lists, so a new field belongs in both places.
    engine::Json line = engine::Json::object();
    line["battle"] = b.index;
    line["chapter"] = b.chapter;
    line["wave"] = b.wave;
    line["level"] = b.level;
    line["boss"] = b.boss;
    line["won"] = won;
    line["seconds"] = Rounded(now - b.startTime);
    // Null keeps "no boss died" apart from a boss that fell at 0 seconds.
    line["bossSeconds"] = b.bossDiedAt ? engine::Json(Rounded(*b.bossDiedAt - b.startTime)) : engine::Json(nullptr);
    line["kills"] = kills;
    line["enemies"] = enemies;
    line["health"] = Rounded(health);
    line["maxHealth"] = maxHealth;
    line["coinsBefore"] = b.coinsBefore;
    line["coinsAfter"] = coinsAfter;
    line["coinsEarned"] = coinsAfter - b.coinsBefore;
    // Added up when this battle started, so purchases made after it show in the next line.
    line["coinsSpent"] = coinsSpent;
    line["nextUpgradePrice"] = nextPrice ? engine::Json(*nextPrice) : engine::Json(nullptr);
    line["weapon"] = b.weapon;
    line["weaponLevel"] = b.weaponLevel;
    line["healthLevel"] = b.healthLevel;
    line["speedLevel"] = b.speedLevel;
    line["chaptersCompleted"] = chaptersCompleted;
    line["enemiesDamageMultiplier"] = Rounded(b.enemiesDamageMultiplier);
    line["gameSeconds"] = Rounded(now);
    file.WriteLine(engine::ToCompactText(line));
}

} // namespace Quorvane::App

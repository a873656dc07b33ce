// `--battle-log FILE`: one JSON line per decided battle, for the balance tools.
//
// It only listens: to the game controller's state changes (a battle state entered starts a battle,
// the result of a loss ends it), to the battle controller's finished wave (a win is decided and
// credited there) and to the enemies manager's deaths (when the boss fell). It changes nothing and
// reads only what the game shows anyway. A battle still running when the run stops writes nothing.
//
// A line, keys in this order:
//   battle            1-based count of the battles this run started
//   chapter, wave     ChapterLevel and WaveLevel the battle was fought at; level: the 1-based wave
//                     number over the campaign; boss: the wave is a boss wave
//   won               true for a win
//   seconds           game seconds from the start to the last kill (won) or the death (lost)
//   bossSeconds       game seconds from the start to the first boss's death; null when none died
//   kills, enemies    enemies killed, and the wave's planned total
//   health, maxHealth the player's health when the battle was decided, and its maximum
//   coinsBefore, coinsAfter, coinsEarned   coins at the start, once decided (a win's rewards
//                     credited), and the difference
//   coinsSpent        coins paid in the hub over the run, up to this battle's start
//   nextUpgradePrice  the cheapest coin price among the next health, speed and equipped-weapon
//                     levels the chapter offers once decided; null when none is offered
//   weapon, weaponLevel, healthLevel, speedLevel   what the battle was fought with
//   chaptersCompleted chapters finished over the run, this battle included
//   enemiesDamageMultiplier  the share of damage enemies took (below 1 after the last chapter)
//   gameSeconds       game seconds since the run started, when the battle was decided
#pragma once

#include <optional>
#include <string>

#include "Utils/AppendFile.h"

namespace Quorvane::Client::Controllers {
class GameController;
}
namespace Quorvane::Client::GameStateMachine {
class GameState;
}
namespace Quorvane::View::Characters {
class EnemyCharacter;
}

namespace Quorvane::App {

class BattleLog {
public:
    // Opens path for appending; throws std::system_error when it cannot.
    explicit BattleLog(const std::string& path);
    BattleLog(const BattleLog&) = delete;
    BattleLog& operator=(const BattleLog&) = delete;

    // Listens to this controller from now on, unless it already does; called after every frame
    // with the controller of the gameplay scene once there is one. A game controller must not
    // outlive the log it was handed to.
    void Watch(Client::Controllers::GameController& controller);

private:
    struct Battle {
        int index = 0;
        int chapter = 0;
        int wave = 0;
        int level = 0;
        bool boss = false;
        float startTime = 0.0f;
        std::optional<float> bossDiedAt;
        int coinsBefore = 0;
        std::string weapon;
        int weaponLevel = 0;
        int healthLevel = 0;
        int speedLevel = 0;
        float enemiesDamageMultiplier = 1.0f;
    };

    void GameControllerOnStateChanged(Client::GameStateMachine::GameState& state);
    void BattleControllerOnWaveFinished();
    void EnemiesManagerOnEnemyDead(View::Characters::EnemyCharacter& enemy);
    void BattleStarted();
    void BattleDecided(bool won);
    int Coins() const;
    std::optional<int> NextUpgradePrice() const;

    Utils::AppendFile file;
    Client::Controllers::GameController* controller = nullptr;
    std::optional<Battle> battle;
    int battlesStarted = 0;
    int chaptersCompleted = 0;
    long long coinsSpent = 0;
    // Coins when the last battle was decided (or when the log started watching): what the hub
    // starts from, so that what is gone at the next start was spent there.
    std::optional<int> coinsLeftInHub;
};

} // namespace Quorvane::App

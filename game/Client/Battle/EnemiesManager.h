// The enemies of one battle: it puts them near their spawn points, sets them chasing the player,
// keeps the living ones in spawn order and tells its listeners of each spawn and each death. It is
// the one source the battle's screen hears of enemies from. The battle controller makes a new one
// for every battle.
#pragma once

#include <string>
#include <vector>

#include "View/Weapons/WeaponController.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Quorvane::View::Battle {
class SpawnPoint;
}
namespace Quorvane::View::Characters {
class EnemyCharacter;
}
namespace Quorvane::View::Environment {
class EnvironmentView;
}
namespace Quorvane::View::Weapons {
class IDamagable;
}

namespace Quorvane::Client::Battle {

class EnemiesManager {
public:
    // enemiesCount is the battle's planned total of enemies, for the progress shown.
    EnemiesManager(View::Environment::EnvironmentView& environment, int enemiesCount);
    // Stops listening to the enemies still alive.
    ~EnemiesManager();
    EnemiesManager(const EnemiesManager&) = delete;
    EnemiesManager& operator=(const EnemiesManager&) = delete;

    // Raised once per death, after the enemy has left Enemies.
    engine::Event<View::Characters::EnemyCharacter&> EnemyDead;
    // Raised once per spawn, after the enemy has joined Enemies.
    engine::Event<View::Characters::EnemyCharacter&> EnemySpawned;
    // Raised at the end of every SpawnEnemy call (one per spawn chunk), also one that made no enemy.
    engine::Event<> ChunkSpawned;

    // The living enemies in spawn order (every entry is an EnemyCharacter). The same list for the
    // manager's whole life, so an attack controller that holds it follows spawns and deaths.
    const View::Weapons::CharacterList& Enemies() const { return enemies; }
    // The spawn points of the environment's current chapter.
    const std::vector<engine::Ref<View::Battle::SpawnPoint>>& SpawnPoints() const;
    int DeadCount() const { return deadCount; }
    int EnemiesCount() const { return enemiesCount; }

    // Makes count enemies from the template, each within 2 units along x and z of the spawn point
    // named spawnPointId, under the chapter's enemies root. Throws std::invalid_argument when the
    // chapter has no such spawn point (a configuration error), before making any.
    void SpawnEnemy(const View::Characters::EnemyCharacter& enemyPrefab, const std::string& spawnPointId, int count);
    // The spawn points SpawnEnemy was called for, in the order of their first call.
    const std::vector<std::string>& StartedSpawnPoints() const { return startedSpawnPoints; }
    // What the off-screen pointers follow: per started spawn point, in that order, its living enemy
    // nearest to the player (a tie goes to the later one in the list); none without a player.
    std::vector<View::Characters::EnemyCharacter*> GetTargetEnemyCharacters() const;
    // The living enemies that came from spawnPointId, in list order; true when there are any.
    bool TryFindEnemies(const std::string& spawnPointId,
                        std::vector<engine::Ref<View::Characters::EnemyCharacter>>& enemyCharacters) const;
    // Destroys every living enemy's object and empties the list; no event, DeadCount unchanged.
    void DestroyEnemies();
    // The first spawn point of the chapter with that id, or null.
    View::Battle::SpawnPoint* GetSpawnPoint(const std::string& id) const;

private:
    void MarkStarted(const std::string& spawnPointId);
    void Spawn(const View::Characters::EnemyCharacter& enemyPrefab, const View::Battle::SpawnPoint& spawnPoint, int count);
    void EnemyOnDead(View::Weapons::IDamagable& enemy);

    // Checked: a hub rebuilt after the battle leaves an old manager with no environment, not a
    // dangling one.
    engine::Ref<View::Environment::EnvironmentView> environment;
    View::Weapons::CharacterList enemies;
    std::vector<std::string> startedSpawnPoints;
    int deadCount = 0;
    int enemiesCount = 0;
};

} // namespace Quorvane::Client::Battle

/*
 * Makes the enemies of one battle and keeps the list of those still alive. SpawnEnemy looks the
 * point up, records its id and then makes the enemies; each joins the list, is announced and has
 * its death subscribed. EnemyOnDead undoes this for one enemy: it unsubscribes, takes it off the
 * list, announces the death and counts it. The queries read that same list and the started ids, so
 * both must stay in order. Wherever an enemy is taken off the list, its subscription is dropped
 * too.
 */
#include "Client/Battle/EnemiesManager.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "View/Battle/ChapterView.h"
#include "View/Battle/SpawnPoint.h"
#include "View/Characters/BotInputHandler.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "engine/core/World.h"

namespace Quorvane::Client::Battle {

using View::Characters::EnemyCharacter;

namespace {
// How far from its spawn point an enemy may appear, along x and along z.
constexpr float kSpawnSpread = 2.0f;

// SpawnPoints returns a reference, so the case without a chapter needs an empty list that outlives
// the call.
const std::vector<engine::Ref<View::Battle::SpawnPoint>> kNoSpawnPoints;
} // namespace

EnemiesManager::EnemiesManager(View::Environment::EnvironmentView& environment, int enemiesCount)
    : environment(&environment), enemiesCount(enemiesCount) {}

EnemiesManager::~EnemiesManager() {
    for (const auto& ref : enemies) {
        // A ref whose object is gone reads as null and is passed over. The others would call into
        // a destroyed manager when they die.
        if (auto* enemy = static_cast<EnemyCharacter*>(ref.Get())) {
            enemy->OnDead().Unsubscribe(this, &EnemiesManager::EnemyOnDead);
        }
    }
}

const std::vector<engine::Ref<View::Battle::SpawnPoint>>& EnemiesManager::SpawnPoints() const {
    // Either the environment or its chapter may be missing; both cases end in the empty list, so
    // callers can loop without a check.
    const View::Battle::ChapterView* chapter = environment ? environment->ChapterView() : nullptr;
    return chapter ? chapter->SpawnPoints() : kNoSpawnPoints;
}

View::Battle::SpawnPoint* EnemiesManager::GetSpawnPoint(const std::string& id) const {
    for (const auto& point : SpawnPoints()) {
        if (point && point->Id() == id) return point.Get();
    }
    return nullptr;
}

void EnemiesManager::SpawnEnemy(const EnemyCharacter& enemyPrefab, const std::string& spawnPointId, int count) {
    // A count of 0 or less makes nothing and needs no spawn point, but the point counts as started.
    View::Battle::SpawnPoint* spawnPoint = count > 0 ? GetSpawnPoint(spawnPointId) : nullptr;
    if (count > 0 && !spawnPoint) {
        // Thrown before MarkStarted and before any event, so a wrong id leaves the manager as it
        // was.
        throw std::invalid_argument("the chapter has no spawn point '" + spawnPointId + "'");
    }
    MarkStarted(spawnPointId);
    // Null here only for a count of 0 or less, since the missing point has thrown above.
    if (spawnPoint) Spawn(enemyPrefab, *spawnPoint, count);
    ChunkSpawned.Raise();
}

// Before the spawn point's first enemy comes, so that everyone who hears of that enemy finds it.
void EnemiesManager::MarkStarted(const std::string& spawnPointId) {
    // Each id is kept once, at the place of its first call: chunks for A, B and A again leave A,
    // B. A repeated id would give the same target twice in GetTargetEnemyCharacters.
    if (std::find(startedSpawnPoints.begin(), startedSpawnPoints.end(), spawnPointId) == startedSpawnPoints.end()) {
        startedSpawnPoints.push_back(spawnPointId);
    }
}

void EnemiesManager::Spawn(const EnemyCharacter& enemyPrefab, const View::Battle::SpawnPoint& spawnPoint, int count) {
    View::Characters::PlayerCharacter* player = environment->Player();
    // Needs no check for null: the spawn point passed in was found through this same environment
    // and chapter.
    engine::Transform* parent = environment->ChapterView()->EnemiesRoot();
    engine::World& world = engine::World::Current();
    for (int i = 0; i < count; ++i) {
        // x first, then z: a seed gives the same placements.
        const float dx = world.Rng().Range(-kSpawnSpread, kSpawnSpread);
        const float dz = world.Rng().Range(-kSpawnSpread, kSpawnSpread);
        // A point at x = 10 gives an x between 8 and 12; the height stays the spawn point's own.
        const engine::Vec3 at = spawnPoint.Position() + engine::Vec3{dx, 0.0f, dz};
        engine::GameObject& object = world.Instantiate(enemyPrefab.GetGameObject(), at, engine::Quat::Identity(), parent);
        // The template is the object of an EnemyCharacter, so its copy carries that component too.
        EnemyCharacter& enemy = *object.GetComponent<EnemyCharacter>();
        enemy.Setup(spawnPoint.Id());
        if (player) {
            enemy.SetInputHandler(std::make_unique<View::Characters::BotInputHandler>(enemy.GetTransform(), player->GetTransform()));
        }
        enemies.emplace_back(&enemy);
        EnemySpawned.Raise(enemy);
        enemy.OnDead().Subscribe(this, &EnemiesManager::EnemyOnDead);
    }
}

std::vector<EnemyCharacter*> EnemiesManager::GetTargetEnemyCharacters() const {
    std::vector<EnemyCharacter*> targets;
    const View::Characters::PlayerCharacter* player = environment ? environment->Player() : nullptr;
    if (!player) return targets;
    const engine::Vec3 playerPosition = player->GetTransform().Position();
    std::vector<engine::Ref<EnemyCharacter>> found;
    for (const std::string& id : startedSpawnPoints) {
        // A point whose enemies are all dead adds nothing, so the result can be shorter than
        // startedSpawnPoints and its indexes need not match.
        if (!TryFindEnemies(id, found)) continue;
        EnemyCharacter* pick = nullptr;
        // This 0 is not a limit: the first candidate is taken because pick is still null.
        // Distances of 5, 3 and 3 then end with the third enemy.
        float pickDistance = 0.0f;
        for (const engine::Ref<EnemyCharacter>& ref : found) {
            EnemyCharacter* enemy = ref.Get();
            // An enemy whose object is already on its way out is never a pick.
            if (!enemy || enemy->GetGameObject().IsMarkedForDestroy()) continue;
            const float distance = engine::Distance(enemy->Position(), playerPosition);
            // Ties go to the later enemy.
            if (!pick || distance <= pickDistance) {
                pick = enemy;
                pickDistance = distance;
            }
        }
        if (pick) targets.push_back(pick);
    }
    return targets;
}

bool EnemiesManager::TryFindEnemies(const std::string& spawnPointId,
                                    std::vector<engine::Ref<EnemyCharacter>>& enemyCharacters) const {
    // The caller's list is emptied even when nothing is found, which lets GetTargetEnemyCharacters
    // reuse one vector for all its points.
    enemyCharacters.clear();
    for (const auto& ref : enemies) {
        auto* enemy = static_cast<EnemyCharacter*>(ref.Get());
        if (enemy && enemy->SpawnPointId() == spawnPointId) enemyCharacters.emplace_back(enemy);
    }
    return !enemyCharacters.empty();
}

void EnemiesManager::DestroyEnemies() {
    engine::World& world = engine::World::Current();
    for (const auto& ref : enemies) {
        if (auto* enemy = static_cast<EnemyCharacter*>(ref.Get())) {
            // A destroyed enemy never dies, so nothing is left to hear from it.
            enemy->OnDead().Unsubscribe(this, &EnemiesManager::EnemyOnDead);
            world.Destroy(enemy->GetGameObject());
        }
    }
    // EnemyOnDead no longer hears of these enemies, so the list has to be emptied here.
    enemies.clear();
}

void EnemiesManager::EnemyOnDead(View::Weapons::IDamagable& damagable) {
    auto* enemy = dynamic_cast<EnemyCharacter*>(&damagable);
    if (!enemy) return;
    // Dropped first, so that a later death event from the same enemy is not counted again.
    enemy->OnDead().Unsubscribe(this, &EnemiesManager::EnemyOnDead);
    const auto it = std::find_if(enemies.begin(), enemies.end(), [enemy](const auto& ref) { return ref.Get() == enemy; });
    if (it != enemies.end()) enemies.erase(it);
    EnemyDead.Raise(*enemy);
    // Counted after the event: a listener that reads DeadCount during the first death still gets
    // 0.
    ++deadCount;
}

} // namespace Quorvane::Client::Battle

/*
 * Takes a battle from its queued wave to its stored result. StartBattle fills the queue, makes the
 * enemies manager and empties the rewards; from then on Update releases entries and checks for the
 * end, while deaths arrive through events and add to playerRewards. FinishWave adds the wave's own
 * reward and stores a win, and PlayerOnDead stores a loss. The queue holds pointers into the
 * configuration, which therefore has to stay in place during the battle.
 */
#include "Client/Controllers/BattleController.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "Client/Battle/EnemiesManager.h"
#include "Configuration/ConfigLimits.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "UI/Common/ScreenController.h"
#include "UI/Screens/BattleScreen.h"
#include "View/Characters/EnemyCharacter.h"
#include "View/Characters/PlayerCharacter.h"
#include "View/Environment/EnvironmentView.h"
#include "View/Items/Coin.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Quorvane::Client::Controllers {

using View::Characters::EnemyCharacter;

void BattleController::Injections(engine::InjectionList<BattleController>& l) {
    l.Add(&BattleController::battleService).Add(&BattleController::gameConfig).Add(&BattleController::rootModel);
}

namespace {

// Sums without wrapping: amounts are configured small, but a long session must not turn them
// negative.
int SaturatingAdd(int a, int b) {
    // Widened before the addition, so the sum itself cannot overflow: with a 32-bit int, INT_MAX
    // plus 1 becomes 2147483648 and is clamped back to INT_MAX.
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void AddAmount(Model::ItemAmounts& amounts, Model::ItemType type, int amount) {
    // A type not held yet counts as 0. Adding 3 and then 4 of one type gives 7, where Set alone
    // would leave 4.
    const int* held = amounts.Find(type);
    amounts.Set(type, SaturatingAdd(held ? *held : 0, amount));
}

} // namespace

BattleController::BattleController() : playerRewards(std::make_shared<Model::ItemAmounts>()) {
    // Fills the pointers listed in Injections; the other methods use them without a check for
    // null.
    engine::Container::Global().Inject(*this);
}

// The player outlives battles, so its subscription is the one that could outlive the controller.
BattleController::~BattleController() { UnsubscribePlayer(); }

const engine::Prefab<View::Battle::ChapterView>& BattleController::ChapterView() const {
    return gameConfig->Battle().GetChapterView(rootModel->Battle().ChapterLevel);
}

const Configuration::ChapterConfig& BattleController::ChapterConfig() const {
    return gameConfig->Battle().GetChapterConfig(rootModel->Battle().ChapterLevel);
}

const Configuration::BattleWaveConfig& BattleController::BattleWaveConfig() const {
    return gameConfig->Battle().GetWaveConfig(rootModel->Battle().ChapterLevel, rootModel->Battle().WaveLevel);
}

void BattleController::StartBattle(View::Environment::EnvironmentView& environment) {
    environmentView = engine::Ref<View::Environment::EnvironmentView>(&environment);
    // A battle that was left before its end may still have entries queued.
    spawnChunks.clear();

    const Configuration::BattleWaveConfig& wave = BattleWaveConfig();
    int enemiesCount = 0;
    for (const Configuration::SpawnPointWaveConfig& entry : wave.SpawnConfig()) {
        spawnChunks.push_back(&entry);
        // Summed over all chunks of all entries: one entry with chunks of 3 and 2 and another with
        // a chunk of 4 make 9.
        for (const Configuration::SpawnChunkConfig& chunk : entry.ChunksConfig()) enemiesCount += chunk.Amount();
    }

    // The assignment below destroys the old manager. After a won battle FinishWave has already
    // unsubscribed; this covers a battle that ended in another way.
    if (enemiesManager) enemiesManager->EnemyDead.Unsubscribe(this, &BattleController::EnemiesManagerOnEnemyDead);
    enemiesManager = std::make_unique<Battle::EnemiesManager>(environment, enemiesCount);
    enemiesManager->EnemyDead.Subscribe(this, &BattleController::EnemiesManagerOnEnemyDead);

    View::Characters::PlayerCharacter* player = environment.Player();
    // A player who stays for several battles keeps one subscription; subscribing at every start
    // could report a single death more than once.
    if (player != subscribedPlayer.Get()) {
        UnsubscribePlayer();
        if (player) player->OnDead().Subscribe(this, &BattleController::PlayerOnDead);
        subscribedPlayer = engine::Ref<View::Characters::PlayerCharacter>(player);
    }

    // Emptied in place, not replaced: holders of the shared pointer from PlayerRewards go on
    // seeing the current battle's amounts.
    playerRewards->Clear();
    // Whatever delay the last battle left is dropped, so the first entry passes the check in
    // Update at once.
    spawnDelay = 0.0f;
    isPlaying = true;
    playerDied = false;

    UI::Common::ScreenController* screens = UI::Common::ScreenController::Instance();
    // Without a screen controller the ref is empty, and the battle runs without alerts.
    battleScreen = engine::Ref<UI::BattleScreen>(screens ? &screens->GetScreen<UI::BattleScreen>() : nullptr);
    std::vector<engine::Ref<View::Battle::SpawnPoint>> targets;
    alertTargets.clear();
    for (const auto& point : environment.SpawnPoints()) {
        // The queue still holds the whole wave here, so this keeps exactly the points the wave
        // uses. Both lists are filled together and share their order.
        if (!point || !QueueHasSpawnPoint(point->Id())) continue;
        targets.push_back(point);
        alertTargets.push_back(point->Id());
    }
    if (battleScreen) battleScreen->SetTargets(targets);
}

void BattleController::UnsubscribePlayer() {
    if (subscribedPlayer) subscribedPlayer->OnDead().Unsubscribe(this, &BattleController::PlayerOnDead);
    // Emptied so that StartBattle's comparison takes the next player for a new one and subscribes
    // to it.
    subscribedPlayer = {};
}

void BattleController::Update() {
    if (!isPlaying) return;
    // At most one entry goes out per frame. With MaxUnits 5 and 4 enemies alive, an entry of 3 is
    // still released whole and makes 7.
    if (spawnDelay <= 0.0f && !spawnChunks.empty() &&
        static_cast<int>(enemiesManager->Enemies().size()) < BattleWaveConfig().MaxUnits()) {
        ReleaseNextEntry();
    }
    // Checked after the release: the last entry's enemies are in the list by now, so the frame
    // that empties the queue does not end the wave while they live.
    if (spawnChunks.empty() && enemiesManager->Enemies().empty()) {
        FinishWave();
    }
    // The releasing frame counts too: a delay of 2 at steps of 0.5 reaches 0 after four
    // countdowns, and the next entry can go in the fourth frame after. While the cap holds an
    // entry back the value runs below 0, so the entry goes as soon as there is room.
    spawnDelay -= engine::World::Current().DeltaTime();
}

void BattleController::ReleaseNextEntry() {
    // Refers to the configuration's entry, not to the queue's slot, so it stays valid after
    // pop_front.
    const Configuration::SpawnPointWaveConfig& entry = *spawnChunks.front();
    spawnChunks.pop_front();
    for (const Configuration::SpawnChunkConfig& chunk : entry.ChunksConfig()) {
        enemiesManager->SpawnEnemy(*chunk.EnemyPrefab().Get(), chunk.SpawnPointId(), chunk.Amount());
    }
    std::set<std::string> alerts;
    for (const std::string& id : enemiesManager->StartedSpawnPoints()) {
        // Alerts are for points that have started and have more to come. With entries for A, B and
        // A again, the set is A after the first release, A after the second and empty after the
        // third.
        if (QueueHasSpawnPoint(id)) alerts.insert(id);
    }
    if (battleScreen) battleScreen->EnabledSpawnPointsAlerts = std::move(alerts);
    spawnDelay = entry.DelayTime();
}

bool BattleController::QueueHasSpawnPoint(const std::string& spawnPointId) const {
    for (const Configuration::SpawnPointWaveConfig* entry : spawnChunks) {
        // An entry's chunks can name different points, so each chunk is looked at.
        for (const Configuration::SpawnChunkConfig& chunk : entry->ChunksConfig()) {
            if (chunk.SpawnPointId() == spawnPointId) return true;
        }
    }
    return false;
}

void BattleController::EnemiesManagerOnEnemyDead(EnemyCharacter& enemy) {
    // Enemies go on dying after the player (burning ground, arrows in flight). The battle is lost
    // by then: such a kill earns nothing, and the coins it threw would outlive the battle in the
    // hub, where nothing clears them.
    if (playerDied) {
        enemy.DisposeView();
        return;
    }
    AddReward(enemy);
}

int BattleController::ChooseRewardOption(const std::vector<Configuration::EnemyTypeRewardConfig>& options, float r) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < options.size(); ++i) {
        sum += options[i].Weight();
        // With weights 1 and 3, a draw of 0.5 picks option 0 and a draw of 1 picks option 1. An
        // option of weight 0 leaves the sum as it was and is not picked.
        if (sum > r) return static_cast<int>(i);
    }
    return -1;
}

void BattleController::AddReward(EnemyCharacter& enemy) {
    const Configuration::BattleWaveConfig& wave = BattleWaveConfig();
    if (const Configuration::EnemiesRewardConfig* reward = wave.FindEnemiesReward(enemy.Type())) {
        float total = 0.0f;
        for (const auto& option : reward->Rewards()) total += option.Weight();
        const float r = engine::World::Current().Rng().Range(0.0f, total);
        const int chosen = ChooseRewardOption(reward->Rewards(), r);
        // Without a chosen option the enemy gives no reward and throws no coins, but its view is
        // still disposed of below.
        if (chosen >= 0) {
            // Summed per type first, so a type listed twice in the option becomes one coin entry
            // with the full amount.
            Model::ItemAmounts earned;
            for (const auto& pair : reward->Rewards()[static_cast<std::size_t>(chosen)].Rewards()) {
                AddAmount(earned, pair.Type(), pair.Value());
            }
            EnemyCharacter::CoinReward coins;
            for (const auto& [type, amount] : earned.Entries()) {
                AddAmount(*playerRewards, type, amount);
                const View::ItemConfigObject* item = gameConfig->Items().GetItem(type);
                // An item without a drop view still counts in playerRewards; it just throws no
                // coins.
                if (item && item->DropView()) coins.emplace_back(item->DropView().Get(), amount);
            }
            enemy.DropCoins(&coins);
        }
    } else {
        engine::Log::Warning("Cant find reward for this enemy type " + Configuration::Limits::EnemyTypeName(enemy.Type()));
    }
    enemy.DisposeView();
}

void BattleController::FinishWave() {
    enemiesManager->EnemyDead.Unsubscribe(this, &BattleController::EnemiesManagerOnEnemyDead);
    // Has to come before FinishBattle: once the wave level has moved, this lookup would give
    // another wave's reward.
    for (const auto& pair : BattleWaveConfig().WaveReward()) AddAmount(*playerRewards, pair.Type(), pair.Value());
    battleService->FinishBattle(true, *playerRewards);
    onWaveFinished.Raise();
    // Still true while the event runs, so a listener must not start the next battle from inside
    // it: this line would stop that battle.
    isPlaying = false;
    if (environmentView && environmentView->Player()) environmentView->Player()->CollectAllCoins();
}

void BattleController::PlayerOnDead(View::Weapons::IDamagable&) {
    // Set first, so that any kill reported from here on earns nothing.
    playerDied = true;
    engine::World& world = engine::World::Current();
    for (View::Coin* coin : world.FindObjectsOfType<View::Coin>()) world.Destroy(coin->GetGameObject());
    // No amounts are passed on a loss; what was earned stays in playerRewards until the next
    // StartBattle empties it.
    battleService->FinishBattle(false);
}

} // namespace Quorvane::Client::Controllers

// One wave of a chapter: how many enemies may live at once, the spawn groups in release order,
// what each killed enemy type drops, and what winning pays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Configuration/ItemValueConfigObject.h"
#include "Model/Enums.h"
#include "View/Characters/EnemyCharacter.h"
#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

// A batch of identical enemies at one spawn point.
class SpawnChunkConfig {
public:
    const engine::Prefab<View::Characters::EnemyCharacter>& EnemyPrefab() const { return enemyPrefab; }
    // The id of a spawn point of the chapter view.
    const std::string& SpawnPointId() const { return spawnPointId; }
    int Amount() const { return count; }

    static void Describe(engine::TypeBuilder<SpawnChunkConfig>& t);

private:
    engine::Prefab<View::Characters::EnemyCharacter> enemyPrefab;
    std::string spawnPointId = "SP_1";
    int count = 1;
};

// A group of chunks released together, followed by a pause.
class SpawnPointWaveConfig {
public:
    // Seconds after this group's release during which no further group is released.
    float DelayTime() const { return delayTime; }
    const std::vector<SpawnChunkConfig>& ChunksConfig() const { return chunksConfig; }

    static void Describe(engine::TypeBuilder<SpawnPointWaveConfig>& t) {
        t.Name("SpawnPointWaveConfig").Field("delayTime", &SpawnPointWaveConfig::delayTime).Field("chunksConfig", &SpawnPointWaveConfig::chunksConfig);
    }

private:
    float delayTime = 4.0f;
    std::vector<SpawnChunkConfig> chunksConfig;
};

// One weighted drop alternative; all its amounts drop together.
class EnemyTypeRewardConfig {
public:
    float Weight() const { return weight; }
    const std::vector<ItemValueConfigObject>& Rewards() const { return rewards; }

    static void Describe(engine::TypeBuilder<EnemyTypeRewardConfig>& t) {
        t.Name("EnemyTypeRewardConfig").Field("weight", &EnemyTypeRewardConfig::weight).Field("rewards", &EnemyTypeRewardConfig::rewards);
    }

private:
    float weight = 1.0f;
    std::vector<ItemValueConfigObject> rewards;
};

// The drop alternatives of one enemy type. For one type the first record of a wave applies.
class EnemiesRewardConfig {
public:
    Model::EnemyType EnemyType() const { return enemyType; }
    const std::vector<EnemyTypeRewardConfig>& Rewards() const { return rewards; }

    static void Describe(engine::TypeBuilder<EnemiesRewardConfig>& t) {
        t.Name("EnemiesRewardConfig").Field("enemyType", &EnemiesRewardConfig::enemyType).Field("rewards", &EnemiesRewardConfig::rewards);
    }

private:
    Model::EnemyType enemyType = Model::EnemyType::None;
    std::vector<EnemyTypeRewardConfig> rewards;
};

class BattleWaveConfig {
public:
    // A new group is released only while fewer enemies than this are alive.
    int MaxUnits() const { return maxUnits; }
    const std::vector<SpawnPointWaveConfig>& SpawnConfig() const { return spawnConfig; }
    const std::vector<EnemiesRewardConfig>& EnemiesRewards() const { return enemiesRewards; }
    // When present, the wave's place on the hub's level strip shows this marker.
    const engine::AssetRef<engine::Sprite>& MarkerIcon() const { return markerIcon; }
    const std::vector<ItemValueConfigObject>& WaveReward() const { return waveReward; }
    bool IsBoss() const { return isBoss; }

    // The record that applies to a killed enemy of that type: the first one, or null.
    const EnemiesRewardConfig* FindEnemiesReward(Model::EnemyType type) const;
    // The sum of the chunk counts of every group.
    int EnemiesCount() const;

    static void Describe(engine::TypeBuilder<BattleWaveConfig>& t);

private:
    int maxUnits = 0;
    std::vector<SpawnPointWaveConfig> spawnConfig;
    std::vector<EnemiesRewardConfig> enemiesRewards;
    engine::AssetRef<engine::Sprite> markerIcon;
    std::vector<ItemValueConfigObject> waveReward;
    bool isBoss = false;
};

} // namespace Quorvane::Configuration

/*
 * Describes a wave's records to the content reader, answers questions about them, and rejects
 * waves that could not be played. The wave check walks the spawn groups down to each enemy
 * template, takes the enemy type from it and looks up the reward record with the same search that
 * killed enemies use. What passes at load is therefore the record that applies later.
 */
#include "Configuration/BattleWaveConfig.h"

#include <algorithm>
#include <set>

#include "Configuration/ConfigLimits.h"

namespace Quorvane::Configuration {

using Limits::Index;

void SpawnChunkConfig::Describe(engine::TypeBuilder<SpawnChunkConfig>& t) {
    t.Name("SpawnChunkConfig")
        .Field("enemyPrefab", &SpawnChunkConfig::enemyPrefab)
        .Field("spawnPointId", &SpawnChunkConfig::spawnPointId)
        .Field("count", &SpawnChunkConfig::count)
        .Validate([](const SpawnChunkConfig& chunk, engine::ReadContext& ctx) {
            if (!chunk.EnemyPrefab()) Limits::Reject(ctx, {"enemyPrefab"}, "a spawn chunk needs an enemy template");
        });
}

// The scan stops at the first match, so a later record of the same type has no effect. The result
// points into the wave's own vector and is valid only as long as that vector is unchanged.
const EnemiesRewardConfig* BattleWaveConfig::FindEnemiesReward(Model::EnemyType type) const {
    for (const auto& record : enemiesRewards) {
        if (record.EnemyType() == type) return &record;
    }
    return nullptr;
}

int BattleWaveConfig::EnemiesCount() const {
    int total = 0;
    for (const auto& group : spawnConfig) {
        // Groups with chunk counts {2, 3} and {4} give 9; maxUnits plays no part in the total.
        for (const auto& chunk : group.ChunksConfig()) total += chunk.Amount();
    }
    return total;
}

namespace {

// One positive weight is enough: 0 and 0.5 pass. An empty list of alternatives yields false and is
// rejected like a list of zeros.
bool HasPositiveAlternative(const EnemiesRewardConfig& record) {
    return std::any_of(record.Rewards().begin(), record.Rewards().end(),
                       [](const EnemyTypeRewardConfig& alternative) { return alternative.Weight() > 0.0f; });
}

// Every enemy type the wave spawns must drop something: the reward draw needs a positive total weight.
void CheckEnemyRewards(const BattleWaveConfig& wave, engine::ReadContext& ctx) {
    std::set<Model::EnemyType> checked;
    const auto& groups = wave.SpawnConfig();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& chunks = groups[g].ChunksConfig();
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            const auto* enemy = chunks[c].EnemyPrefab().Get();
            // The null test must come first, since the type is read from the template; an empty
            // template is reported by the chunk's own check. A failed insert means the type was
            // handled at an earlier chunk, so each faulty type is reported once, at the first
            // chunk that spawns it.
            if (!enemy || !checked.insert(enemy->EnemyType()).second) continue;
            const Model::EnemyType type = enemy->EnemyType();
            const EnemiesRewardConfig* record = wave.FindEnemiesReward(type);
            if (!record) {
                Limits::Reject(ctx, {"spawnConfig", Index(g), "chunksConfig", Index(c), "enemyPrefab"},
                               "enemy type " + Limits::EnemyTypeName(type) + " of '" + chunks[c].EnemyPrefab().path +
                                   "' has no record in this wave's enemiesRewards");
                continue;
            }
            if (!HasPositiveAlternative(*record)) {
                // The record is an element of this same vector, so subtracting the start of its
                // data gives its index for the path.
                const auto r = static_cast<std::size_t>(record - wave.EnemiesRewards().data());
                Limits::Reject(ctx, {"enemiesRewards", Index(r), "rewards"},
                               "enemy type " + Limits::EnemyTypeName(type) + " needs a reward alternative of positive weight");
            }
        }
    }
}

} // namespace

void BattleWaveConfig::Describe(engine::TypeBuilder<BattleWaveConfig>& t) {
    t.Name("BattleWaveConfig")
        .Field("maxUnits", &BattleWaveConfig::maxUnits)
        .Field("spawnConfig", &BattleWaveConfig::spawnConfig)
        .Field("enemiesRewards", &BattleWaveConfig::enemiesRewards)
        .Field("markerIcon", &BattleWaveConfig::markerIcon)
        .Field("waveReward", &BattleWaveConfig::waveReward)
        .Field("isBoss", &BattleWaveConfig::isBoss)
        .Validate([](const BattleWaveConfig& wave, engine::ReadContext& ctx) {
            // A wave releases its next entry only while fewer than maxUnits enemies live: with 0
            // nothing is ever released and the wave never ends.
            if (wave.MaxUnits() < 1) {
                Limits::Reject(ctx, {"maxUnits"}, "must be 1 or more, found " + std::to_string(wave.MaxUnits()));
            }
            // Runs even when maxUnits was rejected, so a lenient reader can report both problems.
            CheckEnemyRewards(wave, ctx);
        });
}

} // namespace Quorvane::Configuration

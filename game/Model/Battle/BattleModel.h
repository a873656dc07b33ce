// The campaign position and how tough enemies have become.
#pragma once

#include "engine/core/Reflect.h"

namespace Quorvane::Model {

class BattleModel {
public:
    // Key of the current chapter in the battle configuration.
    int ChapterLevel = 0;
    // Index of the next wave in that chapter.
    int WaveLevel = 0;
    // Applied to every damage an enemy receives; lowered on each pass beyond the last chapter.
    float EnemiesInputDamageMultiplier = 1.0f;

    static void Describe(engine::TypeBuilder<BattleModel>& t) {
        t.Name("BattleModel")
            .Field("ChapterLevel", &BattleModel::ChapterLevel)
            .Field("WaveLevel", &BattleModel::WaveLevel)
            .Field("EnemiesInputDamageMultiplier", &BattleModel::EnemiesInputDamageMultiplier);
    }
};

} // namespace Quorvane::Model

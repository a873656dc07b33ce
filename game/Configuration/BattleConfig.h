// The campaign: chapters keyed by chapter level 0..N-1, and the lookups from the player's chapter
// and wave levels to their records.
//
// The lookups clamp the chapter level into 0..N-1 (below 0 reads chapter 0, N or more the last
// one); the wave level indexes the chapter's waves as it is.
#pragma once

#include "Configuration/ChapterConfig.h"
#include "Utils/SerializableDictionary.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class BattleConfig {
public:
    using ChapterMap = Utils::SerializableDictionary<int, ChapterConfig>;

    const ChapterMap& Chapters() const { return chapters; }

    // Throw std::out_of_range when there are no chapters, or when the clamped key is missing.
    const ChapterConfig& GetChapterConfig(int chapterLevel) const;
    const engine::Prefab<View::Battle::ChapterView>& GetChapterView(int chapterLevel) const;
    // Throws std::out_of_range for a wave level outside the chapter's waves.
    const BattleWaveConfig& GetWaveConfig(int chapterLevel, int waveLevel) const;

    // The key that the lookups read for chapterLevel.
    int ClampChapterLevel(int chapterLevel) const;

    static void Describe(engine::TypeBuilder<BattleConfig>& t);

private:
    ChapterMap chapters;
};

} // namespace Quorvane::Configuration

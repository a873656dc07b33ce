/*
 * Turns the player's chapter and wave levels into configuration records, and checks at load the
 * chapter dictionary those lookups read. A chapter lookup clamps the level and then reads by the
 * clamped key, so it can only succeed for every level if the keys fill 0 to N-1; the key check
 * enforces exactly that. The id check runs after it over the same entries.
 */
#include "Configuration/BattleConfig.h"

#include <map>
#include <stdexcept>

#include "Configuration/ConfigLimits.h"

namespace Quorvane::Configuration {

using Limits::Index;
using Limits::Reject;

int BattleConfig::ClampChapterLevel(int chapterLevel) const {
    // With three chapters last is 2, so level -1 gives 0 and level 5 gives 2. An empty dictionary
    // makes last -1, and there is no key to clamp to.
    const int last = chapters.Count() - 1;
    if (last < 0) throw std::out_of_range("the battle configuration has no chapters");
    if (chapterLevel < 0) return 0;
    return chapterLevel > last ? last : chapterLevel;
}

const ChapterConfig& BattleConfig::GetChapterConfig(int chapterLevel) const {
    // The clamped level is a key, not a position, so the entries may be stored in any order.
    return chapters[ClampChapterLevel(chapterLevel)];
}

const engine::Prefab<View::Battle::ChapterView>& BattleConfig::GetChapterView(int chapterLevel) const {
    return GetChapterConfig(chapterLevel).ChapterView();
}

const BattleWaveConfig& BattleConfig::GetWaveConfig(int chapterLevel, int waveLevel) const {
    const auto& waves = GetChapterConfig(chapterLevel).WaveConfigs();
    // With three waves, levels 0 to 2 are read, while -1 and 3 throw rather than clamp.
    if (waveLevel < 0 || static_cast<std::size_t>(waveLevel) >= waves.size()) {
        throw std::out_of_range("wave level " + std::to_string(waveLevel) + " is outside the chapter's " +
                                std::to_string(waves.size()) + " waves");
    }
    return waves[static_cast<std::size_t>(waveLevel)];
}

namespace {

// Progression steps the chapter level through the keys and falls back to N-2 after the last one.
// The dictionary's reader has already refused lists of different lengths and a repeated key.
void CheckKeys(const BattleConfig::ChapterMap& chapters, engine::ReadContext& ctx) {
    const auto& entries = chapters.Entries();
    // With a single chapter the N-2 fallback would be -1.
    if (entries.size() < 2) {
        Reject(ctx, {"chapters"}, "needs at least two chapters, found " + std::to_string(entries.size()));
        return;
    }
    const int n = static_cast<int>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int key = entries[i].first;
        // The range test is enough because the keys are already distinct: N different keys inside
        // 0..N-1 must cover it. Keys 0, 1, 3 fail on the 3, which also reveals the gap at 2.
        if (key < 0 || key >= n) {
            Reject(ctx, {"chapters", "Keys", Index(i)},
                   "chapter key " + std::to_string(key) + " is outside 0.." + std::to_string(n - 1) + "; keys must be 0 to N-1, each once");
        }
    }
}

// Saves key a chapter's purchases by its id.
void CheckIds(const BattleConfig::ChapterMap& chapters, engine::ReadContext& ctx) {
    const auto& entries = chapters.Entries();
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& id = entries[i].second.ID();
        if (id.empty()) continue; // reported with the chapter
        // A failed emplace keeps the earlier entry, so a third chapter with the same id is also
        // reported against the first.
        if (const auto [it, fresh] = seen.emplace(id, i); !fresh) {
            Reject(ctx, {"chapters", "Values", Index(i), "id"},
                   "chapter id '" + id + "' is already used by Values" + Index(it->second));
        }
    }
}

} // namespace

void BattleConfig::Describe(engine::TypeBuilder<BattleConfig>& t) {
    t.Name("BattleConfig").Field("chapters", &BattleConfig::chapters).Validate([](const BattleConfig& battle, engine::ReadContext& ctx) {
        CheckKeys(battle.Chapters(), ctx);
        CheckIds(battle.Chapters(), ctx);
    });
}

} // namespace Quorvane::Configuration

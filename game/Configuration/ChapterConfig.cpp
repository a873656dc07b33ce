/*
 * Checks a chapter against the view template it names, so that ids written in the configuration
 * and ids placed in the view agree. CheckChapter first tests what the chapter needs by itself,
 * then passes the resolved view to the spawn point and seller checks. Those two report the exact
 * list element at fault and add the ids the view does have, to make a misspelling easy to spot.
 */
#include "Configuration/ChapterConfig.h"

#include <algorithm>

#include "Configuration/ConfigLimits.h"

namespace Quorvane::Configuration {

using Limits::Index;
using Limits::Reject;

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Builds the readable list for error messages: SP_1 and SP_2 become 'SP_1', 'SP_2'. The separator
// depends on whether the text is still empty, so no comma leads the list.
std::string Listed(const std::vector<std::string>& ids) {
    if (ids.empty()) return "none";
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "'" : ", '") + id + "'";
    return s;
}

// Spawning at an unknown point fails in the middle of a battle; catch it with the content.
void CheckSpawnPoints(const ChapterConfig& chapter, const View::Battle::ChapterView& view, engine::ReadContext& ctx) {
    // Fetched once for the whole chapter, since each chunk of each group of each wave is compared
    // with the same list. A chunk left at the default SP_1 is checked like the others.
    const std::vector<std::string> ids = view.SpawnPointIds();
    const auto& waves = chapter.WaveConfigs();
    for (std::size_t w = 0; w < waves.size(); ++w) {
        const auto& groups = waves[w].SpawnConfig();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& chunks = groups[g].ChunksConfig();
            for (std::size_t c = 0; c < chunks.size(); ++c) {
                if (Contains(ids, chunks[c].SpawnPointId())) continue;
                Reject(ctx, {"waveConfigs", Index(w), "spawnConfig", Index(g), "chunksConfig", Index(c), "spawnPointId"},
                       "spawn point '" + chunks[c].SpawnPointId() + "' is not in chapter view '" + chapter.ChapterView().path +
                           "' (it has " + Listed(ids) + ")");
            }
        }
    }
}

// Decorations and sellers pair up by id: the hub asks the price of every seller it shows.
void CheckSellers(const ChapterConfig& chapter, const View::Battle::ChapterView& view, engine::ReadContext& ctx) {
    // The match must hold both ways, hence two passes. With tree and bench listed and sellers tree
    // and lamp in the view, the first pass rejects bench at purchasableViews[1].id, and the second
    // rejects lamp.
    const std::vector<std::string> sellers = view.SellerIds();
    const auto& views = chapter.PurchasableViews();
    std::vector<std::string> sold;
    for (std::size_t p = 0; p < views.size(); ++p) {
        sold.push_back(views[p].ID());
        if (Contains(sellers, views[p].ID())) continue;
        Reject(ctx, {"purchasableViews", Index(p), "id"},
               "no environment seller '" + views[p].ID() + "' in chapter view '" + chapter.ChapterView().path +
                   "' (it has " + Listed(sellers) + ")");
    }
    // A seller with nothing listed has no element to point at, so the error is placed on the
    // purchasableViews list itself.
    for (const auto& seller : sellers) {
        if (Contains(sold, seller)) continue;
        Reject(ctx, {"purchasableViews"},
               "environment seller '" + seller + "' of chapter view '" + chapter.ChapterView().path + "' sells nothing listed here");
    }
}

void CheckChapter(const ChapterConfig& chapter, engine::ReadContext& ctx) {
    if (chapter.ID().empty()) Reject(ctx, {"id"}, "a chapter needs an id");
    if (chapter.WaveConfigs().empty()) Reject(ctx, {"waveConfigs"}, "a chapter needs at least one wave");
    // The remaining checks read the view, so without one they are skipped. The return is needed
    // because Reject can come back to its caller, and the view is dereferenced below.
    const View::Battle::ChapterView* view = chapter.ChapterView().Get();
    if (!view) {
        Reject(ctx, {"chapterView"}, "a chapter needs a chapter view template");
        return;
    }
    CheckSpawnPoints(chapter, *view, ctx);
    CheckSellers(chapter, *view, ctx);
}

} // namespace

void ChapterConfig::Describe(engine::TypeBuilder<ChapterConfig>& t) {
    t.Name("ChapterConfig")
        .Field("waveConfigs", &ChapterConfig::waveConfigs)
        .Field("chapterView", &ChapterConfig::chapterView)
        .Field("chapterIcon", &ChapterConfig::chapterIcon)
        .Field("chapterLargeIcon", &ChapterConfig::chapterLargeIcon)
        .Field("purchasableViews", &ChapterConfig::purchasableViews)
        .Field("id", &ChapterConfig::id)
        .Validate(CheckChapter);
}

} // namespace Quorvane::Configuration

// One chapter: its waves, its part of the hub, its pictures and the decorations it sells.
#pragma once

#include <string>
#include <vector>

#include "Configuration/BattleWaveConfig.h"
#include "Configuration/ItemValueConfigObject.h"
#include "View/Battle/ChapterView.h"
#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

// A decoration that can be bought in the hub, sold by the environment seller with the same id.
class EnvironmentPurchasableViewConfig {
public:
    // The currency and the total amount that unlock it.
    const ItemValueConfigObject& Price() const { return price; }
    const std::string& ID() const { return id; }

    static void Describe(engine::TypeBuilder<EnvironmentPurchasableViewConfig>& t) {
        t.Name("EnvironmentPurchasableViewConfig")
            .Field("price", &EnvironmentPurchasableViewConfig::price)
            .Field("id", &EnvironmentPurchasableViewConfig::id);
    }

private:
    ItemValueConfigObject price;
    std::string id;
};

class ChapterConfig {
public:
    // Index = wave level.
    const std::vector<BattleWaveConfig>& WaveConfigs() const { return waveConfigs; }
    const engine::Prefab<View::Battle::ChapterView>& ChapterView() const { return chapterView; }
    const engine::AssetRef<engine::Sprite>& ChapterIcon() const { return chapterIcon; }
    const engine::AssetRef<engine::Sprite>& ChapterLargeIcon() const { return chapterLargeIcon; }
    const std::vector<EnvironmentPurchasableViewConfig>& PurchasableViews() const { return purchasableViews; }
    // Stable: the save keys the chapter's purchases by it.
    const std::string& ID() const { return id; }

    static void Describe(engine::TypeBuilder<ChapterConfig>& t);

private:
    std::vector<BattleWaveConfig> waveConfigs;
    engine::Prefab<View::Battle::ChapterView> chapterView;
    engine::AssetRef<engine::Sprite> chapterIcon;
    engine::AssetRef<engine::Sprite> chapterLargeIcon;
    std::vector<EnvironmentPurchasableViewConfig> purchasableViews;
    std::string id;
};

} // namespace Quorvane::Configuration

// Settings of the stage progress bar: waves per stage and the stage icons. Authored to match the
// bar's own parameters; nothing in the game flow reads it.
#pragma once

#include <vector>

#include "engine/content/Sprite.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class StagesConfig {
public:
    static constexpr int MIN_WAVES_COUNT = 5;
    static constexpr int MAX_WAVES_COUNT = 10;

    class StageInfo {
    public:
        const engine::AssetRef<engine::Sprite>& Icon() const { return icon; }
        static void Describe(engine::TypeBuilder<StageInfo>& t) { t.Name("StagesConfig.StageInfo").Field("icon", &StageInfo::icon); }

    private:
        engine::AssetRef<engine::Sprite> icon;
    };

    // Authored within MIN_WAVES_COUNT..MAX_WAVES_COUNT.
    int LevelsInStage() const { return levelsInStage; }
    const std::vector<StageInfo>& Stages() const { return stages; }

    static void Describe(engine::TypeBuilder<StagesConfig>& t) {
        t.Name("StagesConfig").Field("levelsInStage", &StagesConfig::levelsInStage).Field("stages", &StagesConfig::stages);
    }

private:
    int levelsInStage = MIN_WAVES_COUNT;
    std::vector<StageInfo> stages;
};

} // namespace Quorvane::Configuration

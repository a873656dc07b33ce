// The stage strip: one marker per level of the stage, the level number and the two stage icons.
#pragma once

#include <string>
#include <vector>

#include "engine/content/Sprite.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Ui.h"

namespace Quorvane::UI::Controls {

// One marker of the strip: exactly one of its three pictures is shown.
class WaveItem final : public engine::Component {
public:
    enum class State : std::int32_t { Completed = 0, Blocked = 1, Current = 2 };

    void SetState(State state);

    static void Describe(engine::TypeBuilder<WaveItem>& t) {
        t.Name("WaveItem")
            .Field("completed", &WaveItem::completed)
            .Field("blocked", &WaveItem::blocked)
            .Field("current", &WaveItem::current);
    }

private:
    engine::Ref<engine::GameObject> completed;
    engine::Ref<engine::GameObject> blocked;
    engine::Ref<engine::GameObject> current;
};

class LevelProgress final : public engine::Component {
public:
    // What a stage looks like (the stage settings of the configuration describe it).
    class Description {
    public:
        Description(int levelsInStage, int minWavesCount, int maxWavesCount, engine::AssetRef<engine::Sprite> currentStageIcon,
                    engine::AssetRef<engine::Sprite> nextStageIcon)
            : levelsInStage(levelsInStage),
              minWavesCount(minWavesCount),
              maxWavesCount(maxWavesCount),
              currentStageIcon(std::move(currentStageIcon)),
              nextStageIcon(std::move(nextStageIcon)) {}

        int LevelsInStage() const { return levelsInStage; }
        int MinWavesCount() const { return minWavesCount; }
        int MaxWavesCount() const { return maxWavesCount; }
        const engine::AssetRef<engine::Sprite>& CurrentStageIcon() const { return currentStageIcon; }
        const engine::AssetRef<engine::Sprite>& NextStageIcon() const { return nextStageIcon; }

    private:
        int levelsInStage;
        int minWavesCount;
        int maxWavesCount;
        engine::AssetRef<engine::Sprite> currentStageIcon;
        engine::AssetRef<engine::Sprite> nextStageIcon;
    };

    // The markers are made on the first call, LevelsInStage of them, and reused by every later
    // call whatever it says. Levels count from 1; the marker of currentLevel is current, those
    // before it completed, those after it blocked.
    void Setup(const Description& description, int currentLevel);

    // The markers made so far (empty before the first Setup).
    std::vector<WaveItem*> WaveItems() const;
    // The spacing for n markers between the stage's fewest and most waves.
    float SpacingFor(int markers, int minWavesCount, int maxWavesCount) const;

    static void Describe(engine::TypeBuilder<LevelProgress>& t) {
        t.Name("LevelProgress")
            .Field("minWavesSpacing", &LevelProgress::minWavesSpacing)
            .Field("maxWavesSpacing", &LevelProgress::maxWavesSpacing)
            .Field("waveItemPrefab", &LevelProgress::waveItemPrefab)
            .Field("wavesContainer", &LevelProgress::wavesContainer)
            .Field("levelNumber", &LevelProgress::levelNumber)
            .Field("levelNumberFormat", &LevelProgress::levelNumberFormat)
            .Field("currentStageImage", &LevelProgress::currentStageImage)
            .Field("nextStageImage", &LevelProgress::nextStageImage);
    }

private:
    float minWavesSpacing = 0.0f;
    float maxWavesSpacing = 0.0f;
    engine::Prefab<WaveItem> waveItemPrefab;
    engine::Ref<engine::HorizontalLayoutGroup> wavesContainer;
    engine::Ref<engine::Text> levelNumber;
    std::string levelNumberFormat = "{0}";
    engine::Ref<engine::Image> currentStageImage;
    engine::Ref<engine::Image> nextStageImage;

    bool created = false;
    std::vector<engine::Ref<WaveItem>> waveItems;
};

} // namespace Quorvane::UI::Controls

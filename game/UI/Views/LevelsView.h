// The hub's level strip: one slot per wave of the current chapter (won, next, still ahead), the
// boss marker where a wave has one, and "LEVEL n" with the campaign-wide number of the next wave.
#pragma once

#include <vector>

#include "UI/Common/BaseView.h"
#include "UI/Views/LevelView.h"
#include "engine/content/Sprite.h"
#include "engine/di/Container.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}
namespace Quorvane::Service {
class BattleService;
}

namespace Quorvane::UI::Views {

class LevelsView final : public Common::BaseView {
public:
    // The scale of the slot of the wave that the next battle plays.
    static constexpr float kNextLevelScale = 1.2f;

    void Awake() override;

    // Rebuilds the strip from the saved chapter and wave.
    void Setup();

    const std::vector<engine::Ref<LevelView>>& LevelsImages() const { return levelsImages; }
    engine::Text* CurrentLevelText() const { return currentLevelText.Get(); }

    static void Describe(engine::TypeBuilder<LevelsView>& t) {
        t.Name("LevelsView")
            .Base<Common::BaseView>()
            .Field("levelsImages", &LevelsView::levelsImages)
            .Field("reachedLevelSprite", &LevelsView::reachedLevelSprite)
            .Field("nonReachedLevelSprite", &LevelsView::nonReachedLevelSprite)
            .Field("nextLevelSprite", &LevelsView::nextLevelSprite)
            .Field("currentLevelText", &LevelsView::currentLevelText);
    }
    static void Injections(engine::InjectionList<LevelsView>& l);

private:
    std::vector<engine::Ref<LevelView>> levelsImages;
    engine::AssetRef<engine::Sprite> reachedLevelSprite;
    engine::AssetRef<engine::Sprite> nonReachedLevelSprite;
    engine::AssetRef<engine::Sprite> nextLevelSprite;
    engine::Ref<engine::Text> currentLevelText;
    Model::RootModel* rootModel = nullptr;
    const Configuration::GameConfig* gameConfig = nullptr;
    Service::BattleService* battleService = nullptr;
};

} // namespace Quorvane::UI::Views

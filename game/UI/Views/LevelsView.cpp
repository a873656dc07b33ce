/*
 * Draws progress through a chapter as a row of slots. Setup first hides every slot, then walks the
 * chapter's waves and the slots by the same index, picking each sprite by comparing that index
 * with the saved wave. It reads the injected pointers, so Awake has to run first.
 */
#include "UI/Views/LevelsView.h"

#include <string>

#include "Configuration/BattleConfig.h"
#include "Configuration/ChapterConfig.h"
#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/BattleService.h"
#include "engine/core/Log.h"

namespace Quorvane::UI::Views {

void LevelsView::Injections(engine::InjectionList<LevelsView>& l) {
    l.Add(&LevelsView::rootModel).Add(&LevelsView::gameConfig).Add(&LevelsView::battleService);
}

void LevelsView::Awake() { engine::Container::Global().Inject(*this); }

void LevelsView::Setup() {
    for (const auto& slot : levelsImages) {
        if (slot) slot->GetGameObject().SetActive(false);
    }
    if (currentLevelText) currentLevelText->SetText("LEVEL " + std::to_string(battleService->CurrentLevel()));

    const auto& waves = gameConfig->Battle().GetChapterConfig(rootModel->Battle().ChapterLevel).WaveConfigs();
    const int waveLevel = rootModel->Battle().WaveLevel;
    const int count = static_cast<int>(waves.size());
    if (count > static_cast<int>(levelsImages.size())) {
        // The strip shows what fits; the template needs a slot for every wave of the longest chapter.
        engine::Log::Error("LevelsView on '" + GetGameObject().Name() + "': " + std::to_string(levelsImages.size()) +
                           " slots for a chapter of " + std::to_string(count) + " waves");
    }
    // Stops at the shorter of waves and slots. An unset slot is skipped without shifting the
    // others, so slot i stands for wave i.
    for (int i = 0; i < count && i < static_cast<int>(levelsImages.size()); ++i) {
        LevelView* slot = levelsImages[i].Get();
        if (!slot) continue;
        engine::GameObject& object = slot->GetGameObject();
        // Undoes the enlargement that an earlier Setup may have left on this slot.
        object.GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
        object.SetActive(true);
        const auto& marker = waves[i].MarkerIcon();
        const bool hasMarker = static_cast<bool>(marker.asset);
        // With waveLevel 2 and five waves, slots 0 and 1 get the reached sprite and 2 to 4 the
        // non-reached one; slot 2 is then overridden below. A waveLevel equal to the count leaves
        // all reached and none enlarged.
        if (engine::Image* main = slot->MainImage()) main->SetSprite(i < waveLevel ? reachedLevelSprite : nonReachedLevelSprite);
        if (engine::Image* point = slot->PointImage()) point->GetGameObject().SetActive(hasMarker);
        if (i == waveLevel) {
            object.GetTransform().SetLocalScale({kNextLevelScale, kNextLevelScale, kNextLevelScale});
            if (engine::Image* main = slot->MainImage()) main->SetSprite(nextLevelSprite);
        }
        if (hasMarker) {
            if (engine::Image* point = slot->PointImage()) point->SetSprite(marker);
        }
    }
}

} // namespace Quorvane::UI::Views

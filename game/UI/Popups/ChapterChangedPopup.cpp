/*
 * Puts the chapter's large icon into the popup's picture; without an assigned image, nothing
 * happens.
 */
#include "UI/Popups/ChapterChangedPopup.h"

#include "Configuration/ChapterConfig.h"

namespace Quorvane::UI::Popups {

void ChapterChangedPopup::Setup(const Configuration::ChapterConfig& chapterConfig) {
    if (chapterImage) chapterImage->SetSprite(chapterConfig.ChapterLargeIcon());
}

} // namespace Quorvane::UI::Popups

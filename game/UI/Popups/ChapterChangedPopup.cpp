// The chapter picture comes with the popup's own code.
#include "UI/Popups/ChapterChangedPopup.h"

namespace Quorvane::UI::Popups {

void ChapterChangedPopup::Setup(const Configuration::ChapterConfig& /*chapterConfig*/) {}

} // namespace Quorvane::UI::Popups
